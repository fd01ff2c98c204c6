#include "kit/Transform3D.h"

#include <gtest/gtest.h>

#include <numbers>

namespace transform_3d_test {

using kit::Point;
using kit::Transform3D;

void expectNear(std::optional<Point> actual, Point expected, double tolerance = 1e-9)
{
    ASSERT_TRUE(actual);
    EXPECT_NEAR(actual->x, expected.x, tolerance);
    EXPECT_NEAR(actual->y, expected.y, tolerance);
}

TEST(Transform3D, TranslateScaleRotateComposeLikeTheCardTransform)
{
    // The card's container: translation by the slide, then scaled, then rotated by the tilt. Each new
    // operation acts first, so a point is rotated, then scaled, then moved.
    const double slide = 30, scale = 1.6, tilt = std::numbers::pi / 2;
    auto t = Transform3D::makeTranslation(slide, 0, 0).scaled(scale, scale, 1).rotated(tilt, 0, 0, 1);
    expectNear(t.project({ 10, 0 }), { slide, 16 });

    // Written the other way round, the slide would be scaled and turned as well.
    auto reversed = Transform3D::makeRotation(tilt, 0, 0, 1).scaled(scale, scale, 1).translated(slide, 0, 0);
    expectNear(reversed.project({ 10, 0 }), { 0, 64 });
}

TEST(Transform3D, ConcatenatingAppliesTheReceiverFirst)
{
    auto scale = Transform3D::makeScale(2, 3, 1);
    auto move = Transform3D::makeTranslation(5, 7, 0);
    expectNear(scale.concatenating(move).project({ 1, 1 }), { 7, 10 });
    expectNear(move.concatenating(scale).project({ 1, 1 }), { 12, 24 });
}

TEST(Transform3D, RotationsFollowTheRightHandRule)
{
    auto z = Transform3D::makeRotation(std::numbers::pi / 2, 0, 0, 1).apply(1, 0, 0);
    EXPECT_NEAR(z.x, 0, 1e-12);
    EXPECT_NEAR(z.y, 1, 1e-12);
    auto y = Transform3D::makeRotation(std::numbers::pi / 2, 0, 1, 0).apply(1, 0, 0);
    EXPECT_NEAR(y.x, 0, 1e-12);
    EXPECT_NEAR(y.z, -1, 1e-12);
    auto x = Transform3D::makeRotation(std::numbers::pi / 2, 1, 0, 0).apply(0, 1, 0);
    EXPECT_NEAR(x.y, 0, 1e-12);
    EXPECT_NEAR(x.z, 1, 1e-12);
    EXPECT_EQ(Transform3D::makeRotation(1, 0, 0, 0), Transform3D::identity());
}

TEST(Transform3D, PerspectiveMakesTheNearSideLarger)
{
    // Turning a card about its vertical axis under perspective: the edge that comes towards the eye
    // grows, the far edge shrinks, and both move towards the middle.
    auto flip = Transform3D::makeRotation(0.5, 0, 1, 0).concatenating(Transform3D::makePerspective(500));
    EXPECT_FALSE(flip.isAffine());
    auto nearTop = flip.project({ -50, 60 });
    auto farTop = flip.project({ 50, 60 });
    ASSERT_TRUE(nearTop && farTop);
    EXPECT_GT(nearTop->y, 60); // rotation by +0.5 about y brings x < 0 towards the eye
    EXPECT_LT(farTop->y, 60);
    EXPECT_GT(nearTop->x, -50);
    EXPECT_LT(farTop->x, 50);
}

TEST(Transform3D, PointsBehindTheEyeDoNotProject)
{
    auto t = Transform3D::makeTranslation(0, 0, 600).concatenating(Transform3D::makePerspective(500));
    EXPECT_FALSE(t.project({ 0, 0 }));
}

TEST(Transform3D, InverseAndAffineRoundTrip)
{
    auto t = Transform3D::makeTranslation(3, 4, 5).rotated(0.3, 1, 1, 0).scaled(2, 2, 2);
    auto inverse = t.inverted();
    ASSERT_TRUE(inverse);
    auto product = t.concatenating(*inverse);
    EXPECT_NEAR(product.m11, 1, 1e-12);
    EXPECT_NEAR(product.m22, 1, 1e-12);
    EXPECT_NEAR(product.m41, 0, 1e-12);
    EXPECT_FALSE(Transform3D::makeScale(0, 1, 1).inverted());

    kit::AffineTransform affine { 1, 2, 3, 4, 5, 6 };
    EXPECT_EQ(Transform3D::makeAffine(affine).affineTransform(), affine);
    EXPECT_TRUE(Transform3D::makeAffine(affine).isAffine());
}

} // namespace transform_3d_test
