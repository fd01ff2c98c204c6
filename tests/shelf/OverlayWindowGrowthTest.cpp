/*
 * Checks how much a window must grow below and above its base height to hold an overlay, and the
 * frames that follow from it. needed turns the overlay's bottom and top into a growth, windowFrame
 * applies a new growth to a window that already carries an old one, and sceneFrame places the
 * scene inside the grown window. The caller must pass the growth the window has now, since only
 * the difference is applied.
 */
#include "shelf/OverlayWindowGrowth.h"

#include <gtest/gtest.h>

namespace vidar {
namespace {

struct Extent {
    double bottom;
    double top;
};

constexpr double kBase = 420;

TEST(OverlayWindowGrowth, NeededFollowsTheBottomAndTopMargins)
{
    struct Case {
        std::optional<Extent> extent;
        OverlayWindowGrowth growth;
    };
    // The overlay keeps 4 points below and 12 above. A bottom of -30 needs 30 + 4 = 34 and a top
    // of 415 needs 415 + 12 - 420 = 7, while 4 and 408 fit exactly and need nothing.
    const Case cases[] = {
        { std::nullopt, OverlayWindowGrowth::none() },
        { Extent { 10, 300 }, { 0, 0 } },
        { Extent { 4, 408 }, { 0, 0 } },
        { Extent { -30, 300 }, { 34, 0 } },
        { Extent { 10, 415 }, { 0, 7 } },
        { Extent { -182, 134 }, { 186, 0 } },
        { Extent { -6, 430 }, { 10, 22 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.extent ? std::to_string(c.extent->bottom) + " " + std::to_string(c.extent->top)
                              : std::string("none"));
        EXPECT_EQ(OverlayWindowGrowth::needed(c.extent, kBase), c.growth);
    }
    EXPECT_EQ(OverlayWindowGrowth::dropBelow(-30), 34);
    EXPECT_EQ(OverlayWindowGrowth::dropBelow(10), 0);
    EXPECT_TRUE(OverlayWindowGrowth::none().isNone());
    EXPECT_FALSE((OverlayWindowGrowth { 0, 1 }).isNone());
}

TEST(OverlayWindowGrowth, GrowingDownKeepsTheSceneInPlaceOnScreen)
{
    const kit::Rect window { 100, 200, 992, 420 };
    auto growth = OverlayWindowGrowth::needed(std::optional<Extent>(Extent { -30, 300 }), kBase);
    auto grown = growth.windowFrame(window, OverlayWindowGrowth::none(), kBase);
    // The origin drops by 34 to 166 and the height rises by 34 to 454, so the top edge stays at
    // 620.
    EXPECT_EQ(grown, kit::Rect(100, 166, 992, 454));
    auto scene = growth.sceneFrame({ 0, 0, 992, 454 });
    EXPECT_EQ(scene, kit::Rect(0, 34, 992, 420));
    // The scene's bottom edge stays where the ungrown window's was.
    EXPECT_EQ(grown.origin.y + scene.origin.y, window.origin.y);
}

TEST(OverlayWindowGrowth, ChangingTheGrowthMovesOnlyByTheDifference)
{
    const OverlayWindowGrowth first { 34, 0 };
    const OverlayWindowGrowth second { 10, 7 };
    auto grown = first.windowFrame({ 100, 200, 992, 420 }, OverlayWindowGrowth::none(), kBase);
    auto regrown = second.windowFrame(grown, first, kBase);
    // Growth below shrinks from 34 to 10, so the origin rises by 24. The height is 420 + 10 + 7 =
    // 437.
    EXPECT_EQ(regrown, kit::Rect(100, grown.origin.y + 24, 992, 437));
    // Undoing brings back the ungrown frame exactly.
    auto undone = OverlayWindowGrowth::none().windowFrame(regrown, second, kBase);
    EXPECT_EQ(undone, kit::Rect(100, 200, 992, 420));
    EXPECT_EQ(OverlayWindowGrowth::none().sceneFrame({ 0, 0, 992, 420 }), kit::Rect(0, 0, 992, 420));
}

} // namespace
} // namespace vidar
