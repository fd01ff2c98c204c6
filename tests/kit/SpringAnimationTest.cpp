/*
 * Checks the spring animation first as plain mathematics, then on layers. The closed form behind
 * progressAt is compared with a numerical integration of the same equation, and the settling
 * duration with its 0.001 threshold and with values worked out by hand. The fixture tests then
 * step a clock with frameAt and read the presented values, to see how springs start, finish, are
 * removed or are kept, alone and inside a group.
 */
#include "AnimationSupport.h"
#include "kit/Animation.h"
#include "kit/Layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using kit::SpringAnimation;
using kit::Transform3D;

// Velocity is in units of progress per second, where progress runs from 0 to the target 1; a
// negative one starts away from the target.
struct SpringCase {
    const char* name;
    double damping, stiffness, mass, velocity;
};

// Underdamped, critically damped and overdamped springs, at rest and thrown.
const SpringCase kSprings[] = {
    { "pop", 12, 420, 1, 0 },
    { "reveal", 16, 420, 0.9, 0 },
    { "drop", 15, 340, 0.9, 0 },
    { "defaults", 10, 100, 1, 0 },
    { "thrown", 14, 380, 1, 8 },
    { "critical", 2 * std::sqrt(300.0), 300, 1, 0 },
    { "critical thrown back", 20, 100, 1, -30 },
    { "overdamped", 60, 200, 1, 0 },
    { "overdamped thrown", 60, 200, 1, 25 },
};

SpringAnimation makeSpring(const SpringCase& c)
{
    return SpringAnimation("transform.scale", 0.0, 1.0, c.damping, c.stiffness, c.mass, c.velocity);
}

// The spring's progress found by integrating m·x'' = −k·(x − 1) − c·x' in small fourth-order
// Runge–Kutta steps, independent of the closed form the animation uses.
double integratedProgress(const SpringCase& c, double seconds)
{
    // Starts at progress 0, so the spring is stretched by the full distance of 1.
    double x = 0, v = c.velocity;
    const double step = 1e-4;
    auto acceleration = [&](double position, double velocity) {
        return (-c.stiffness * (position - 1) - c.damping * velocity) / c.mass;
    };
    // Rounded rather than truncated, because a quotient such as 0.8 / 1e-4 may fall just under
    // 8000 and lose a step.
    for (long i = 0, steps = std::lround(seconds / step); i < steps; ++i) {
        // Position and velocity advance as a pair: each k..x is the velocity at a trial point and
        // each k..v the acceleration there. The two midpoint estimates count double in the sums
        // below.
        double k1x = v, k1v = acceleration(x, v);
        double k2x = v + step / 2 * k1v, k2v = acceleration(x + step / 2 * k1x, v + step / 2 * k1v);
        double k3x = v + step / 2 * k2v, k3v = acceleration(x + step / 2 * k2x, v + step / 2 * k2v);
        double k4x = v + step * k3v, k4v = acceleration(x + step * k3x, v + step * k3v);
        x += step / 6 * (k1x + 2 * k2x + 2 * k3x + k4x);
        v += step / 6 * (k1v + 2 * k2v + 2 * k3v + k4v);
    }
    return x;
}

TEST(SpringAnimation, FollowsTheSpringEquation)
{
    for (const auto& c : kSprings) {
        SCOPED_TRACE(c.name);
        SpringAnimation spring = makeSpring(c);
        for (double t : { 0.0, 0.02, 0.05, 0.1, 0.2, 0.4, 0.8 }) {
            SCOPED_TRACE(t);
            EXPECT_TRUE(test::near(spring.progressAt(t), integratedProgress(c, t), 1e-6));
        }
        // Starts at rest at the start value, or moving at the initial velocity.
        double h = 1e-6;
        // A forward difference is off by about h / 2 times the starting acceleration. The largest
        // here is 1300, for the overdamped thrown spring, which gives 6.5e-4 and stays well inside
        // the tolerance.
        EXPECT_TRUE(test::near((spring.progressAt(h) - spring.progressAt(0)) / h, c.velocity, 1e-2));
    }
}

TEST(SpringAnimation, StaysWithinATenthOfAPercentAfterItsSettlingDuration)
{
    for (const auto& c : kSprings) {
        SCOPED_TRACE(c.name);
        SpringAnimation spring = makeSpring(c);
        double settle = spring.settlingDuration();
        EXPECT_EQ(spring.duration, settle);
        ASSERT_TRUE(std::isfinite(settle));
        ASSERT_GT(settle, 0);
        // Samples up to four times the duration, so a later swing back over the threshold would be
        // caught.
        for (double t = settle; t < 4 * settle; t += settle / 500)
            ASSERT_LE(std::abs(spring.progressAt(t) - 1), 0.001) << "at " << t;
        // The bound is close: a while before it the spring is still visibly away from its end.
        double largest = 0;
        // Takes the largest distance over a span, since an oscillating spring crosses its target
        // and a single sample could land there.
        for (double t = 0.5 * settle; t < 0.8 * settle; t += settle / 1000)
            largest = std::max(largest, std::abs(spring.progressAt(t) - 1));
        EXPECT_GT(largest, 0.001);
    }
}

TEST(SpringAnimation, SettlingDurationOfAnUnderdampedSpringIsWhereItsEnvelopeMeetsTheThreshold)
{
    // ln(A / 0.001) / (c / 2m) with the amplitude A of the decaying oscillation, worked out by hand.
    struct Case {
        // For 12, 420, 1 the decay rate is 6 and the squared frequency 420 - 36 = 384, so A =
        // sqrt(1 + 36 / 384) = 1.0458 and ln(1045.8) / 6 = 1.15876.
        double damping, stiffness, mass, settle;
    };
    const Case cases[] = {
        { 12, 420, 1, 1.15876022638783 },
        { 16, 420, 0.9, 0.7875569119317531 },
        { 15, 340, 0.9, 0.8411181145432797 },
        { 10, 100, 1, 1.4103192630416055 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stiffness);
        SpringAnimation spring("opacity", 0.0, 1.0, c.damping, c.stiffness, c.mass);
        EXPECT_TRUE(test::near(spring.settlingDuration(), c.settle, 1e-9));
    }
}

TEST(SpringAnimation, UnderdampedOvershootsOverdampedDoesNot)
{
    SpringAnimation pop("transform.scale", 0.0, 1.0, 12, 420);
    // Overdamped, as 60 * 60 = 3600 exceeds 4 * 200 = 800; for the spring above, 144 is less than
    // 1680.
    SpringAnimation slow("transform.scale", 0.0, 1.0, 60, 200);
    double popPeak = 0, slowPeak = 0, previous = 0;
    bool monotonic = true;
    for (double t = 0; t < 2; t += 0.001) {
        popPeak = std::max(popPeak, pop.progressAt(t));
        double p = slow.progressAt(t);
        slowPeak = std::max(slowPeak, p);
        monotonic &= p >= previous;
        previous = p;
    }
    // The first peak is 1 + exp(-pi * 6 / sqrt(384)), about 1.38.
    EXPECT_GT(popPeak, 1.2);
    EXPECT_LE(slowPeak, 1.0);
    EXPECT_TRUE(monotonic);
}

TEST(SpringAnimation, SettlingDurationIsFiniteForAnyPositiveDamping)
{
    // Even 1e-300 gives roughly 6.9 / 5e-301, about 1.4e301, which still fits in a double.
    for (double damping : { 1e-3, 1e-9, 1e-300 }) {
        SCOPED_TRACE(damping);
        SpringAnimation spring("opacity", 0.0, 1.0, damping, 100);
        EXPECT_TRUE(std::isfinite(spring.settlingDuration()));
        EXPECT_GT(spring.settlingDuration(), 0);
    }
    // Not a spring at all: no motion, over at once.
    for (auto [damping, stiffness, mass] :
        { std::tuple { 0.0, 100.0, 1.0 }, std::tuple { -1.0, 100.0, 1.0 }, std::tuple { 10.0, 0.0, 1.0 },
            std::tuple { 10.0, 100.0, 0.0 }, std::tuple { std::nan(""), 100.0, 1.0 } }) {
        // NaN makes every ordered comparison false, so a check for damping <= 0 alone would let it
        // through.
        SpringAnimation spring("opacity", 0.0, 1.0, damping, stiffness, mass);
        EXPECT_EQ(spring.settlingDuration(), 0);
        EXPECT_EQ(spring.progressAt(0.1), 1);
    }
}

class Springs : public test::AnimationTest { };

TEST_F(Springs, APopSettlesAtItsTargetWithinItsDuration)
{
    auto disc = kit::Layer::create();
    disc->setTransform(Transform3D::makeRotation(-0.14, 0, 0, 1)); // the badge's tilt stays
    SpringAnimation pop("transform.scale", 0.0, 1.0, 12, 420);
    disc->addAnimation(pop, "pop");
    double settle = pop.settlingDuration();

    frameAt(0);
    // A scale of 0 in x and y wipes out the tilt as well, so the bare scale is the whole expected
    // transform.
    EXPECT_TRUE(test::near(disc->presentedTransform(), Transform3D::makeScale(0, 0, 1)));
    frameAt(0.12);
    double scale = pop.progressAt(0.12);
    EXPECT_GT(scale, 1.2); // overshoots on the way
    EXPECT_TRUE(test::near(disc->presentedTransform(),
        Transform3D::makeScale(scale, scale, 1).concatenating(disc->transform()), 1e-12));
    // Just short of the end the animation must still be attached, and within the settling
    // threshold of its target.
    frameAt(settle * 0.999);
    EXPECT_TRUE(test::near(disc->presentedTransform(), disc->transform(), 0.001));
    EXPECT_TRUE(disc->hasAnimations());
    frameAt(settle + 1e-9); // the end, give or take the rounding of the clock's sum
    EXPECT_FALSE(disc->hasAnimations());
    EXPECT_FALSE(disc->hasPresentedValues());
}

TEST_F(Springs, KeptSpringsEndExactlyOnTheirTarget)
{
    auto badge = kit::Layer::create();
    badge->setPosition({ 46, 1 });
    SpringAnimation drop("position.y", 0.62 * 112, 1.0, 15, 340, 0.9);
    drop.fillMode = kit::FillMode::forwards;
    drop.removedOnCompletion = false;
    badge->addAnimation(drop, "drop");
    frameAt(0);
    EXPECT_EQ(badge->presentedPosition(), (kit::Point { 46, 0.62 * 112 }));
    // Compared exactly: past its end the kept animation gives the target itself, not a progress
    // that is merely close to 1.
    frameAt(drop.duration + 1);
    EXPECT_EQ(badge->presentedPosition(), (kit::Point { 46, 1 }));

    // Inside a group the spring runs on the group's clock and ends with it.
    kit::AnimationGroup group;
    group.add(SpringAnimation("opacity", 0.0, 0.5, 10, 100));
    // Cuts the spring short, as on its own it would take about 1.41 to settle.
    group.duration = 0.1;
    group.fillMode = kit::FillMode::forwards;
    group.removedOnCompletion = false;
    badge->addAnimation(group, "group");
    // The group was added when the clock stood at drop.duration + 1, so this frame is 0.05 into
    // it.
    frameAt(drop.duration + 1.05);
    EXPECT_TRUE(test::near(
        badge->presentedOpacity(), 0.5 * SpringAnimation("x", 0.0, 1.0, 10, 100).progressAt(0.05)));
    // The group is over, and the opacity is the spring's end value although at 0.1 its progress
    // was only about 0.34.
    frameAt(drop.duration + 1.2);
    EXPECT_EQ(badge->presentedOpacity(), 0.5);
}

} // namespace
