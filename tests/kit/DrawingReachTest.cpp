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

} // namespace
