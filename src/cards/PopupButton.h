#pragma once

#include "kit/View.h"

namespace vidar {

// The behaviour of the buttons inside the shelf's popups: the pointer is followed over the button at
// all times (also while the shelf window is not the key window), a click acts even in a window
// without the focus, and a release counts as a tap only inside the button grown by its slop.
// Subclasses give the look of each step. Main thread only.
class PopupButton : public kit::View {
public:
    bool isHovered() const { return m_hovered; }
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }

protected:
    PopupButton(const kit::Rect& frame, double slop);

    // The pointer came in or went out; each is sent only on a change of the hover flag.
    virtual void entered() = 0;
    virtual void exited() = 0;
    virtual void pressed() { }
    // The button came up; `inside` tells whether that was within the slop.
    virtual void released(bool inside) = 0;

    // Sets the flag without the enter or exit look, for a popup that takes the hover away itself.
    void setHoveredFlag(bool hovered) { m_hovered = hovered; }

    void mouseEntered(const kit::MouseEvent&) override;
    void mouseExited(const kit::MouseEvent&) override;
    void mouseDown(const kit::MouseEvent&) override;
    void mouseUp(const kit::MouseEvent&) override;
    void updateTrackingAreas() override;

private:
    double m_slop;
    bool m_hovered { false };
};

} // namespace vidar
