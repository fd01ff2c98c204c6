#pragma once

#include "kit/services/Screens.h"

#include <utility>
#include <vector>

namespace kit {

// Displays as a test arranges them: the first one is the primary display. Changing them tells
// onScreensChanged. Main thread only.
class HeadlessScreens final : public ScreenService {
public:
    HeadlessScreens() = default;
    explicit HeadlessScreens(std::vector<Screen> screens)
        : m_screens(std::move(screens))
    {
    }

    std::vector<Screen> screens() const override { return m_screens; }
    std::optional<Screen> mainScreen() const override
    {
        if (m_screens.empty())
            return std::nullopt;
        return m_screens.front();
    }

    void setScreens(std::vector<Screen> screens)
    {
        m_screens = std::move(screens);
        if (onScreensChanged)
            onScreensChanged();
    }

private:
    std::vector<Screen> m_screens;
};

} // namespace kit
