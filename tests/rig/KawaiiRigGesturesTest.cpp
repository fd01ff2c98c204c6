/*
 * Drives the rig's gesture programs by hand: play(), react() and nod() start or queue a program,
 * and advance() moves it on, so a test reaches a moment by adding up time steps. The results are
 * read back from named layers, the hand shape and the queue length. An immediate repeat is
 * dropped, and up to three other programs wait, starting 0.4 s after the one before has ended.
 * Sparkles and restyles run on layer animations instead, so their tests set up an animation clock
 * before making the rig.
 */
#include "RigTestSupport.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace {

using kit::Transform3D;
using vidar::Animate;
using vidar::KawaiiRig;
using vidar::PingGesture;
using vidar::VitalMode;
using HandShape = KawaiiRig::HandShape;
using Preset = KawaiiRig::Preset;
using Style = KawaiiRig::Style;

constexpr double pi = std::numbers::pi;
// Arm poses are offsets from the arm's home: parked it hangs 58 points below, raised it stands at
// (2, 12). The raise therefore covers 70 points of height, a number the expectations further down
// build on.
const Transform3D kRest = Transform3D::makeTranslation(0, -58, 0);
const Transform3D kRaised = Transform3D::makeTranslation(2, 12, 0);

std::shared_ptr<KawaiiRig> makeRig()
{
    // The fixed random source makes runs repeatable and lets several rigs idle in step, so that
    // they can be compared with each other.
    return KawaiiRig::create(Preset::owner(), Style::kawaii, test::FixedRandom {});
}

// The name has to exist in the tree, because the search result is dereferenced straight away. The
// reference is borrowed from the rig.
const kit::Layer& layer(const KawaiiRig& rig, const std::string& name)
{
    return *test::findLayer(*rig.rootLayer(), name);
}

const Transform3D& arm(const KawaiiRig& rig)
{
    return layer(rig, "arm").transform();
}

// Compares the six elements that describe a flat transform: four for scale and rotation, two for
// the offset. Differences in the depth elements go unnoticed.
void expectTransformNear(const Transform3D& actual, const Transform3D& expected, double tolerance = 1e-9)
{
    const double a[] = { actual.m11, actual.m12, actual.m21, actual.m22, actual.m41, actual.m42 };
    const double e[] = { expected.m11, expected.m12, expected.m21, expected.m22, expected.m41, expected.m42 };
    for (size_t i = 0; i < std::size(a); ++i)
        EXPECT_NEAR(a[i], e[i], tolerance) << "element " << i;
}

void run(KawaiiRig& rig, double seconds, double dt)
{
    // Rounds rather than truncates: a quotient that comes out a hair under a whole number would
    // otherwise lose a step.
    int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 0; i < steps; ++i)
        rig.advance(dt);
}

TEST(KawaiiRigGestures, AGestureOnAnIdleHeadStartsAtOnce)
{
    auto rig = makeRig();
    rig->play(PingGesture::wave);
    EXPECT_TRUE(rig->isGesturing());
    EXPECT_TRUE(rig->isPlayingGesture());
    EXPECT_EQ(rig->queuedGestureCount(), 0u);
    EXPECT_EQ(rig->currentHand(), HandShape::open);
    // The arm starts rising with the next step.
    EXPECT_EQ(arm(*rig), kRest);
    rig->advance(0.01);
    // One step into the raise's fast start: e = 1 + 2.7 v^3 + 1.7 v^2 with v = 1/30 - 1.
    double v = 0.01 / 0.3 - 1;
    double e = 1 + 2.7 * v * v * v + 1.7 * v * v;
    // Blends from -58 to 12. Here v is about -0.967 and e about 0.15, so a thirtieth of the raise
    // time covers 15 percent of the way and y is about -47.5.
    EXPECT_NEAR(arm(*rig).m42, 12 * e - 58 * (1 - e), 1e-9);
    EXPECT_NEAR(arm(*rig).m41, 2 * e, 1e-9);
}

TEST(KawaiiRigGestures, HandShapesOfThePrograms)
{
    struct Case {
        const char* name;
        std::function<void(KawaiiRig&)> start;
        HandShape hand;
    };
    // A fist first, so that the programs that keep the hand show that they do.
    const Case cases[] = {
        { "wave", [](KawaiiRig& r) { r.play(PingGesture::wave); }, HandShape::open },
        { "hiFive", [](KawaiiRig& r) { r.play(PingGesture::hiFive); }, HandShape::open },
        { "salute", [](KawaiiRig& r) { r.play(PingGesture::salute); }, HandShape::open },
        { "peace", [](KawaiiRig& r) { r.play(PingGesture::peace); }, HandShape::peace },
        { "knock", [](KawaiiRig& r) { r.play(PingGesture::knock); }, HandShape::fist },
        { "fistBump", [](KawaiiRig& r) { r.play(PingGesture::fistBump); }, HandShape::fist },
        { "react", [](KawaiiRig& r) { r.react(); }, HandShape::koza },
        { "peek keeps the hand", [](KawaiiRig& r) { r.play(PingGesture::peek); }, HandShape::fist },
        { "nod keeps the hand", [](KawaiiRig& r) { r.nod(); }, HandShape::fist },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto rig = makeRig();
        rig->buildHand(HandShape::fist);
        c.start(*rig);
        // Read without any advance(): the hand changes at the moment a program starts, not with
        // its first step.
        EXPECT_EQ(rig->currentHand(), c.hand);
        EXPECT_TRUE(rig->isGesturing());
    }
}

// The times at which programs start (isGesturing turns true) and end, and the hand each starts with.
struct Timeline {
    std::vector<double> starts;
    std::vector<double> ends;
    std::vector<HandShape> hands;
};

// Steps the rig and notes when isGesturing() flips, stamped with the end of the step, so a time
// can be late by up to dt. A program already running at the call gives an end but no start, and
// two programs without an idle step between them would look like one. It also checks after each
// step that no more than three programs wait.
Timeline watch(KawaiiRig& rig, double seconds, double dt)
{
    Timeline timeline;
    bool was = rig.isGesturing();
    int steps = static_cast<int>(std::lround(seconds / dt));
    for (int i = 1; i <= steps; ++i) {
        rig.advance(dt);
        bool is = rig.isGesturing();
        if (is && !was) {
            timeline.starts.push_back(i * dt);
            timeline.hands.push_back(rig.currentHand());
        }
        if (!is && was)
            timeline.ends.push_back(i * dt);
        EXPECT_LE(rig.queuedGestureCount(), 3u);
        was = is;
    }
    return timeline;
}

TEST(KawaiiRigGestures, ARepeatedTouchIsDroppedAndTheNextWaitsForTheGap)
{
    auto rig = makeRig();
    rig->play(PingGesture::wave);
    // Nothing waits yet, so this repeat is measured against the running wave and dropped.
    rig->play(PingGesture::wave);
    EXPECT_EQ(rig->queuedGestureCount(), 0u);
    rig->play(PingGesture::peace);
    EXPECT_EQ(rig->queuedGestureCount(), 1u);
    // The same as the last one waiting: dropped too.
    rig->play(PingGesture::peace);
    EXPECT_EQ(rig->queuedGestureCount(), 1u);

    double dt = 0.01;
    auto timeline = watch(*rig, 4, dt);
    // Two ends but one start, because the wave was already running when watch() began.
    ASSERT_EQ(timeline.ends.size(), 2u);
    ASSERT_EQ(timeline.starts.size(), 1u);
    // The wave starts down at 1.35 s and takes 0.28 s to park, which makes 1.63.
    EXPECT_NEAR(timeline.ends[0], 1.63, dt + 1e-9);
    // 0.4 s after the wave ended.
    EXPECT_NEAR(timeline.starts[0] - timeline.ends[0], 0.4, dt + 1e-9);
    EXPECT_EQ(timeline.hands[0], HandShape::peace);
    EXPECT_NEAR(timeline.ends[1] - timeline.starts[0], 1.58, dt + 1e-9);

    // Nothing waits any more: the next touch starts at once.
    rig->play(PingGesture::wave);
    // The peace sign ended at about 1.63 + 0.4 + 1.58 = 3.61 s, so at 4 s the gap has not quite
    // passed. The gap holds back programs that wait, not a touch that finds the head idle and the
    // queue empty.
    EXPECT_TRUE(rig->isGesturing());
    EXPECT_EQ(rig->queuedGestureCount(), 0u);
}

TEST(KawaiiRigGestures, AtMostThreeWaitOldestDroppedFirst)
{
    auto rig = makeRig();
    rig->play(PingGesture::wave);
    rig->play(PingGesture::peace);
    rig->play(PingGesture::knock);
    rig->play(PingGesture::fistBump);
    EXPECT_EQ(rig->queuedGestureCount(), 3u);
    // The queue holds peace, knock and fistBump. This reaction pushes out peace and the salute
    // pushes out knock, which leaves fistBump, react and salute: the fist, koza and open hands
    // expected below.
    rig->react();
    EXPECT_EQ(rig->queuedGestureCount(), 3u);
    rig->play(PingGesture::salute);
    EXPECT_EQ(rig->queuedGestureCount(), 3u);

    // The wave runs on to its end; then the last three play in order.
    auto timeline = watch(*rig, 9, 0.01);
    // Nine seconds are enough: 1.63 + 1.18 + 1.77 + 1.35 s of programs and three gaps of 0.4 s
    // make 7.13 s.
    EXPECT_EQ(timeline.hands, (std::vector<HandShape> { HandShape::fist, HandShape::koza, HandShape::open }));
    EXPECT_EQ(timeline.ends.size(), 4u);
    EXPECT_EQ(rig->queuedGestureCount(), 0u);
}

TEST(KawaiiRigGestures, ReactTwicePlaysOnceUnlessSomethingCameBetween)
{
    auto rig = makeRig();
    rig->react();
    rig->react();
    EXPECT_EQ(rig->queuedGestureCount(), 0u);
    rig->nod();
    // Queued although a reaction is running: with programs waiting, a new one is compared with the
    // last of them, here the nod, and not with the one on stage.
    rig->react();
    EXPECT_EQ(rig->queuedGestureCount(), 2u);
    rig->react();
    EXPECT_EQ(rig->queuedGestureCount(), 2u);
}

// The arm's pose at a time into a program, by stepping exactly to it.
Transform3D armAt(PingGesture gesture, double t)
{
    auto rig = makeRig();
    rig->play(gesture);
    rig->advance(0);
    // A single large step will do, because the pose follows from the time into the program and not
    // from the number of steps taken.
    rig->advance(t);
    return arm(*rig);
}

TEST(KawaiiRigGestures, ArmPosesAlongTheTimelines)
{
    struct Case {
        const char* name;
        PingGesture gesture;
        double t;
        Transform3D pose;
    };
    // Waving lasts 1.05 s, from 0.3 to 1.35, and its swing grows and dies along half a sine. At
    // 0.4375 s that is the sine of 75 degrees, about 0.966, so the 0.24 rad swing comes to about
    // 0.232.
    double swing = 0.24 * std::sin(pi * 0.4375 / 1.05);
    // Times are written as the start of a phase plus the time into it. Halfway through the wave's
    // descent the easing has covered a quarter of the way from (2, 12) to (0, -58): x = 2 * 0.75 =
    // 1.5 and y = 12 * 0.75 - 58 * 0.25 = -5.5. The returning salute and the growing fist bump are
    // each caught at half of their full offset, tilt or growth.
    const Case cases[] = {
        { "wave raised", PingGesture::wave, 0.3, kRaised },
        { "wave at a swing's peak", PingGesture::wave, 0.3 + 0.4375, kRaised.rotated(swing, 0, 0, 1) },
        { "wave halfway down", PingGesture::wave, 1.35 + 0.14,
            Transform3D::makeTranslation(1.5, 9 - 14.5, 0) },
        { "high five pressed", PingGesture::hiFive, 0.4, kRaised.translated(0, 3).scaled(1.14, 1.14) },
        { "high five held", PingGesture::hiFive, 0.7, kRaised.translated(0, 2).scaled(1.08, 1.08) },
        { "peace at its tilt", PingGesture::peace, 0.3 + 0.1125, kRaised.rotated(0.09, 0, 0, 1) },
        { "knock, first", PingGesture::knock, 0.24 + 0.09, Transform3D::makeTranslation(2, 4, 0) },
        { "knock, between", PingGesture::knock, 0.24 + 0.24, kRaised },
        { "knock, second", PingGesture::knock, 0.24 + 0.39, Transform3D::makeTranslation(2, 4, 0) },
        { "knock, held", PingGesture::knock, 0.9, kRaised },
        { "salute at the brow", PingGesture::salute, 0.6, kRaised.translated(-9, 6).rotated(-0.42, 0, 0, 1) },
        { "salute coming back", PingGesture::salute, 1.03,
            kRaised.translated(-4.5, 3).rotated(-0.21, 0, 0, 1) },
        { "fist bump growing", PingGesture::fistBump, 0.34, kRaised.scaled(1.09, 1.09) },
        { "fist bump held", PingGesture::fistBump, 0.6, kRaised.scaled(1.18, 1.18) },
        { "peek keeps the arm down", PingGesture::peek, 0.7, kRest },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectTransformNear(armAt(c.gesture, c.t), c.pose, 1e-6);
    }
}

TEST(KawaiiRigGestures, TheRaiseOvershootsAboutTenPercent)
{
    auto rig = makeRig();
    rig->play(PingGesture::wave);
    rig->advance(0);
    // Lower than the parked height of -58, so the first sample replaces it. The thirty samples
    // span the 0.3 s raise and should top out near 19, about 7 points above the pose in which the
    // arm settles.
    double highest = -100;
    for (int i = 0; i < 30; ++i) {
        rig->advance(0.01);
        highest = std::max(highest, arm(*rig).m42);
    }
    // e peaks near 1.1: 12e - 58(1 - e) = 70e - 58.
    EXPECT_NEAR(highest, 70 * 1.0998 - 58, 0.05);
}

TEST(KawaiiRigGestures, EveryTimelineReachesItsEnd)
{
    struct Case {
        const char* name;
        std::function<void(KawaiiRig&)> start;
        double end;
    };
    const Case cases[] = {
        { "wave", [](KawaiiRig& r) { r.play(PingGesture::wave); }, 1.63 },
        { "hiFive", [](KawaiiRig& r) { r.play(PingGesture::hiFive); }, 1.21 },
        { "peace", [](KawaiiRig& r) { r.play(PingGesture::peace); }, 1.58 },
        { "knock", [](KawaiiRig& r) { r.play(PingGesture::knock); }, 1.25 },
        { "salute", [](KawaiiRig& r) { r.play(PingGesture::salute); }, 1.35 },
        { "fistBump", [](KawaiiRig& r) { r.play(PingGesture::fistBump); }, 1.18 },
        { "peek", [](KawaiiRig& r) { r.play(PingGesture::peek); }, 1.6 },
        { "react", [](KawaiiRig& r) { r.react(); }, 1.77 },
        { "nod", [](KawaiiRig& r) { r.nod(); }, 0.7 },
    };
    // A power of two, so multiples of the step carry no rounding error into the recorded times.
    double dt = 1.0 / 64;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AnimationTime time;
        auto rig = makeRig();
        c.start(*rig);
        auto timeline = watch(*rig, 3, dt);
        ASSERT_EQ(timeline.ends.size(), 1u);
        // An end is noticed at the close of the step in which it falls, hence the tolerance of one
        // step.
        EXPECT_NEAR(timeline.ends[0], c.end, dt);
        // Back at rest: the arm parked, the head in its place, nothing waiting.
        EXPECT_EQ(arm(*rig), kRest);
        EXPECT_EQ(layer(*rig, "head").transform().m41, 0);
        EXPECT_EQ(layer(*rig, "body").transform().m41, 0);
        EXPECT_EQ(rig->queuedGestureCount(), 0u);
    }
}

TEST(KawaiiRigGestures, APeekLeansTheHeadOutAndBack)
{
    auto rig = makeRig();
    rig->play(PingGesture::peek);
    rig->advance(0);
    double dt = 0.01;
    double leftmost = 0;
    for (int i = 0; i < 160; ++i) {
        rig->advance(dt);
        const auto& head = layer(*rig, "head").transform();
        leftmost = std::min(leftmost, head.m41);
        EXPECT_EQ(arm(*rig), kRest);
        double t = (i + 1) * dt;
        // Looks at the hold alone, between leaning out and coming back. The bounds stay just
        // inside it, so that a sample on the edge cannot fall into the moving phases.
        if (t > 0.36 && t < 1.29) {
            // Out by 26 points, tilted by -0.18 with a rock of ±0.02 (the gaze adds nothing here).
            EXPECT_NEAR(head.m41, -26, 1e-9);
            // In a rotation m12 is the sine and m11 the cosine, so atan2 gives back the signed
            // tilt.
            double tilt = std::atan2(head.m12, head.m11);
            EXPECT_NEAR(tilt, -0.18 + 0.02 * std::sin(2 * pi * (t - 0.35) / 0.8), 1e-6);
            // The body follows with 35 percent of the lean, 9.1 points to the left.
            EXPECT_NEAR(layer(*rig, "body").transform().m41, 0.35 * -26, 1e-9);
        }
    }
    EXPECT_NEAR(leftmost, -26, 1e-9);
}

TEST(KawaiiRigGestures, ANodDipsTheHeadAndAReactionBouncesItAndTheBrows)
{
    // Twins on the same random source breathe alike, so the difference is the motion itself.
    auto still = makeRig();
    auto nodding = makeRig();
    auto reacting = makeRig();
    nodding->nod();
    reacting->react();
    // A nod leaves the hand alone, so this is the shape a new rig starts with.
    EXPECT_EQ(nodding->currentHand(), HandShape::koza);
    for (auto* rig : { still.get(), nodding.get(), reacting.get() })
        rig->advance(0.35);
    double stillY = layer(*still, "head").transform().m42;
    EXPECT_NEAR(layer(*nodding, "head").transform().m42 - stillY, -2.4, 1e-9);
    EXPECT_NEAR(layer(*reacting, "head").transform().m42 - stillY, 2.8, 1e-9);
    EXPECT_NEAR(layer(*reacting, "browL").position().y - layer(*still, "browL").position().y, 2.4, 1e-9);
    // A nod shows no arm.
    EXPECT_EQ(arm(*nodding), kRest);
    // The reaction's arm rises straight to its home: no translation at all.
    for (auto* rig : { still.get(), nodding.get(), reacting.get() })
        rig->advance(0.32 + 0.105 - 0.35);
    // The steps so far add up to 0.425 s: the 0.32 s raise and 0.105 s more, where the arm's tilt
    // stands at 0.09.
    expectTransformNear(arm(*reacting), Transform3D::makeRotation(0.09, 0, 0, 1), 1e-6);
    // Both are over after 0.7 s.
    for (auto* rig : { still.get(), nodding.get(), reacting.get() })
        rig->advance(0.3);
    stillY = layer(*still, "head").transform().m42;
    EXPECT_NEAR(layer(*nodding, "head").transform().m42, stillY, 1e-9);
    EXPECT_NEAR(layer(*reacting, "head").transform().m42, stillY, 1e-9);
    // At 0.725 s the 0.7 s nod is over, while the reaction still has its arm up and runs until
    // 1.77 s, although its head bounce has finished.
    EXPECT_FALSE(nodding->isGesturing());
    EXPECT_TRUE(reacting->isGesturing());
}

// The pointers are borrowed from the layer tree. A sparkle leaves the tree after its animation, so
// collect them again once the clock has moved.
std::vector<const kit::Layer*> sparkles(const KawaiiRig& rig)
{
    return test::findAll(*rig.rootLayer(), "sparkle");
}

// Nothing could run a burst or take its sparkles away again: none are made, and none pile up.
TEST(KawaiiRigGestures, WithNoAnimationEngineAReactionSpawnsNoSparkles)
{
    // An engine left installed by another test would turn this into a different case, so the
    // precondition is checked first.
    ASSERT_EQ(kit::AnimationEngine::installed(), nullptr);
    auto rig = makeRig();
    const size_t layers = rig->rootLayer()->sublayers().size();
    rig->react();
    rig->advance(0.33);
    EXPECT_TRUE(sparkles(*rig).empty());
    EXPECT_EQ(rig->rootLayer()->sublayers().size(), layers);
}

TEST(KawaiiRigGestures, AReactionSpawnsThreeSparklesThatGoAwayAfterTheirAnimation)
{
    test::AnimationTime time;
    auto rig = makeRig();
    rig->react();
    // The burst is due between 0.3 and 0.33 s, about when the arm completes its 0.32 s raise.
    rig->advance(0.3);
    EXPECT_TRUE(sparkles(*rig).empty());
    rig->advance(0.03);
    auto burst = sparkles(*rig);
    ASSERT_EQ(burst.size(), 3u);
    // On top of everything the rig draws.
    const auto& top = rig->rootLayer()->sublayers();
    EXPECT_EQ(top[top.size() - 1]->name(), "sparkle");
    EXPECT_EQ(top[top.size() - 3]->name(), "sparkle");
    EXPECT_EQ(top[top.size() - 4]->name(), "scene.front");

    const kit::Point places[] = { { 70, 56 }, { 57, 62 }, { 74, 45 } };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* sparkle = dynamic_cast<const kit::ShapeLayer*>(burst[i]);
        ASSERT_TRUE(sparkle);
        EXPECT_EQ(sparkle->position(), places[i]);
        EXPECT_EQ(sparkle->bounds(), kit::Rect(0, 0, 6, 6));
        // The layer itself is invisible and the first keyframe is 0 as well. With the backwards
        // fill, nothing shows during the start delay, nor between the end of the animation and the
        // removal of the layer.
        EXPECT_EQ(sparkle->opacity(), 0);
        EXPECT_EQ(sparkle->fillColor(), kit::Color::fromHex(0xF2C879));
        EXPECT_EQ(test::subpathCount(*sparkle->path()), 2);
        auto* group = dynamic_cast<const kit::AnimationGroup*>(sparkle->animation("sparkle"));
        ASSERT_TRUE(group);
        EXPECT_EQ(group->duration, 0.55);
        EXPECT_EQ(group->fillMode, kit::FillMode::backwards);
        // The sparkles start 0.12 s apart, at 0, 0.12 and 0.24 s.
        EXPECT_NEAR(*group->beginTime, time.now() + 0.12 * i, 1e-9);
        ASSERT_EQ(group->animations.size(), 2u);
        auto* opacity = dynamic_cast<const kit::KeyframeAnimation*>(group->animations[0].get());
        ASSERT_TRUE(opacity);
        EXPECT_EQ(opacity->keyPath, "opacity");
        EXPECT_EQ(opacity->values, (std::vector<kit::AnimatableValue> { 0.0, 1.0, 0.0 }));
        EXPECT_EQ(opacity->keyTimes, (std::vector<double> { 0, 0.3, 1 }));
        auto* scale = dynamic_cast<const kit::KeyframeAnimation*>(group->animations[1].get());
        ASSERT_TRUE(scale);
        EXPECT_EQ(scale->keyPath, "transform.scale");
        EXPECT_EQ(scale->values, (std::vector<kit::AnimatableValue> { 0.3, 1.15, 0.9 }));
        EXPECT_EQ(scale->keyTimes, (std::vector<double> { 0, 0.5, 1 }));
    }

    // Later steps of the program spawn no more.
    rig->advance(0.5);
    EXPECT_EQ(sparkles(*rig).size(), 3u);

    // Each goes once its own animation is over.
    time.advance(0.56);
    kit::AnimationEngine::shared().evaluate(time.now());
    EXPECT_EQ(sparkles(*rig).size(), 2u);
    time.advance(0.24);
    kit::AnimationEngine::shared().evaluate(time.now());
    time.queue.drain();
    EXPECT_TRUE(sparkles(*rig).empty());
}

TEST(KawaiiRigGestures, ProgramsRunInEveryVitalMode)
{
    auto rig = makeRig();
    rig->set(VitalMode::night());
    run(*rig, 2, 0.02);
    rig->play(PingGesture::knock);
    rig->advance(0);
    rig->advance(0.9);
    EXPECT_EQ(arm(*rig), kRaised);
    // Takes the knock from 0.9 to 1.3 s, past its end at 1.25.
    run(*rig, 0.4, 0.02);
    EXPECT_FALSE(rig->isGesturing());
}

TEST(KawaiiRigGestures, ARunningProgramShrinksTheScenePose)
{
    auto rig = makeRig();
    rig->setScene(vidar::SceneFamily::sleep, Animate::no);
    run(*rig, 1, 0.02);
    EXPECT_EQ(rig->scene().gesture(), 0);
    rig->play(PingGesture::wave);
    run(*rig, 1, 0.02);
    // The wave lasts 1.63 s, so it still runs after one second and is over after four. The bounds
    // ask for the right half of the range, not for an exact value.
    EXPECT_GT(rig->scene().gesture(), 0.5);
    run(*rig, 3, 0.02);
    EXPECT_LT(rig->scene().gesture(), 0.5);
}

TEST(KawaiiRigGestures, ARaisedHandIsDrawnInFrontOfTheFace)
{
    struct Case {
        const char* name;
        std::function<void(KawaiiRig&)> start;
        bool inFront;
    };
    const Case cases[] = {
        { "wave", [](KawaiiRig& r) { r.play(PingGesture::wave); }, true },
        { "fistBump", [](KawaiiRig& r) { r.play(PingGesture::fistBump); }, true },
        { "react", [](KawaiiRig& r) { r.react(); }, true },
        { "peek: the arm stays down", [](KawaiiRig& r) { r.play(PingGesture::peek); }, false },
        { "nod: the arm stays down", [](KawaiiRig& r) { r.nod(); }, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::AnimationTime time;
        auto rig = makeRig();
        const kit::Layer& armGroup = layer(*rig, "arm");
        const kit::Layer& head = layer(*rig, "head");
        // Parked, the arm lies between the body and the head.
        rig->advance(0.02);
        EXPECT_EQ(armGroup.zPosition(), head.zPosition());
        c.start(*rig);
        rig->advance(0.5);
        EXPECT_EQ(armGroup.zPosition() > head.zPosition(), c.inFront);
        // With the 0.5 s before, this makes 2.5 s, longer than the reaction's 1.77 s, the longest
        // program in the table.
        run(*rig, 2, 0.02);
        EXPECT_EQ(armGroup.zPosition(), head.zPosition());
    }
}

// Searches the whole tree below the layer, because an implicit animation sits on whichever layer
// had a property changed, not on the root.
bool anyAnimations(const kit::Layer& layer)
{
    if (layer.hasAnimations())
        return true;
    for (const auto& sublayer : layer.sublayers()) {
        if (anyAnimations(*sublayer))
            return true;
    }
    return false;
}

TEST(KawaiiRigGestures, ARestyleMidGestureStartsNoImplicitAnimation)
{
    test::AnimationTime time;
    auto rig = makeRig();
    rig->setHeadphones(true);
    rig->play(PingGesture::salute);
    for (int i = 0; i < 15; ++i) {
        rig->advance(1.0 / 24);
        // Closes the implicit transaction after each step, as a run loop would between frames.
        kit::Transaction::flush();
    }
    // The fifteen steps make 0.625 s, with the salute at the brow, so the rebuild really has a
    // raised arm to park.
    ASSERT_NE(arm(*rig), kRest);
    // The rebuild parks the arm and restores the headphones' opacity, both at once.
    rig->apply(Preset::slot(3), Animate::no);
    EXPECT_FALSE(anyAnimations(*rig->rootLayer()));
    EXPECT_EQ(arm(*rig), kRest);
    EXPECT_EQ(rig->currentHand(), HandShape::open);
    // The next step raises it again where the program is.
    rig->advance(1.0 / 24);
    EXPECT_NE(arm(*rig), kRest);
    EXPECT_FALSE(anyAnimations(*rig->rootLayer()));

    rig->apply(Preset::slot(1), Animate::yes);
    // An animated restyle is a single animation on the root layer; the layers inside must take
    // their new values without animations of their own.
    EXPECT_EQ(rig->rootLayer()->animationKeys(), std::vector<std::string> { "restyle" });
    for (const auto& sublayer : rig->rootLayer()->sublayers())
        EXPECT_FALSE(anyAnimations(*sublayer)) << sublayer->name();
}

} // namespace
