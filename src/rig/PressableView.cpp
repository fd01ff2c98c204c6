#include "rig/PressableView.h"

#include "kit/AffineTransform.h"
#include "kit/Layer.h"

#include <memory>

namespace vidar {

PressableView::PressableView(const kit::Rect& frame, double pressedScale, double slop)
    : kit::View(frame)
    , m_pressedScale(pressedScale)
    , m_slop(slop)
{
    // Shrink about the middle rather than towards a corner; the frame stays where it is.
    layer()->setAnchorPoint({ 0.5, 0.5 });
    layer()->setPosition(frame.center());
}

void PressableView::mouseDown(const kit::MouseEvent&)
{
    m_pressed = true;
    if (m_pressedScale != 1)
        layer()->setAffineTransform(kit::AffineTransform::makeScale(m_pressedScale, m_pressedScale));
}

void PressableView::mouseUp(const kit::MouseEvent& event)
{
    // The handler may remove the control and release the last reference to it.
    auto self = shared_from_this();
    m_pressed = false;
    layer()->setAffineTransform({});
    kit::Point location = convertPointFromView(event.locationInWindow, nullptr);
    if (bounds().insetBy(-m_slop, -m_slop).contains(location))
        tapped();
}

} // namespace vidar
