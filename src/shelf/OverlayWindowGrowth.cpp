#include "shelf/OverlayWindowGrowth.h"

#include <algorithm>

namespace vidar {

namespace {
// Overlays may come this close to the scene's bottom and top edges before the window grows.
constexpr double kBottomMargin = 4;
constexpr double kTopMargin = 12;
} // namespace

OverlayWindowGrowth OverlayWindowGrowth::needed(double bottom, double top, double base)
{
    return { dropBelow(bottom), std::max(0.0, top + kTopMargin - base) };
}

double OverlayWindowGrowth::dropBelow(double bottom)
{
    return std::max(0.0, kBottomMargin - bottom);
}

kit::Rect OverlayWindowGrowth::windowFrame(
    const kit::Rect& current, const OverlayWindowGrowth& previous, double base) const
{
    return { current.origin.x, current.origin.y + previous.drop - drop, current.size.width,
        base + drop + rise };
}

kit::Rect OverlayWindowGrowth::sceneFrame(const kit::Rect& contentBounds) const
{
    return { 0, drop, contentBounds.size.width, contentBounds.size.height - drop };
}

} // namespace vidar
