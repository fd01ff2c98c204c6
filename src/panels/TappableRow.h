#pragma once

#include "kit/View.h"

#include <functional>

namespace vidar {

// A row of a popover list that the owner clicks as a whole: it takes the first click of a window
// without the focus, lights with a faint fill while the button is down, lets the fill fade when it
// comes up, and reports a tap when the release lies inside the row grown by 2 points. Main thread only.
class TappableRow : public kit::View {
public:
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    bool isPressed() const { return m_pressed; }
    // Its words and parts are drawing, not targets: the control takes the pointer as a whole.
    kit::View* hitTest(kit::Point point) override { return kit::View::hitTest(point) ? this : nullptr; }

    std::function<void()> onTap;

protected:
    // `pressedAlpha`: the white of the fill while pressed.
    TappableRow(const kit::Rect& frame, double pressedAlpha);

    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    double m_pressedAlpha;
    bool m_pressed { false };
};

} // namespace vidar
