#pragma once

#include "kit/View.h"

namespace vidar {

// The behaviour the small custom controls share: a click acts even in a window without the focus,
// the control shrinks a little about its centre while the button is down (when it has a pressed
// scale), and a tap is reported on release only when the pointer comes up inside the control grown
// by its slop, so a release a hair beside a small target still counts and one further off cancels.
// Main thread only.
class PressableView : public kit::View {
public:
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    bool isPressed() const { return m_pressed; }

protected:
    // `pressedScale` 1 leaves the control as it is while pressed.
    PressableView(const kit::Rect& frame, double pressedScale, double slop);

    // A release inside the slop.
    virtual void tapped() = 0;

    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;

private:
    double m_pressedScale;
    double m_slop;
    bool m_pressed { false };
};

} // namespace vidar
