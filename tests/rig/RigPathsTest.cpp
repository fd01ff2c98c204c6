#include "rig/RigPaths.h"

#include "RigTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using kit::Path;
using vidar::RigPaths;
using vidar::RigPreset;

TEST(RigPaths, JawZeroIsTheFaceCircle)
{
    EXPECT_EQ(RigPaths::roundFacePath(0), Path::ellipse({ 14, 35, 52, 52 }));
    EXPECT_EQ(RigPaths::jawExponent(0), 2.0);
    EXPECT_NEAR(RigPaths::jawExponent(1), 2.55, 1e-12);
    EXPECT_NEAR(RigPaths::jawExponent(2), 3.1, 1e-12);
}

TEST(RigPaths, OtherJawsAreSuperellipsesOfNinetySixSegments)
{
    for (int64_t jaw : { 1, 2 }) {
        SCOPED_TRACE(jaw);
        Path path = RigPaths::roundFacePath(jaw);
        const auto& elements = path.elements();
        ASSERT_EQ(elements.size(), 98u);
        EXPECT_EQ(elements.front().kind, Path::Element::Kind::moveTo);
        EXPECT_EQ(elements.front().points[0], kit::Point(66, 61));
        EXPECT_EQ(elements.back().kind, Path::Element::Kind::closeSubpath);
        // k = 96 lands on the start point.
        EXPECT_NEAR(elements[96].points[0].x, 66, 1e-9);
        EXPECT_NEAR(elements[96].points[0].y, 61, 1e-6);
        // k = 12 is at 45 degrees: 26 (1/√2)^(2/n) from the centre on both axes.
        double n = RigPaths::jawExponent(jaw);
        double expected = 26 * std::pow(std::sqrt(0.5), 2 / n);
        EXPECT_NEAR(elements[12].points[0].x, 40 + expected, 1e-9);
        EXPECT_NEAR(elements[12].points[0].y, 61 + expected, 1e-9);
        test::expectRectNear(path.bounds(), { 14, 35, 52, 52 }, 1e-9);
    }
    // Squarer with a larger jaw: the corner point moves outwards.
    EXPECT_GT(RigPaths::roundFacePath(2).elements()[12].points[0].x,
        RigPaths::roundFacePath(1).elements()[12].points[0].x);
}

TEST(RigPaths, AnyJawDrawsAFinitePath)
{
    for (int64_t jaw : { int64_t(-1), int64_t(-3), int64_t(-4), int64_t(-100), int64_t(3), int64_t(1000),
             std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max() }) {
        SCOPED_TRACE(jaw);
        EXPECT_GT(RigPaths::jawExponent(jaw), 0);
        Path face = RigPaths::roundFacePath(jaw);
        Path beard = RigPaths::fullBeardPath(jaw);
        EXPECT_TRUE(test::isFinite(face));
        EXPECT_TRUE(test::isFinite(beard));
        EXPECT_FALSE(face.bounds().isEmpty());
        EXPECT_FALSE(beard.bounds().isEmpty());
    }
    // A jaw whose exponent would not be positive draws the round face.
    EXPECT_EQ(RigPaths::roundFacePath(-4), RigPaths::roundFacePath(0));
    EXPECT_EQ(RigPaths::fullBeardPath(-50), RigPaths::fullBeardPath(0));
    // Jaws down to −3 keep their own, pinched shapes.
    EXPECT_NE(RigPaths::roundFacePath(-3), RigPaths::roundFacePath(0));
}

TEST(RigPaths, BeardFollowsTheJawLine)
{
    Path beard = RigPaths::fullBeardPath(0);
    const auto& elements = beard.elements();
    ASSERT_FALSE(elements.empty());
    // Starts at the face's edge at height 55: 40 − 26 √(1 − (3/13)²).
    double half = 26 * std::sqrt(1 - (3.0 / 13) * (3.0 / 13));
    EXPECT_NEAR(elements[0].points[0].x, 40 - half, 1e-9);
    EXPECT_NEAR(elements[0].points[0].x, 14.70, 0.005);
    EXPECT_EQ(elements[0].points[0].y, 55);
    // Then the lower edge in steps of 1.5 points while x < xR, a line up to (xR, 55), two curves and
    // the close.
    int steps = static_cast<int>(std::ceil(2 * half / 1.5));
    ASSERT_EQ(elements.size(), size_t(1 + steps + 1 + 2 + 1));
    for (int k = 0; k < steps; ++k) {
        double x = 40 - half + 1.5 * k;
        EXPECT_NEAR(elements[1 + k].points[0].x, x, 1e-9);
        EXPECT_NEAR(elements[1 + k].points[0].y,
            61 - 26 * std::sqrt(std::max(0.0, 1 - std::pow((x - 40) / 26, 2))), 1e-9);
    }
    EXPECT_NEAR(elements[1 + steps].points[0].x, 40 + half, 1e-9);
    EXPECT_EQ(elements[2 + steps].points[2], kit::Point(40, 43.6));
    // The chin of the band is the face's bottom.
    EXPECT_NEAR(beard.bounds().minY(), 35, 0.01);
}

TEST(RigPaths, EyeSymbolsFillTheirSquare)
{
    const double s = 12;
    for (auto symbol : RigPreset::EyeSymbol::allCases()) {
        SCOPED_TRACE(int(symbol));
        Path path = RigPaths::eyeSymbolPath(symbol, s);
        ASSERT_FALSE(path.isEmpty());
        EXPECT_TRUE(test::isFinite(path));
        kit::Rect bounds = path.bounds();
        // Centred on the square; the star's and the sparkle's rays reach a little past it.
        EXPECT_NEAR(bounds.midX(), s / 2, 0.05 * s);
        EXPECT_GT(bounds.width(), 0.3 * s);
        EXPECT_LT(bounds.width(), 1.2 * s);
    }
    test::expectRectNear(RigPaths::eyeSymbolPath(RigPreset::EyeSymbol::plus, s).bounds(), { 0, 0, s, s });
    test::expectRectNear(RigPaths::eyeSymbolPath(RigPreset::EyeSymbol::dot, s).bounds(),
        { 0.11 * s, 0.11 * s, 0.78 * s, 0.78 * s });
    test::expectRectNear(RigPaths::eyeSymbolPath(RigPreset::EyeSymbol::cat, s).bounds(),
        { 0.34 * s, 0.03 * s, 0.32 * s, 0.94 * s });
    // The star's top point is straight up at 0.52 s from the centre.
    Path star = RigPaths::eyeSymbolPath(RigPreset::EyeSymbol::star, s);
    EXPECT_NEAR(star.elements()[0].points[0].x, 6, 1e-9);
    EXPECT_NEAR(star.elements()[0].points[0].y, 6 + 0.52 * s, 1e-9);
    EXPECT_NEAR(star.bounds().maxY(), 6 + 0.52 * s, 1e-9);
    // The sparkle's four rays.
    test::expectRectNear(RigPaths::eyeSymbolPath(RigPreset::EyeSymbol::sparkle, s).bounds(),
        { 6 - 0.56 * s, 6 - 0.56 * s, 1.12 * s, 1.12 * s });
    // The sleepy lens between its two curves.
    Path sleepy = RigPaths::eyeSymbolPath(RigPreset::EyeSymbol::sleepy, s);
    EXPECT_NEAR(sleepy.bounds().minX(), 6 - 0.43 * s, 1e-9);
    EXPECT_NEAR(sleepy.bounds().minY(), (0.57 + 0.32) / 2 * s, 1e-9);
}

TEST(RigPaths, HeartBulgesUpwardsWithItsTipDown)
{
    Path heart = RigPaths::heartPath({ 40, 50 }, 20, 5);
    double h = 18;
    kit::Rect bounds = heart.bounds();
    // The tip is the lowest point, the lobes the highest.
    EXPECT_NEAR(bounds.minY(), 50 - 0.52 * h, 1e-9);
    EXPECT_NEAR(bounds.maxY(), 50 + 0.12 * h + 5, 1e-4);
    EXPECT_NEAR(bounds.midX(), 40, 1e-6);
    EXPECT_TRUE(heart.contains({ 35, 50 + 0.12 * h + 3 }));
    EXPECT_TRUE(heart.contains({ 45, 50 + 0.12 * h + 3 }));
    EXPECT_TRUE(heart.contains({ 40, 45 }));
    // Between the lobes, above their meeting point, is outside.
    EXPECT_FALSE(heart.contains({ 40, 50 + 0.12 * h + 2 }));
}

TEST(RigPaths, FaceEdgeFunctions)
{
    // Circle: half-width at the centre line is the radius; the lower edge at the centre is the bottom.
    EXPECT_NEAR(RigPaths::faceHalfWidth(61, 2), 26, 1e-12);
    EXPECT_NEAR(RigPaths::faceLowerEdge(40, 2), 35, 1e-12);
    // Outside the face both collapse rather than turning into NaN.
    EXPECT_EQ(RigPaths::faceHalfWidth(0, 2), 0);
    EXPECT_EQ(RigPaths::faceLowerEdge(100, 3.1), 61);
}

} // namespace
