/*
 * Paints a row's press and decides whether a release counts as a click. The press sets the fill at
 * once; the release starts its fade and calls the tap handler last, because the handler may drop
 * the row.
 */
#include "panels/TappableRow.h"

#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"

#include <memory>

namespace vidar {

namespace {
constexpr double kReleaseSlop = 2;
constexpr double kFillFade = 0.13;
} // namespace

TappableRow::TappableRow(const kit::Rect& frame, double pressedAlpha)
    : kit::View(frame)
    , m_pressedAlpha(pressedAlpha)
{
}

void TappableRow::mouseDown(const kit::MouseEvent&)
{
    m_pressed = true;
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    layer()->setBackgroundColor(kit::Color::white(m_pressedAlpha));
}

void TappableRow::mouseUp(const kit::MouseEvent& event)
{
    // The handler may rebuild the list and release the row.
    auto self = shared_from_this();
    m_pressed = false;
    kit::ViewAnimationGroup::run(kFillFade, [this] { layer()->setBackgroundColor(kit::Color::white(0)); });
    const kit::Point location = convertPointFromView(event.locationInWindow, nullptr);
    // A negative inset grows the bounds: a release 1 point outside still taps, one 3 points
    // outside does not.
    if (bounds().insetBy(-kReleaseSlop, -kReleaseSlop).contains(location) && onTap)
        onTap();
}

} // namespace vidar
