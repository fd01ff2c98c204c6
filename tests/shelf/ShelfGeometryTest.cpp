#include "shelf/ShelfGeometry.h"

#include <gtest/gtest.h>

namespace vidar {
namespace {

TEST(ShelfGeometry, PopoverHangsStandsOrDropsByTheRoom)
{
    struct Case {
        std::optional<PopoverRoom> room;
        double height;
        double y;
    };
    const Case cases[] = {
        // Room below for hanging from 134.
        { PopoverRoom { 200, 600 }, 316, -182 },
        // Not enough below, enough above: stands on y 4.
        { PopoverRoom { 100, 800 }, 316, 4 },
        // Neither: as low as the screen allows, 4 points above the visible bottom.
        { PopoverRoom { 100, 300 }, 316, -96 },
        // The scene's lower edge is under the visible bottom.
        { PopoverRoom { -20, 700 }, 316, 24 },
        { PopoverRoom { -20, 700 }, 100, 34 },
        // Exactly enough room below still hangs.
        { PopoverRoom { 186, 600 }, 316, -182 },
        // Without a screen: hanging, but never under y 4.
        { std::nullopt, 316, 4 },
        { std::nullopt, 100, 34 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.room ? c.room->below : -1) << " " << c.height);
        EXPECT_EQ(ShelfGeometry::popoverY(c.height, c.room), c.y);
    }
}

TEST(ShelfGeometry, HeightCapIsTheLargerOfHangingAndRising)
{
    EXPECT_EQ(ShelfGeometry::popoverHeightCap(PopoverRoom { 100, 700 }), 696);
    EXPECT_EQ(ShelfGeometry::popoverHeightCap(PopoverRoom { -20, 700 }), 676);
    EXPECT_EQ(ShelfGeometry::popoverHeightCap(PopoverRoom { 900, 100 }), 1030);
    EXPECT_EQ(ShelfGeometry::popoverHeightCap(std::nullopt), 868);
}

TEST(ShelfGeometry, RoomIsMeasuredFromTheSceneBottomOnScreen)
{
    EXPECT_EQ(ShelfGeometry::room(250, { 0, 50, 1440, 850 }), (PopoverRoom { 200, 650 }));
    EXPECT_EQ(ShelfGeometry::room(30, { 0, 50, 1440, 850 }), (PopoverRoom { -20, 870 }));
}

TEST(ShelfGeometry, HorizontalPlacementKeepsFourPointsInsideWithTheRightEdgeWinning)
{
    // The owner card's right edge at 498 on a 500-wide scene: the right margin wins.
    EXPECT_EQ(ShelfGeometry::ownerAlignedX(406, 300, 500), 196);
    EXPECT_EQ(ShelfGeometry::ownerAlignedX(388, 300, 500), 180);
    EXPECT_EQ(ShelfGeometry::ownerAlignedX(100, 300, 992), 4);
    // A scene narrower than the panel plus both margins puts the left edge below 4.
    EXPECT_EQ(ShelfGeometry::ownerAlignedX(200, 300, 280), -24);
    EXPECT_EQ(ShelfGeometry::centeredX(124, 200, 992), 24);
    EXPECT_EQ(ShelfGeometry::centeredX(20, 200, 992), 4);
    EXPECT_EQ(ShelfGeometry::centeredX(980, 200, 992), 788);
}

TEST(ShelfGeometry, WindowSizesFollowTheShelfSize)
{
    EXPECT_EQ(ShelfGeometry::fullPanelSize(5), (kit::Size { 992, 420 }));
    EXPECT_EQ(ShelfGeometry::fullPanelSize(1), (kit::Size { 656, 420 }));
    EXPECT_EQ(ShelfGeometry::compactPanelSize(5), (kit::Size { 430, 168 }));
    EXPECT_EQ(ShelfGeometry::compactPanelSize(1), (kit::Size { 206, 168 }));
    EXPECT_EQ(ShelfGeometry::compactPanelSize(0), (kit::Size { 162, 168 }));
}

} // namespace
} // namespace vidar
