/*
 * Checks how two-dimensional transforms combine, turn, invert and map rectangles. The order of
 * operations is the main point: an operation chained onto a transform acts on the point before
 * what was there, while concatenating applies the receiver first. Results are compared within a
 * small tolerance, because the sine and cosine of pi/2 are not exact in floating point.
 */
#include "kit/AffineTransform.h"

#include <gtest/gtest.h>

#include <numbers>

namespace {

using kit::AffineTransform;
using kit::Point;

void expectNear(Point actual, Point expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(AffineTransform, NewOperationsActFirstInLocalSpace)
{
    // A scale added to a translation scales the point first and then moves it.
    auto t = AffineTransform::makeTranslation(10, 0).scaled(2, 2);
    expectNear(t.apply(Point { 1, 1 }), { 12, 2 });

    // A rotation added to a translation turns the point about the origin before moving it.
    auto r = AffineTransform::makeTranslation(100, 0).rotated(std::numbers::pi / 2);
    expectNear(r.apply(Point { 1, 0 }), { 100, 1 });
}

TEST(AffineTransform, ConcatenatingAppliesTheReceiverFirst)
{
    auto scale = AffineTransform::makeScale(2, 3);
    auto move = AffineTransform::makeTranslation(5, 7);
    // Scaling first gives (2, 3) and then (7, 10); moving first gives (6, 8) and then (12, 24).
    expectNear(scale.concatenating(move).apply(Point { 1, 1 }), { 7, 10 });
    expectNear(move.concatenating(scale).apply(Point { 1, 1 }), { 12, 24 });
}

TEST(AffineTransform, RotationIsCounterClockwiseWithYUp)
{
    expectNear(AffineTransform::makeRotation(std::numbers::pi / 2).apply(Point { 1, 0 }), { 0, 1 });
}

TEST(AffineTransform, InverseUndoesAndSingularHasNone)
{
    auto t = AffineTransform::makeTranslation(3, -4).rotated(0.7).scaled(2, 0.5);
    auto inverse = t.inverted();
    ASSERT_TRUE(inverse);
    expectNear(inverse->apply(t.apply(Point { 5, 6 })), { 5, 6 });
    // A zero scale in x puts points with different x on the same spot, so there is no way back and
    // the result is empty.
    EXPECT_FALSE(AffineTransform::makeScale(0, 1).inverted());
}

TEST(AffineTransform, RectBoundingBox)
{
    // A quarter turn sends (x, y) to (-y, x), so the 10 by 20 rectangle spans -20 to 0 in x and 0
    // to 10 in y.
    auto box = AffineTransform::makeRotation(std::numbers::pi / 2).apply(kit::Rect { 0, 0, 10, 20 });
    EXPECT_NEAR(box.minX(), -20, 1e-9);
    EXPECT_NEAR(box.maxX(), 0, 1e-9);
    EXPECT_NEAR(box.minY(), 0, 1e-9);
    EXPECT_NEAR(box.maxY(), 10, 1e-9);
}

} // namespace
