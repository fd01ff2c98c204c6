/*
 * Pins down the rectangle arithmetic: which edges count as inside, how negative sizes read, and
 * what an empty rectangle does to unions, intersections and containment. Y grows upwards here, so
 * the minimum y edge is the bottom one.
 */
#include "kit/Geometry.h"

#include <gtest/gtest.h>

namespace {

using kit::EdgeInsets;
using kit::Point;
using kit::Rect;

TEST(Rect, ContainsMinEdgesButNotMaxEdges)
{
    const Rect rect { 10, 20, 30, 40 };
    struct Case {
        Point point;
        bool inside;
    };
    const Case cases[] = {
        { { 10, 20 }, true }, // lower-left corner
        { { 25, 20 }, true }, // bottom edge
        { { 10, 40 }, true }, // left edge
        { { 39.999, 59.999 }, true },
        { { 40, 30 }, false }, // right edge
        { { 25, 60 }, false }, // top edge
        { { 40, 60 }, false },
        { { 9.999, 30 }, false },
        { { 25, 19.999 }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(rect.contains(c.point), c.inside);
    }
}

TEST(Rect, NeighboursSharingAnEdgeNeverBothContainAPointOnIt)
{
    const Rect lower { 0, 0, 10, 10 };
    const Rect upper { 0, 10, 10, 10 };
    // Every x stays below 10 because the right edge belongs to neither rectangle. At y 10 the
    // lower rectangle has ended and the upper one begins, so stacked neighbours give a point one
    // owner.
    for (double x = 0; x < 10; x += 0.5) {
        SCOPED_TRACE(x);
        EXPECT_FALSE(lower.contains(Point { x, 10 }));
        EXPECT_TRUE(upper.contains(Point { x, 10 }));
    }
}

TEST(Rect, NegativeSizesReadAsStandardized)
{
    // The origin is the corner the negative size runs back from: 40 - 30 gives x 10, and 60 - 40
    // gives y 20.
    const Rect flipped { 40, 60, -30, -40 };
    EXPECT_EQ(flipped.standardized(), (Rect { 10, 20, 30, 40 }));
    EXPECT_TRUE(flipped.contains(Point { 10, 20 }));
    EXPECT_FALSE(flipped.contains(Point { 40, 60 }));
    EXPECT_EQ(flipped.minX(), 10);
    EXPECT_EQ(flipped.maxY(), 60);
}

TEST(Rect, InsetOffsetUnionIntersection)
{
    const Rect rect { 0, 0, 92, 112 };
    EXPECT_EQ(rect.insetBy(6, 6), (Rect { 6, 6, 80, 100 }));
    // A negative inset grows the rectangle on both sides: 92 + 2 * 27 is 146, and 112 + 2 * 27 is
    // 166.
    EXPECT_EQ(rect.insetBy(-27, -27), (Rect { -27, -27, 146, 166 }));
    // The insets read top, left, bottom, right: the origin moves by left 2 and bottom 3, the width
    // loses 2 + 4 and the height 1 + 3.
    EXPECT_EQ(rect.insetBy(EdgeInsets { 1, 2, 3, 4 }), (Rect { 2, 3, 86, 108 }));
    EXPECT_EQ(rect.offsetBy(5, -5), (Rect { 5, -5, 92, 112 }));

    EXPECT_EQ((Rect { 0, 0, 10, 10 }).united({ 20, 5, 10, 20 }), (Rect { 0, 0, 30, 25 }));
    // An empty rectangle adds nothing to a union; its origin at 0, 0 must not stretch the result.
    EXPECT_EQ(Rect().united({ 20, 5, 10, 20 }), (Rect { 20, 5, 10, 20 }));
    EXPECT_EQ((Rect { 20, 5, 10, 20 }).united(Rect()), (Rect { 20, 5, 10, 20 }));

    EXPECT_EQ((Rect { 0, 0, 10, 10 }).intersection({ 5, 5, 10, 10 }), (Rect { 5, 5, 5, 5 }));
    EXPECT_EQ((Rect { 0, 0, 10, 10 }).intersection({ 10, 0, 10, 10 }), Rect());
    EXPECT_TRUE((Rect { 0, 0, 10, 10 }).intersection({ 11, 11, 1, 1 }).isEmpty());
    EXPECT_TRUE((Rect { 0, 0, 10, 10 }).intersects({ 9, 9, 5, 5 }));
    EXPECT_FALSE((Rect { 0, 0, 10, 10 }).intersects({ 10, 0, 5, 5 }));
}

TEST(Rect, ContainsRect)
{
    const Rect outer { 0, 0, 10, 10 };
    EXPECT_TRUE(outer.contains(Rect { 0, 0, 10, 10 }));
    EXPECT_TRUE(outer.contains(Rect { 2, 2, 3, 3 }));
    EXPECT_FALSE(outer.contains(Rect { 2, 2, 9, 3 }));
    // An empty rectangle is not contained, even with its origin inside.
    EXPECT_FALSE(outer.contains(Rect { 2, 2, 0, 0 }));
}

} // namespace
