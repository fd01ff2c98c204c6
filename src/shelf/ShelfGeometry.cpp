/*
 * Computes popover and panel positions and window sizes from the numbers passed in, with no stored
 * state. The result of room() goes to popoverY and popoverHeightCap, which weigh the same hanging
 * and standing places, so a change to one must be matched in the other. The other x functions
 * clamp within the scene, while overlayNudge compares screen positions.
 */
#include "shelf/ShelfGeometry.h"

#include "model/Tokens.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {
// A popover that hangs from y 134 keeps 4 points above the visible bottom when the room under the
// card row, less 12, holds it.
constexpr double kHangSlack = ShelfGeometry::cardRowY - 12;
constexpr double kFullHeight = 420;
constexpr double kCompactHeight = 168;
} // namespace

PopoverRoom ShelfGeometry::room(double sceneBottomOnScreen, const kit::Rect& visibleFrame)
{
    return { sceneBottomOnScreen - visibleFrame.minY(), visibleFrame.maxY() - sceneBottomOnScreen };
}

double ShelfGeometry::popoverY(double height, const std::optional<PopoverRoom>& room)
{
    double hanging = hangingLine - height;
    if (!room)
        return std::max(hanging, margin);
    if (room->below + kHangSlack >= height)
        return hanging;
    // The y that lies 4 points above the visible bottom: 54 when below is -50. It reaches the
    // margin only when below is 0 or less; then y 4 would be too low.
    double lowest = margin - room->below;
    if (lowest >= margin)
        return lowest;
    if (room->above - margin >= height)
        return margin;
    return lowest;
}

double ShelfGeometry::popoverHeightCap(const std::optional<PopoverRoom>& room)
{
    if (!room)
        return heightCapWithoutScreen;
    double hang = room->below + kHangSlack;
    double lowest = margin - room->below;
    // Measured from the standing place popoverY tries first: with below -50 and above 800 that is
    // y 54, leaving 746.
    double rise = lowest >= margin ? room->above - lowest : room->above - margin;
    return hang <= rise ? rise : hang;
}

double ShelfGeometry::centeredX(double centerX, double width, double sceneWidth)
{
    // The right bound is applied last: in a scene 100 wide, a panel 200 wide lands on -104, its
    // right edge on 96.
    return std::min(std::max(centerX - width / 2, margin), sceneWidth - width - margin);
}

double ShelfGeometry::ownerAlignedX(double studioOriginX, double width, double sceneWidth)
{
    return std::min(
        sceneWidth - width - margin, std::max(studioOriginX + Tokens::Layout::studioW - width, margin));
}

double ShelfGeometry::nowComposerX(double studioOriginX, double sceneWidth)
{
    constexpr double width = 828;
    const double right = studioOriginX + Tokens::Layout::studioW;
    const double left = Tokens::Layout::leftMargin;
    const double centre = right - left >= width ? (right + left) / 2 : sceneWidth / 2;
    // The upper bound is itself raised to the margin, so a scene 600 wide gives 4 instead of -232.
    return std::min(std::max(sceneWidth - width - margin, margin), std::max(centre - width / 2, margin));
}

std::optional<double> ShelfGeometry::overlayNudge(
    double windowX, const kit::Rect& overlay, const kit::Rect& visibleFrame)
{
    double shift = 0;
    // When the overlay sticks out on both sides, only the right edge is brought in.
    if (windowX + overlay.maxX() > visibleFrame.maxX())
        shift = visibleFrame.maxX() - (windowX + overlay.maxX());
    else if (windowX + overlay.minX() < visibleFrame.minX())
        shift = visibleFrame.minX() - (windowX + overlay.minX());
    if (std::abs(shift) <= 0.5)
        return std::nullopt;
    return shift;
}

kit::Size ShelfGeometry::fullPanelSize(int64_t cardCount)
{
    Tokens::Layout layout(cardCount);
    return { layout.contentBudget() + Tokens::Layout::leftMargin + Tokens::Layout::rightMargin, kFullHeight };
}

kit::Size ShelfGeometry::compactPanelSize(int64_t cardCount)
{
    // Badges of 44 at a 12-point gap from x 24; the owner's badge 22 after the last friend; the ember 14
    // after the owner's; 34 more for the ember's width past its start and the right margin.
    auto n = static_cast<double>(std::max<int64_t>(cardCount, 0));
    // The max keeps the gap term at 0 for an empty shelf, where n - 1 is -1.
    double width = 44 * n + 48 + 12 * std::max(n - 1, 0.0) + 22 + 44 + 14 + 34;
    return { width, kCompactHeight };
}

} // namespace vidar
