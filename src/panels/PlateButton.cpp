/*
 * Shrinks the superview's layer while the mouse is held on the button and restores it on release,
 * then calls onTap when the release lies close enough to the button.
 */
#include "panels/PlateButton.h"

#include "kit/AffineTransform.h"
#include "kit/Layer.h"

namespace vidar {

namespace {
constexpr double kPressedScale = 0.98;
constexpr double kReleaseSlop = 4;
} // namespace

std::shared_ptr<PlateButton> PlateButton::create(const kit::Rect& frame)
{
    return std::shared_ptr<PlateButton>(new PlateButton(frame));
}

PlateButton::PlateButton(const kit::Rect& frame)
    : kit::View(frame)
{
}

void PlateButton::mouseDown(const kit::MouseEvent&)
{
    if (auto* plate = superview())
        plate->layer()->setAffineTransform(kit::AffineTransform::makeScale(kPressedScale, kPressedScale));
}

void PlateButton::mouseUp(const kit::MouseEvent& event)
{
    // The tap may rebuild the profile and release this button.
    auto self = shared_from_this();
    // The plate returns to full size before the release point is judged, so a press dragged far
    // away and dropped without a tap doesn't leave it shrunk.
    if (auto* plate = superview())
        plate->layer()->setAffineTransform({});
    const kit::Point point = convertPointFromView(event.locationInWindow, nullptr);
    if (bounds().insetBy(-kReleaseSlop, -kReleaseSlop).contains(point) && onTap)
        onTap();
}

} // namespace vidar
