#pragma once

#include "rig/PressableView.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// The rounded text button of the profile's actions plates, 30 points high, in a normal and a quieter
// (subdued) look. It shrinks to 95 % while pressed; a release within 4 points of it is a tap. Owned by
// its plate; main thread only.
class ActionButton final : public PressableView {
public:
    static std::shared_ptr<ActionButton> create(std::string_view title, double width, bool subdued);

    // The widths of a row of buttons that fills `total` with `gap` between them: each title's natural
    // width (its text rounded up, and 16) plus an equal share of what is left. When nothing is left the
    // natural widths stand, and the row may be wider than `total`.
    static std::vector<double> share(
        const std::vector<std::string>& titles, double total, double gap, bool subdued);

    const std::string& title() const { return m_title; }
    bool isSubdued() const { return m_subdued; }

    // The title is drawing, not a target: the control takes the pointer as a whole.
    kit::View* hitTest(kit::Point point) override { return kit::View::hitTest(point) ? this : nullptr; }

    std::function<void()> onTap;

protected:
    void tapped() override;

private:
    ActionButton(std::string_view title, double width, bool subdued);

    std::string m_title;
    bool m_subdued;
};

} // namespace vidar
