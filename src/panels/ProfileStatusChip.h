#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <string_view>

namespace vidar {

// A pill with a state, lit peach while active: "не беспокоить" in the owner's profile. It never
// changes its own state (its owner rebuilds it) and has no pressed look; a release within 3 points of
// it is a tap. Owned by its plate; main thread only.
class ProfileStatusChip final : public PressableView {
public:
    static std::shared_ptr<ProfileStatusChip> create(std::string_view text, bool active);
    // The chip's width for a text: the text's and 18 points.
    static double width(std::string_view text);

    bool isActive() const { return m_active; }

    // The title is drawing, not a target: the control takes the pointer as a whole.
    kit::View* hitTest(kit::Point point) override { return kit::View::hitTest(point) ? this : nullptr; }

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    ProfileStatusChip(std::string_view text, bool active);

    bool m_active;
};

} // namespace vidar
