#include "kit/DrawingReach.h"

#include "kit/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using kit::Path;
using kit::Point;
using kit::Rect;
using kit::detail::DrawingReach;

bool holds(const DrawingReach& reach, Point p)
{
    constexpr double e = 1e-9;
    return p.x >= reach.box.minX() - e && p.x <= reach.box.maxX() + e && p.y >= reach.box.minY() - e
        && p.y <= reach.box.maxY() + e && p.x + p.y >= reach.sumLow - e && p.x + p.y <= reach.sumHigh + e
        && p.x - p.y >= reach.differenceLow - e && p.x - p.y <= reach.differenceHigh + e;
}

// Every point of the path's outline, and every point `pad` away from one.
std::vector<Point> outlinePoints(const Path& path, double pad)
{
    std::vector<Point> points;
    for (const auto& polygon : path.flattened(0.001)) {
        for (const Point& p : polygon) {
            points.push_back(p);
            for (int k = 0; pad > 0 && k < 32; ++k) {
                const double angle = 2 * std::numbers::pi * k / 32;
                points.push_back({ p.x + pad * std::cos(angle), p.y + pad * std::sin(angle) });
            }
        }
    }
    return points;
}

double farthestCorner(const DrawingReach& reach, Point from)
{
    double farthest = 0;
    for (const Point& corner : reach.corners())
        farthest = std::max(farthest, std::hypot(corner.x - from.x, corner.y - from.y));
    return farthest;
}

TEST(DrawingReach, ARoundedOutlineHoldsItsPathAndCutsItsBoxCorners)
{
    struct Case {
        double radius;
        kit::CornerCurve curve;
        double pad;
    };
    const Rect card { 0, 0, 92, 112 };
    // From the card's bottom centre, as a breathing card swells.
    const Point anchor { 46, 0 };
    const double boxCorner = std::hypot(46.0, 112.0);
    for (const Case& c :
        { Case { 0, kit::CornerCurve::circular, 0 }, Case { 24, kit::CornerCurve::circular, 0 },
            Case { 24, kit::CornerCurve::continuous, 0 }, Case { 24.5, kit::CornerCurve::circular, 1.75 },
            Case { 46, kit::CornerCurve::circular, 0 }, Case { 12, kit::CornerCurve::continuous, 3 } }) {
        SCOPED_TRACE(testing::Message() << "radius " << c.radius << ", continuous "
                                        << (c.curve == kit::CornerCurve::continuous) << ", pad " << c.pad);
        const Path path = Path::roundedRect(card, c.radius, c.curve);
        const DrawingReach reach = DrawingReach::ofPath(path, c.pad);
        for (const Point& p : outlinePoints(path, c.pad))
            ASSERT_TRUE(holds(reach, p)) << p.x << ", " << p.y;
        for (const Point& corner : reach.corners())
            EXPECT_TRUE(holds(reach, corner));
        EXPECT_EQ(reach.box, card.insetBy(-c.pad, -c.pad));
        const double far = farthestCorner(reach, anchor);
        if (c.radius == 0) {
            EXPECT_NEAR(far, boxCorner, 1e-9);
        } else {
            // The corners are cut, by a good part of what the rounding takes off.
            EXPECT_FALSE(holds(reach, { card.maxX(), card.maxY() }));
            EXPECT_LT(far, boxCorner + c.pad - c.radius * 0.1);
        }
    }
}

TEST(DrawingReach, PlacedByAMapOrMovedItStillHoldsWhatItHeld)
{
    const Path path = Path::roundedRect({ 10, 20, 92, 112 }, 24, kit::CornerCurve::continuous);
    const DrawingReach reach = DrawingReach::ofPath(path);
    const auto map = kit::AffineTransform::makeRotation(0.5).scaled(1.3, 0.8).translated(7, -3);
    const auto placed = reach.mapped(kit::Homography::fromAffine(map));
    ASSERT_TRUE(placed.has_value());
    for (const Point& p : outlinePoints(path, 0))
        ASSERT_TRUE(holds(*placed, map.apply(p)));
    const DrawingReach moved = reach.offsetBy(5, -8);
    for (const Point& p : outlinePoints(path, 0))
        ASSERT_TRUE(holds(moved, { p.x + 5, p.y - 8 }));

    // United, a reach holds both; with nothing, it stays as it was.
    const DrawingReach other = DrawingReach::of({ 200, 0, 10, 10 });
    const DrawingReach both = reach.united(other);
    for (const Point& p : outlinePoints(path, 0))
        ASSERT_TRUE(holds(both, p));
    for (const Point& corner : other.corners())
        EXPECT_TRUE(holds(both, corner));
    EXPECT_EQ(reach.united(DrawingReach {}), reach);
    EXPECT_EQ(DrawingReach {}.united(reach), reach);
    EXPECT_EQ(DrawingReach {}.corners().count, 0);
}

TEST(DrawingReach, ItsCornersAreTheOutlinesOwnHoweverDeepTheCuts)
{
    // Outlines of points: a rounded card's (shallow cuts at every corner), a turned square's (each cut
    // ends at the middle of a side), a thin diagonal bar's and a triangle's (two cuts meeting on a side).
    // The corners lie on the outline and span exactly it, in order round it.
    struct Case {
        const char* name;
        std::vector<Point> points;
    };
    const Case cases[] {
        { "rounded card", outlinePoints(Path::roundedRect({ 0, 0, 92, 112 }, 24), 0) },
        { "turned square", { { 0, 10 }, { 10, 0 }, { 20, 10 }, { 10, 20 } } },
        { "diagonal bar", { { 0, 0 }, { 1, 0 }, { 30, 29 }, { 30, 30 } } },
        { "triangle", { { 0, 0 }, { 40, 0 }, { 0, 25 } } },
        { "box", { { -3, 4 }, { 17, 4 }, { 17, 9 }, { -3, 9 } } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const DrawingReach reach = DrawingReach::around(c.points.data(), static_cast<int>(c.points.size()));
        const auto corners = reach.corners();
        ASSERT_GE(corners.count, 3);
        for (const Point& corner : corners)
            EXPECT_TRUE(holds(reach, corner)) << corner.x << ", " << corner.y;
        const DrawingReach spanned = DrawingReach::around(corners.points.data(), corners.count);
        EXPECT_NEAR(spanned.box.minX(), reach.box.minX(), 1e-9);
        EXPECT_NEAR(spanned.box.maxX(), reach.box.maxX(), 1e-9);
        EXPECT_NEAR(spanned.box.minY(), reach.box.minY(), 1e-9);
        EXPECT_NEAR(spanned.box.maxY(), reach.box.maxY(), 1e-9);
        EXPECT_NEAR(spanned.sumLow, reach.sumLow, 1e-9);
        EXPECT_NEAR(spanned.sumHigh, reach.sumHigh, 1e-9);
        EXPECT_NEAR(spanned.differenceLow, reach.differenceLow, 1e-9);
        EXPECT_NEAR(spanned.differenceHigh, reach.differenceHigh, 1e-9);
        // In order round the outline: every turn from one edge to the next goes the same way.
        for (int i = 0; i < corners.count; ++i) {
            const Point& a = corners.points[static_cast<size_t>(i)];
            const Point& b = corners.points[static_cast<size_t>((i + 1) % corners.count)];
            const Point& d = corners.points[static_cast<size_t>((i + 2) % corners.count)];
            const double turn = (b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x);
            EXPECT_GE(turn, -1e-9) << "at corner " << i;
        }
    }

    // A reach whose diagonal cuts past two corners of its box: the corners are those of what is left,
    // a triangle.
    const DrawingReach deep {
        .box = { 0, 0, 10, 10 }, .sumLow = 12, .sumHigh = 20, .differenceLow = -10, .differenceHigh = 10
    };
    const auto corners = deep.corners();
    const DrawingReach left = DrawingReach::around(corners.points.data(), corners.count);
    EXPECT_NEAR(left.box.minX(), 2, 1e-9);
    EXPECT_NEAR(left.box.minY(), 2, 1e-9);
    EXPECT_NEAR(left.box.maxX(), 10, 1e-9);
    EXPECT_NEAR(left.box.maxY(), 10, 1e-9);
    for (const Point& corner : corners)
        EXPECT_TRUE(holds(deep, corner)) << corner.x << ", " << corner.y;
}

} // namespace
