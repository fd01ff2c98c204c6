#pragma once

#include "kit/Geometry.h"
#include "model/Tokens.h"

#include <cstdint>
#include <optional>

namespace vidar {

// The room the visible screen leaves below and above the scene's bottom edge, in points.
struct PopoverRoom {
    double below { 0 };
    double above { 0 };

    bool operator==(const PopoverRoom&) const = default;
};

// Where the shelf's popovers go and how large its window is, as plain arithmetic in scene coordinates
// (origin at the scene's lower-left corner, y up). The scene supplies the room from its window and
// screen at the moment of the call.
struct ShelfGeometry {
    ShelfGeometry() = delete;

    // Popovers hang from this line, 8 points under the card row.
    static constexpr double hangingLine = 134;
    static constexpr double cardRowY = Tokens::Card::rowY;
    // Captions hang from this line, 12 points under the card row.
    static constexpr double captionTop = cardRowY - 12;
    // What popovers keep from the scene's sides and from the visible screen edges.
    static constexpr double margin = 4;
    // The tallest popover when there is no screen to measure.
    static constexpr double heightCapWithoutScreen = 868;

    // The room around a scene whose bottom edge is at `sceneBottomOnScreen` on a screen with
    // `visibleFrame`.
    static PopoverRoom room(double sceneBottomOnScreen, const kit::Rect& visibleFrame);
    // The lower edge of a popover `height` tall: hanging from y 134 when the screen leaves room for
    // it, else standing 4 points above the visible bottom or on y 4, whichever wins more room.
    static double popoverY(double height, const std::optional<PopoverRoom>& room);
    // The tallest popover that fits, hanging or standing.
    static double popoverHeightCap(const std::optional<PopoverRoom>& room);

    // x of a panel `width` wide centred on `centerX`, kept 4 points inside a scene `sceneWidth` wide;
    // the right edge wins on a scene too narrow for both.
    static double centeredX(double centerX, double width, double sceneWidth);
    // x of a panel `width` wide whose right edge meets the owner card's (92 wide at `studioOriginX`),
    // kept 4 points inside the scene; again the right edge wins.
    static double ownerAlignedX(double studioOriginX, double width, double sceneWidth);
    // x of the 828-wide now-status composer: centred on the scene, or between the first card's left
    // edge and the owner card's right edge when that stretch holds it; kept 4 points inside the scene,
    // the left edge winning on a scene too narrow for both.
    static double nowComposerX(double studioOriginX, double sceneWidth);
    // How far a window at `windowX` must move sideways so that `overlay` (scene coordinates) stays
    // within the screen's visible frame: the right edge first, then the left; none for half a point or
    // less.
    static std::optional<double> overlayNudge(
        double windowX, const kit::Rect& overlay, const kit::Rect& visibleFrame);

    // The window of the full shelf: the content budget with 78 points on either side, 420 tall.
    static kit::Size fullPanelSize(int64_t cardCount);
    // The window of the compact strip: friend badges, the owner's badge and the history ember, 168 tall.
    static kit::Size compactPanelSize(int64_t cardCount);
};

} // namespace vidar
