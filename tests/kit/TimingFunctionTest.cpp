/*
 * Checks the preset timing curves through evaluate alone: their fixed ends, the side of the
 * diagonal they run on, and one known value.
 */
#include "kit/TimingFunction.h"

#include <gtest/gtest.h>

namespace {

using kit::TimingFunction;

TEST(TimingFunction, EndsAreFixedAndLinearIsIdentity)
{
    for (auto function : { TimingFunction::linear(), TimingFunction::easeIn(), TimingFunction::easeOut(),
             TimingFunction::easeInEaseOut(), TimingFunction::standard() }) {
        EXPECT_EQ(function.evaluate(0), 0);
        EXPECT_EQ(function.evaluate(1), 1);
        // Input outside 0 to 1 is clamped to the nearer end instead of extrapolated.
        EXPECT_EQ(function.evaluate(-3), 0);
        EXPECT_EQ(function.evaluate(4), 1);
    }
    // A step of 0.125 is exact in binary, so the loop does reach t = 1.
    for (double t = 0; t <= 1; t += 0.125)
        EXPECT_NEAR(TimingFunction::linear().evaluate(t), t, 1e-6);
}

TEST(TimingFunction, EaseInLagsEaseOutLeadsAndEaseInOutIsSymmetric)
{
    EXPECT_LT(TimingFunction::easeIn().evaluate(0.3), 0.3);
    EXPECT_GT(TimingFunction::easeOut().evaluate(0.3), 0.3);
    auto inOut = TimingFunction::easeInEaseOut();
    EXPECT_NEAR(inOut.evaluate(0.5), 0.5, 1e-6);
    for (double t = 0.05; t < 1; t += 0.1)
        EXPECT_NEAR(inOut.evaluate(t) + inOut.evaluate(1 - t), 1, 1e-6);
    // Known value of the ease-in-out curve (solved by hand: x(s) = 0.25 at s ≈ 0.3026).
    EXPECT_NEAR(inOut.evaluate(0.25), 0.129, 2e-3);
}

} // namespace
