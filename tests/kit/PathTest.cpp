/*
 * Checks the geometry of kit::Path through its public interface: the extent of drawn curves, the
 * sweep of arcs, containment, transforms, interpolation and the sharpness of joins. Small builders
 * make one-piece paths, and tolerant comparisons absorb floating-point error; exact equality is
 * kept for results that must come out identical. Larger tests run tables of named cases, so a new
 * case is usually one more row. The expected numbers take y as growing upwards and a Rect's braces
 * as x, y, width, height. Each test builds its own paths, so no order of running matters.
 */
#include "kit/Path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace path_test {

using kit::ArcDirection;
using kit::FillRule;
using kit::Path;
using kit::Point;
using kit::Rect;
using Kind = Path::Element::Kind;

constexpr double pi = std::numbers::pi;

// Compares the four edges rather than origin and size, so a failure names the side that is off.
// For instance { 21, 80, 10, 12 } is checked as 21 to 31 across and 80 to 92 up.
void expectRectNear(const Rect& actual, const Rect& expected, double tolerance = 1e-6)
{
    EXPECT_NEAR(actual.minX(), expected.minX(), tolerance);
    EXPECT_NEAR(actual.minY(), expected.minY(), tolerance);
    EXPECT_NEAR(actual.maxX(), expected.maxX(), tolerance);
    EXPECT_NEAR(actual.maxY(), expected.maxY(), tolerance);
}

void expectSamePath(const Path& actual, const Path& expected)
{
    // The loop indexes both paths by the sizes of `actual`, so differing structures have to stop
    // here. The assertion leaves only this helper; the calling test runs on.
    ASSERT_TRUE(actual.hasSameStructure(expected));
    for (size_t i = 0; i < actual.elements().size(); ++i) {
        for (int k = 0; k < actual.elements()[i].pointCount(); ++k) {
            EXPECT_NEAR(actual.elements()[i].points[k].x, expected.elements()[i].points[k].x, 1e-12);
            EXPECT_NEAR(actual.elements()[i].points[k].y, expected.elements()[i].points[k].y, 1e-12);
        }
    }
}

// The path is fresh and has no current point, so no joining line gets into the bounds the tests
// measure.
Path arc(Point center, double radius, double start, double end, ArcDirection direction)
{
    Path path;
    path.addArc(center, radius, start, end, direction);
    return path;
}

// Takes both ends first and the control last, the same order as addQuadCurveTo().
Path quad(Point from, Point to, Point control)
{
    Path path;
    path.moveTo(from);
    path.addQuadCurveTo(to, control);
    return path;
}

TEST(Path, BoundsFollowTheDrawnCurveNotTheControlPoints)
{
    struct Case {
        const char* name;
        Path path;
        Rect expected;
    };
    Path triangle;
    triangle.moveTo({ 21, 80 });
    triangle.addLineTo({ 26, 92 });
    triangle.addLineTo({ 31, 80 });
    triangle.closeSubpath();
    Path cubic;
    cubic.moveTo({ 0, 0 });
    // The end comes first, then the two controls. The height is 30t(1 - t), which peaks at 7.5
    // when t is 1/2.
    cubic.addCurveTo({ 10, 0 }, { 0, 10 }, { 10, 10 });
    Path twoSubpaths = Path::ellipse({ 0, 0, 10, 10 });
    twoSubpaths.addRect({ 20, 20, 5, 5 });
    Path trailingMove = Path::rect({ 0, 0, 4, 4 });
    // If the bounds took in a bare move, this rectangle would grow from 4 to 100 on each axis.
    trailingMove.moveTo({ 100, 100 });
    const Case cases[] = {
        { "face circle", Path::ellipse({ 14, 35, 52, 52 }), { 14, 35, 52, 52 } },
        { "rounded rect", Path::roundedRect({ 8, -18, 64, 46 }, 21), { 8, -18, 64, 46 } },
        { "triangle", triangle, { 21, 80, 10, 12 } },
        // The mouth: control (40, 44.3) lies 2.2 below the ends; the curve dips half as far.
        { "quadratic mouth", quad({ 35.5, 46.5 }, { 44.5, 46.5 }, { 40, 44.3 }), { 35.5, 45.4, 9, 1.1 } },
        // Controls at the top: the curve reaches 3/4 of their height.
        { "cubic", cubic, { 0, 0, 10, 7.5 } },
        { "upper half circle, counter-clockwise", arc({ 0, 0 }, 2, 0, pi, ArcDirection::counterClockwise),
            { -2, 0, 4, 2 } },
        { "lower half circle, clockwise", arc({ 0, 0 }, 2, 0, pi, ArcDirection::clockwise),
            { -2, -2, 4, 2 } },
        { "two subpaths", twoSubpaths, { 0, 0, 25, 25 } },
        { "a lone move adds nothing", trailingMove, { 0, 0, 4, 4 } },
        { "empty", Path(), Rect() },
    };
    for (const auto& c : cases) {
        // Names the row in any failure message; the checks below don't stop the loop, so the
        // remaining rows still run.
        SCOPED_TRACE(c.name);
        expectRectNear(c.path.bounds(), c.expected, 1e-3);
    }
}

TEST(Path, ArcsSweepInTheAskedDirection)
{
    // A lobe of the heart: from angle π to 0 passing over the top is a clockwise sweep.
    auto lobe = arc({ 37.2, 11.6 }, 2.9, pi, 0, ArcDirection::clockwise);
    // The left edge is 37.2 - 2.9 = 34.3, and the arc rises from its centre line at 11.6 to 14.5.
    expectRectNear(lobe.bounds(), { 34.3, 11.6, 5.8, 2.9 }, 1e-3);
    // The same end angles counter-clockwise pass under the centre instead.
    auto under = arc({ 37.2, 11.6 }, 2.9, pi, 0, ArcDirection::counterClockwise);
    expectRectNear(under.bounds(), { 34.3, 8.7, 5.8, 2.9 }, 1e-3);
    // A short counter-clockwise sweep from 0.1π to 0.9π stays near the top (the headphone band).
    auto band = arc({ 40, 61 }, 28.5, 0.1 * pi, 0.9 * pi, ArcDirection::counterClockwise);
    EXPECT_NEAR(band.bounds().maxY(), 89.5, 1e-3);
    // The band's lowest points are its two ends, which lie level because sin 0.1π equals sin 0.9π:
    // about 69.8.
    EXPECT_NEAR(band.bounds().minY(), 61 + 28.5 * std::sin(0.1 * pi), 1e-3);
    // Asked clockwise instead, it goes the long way round through the bottom.
    auto longWay = arc({ 40, 61 }, 28.5, 0.1 * pi, 0.9 * pi, ArcDirection::clockwise);
    EXPECT_NEAR(longWay.bounds().minY(), 61 - 28.5, 1e-3);
}

TEST(Path, ArcJoinsTheCurrentPointWithALine)
{
    Path path;
    path.moveTo({ 0, 0 });
    path.addArc({ 10, 0 }, 2, pi, 0, ArcDirection::clockwise);
    // A move, the joining line and at least one piece of arc; it must hold before element 1 is
    // read.
    ASSERT_GE(path.elements().size(), 3u);
    EXPECT_EQ(path.elements()[1].kind, Kind::lineTo);
    // Angle π on a circle of radius 2 about x = 10 is x = 8, where the joining line ends; angle 0
    // leaves the current point at 12.
    EXPECT_NEAR(path.elements()[1].points[0].x, 8, 1e-12);
    EXPECT_NEAR(path.currentPoint()->x, 12, 1e-12);
    EXPECT_NEAR(path.currentPoint()->y, 0, 1e-12);

    // Without a current point the arc starts its own subpath.
    auto alone = arc({ 10, 0 }, 2, pi, 0, ArcDirection::clockwise);
    EXPECT_EQ(alone.elements().front().kind, Kind::moveTo);
}

TEST(Path, RoundedRectRadiusIsClampedToHalfTheShorterSide)
{
    auto pill = Path::roundedRect({ 0, 0, 24, 6 }, 100);
    // Half of the shorter side, 6, is 3. The comparison is exact, so the clamped radius has to
    // yield identical elements.
    EXPECT_EQ(pill, Path::roundedRect({ 0, 0, 24, 6 }, 3));
    EXPECT_TRUE(pill.contains({ 12, 3 }));
    // The corner's arc is centred on (3, 3), and this point is 2.7 * √2, about 3.8, away from it,
    // beyond the radius of 3.
    EXPECT_FALSE(pill.contains({ 0.3, 0.3 })); // the corner is cut away
    EXPECT_TRUE(Path::roundedRect({ 0, 0, 24, 6 }, 0).contains({ 0.3, 0.3 }));
}

TEST(Path, ContainmentFollowsTheFillRule)
{
    // A ring: an outer and an inner circle in the same direction.
    Path sameDirection = Path::ellipse({ 0, 0, 100, 100 });
    // Both circles wind the same way, so the centre has winding 2: filled under nonZero, empty
    // under evenOdd. Opposite directions would cancel to 0 and make a hole under both rules.
    sameDirection.addEllipse({ 25, 25, 50, 50 });
    // The scrim with a hole: a rectangle and a rounded rectangle in it.
    Path scrim = Path::rect({ 0, 0, 200, 100 });
    scrim.addRoundedRect({ 50, 20, 100, 60 }, 12);
    struct Case {
        const char* name;
        // A reference may bind to the temporary paths in the table because brace initialisation of
        // an aggregate extends their lives to that of the array. Giving Case a constructor would
        // leave them dangling.
        const Path& path;
        Point point;
        bool nonZero;
        bool evenOdd;
    };
    const Case cases[] = {
        { "ring centre", sameDirection, { 50, 50 }, true, false },
        { "ring body", sameDirection, { 10, 50 }, true, true },
        { "ring outside", sameDirection, { 99, 99 }, false, false },
        { "scrim hole", scrim, { 100, 50 }, true, false },
        { "scrim edge band", scrim, { 20, 50 }, true, true },
        { "scrim hole corner (outside the rounding)", scrim, { 51, 21 }, true, true },
        { "rect min corner", Path::rect({ 0, 0, 10, 10 }), { 0, 0 }, true, true },
        { "rect max edge", Path::rect({ 0, 0, 10, 10 }), { 10, 5 }, false, false },
        { "rect top edge", Path::rect({ 0, 0, 10, 10 }), { 5, 10 }, false, false },
        { "empty path", Path(), { 0, 0 }, false, false },
    };
    // The rectangle rows pin down the edge rule: the minimum corner is inside, the maximum edges
    // are outside.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.path.contains(c.point, FillRule::nonZero), c.nonZero);
        EXPECT_EQ(c.path.contains(c.point, FillRule::evenOdd), c.evenOdd);
    }
}

TEST(Path, OpenSubpathsCountAsClosedForContainment)
{
    Path open;
    // Nothing draws the side from (0, 10) back to (0, 0); containment has to supply it.
    open.addLines(std::vector<Point> { { 0, 0 }, { 10, 0 }, { 10, 10 }, { 0, 10 } });
    EXPECT_TRUE(open.contains({ 5, 5 }));
    EXPECT_FALSE(open.contains({ 15, 5 }));
}

TEST(Path, OverlappingPiecesMergeUnderNonZero)
{
    // Hair pieces: each is its own closed subpath, all counter-clockwise.
    Path hair;
    hair.addEllipse({ 17, 70, 46, 19 });
    hair.addEllipse({ 25.5, 82, 14, 14 });
    // The point lies inside both ellipses, so its winding is 2, which nonZero fills and evenOdd
    // leaves empty.
    EXPECT_TRUE(hair.contains({ 32, 84 }, FillRule::nonZero));
    EXPECT_FALSE(hair.contains({ 32, 84 }, FillRule::evenOdd));
}

TEST(Path, AddPathAppliesTheTransform)
{
    Path bar = Path::roundedRect({ -4, -1, 8, 2 }, 1);
    Path z;
    // The bar is centred on the origin, so the rotation leaves its middle there. Its cap centres,
    // 6 apart, span about 4.24 on each axis after the turn; with a radius of 1 at both ends that
    // makes about 6.24, against a height of 2 unrotated.
    z.addPath(bar, kit::AffineTransform::makeRotation(pi / 4));
    auto bounds = z.bounds();
    EXPECT_NEAR(bounds.midX(), 0, 1e-9);
    EXPECT_NEAR(bounds.width(), bounds.height(), 1e-9);
    EXPECT_GT(bounds.height(), 5);
    // A default transform is the identity and must reproduce the path exactly.
    EXPECT_EQ(bar.transformed({}), bar);
}

TEST(Path, SegmentsAfterACloseStartANewSubpath)
{
    Path path;
    path.moveTo({ 0, 0 });
    path.addLineTo({ 10, 0 });
    path.closeSubpath();
    path.addLineTo({ 0, 10 });
    const auto& e = path.elements();
    // Move, line, close, a move the path inserts itself, then the last line.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[3].kind, Kind::moveTo);
    // The closed subpath's start is where drawing resumes. The parentheses keep the macro from
    // splitting its arguments at the comma inside the braces.
    EXPECT_EQ(e[3].points[0], (Point { 0, 0 }));
}

TEST(Path, EqualStructuresInterpolatePointByPoint)
{
    // Two mouth curves of different moods.
    auto sunny = quad({ 34, 46.5 }, { 46, 46.5 }, { 40, 42.3 });
    auto down = quad({ 35.5, 46.5 }, { 44.5, 46.5 }, { 40, 48.9 });
    ASSERT_TRUE(sunny.hasSameStructure(down));
    auto halfway = sunny.interpolated(down, 0.5);
    ASSERT_TRUE(halfway);
    // Each coordinate is the mean of the two, such as (34 + 35.5) / 2 = 34.75 and, for the
    // control, (42.3 + 48.9) / 2 = 45.6.
    expectSamePath(*halfway, quad({ 34.75, 46.5 }, { 45.25, 46.5 }, { 40, 45.6 }));
    // At 0 and 1 the ends must come back exactly, with no rounding left over.
    EXPECT_EQ(*sunny.interpolated(down, 0), sunny);
    EXPECT_EQ(*sunny.interpolated(down, 1), down);

    // Rounded rectangles of other sizes and radii share a structure; a rectangle does not.
    EXPECT_TRUE(
        Path::roundedRect({ 0, 0, 10, 10 }, 2).hasSameStructure(Path::roundedRect({ 5, 5, 30, 8 }, 4)));
    // Paths of different structure have no matching points, so the result is empty.
    EXPECT_FALSE(sunny.interpolated(Path::rect({ 0, 0, 1, 1 }), 0.5));
}

TEST(Path, ContinuousCornersShareTheCircularStructureAndStayInside)
{
    auto circular = Path::roundedRect({ 0, 0, 92, 112 }, 24);
    auto continuous = Path::roundedRect({ 0, 0, 92, 112 }, 24, kit::CornerCurve::continuous);
    EXPECT_TRUE(circular.hasSameStructure(continuous));
    expectRectNear(continuous.bounds(), { 0, 0, 92, 112 });
    // The continuous corner starts further along the edge.
    EXPECT_TRUE(circular.contains({ 25, 0.2 }));
    // The circular corner ends at x = 24, so at 25 its edge is already straight; the continuous
    // one is still curving there and passes above this point.
    EXPECT_FALSE(continuous.contains({ 25, 0.2 }));
}

TEST(Path, MiterReachIsTheSharpestJoinThatStaysMitred)
{
    const Path wedge = Path::polygon(std::vector<Point> { { 0, 0 }, { 100, 5 }, { 0, 10 } });
    // The same triangle listed from its tip, which puts the sharp corner at the join made by
    // closing.
    const Path wedgeFromItsTip = Path::polygon(std::vector<Point> { { 100, 5 }, { 0, 10 }, { 0, 0 } });
    Path corner;
    corner.addLines(std::vector<Point> { { 0, 0 }, { 10, 0 }, { 10, 10 } });
    // The repeated point makes a segment of no length, whose joins have no angle to measure; the
    // limit itself is then expected as the reach.
    Path stalled;
    stalled.moveTo({ 0, 0 });
    stalled.addLineTo({ 10, 0 });
    stalled.addLineTo({ 10, 0 });
    stalled.addLineTo({ 10, 10 });
    // A join's reach is 1 / sin(half its angle): √2 for a right angle and 1 for a smooth join.
    // Half the tip's angle is about 2.9°, which gives about 20.02, between the limits of 10 and 25
    // used below.
    const double wedgeTip = 1 / std::sin(std::atan2(5.0, 100.0));
    // Each base angle is 90° less the tip's half angle, about 87.1°, so its reach is about 1.45.
    const double wedgeBase = 1 / std::sin((std::numbers::pi / 2 - std::atan2(5.0, 100.0)) / 2);
    struct Case {
        std::string what;
        Path path;
        double limit;
        double reach;
    };
    const Case cases[] {
        { "a rounded rectangle's joins are smooth", Path::roundedRect({ 0, 0, 92, 112 }, 24), 10, 1 },
        { "and so are a continuous one's",
            Path::roundedRect({ 0, 0, 92, 112 }, 24, kit::CornerCurve::continuous), 10, 1 },
        { "an ellipse's", Path::ellipse({ 0, 0, 40, 20 }), 10, 1 },
        { "a rectangle's corners reach √2", Path::rect({ 0, 0, 10, 10 }), 10, std::sqrt(2.0) },
        { "a corner beyond the limit is bevelled", Path::rect({ 0, 0, 10, 10 }), 1.4, 1 },
        { "a thin wedge's tip past the limit leaves its base", wedge, 10, wedgeBase },
        { "within a larger limit the tip counts", wedge, 25, wedgeTip },
        { "so does the corner where the closed outline starts", wedgeFromItsTip, 25, wedgeTip },
        { "an open polyline's one corner", corner, 10, std::sqrt(2.0) },
        { "a segment without a direction may join anyhow", stalled, 10, 10 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_NEAR(c.path.miterReach(c.limit), c.reach, 1e-9);
    }
}

} // namespace path_test
