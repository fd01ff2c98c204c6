/*
 * Checks how a gate turns uneven time deltas into animation steps: consume() adds each delta to a
 * balance and answers once a step is due. Below three steps' worth it hands out one exact step and
 * carries the rest; from three upwards it hands out the whole balance and empties itself. The
 * balance lives on between calls, so each test, and each table case, starts with a gate of its
 * own.
 */
#include "rig/FrameGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

namespace {

using Steps = std::vector<std::optional<double>>;

Steps feed(vidar::FrameGate& gate, const std::vector<double>& deltas)
{
    Steps steps;
    for (double delta : deltas)
        steps.push_back(gate.consume(delta));
    return steps;
}

TEST(FrameGate, HandsOutWholeStepsAndCarriesTheRemainder)
{
    // 4 steps per second: every step is exactly 0.25 s.
    struct Case {
        const char* name;
        std::vector<double> deltas;
        Steps steps;
        double left;
    };
    // Deltas and steps are sums of powers of two, so exact comparison holds: 0.6875 gives 0.25 and
    // leaves 0.4375.
    const Case cases[] = {
        { "under one step waits", { 0.125 }, { std::nullopt }, 0.125 },
        { "adds up to one step", { 0.125, 0.125 }, { std::nullopt, 0.25 }, 0 },
        { "one step, remainder carried", { 0.375 }, { 0.25 }, 0.125 },
        { "at most one step per call", { 0.5, 0.0 }, { 0.25, 0.25 }, 0 },
        { "just under three steps is still one", { 0.5 + 0.1875 }, { 0.25 }, 0.4375 },
        { "exactly three steps is a backlog", { 0.75 }, { 0.75 }, 0 },
        { "a stall comes whole", { 0.125, 2.0 }, { std::nullopt, 2.125 }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        vidar::FrameGate gate(4);
        EXPECT_EQ(feed(gate, c.deltas), c.steps);
        EXPECT_EQ(gate.accumulated, c.left);
    }
}

TEST(FrameGate, ThreeStepsAtTwentyFourCountAsBacklog)
{
    vidar::FrameGate gate(24);
    const double threeSteps = 3 * (1.0 / 24);
    EXPECT_EQ(gate.consume(threeSteps), threeSteps);
    EXPECT_EQ(gate, vidar::FrameGate(24));
}

TEST(FrameGate, StallAtTwentyFourDeliversEverythingAccumulated)
{
    vidar::FrameGate gate(24);
    // A 60 Hz refresh leaves 1/60 s accumulated; then a 0.2 s stall.
    EXPECT_EQ(gate.consume(1.0 / 60), std::nullopt);
    const auto step = gate.consume(0.2);
    ASSERT_TRUE(step.has_value());
    EXPECT_DOUBLE_EQ(*step, 0.2 + 1.0 / 60);
    EXPECT_EQ(gate.accumulated, 0);
}

TEST(FrameGate, NoTargetGivesNoStepAndEmptiesItself)
{
    for (double target : { 0.0, -5.0, std::numeric_limits<double>::quiet_NaN() }) {
        SCOPED_TRACE(target);
        vidar::FrameGate gate(24);
        // 0.03 s is less than the 1/24 s step (about 0.0417), so it stays accumulated and gives
        // the gate something to empty.
        gate.consume(0.03);
        gate.targetFPS = target;
        EXPECT_EQ(gate.consume(1.0), std::nullopt);
        EXPECT_EQ(gate.accumulated, 0);
    }
}

TEST(FrameGate, SixtyHertzAtAmbientGivesTwentyFourEqualSteps)
{
    vidar::FrameGate gate(24);
    std::vector<double> steps;
    for (int refresh = 0; refresh < 60; ++refresh) {
        if (auto step = gate.consume(1.0 / 60))
            steps.push_back(*step);
    }
    // Rounding may leave the 24th step a hair short of due after exactly one second.
    EXPECT_GE(steps.size(), 23u);
    EXPECT_LE(steps.size(), 24u);
    // A step is the exact quotient, not the sum of the refreshes that paid for it; one step costs
    // 2.5 refreshes.
    for (double step : steps)
        EXPECT_EQ(step, 1.0 / 24);
}

} // namespace
