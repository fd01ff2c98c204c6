#include "RigTestSupport.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "rig/KawaiiRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace kawaii_rig_idle_test {

using vidar::KawaiiRig;
using vidar::Mood;
using vidar::VitalMode;
using Preset = KawaiiRig::Preset;
using Style = KawaiiRig::Style;

// A kawaii owner head on a fixed random source: breathing starts at phase 0.5 * 2π, the first blink
// comes 2.4 s in, every later interval is 4.8 s, and saccades keep the eyes at rest.
std::shared_ptr<KawaiiRig> makeRig(test::FixedRandom random = {})
{
    return KawaiiRig::create(Preset::owner(), Style::kawaii, random);
}

void run(KawaiiRig& rig, double seconds, double dt)
{
    int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i)
        rig.advance(dt);
}

const kit::Layer& layer(const KawaiiRig& rig, const std::string& name)
{
    return *test::findLayer(*rig.rootLayer(), name);
}

// Where the head sits above its rest, in points.
double headY(const KawaiiRig& rig)
{
    return layer(rig, "head").transform().m42;
}

double lidScale(const KawaiiRig& rig)
{
    return layer(rig, "lidL").transform().m22;
}

TEST(KawaiiRigIdle, TheFirstStepPlacesPupilsBrowsAndLids)
{
    auto rig = makeRig();
    // Disturb the layers the step keeps in place: nothing has moved, yet it must write them.
    test::mutableLayer(rig->rootLayer(), "pupilR")->setPosition({ 0, 0 });
    test::mutableLayer(rig->rootLayer(), "browL")->setPosition({ 0, 0 });
    test::mutableLayer(rig->rootLayer(), "browR")->setTransform({});
    test::mutableLayer(rig->rootLayer(), "lidL")->setTransform(kit::Transform3D::makeScale(1, 0.5, 1));
    rig->advance(0.01);
    EXPECT_EQ(layer(*rig, "pupilR").position(), kit::Point(52, 60));
    EXPECT_EQ(layer(*rig, "pupilL").position(), kit::Point(28, 60));
    EXPECT_EQ(layer(*rig, "browL").position(), kit::Point(28, 74));
    EXPECT_EQ(layer(*rig, "browR").transform(), kit::Transform3D::makeRotation(0.12, 0, 0, 1));
    EXPECT_EQ(layer(*rig, "browL").transform(), kit::Transform3D::makeRotation(-0.12, 0, 0, 1));
    EXPECT_EQ(layer(*rig, "lidL").transform(), kit::Transform3D::makeScale(1, 0.001, 1));
    EXPECT_EQ(layer(*rig, "lidR").transform(), kit::Transform3D::makeScale(1, 0.001, 1));
}

TEST(KawaiiRigIdle, SettledValuesPerModeAndMood)
{
    struct Case {
        const char* name;
        VitalMode mode;
        Mood mood;
        double energy, lid, drop;
    };
    const Case cases[] = {
        { "awake 1 neutral", VitalMode::awake(1), Mood::neutral, 1.0, 0, 0 },
        { "awake 1 tired", VitalMode::awake(1), Mood::tired, 0.7, 0.24, 0 },
        { "awake 1 sunny", VitalMode::awake(1), Mood::sunny, 1.15, 0, 0 },
        { "awake 1 down", VitalMode::awake(1), Mood::down, 0.85, 0, 0 },
        { "awake 0.2 neutral", VitalMode::awake(0.2), Mood::neutral, 0.2, 0.28, 0 },
        { "awake 0.2 tired", VitalMode::awake(0.2), Mood::tired, 0.14, 0.52, 0 },
        { "awake -3 tired (lids capped)", VitalMode::awake(-3), Mood::tired, -2.1, 1.0, 0 },
        { "dozing neutral", VitalMode::dozing(), Mood::neutral, 0.45, 0.85, 2.8 },
        { "dozing sunny", VitalMode::dozing(), Mood::sunny, 0.45, 0.85, 2.8 },
        { "night neutral", VitalMode::night(), Mood::neutral, 0.35, 1.0, 3.6 },
        { "night down", VitalMode::night(), Mood::down, 0.35, 1.0, 3.6 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = makeRig();
        rig->set(c.mode);
        rig->set(c.mood);
        run(*rig, 30, 1.0 / 24);
        EXPECT_NEAR(rig->effectiveEnergy(), c.energy, 1e-6);
        EXPECT_NEAR(rig->lidBase(), c.lid, 1e-6);
        EXPECT_NEAR(rig->headDrop(), c.drop, 1e-6);
        // The head sinks by the drop and breathes 1.3 points about it.
        EXPECT_LE(std::abs(headY(*rig) + c.drop), 1.3 + 1e-9);
        if (!c.mode.isAwake()) {
            // No blinks while dozing or at night: the lids show the resting closure; the eyes look
            // straight ahead.
            EXPECT_NEAR(lidScale(*rig), c.lid, 0.002);
            EXPECT_EQ(rig->blinkProgress(), 0);
            EXPECT_NEAR(rig->gaze().x, 0, 1e-9);
            EXPECT_NEAR(rig->gaze().y, 0, 1e-9);
        }
    }
}

// The times at which the head passes its breathing rest upwards, interpolated between steps.
std::vector<double> upwardCrossings(KawaiiRig& rig, double seconds, double dt)
{
    std::vector<double> crossings;
    double previous = headY(rig) + rig.headDrop();
    int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 1; i <= steps; ++i) {
        rig.advance(dt);
        double y = headY(rig) + rig.headDrop();
        if (previous < 0 && y >= 0)
            crossings.push_back((i - 1 + previous / (previous - y)) * dt);
        previous = y;
    }
    return crossings;
}

TEST(KawaiiRigIdle, BreathingPeriodFollowsTheEnergy)
{
    struct Case {
        const char* name;
        VitalMode mode;
        Mood mood;
        double period;
    };
    const Case cases[] = {
        { "full energy", VitalMode::awake(1), Mood::neutral, 3.6 },
        { "tired", VitalMode::awake(1), Mood::tired, 3.6 / 0.7 },
        { "sunny", VitalMode::awake(1), Mood::sunny, 3.6 / 1.15 },
        { "low energy, slowest", VitalMode::awake(0.2), Mood::neutral, 12 },
        { "dozing", VitalMode::dozing(), Mood::neutral, 8 },
        { "night", VitalMode::night(), Mood::neutral, 3.6 / 0.35 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = makeRig();
        rig->set(c.mode);
        rig->set(c.mood);
        run(*rig, 30, 1.0 / 24);
        auto crossings = upwardCrossings(*rig, 2.5 * c.period, 1.0 / 120);
        ASSERT_GE(crossings.size(), 2u);
        EXPECT_NEAR(crossings[1] - crossings[0], c.period, 2e-3);
    }
}

TEST(KawaiiRigIdle, BreathingStaysSmoothWhenTheEnergyChangesAfterALongUptime)
{
    auto rig = makeRig();
    // A head that has run for about twelve days.
    for (int i = 0; i < 2000; ++i)
        rig->advance(500);
    double dt = 1.0 / 60;
    std::vector<double> ys;
    for (int i = 0; i < 60; ++i) {
        rig->advance(dt);
        ys.push_back(headY(*rig));
    }
    // The period stretches from 3.6 s to 9 s over the next seconds.
    rig->set(VitalMode::awake(0.4));
    for (int i = 0; i < 240; ++i) {
        rig->advance(dt);
        ys.push_back(headY(*rig));
    }
    double largest = 0;
    for (size_t i = 1; i < ys.size(); ++i)
        largest = std::max(largest, std::abs(ys[i] - ys[i - 1]));
    // At full energy the head moves at most 1.3 * 2π / 3.6 points a second.
    EXPECT_LT(largest, 1.3 * 2 * std::numbers::pi / 3.6 * dt * 1.01);
    EXPECT_GT(largest, 0);
}

// The times at which blinks start (the lids leave their rest), over `seconds` of steps of dt.
std::vector<double> blinkStarts(KawaiiRig& rig, double seconds, double dt)
{
    std::vector<double> starts;
    double previous = rig.blinkProgress();
    int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 1; i <= steps; ++i) {
        rig.advance(dt);
        if (previous == 0 && rig.blinkProgress() > 0)
            starts.push_back(i * dt);
        previous = rig.blinkProgress();
    }
    return starts;
}

TEST(KawaiiRigIdle, LowEnergyBlinksLessOften)
{
    struct Case {
        VitalMode mode;
        double interval;
    };
    // Every countdown is 4.8 s; a blink itself takes 0.08 + 0.06 + 0.12 s. Below energy 0.3 the
    // countdown runs at 0.3 of the rig's time.
    const Case cases[] = { { VitalMode::awake(1), 4.8 + 0.26 }, { VitalMode::awake(0.2), 4.8 / 0.3 + 0.26 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.energy());
        auto rig = makeRig();
        rig->set(c.mode);
        run(*rig, 20, 0.01);
        auto starts = blinkStarts(*rig, 2.5 * c.interval, 0.01);
        ASSERT_GE(starts.size(), 2u);
        EXPECT_NEAR(starts[1] - starts[0], c.interval, 0.035);
    }
}

TEST(KawaiiRigIdle, BlinkMachine)
{
    // The first blink comes after 1 s; every blink is followed by a quick second one 0.2 s later.
    test::FixedRandom random;
    random.answers = { { 0.8, 4.0, 1.0 }, { 0, 1, 0.05 }, { 0.15, 0.3, 0.2 } };
    auto rig = makeRig(random);
    double dt = 0.005;
    std::vector<double> progress;
    std::vector<double> lids;
    for (int i = 0; i < 400; ++i) {
        rig->advance(dt);
        progress.push_back(rig->blinkProgress());
        lids.push_back(lidScale(*rig));
    }
    auto firstIndex = [&](size_t from, auto predicate) -> std::optional<double> {
        for (size_t i = from; i < progress.size(); ++i) {
            if (predicate(progress[i]))
                return (i + 1) * dt;
        }
        return std::nullopt;
    };
    auto index = [&](double t) { return static_cast<size_t>(std::lround(t / dt)); };

    auto start = firstIndex(0, [](double p) { return p > 0; });
    ASSERT_TRUE(start);
    // The countdown reaches 0 at 1 s; the lids move from the next step.
    EXPECT_NEAR(*start, 1.0 + dt, dt + 1e-9);
    auto shut = firstIndex(index(*start), [](double p) { return p >= 1; });
    ASSERT_TRUE(shut);
    EXPECT_NEAR(*shut - *start, 0.08, dt + 1e-9);
    auto opening = firstIndex(index(*shut), [](double p) { return p < 1; });
    ASSERT_TRUE(opening);
    EXPECT_NEAR(*opening - *shut, 0.06, 2 * dt + 1e-9);
    auto open = firstIndex(index(*opening), [](double p) { return p <= 0; });
    ASSERT_TRUE(open);
    EXPECT_NEAR(*open - *opening, 0.12, 2 * dt + 1e-9);
    auto second = firstIndex(index(*open), [](double p) { return p > 0; });
    ASSERT_TRUE(second);
    EXPECT_NEAR(*second - *open, 0.2, 2 * dt + 1e-9);

    // The lids follow the blink exactly (an open eye shows the thinnest lid).
    for (size_t i = 0; i < progress.size(); ++i)
        ASSERT_NEAR(lids[i], std::max(progress[i], 0.001), 0.001) << i;
}

TEST(KawaiiRigIdle, APortraitPoseStopsABlinkAndHoldsTheNextOne)
{
    auto rig = makeRig();
    // 2.45 s in, the first blink is under way.
    run(*rig, 2.45, 0.01);
    ASSERT_GT(rig->blinkProgress(), 0);
    rig->settleForPortrait(10);
    EXPECT_EQ(rig->blinkProgress(), 0);
    rig->advance(0.05);
    EXPECT_NEAR(lidScale(*rig), 0.001, 0.001);
    EXPECT_EQ(blinkStarts(*rig, 9.9, 0.01), std::vector<double> {});
}

TEST(KawaiiRigIdle, DozingHoldsABlinkWhereItIs)
{
    test::FixedRandom random;
    random.answers = { { 0.8, 4.0, 1.0 } };
    auto rig = makeRig(random);
    run(*rig, 1.05, 0.01);
    double held = rig->blinkProgress();
    ASSERT_GT(held, 0);
    ASSERT_LT(held, 1);
    rig->set(VitalMode::dozing());
    run(*rig, 10, 0.01);
    EXPECT_EQ(rig->blinkProgress(), held);
    EXPECT_NEAR(lidScale(*rig), 0.85, 0.002);
}

TEST(KawaiiRigIdle, OpenEyesEndsABlinkAndPostponesTheNext)
{
    test::FixedRandom random;
    random.answers = { { 0.8, 4.0, 1.0 } };
    auto rig = makeRig(random);
    run(*rig, 1.1, 0.005);
    ASSERT_EQ(rig->blinkProgress(), 1);
    rig->openEyes(1.6);
    rig->advance(0.005);
    EXPECT_EQ(rig->blinkProgress(), 0);
    EXPECT_EQ(lidScale(*rig), 0.001);
    auto starts = blinkStarts(*rig, 2, 0.005);
    ASSERT_FALSE(starts.empty());
    EXPECT_NEAR(starts[0], 1.6, 0.011);

    // Resting closure is not the blink's: a dozing head stays heavy-lidded.
    rig->set(VitalMode::dozing());
    run(*rig, 10, 0.01);
    rig->openEyes(1.0);
    rig->advance(0.01);
    EXPECT_NEAR(lidScale(*rig), 0.85, 0.002);
}

TEST(KawaiiRigIdle, GazeFollowsTheTargetPastEightPoints)
{
    auto rig = makeRig();
    rig->setLookTarget(kit::Point(60, 74));
    rig->advance(0.01);
    EXPECT_NEAR(rig->gazeGoal().x, 20.0 / 70, 1e-12);
    EXPECT_NEAR(rig->gazeGoal().y, 14.0 / 70, 1e-12);

    struct Move {
        kit::Point target;
        kit::Point goal;
    };
    const Move moves[] = {
        { { 65, 74 }, { 20.0 / 70, 14.0 / 70 } }, // 5 points: ignored
        { { 60, 79 }, { 20.0 / 70, 14.0 / 70 } }, // 5 points up: ignored
        { { 69, 74 }, { 29.0 / 70, 14.0 / 70 } }, // 9 points right of the last accepted
        { { 69, 65 }, { 29.0 / 70, 5.0 / 70 } }, // 9 points down
        { { 61.5, 70 }, { 29.0 / 70, 5.0 / 70 } }, // 7.5 and 5 points: ignored
        { { 110, 130 }, { 1, 1 } },
        { { 400, 300 }, { 1, 1 } },
        { { -100, -50 }, { -1, -1 } },
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(testing::Message() << move.target.x << "," << move.target.y);
        rig->setLookTarget(move.target);
        rig->advance(0.01);
        EXPECT_NEAR(rig->gazeGoal().x, move.goal.x, 1e-12);
        EXPECT_NEAR(rig->gazeGoal().y, move.goal.y, 1e-12);
    }

    // Up and to the right as far as they go: the pupils sit 2.8 points right and 2.2 up.
    rig->setLookTarget(kit::Point(110, 130));
    run(*rig, 2, 0.01);
    EXPECT_NEAR(rig->gaze().x, 1, 1e-6);
    EXPECT_NEAR(rig->gaze().y, 1, 1e-6);
    EXPECT_NEAR(layer(*rig, "pupilL").position().x, 28 + 2.8, 0.021);
    EXPECT_NEAR(layer(*rig, "pupilL").position().y, 60 + 2.2, 0.021);
    EXPECT_NEAR(layer(*rig, "pupilR").position().x, 52 + 2.8, 0.021);
    // The head turns a little towards it.
    EXPECT_NEAR(layer(*rig, "head").transform().m12, std::sin(0.06), 1e-4);
}

TEST(KawaiiRigIdle, TheEyesHoldTheirLastDirectionForAMoment)
{
    auto rig = makeRig();
    // A host following the pointer sets the target on every step.
    for (int i = 0; i < 100; ++i) {
        rig->setLookTarget(kit::Point(110, 60));
        rig->advance(0.01);
    }
    rig->setLookTarget(std::nullopt);
    run(*rig, 0.78, 0.01);
    EXPECT_EQ(rig->gazeGoal(), kit::Point(1, 0));
    EXPECT_NEAR(rig->gaze().x, 1, 1e-3);
    run(*rig, 0.04, 0.01);
    EXPECT_EQ(rig->gazeGoal(), kit::Point(0, 0));
    run(*rig, 1, 0.01);
    EXPECT_NEAR(rig->gaze().x, 0, 1e-3);

    // A dozing head looks straight ahead whatever it is shown.
    rig->set(VitalMode::dozing());
    rig->setLookTarget(kit::Point(110, 130));
    run(*rig, 1, 0.01);
    EXPECT_EQ(rig->gazeGoal(), kit::Point(0, 0));
    EXPECT_NEAR(rig->gaze().x, 0, 1e-3);
}

TEST(KawaiiRigIdle, SaccadesAreSmallerWhileFollowingATarget)
{
    // Every draw at the top of its range: the widest eye movement, after 2.6 s each time.
    test::FixedRandom random;
    random.fraction = 1;
    auto rig = makeRig(random);
    run(*rig, 0.9, 0.01);
    rig->advance(0.01);
    // No target: 1.3 points right, 0.91 up.
    EXPECT_NEAR(layer(*rig, "pupilL").position().x, 28 + 1.3, 1e-9);
    EXPECT_NEAR(layer(*rig, "pupilL").position().y, 60 + 0.91, 1e-9);

    rig->setLookTarget(kit::Point(40, 60));
    run(*rig, 2.6, 0.01);
    EXPECT_NEAR(layer(*rig, "pupilL").position().x, 28 + 0.5, 0.021);
    EXPECT_NEAR(layer(*rig, "pupilL").position().y, 60 + 0.35, 0.021);
}

TEST(KawaiiRigIdle, MoodMovesTheBrowsGradually)
{
    auto rig = makeRig();
    rig->set(Mood::sunny);
    run(*rig, 5, 0.01);
    EXPECT_NEAR(layer(*rig, "browL").position().y, 74 + 1.2, 0.011);
    EXPECT_NEAR(layer(*rig, "browR").position().y, 74 + 1.2, 0.011);
    EXPECT_EQ(layer(*rig, "browL").position().x, 28);

    rig->set(Mood::down);
    run(*rig, 0.5, 0.01);
    // About half a second to cover most of the 2 points and the slant.
    double y = layer(*rig, "browL").position().y;
    EXPECT_LT(y, 74 + 1.2 - 0.6 * 2);
    EXPECT_GT(y, 74 - 0.8);
    run(*rig, 5, 0.01);
    EXPECT_NEAR(layer(*rig, "browL").position().y, 74 - 0.8, 0.011);
    EXPECT_NEAR(std::asin(layer(*rig, "browL").transform().m12), 0.18, 0.004);
    EXPECT_NEAR(std::asin(layer(*rig, "browR").transform().m12), -0.18, 0.004);
}

TEST(KawaiiRigIdle, HeadphonesFadeInAndOut)
{
    auto rig = makeRig();
    const kit::Layer& headphones = layer(*rig, "headphones");
    rig->setHeadphones(true);
    rig->advance(0.03);
    EXPECT_NEAR(headphones.opacity(), 0.1, 1e-9);
    run(*rig, 2, 0.01);
    EXPECT_GT(headphones.opacity(), 0.995);
    // Close enough to the target: no more writes.
    auto version = headphones.version();
    run(*rig, 1, 0.01);
    EXPECT_EQ(headphones.version(), version);

    rig->setHeadphones(false);
    run(*rig, 2, 0.01);
    EXPECT_LT(headphones.opacity(), 0.005);
}

// How many of `steps` steps of dt changed each of the named layers.
std::vector<int> writesOver(KawaiiRig& rig, int steps, double dt, const std::vector<std::string>& names)
{
    std::vector<int> writes(names.size(), 0);
    for (int i = 0; i < steps; ++i) {
        std::vector<uint64_t> before;
        for (const auto& name : names)
            before.push_back(layer(rig, name).version());
        rig.advance(dt);
        for (size_t n = 0; n < names.size(); ++n)
            writes[n] += layer(rig, names[n]).version() != before[n] ? 1 : 0;
    }
    return writes;
}

TEST(KawaiiRigIdle, SmallLayersAreWrittenOnlyPastTheirThresholds)
{
    // Steps so short that every eased value moves by a fraction of its threshold per step.
    double dt = 0.0001;
    auto dozing = makeRig();
    dozing->advance(dt);
    dozing->set(VitalMode::dozing());
    auto lids = writesOver(*dozing, 100, dt, { "lidL" });
    // The lids close by about 0.024 over these steps: written about every 0.001.
    EXPECT_GE(lids[0], 15);
    EXPECT_LE(lids[0], 25);

    auto looking = makeRig();
    looking->advance(dt);
    looking->setLookTarget(kit::Point(110, 60));
    looking->set(Mood::sunny);
    auto writes = writesOver(*looking, 100, dt, { "pupilL", "browL", "head" });
    // The pupils move about 0.31 points: written about every 0.02.
    EXPECT_GE(writes[0], 10);
    EXPECT_LE(writes[0], 16);
    // The brows rise about 0.024 points: written about every 0.01.
    EXPECT_GE(writes[1], 1);
    EXPECT_LE(writes[1], 3);
    // The head's transform is written on every step.
    EXPECT_EQ(writes[2], 100);
}

TEST(KawaiiRigIdle, ARestyleKeepsTheRunningStateAndRewritesTheNewLayers)
{
    auto rig = makeRig();
    rig->set(VitalMode::dozing());
    rig->set(Mood::down);
    rig->setHeadphones(true);
    run(*rig, 5, 0.02);
    double energy = rig->effectiveEnergy();
    double lid = rig->lidBase();
    rig->apply(Preset::slot(2), vidar::Animate::no);
    EXPECT_EQ(rig->effectiveEnergy(), energy);
    EXPECT_EQ(rig->lidBase(), lid);
    EXPECT_GT(layer(*rig, "headphones").opacity(), 0.9);
    // The new lids and brows take the running values on the next step.
    rig->advance(0.02);
    EXPECT_NEAR(lidScale(*rig), rig->lidBase(), 0.002);
    EXPECT_NEAR(layer(*rig, "browL").position().y, 74 - 0.8, 0.02);
    EXPECT_NEAR(std::asin(layer(*rig, "browL").transform().m12), 0.18, 0.01);
}

} // namespace kawaii_rig_idle_test
