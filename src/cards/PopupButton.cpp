/*
 * Turns raw pointer events into the four steps a subclass draws, with the hover flag filtering out
 * repeated enters and exits.
 */
#include "cards/PopupButton.h"

#include "kit/TrackingArea.h"

#include <memory>

namespace vidar {

PopupButton::PopupButton(const kit::Rect& frame, double slop)
    : kit::View(frame)
    , m_slop(slop)
{
}

void PopupButton::updateTrackingAreas()
{
    // The old areas go first, or each update would add another one beside those made for earlier
    // bounds.
    removeAllTrackingAreas();
    addTrackingArea(bounds(), kit::TrackingArea::mouseEnteredAndExited | kit::TrackingArea::activeAlways);
}

void PopupButton::mouseEntered(const kit::MouseEvent&)
{
    if (m_hovered)
        return;
    m_hovered = true;
    entered();
}

void PopupButton::mouseExited(const kit::MouseEvent&)
{
    if (!m_hovered)
        return;
    m_hovered = false;
    exited();
}

void PopupButton::mouseDown(const kit::MouseEvent&)
{
    pressed();
}

void PopupButton::mouseUp(const kit::MouseEvent& event)
{
    // The tap's handler may close the popup and release the button.
    auto self = shared_from_this();
    const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
    // A negative inset grows the rectangle: with a slop of 4, a 32 by 32 button accepts releases
    // over 40 by 40.
    released(bounds().insetBy(-m_slop, -m_slop).contains(point));
}

} // namespace vidar
