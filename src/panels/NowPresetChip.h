#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <string>

namespace kit {
class Label;
}

namespace vidar {

// One preset of a status axis in the now composer: its emoji and label on a small rounded chip, warm
// and bold while the draft holds it. Rebuilt by every layout of the composer; main thread only.
class NowPresetChip final : public PressableView {
public:
    static constexpr double kHeight = 26;

    static std::shared_ptr<NowPresetChip> create(
        const std::string& label, const std::string& emoji, bool active);

    bool isActive() const { return m_active; }
    // The chip's words: the emoji, a space and the label, or the label alone.
    const std::string& text() const { return m_text; }
    // Its words and parts are drawing, not targets: the control takes the pointer as a whole.
    kit::View* hitTest(kit::Point point) override { return kit::View::hitTest(point) ? this : nullptr; }

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    NowPresetChip(const std::string& label, const std::string& emoji, bool active);

    std::string m_text;
    bool m_active;
};

} // namespace vidar
