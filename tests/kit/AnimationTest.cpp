/*
 * Checks what a layer shows while animations run on it: timing curves, keyframes, fills, groups,
 * key paths and blending of values. A test adds an animation, moves the virtual clock with a frame
 * and compares the presented values, while the model values stay as they were set. An added
 * animation without a begin time starts at the clock's current time, so tests that run several
 * cases in a row measure from the time at which a case began. Once an animation is over and
 * removed, the model value shows again, and many tests set it apart from the animation's ends so
 * that the two cannot be confused.
 */
#include "kit/Animation.h"

#include "AnimationSupport.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using kit::AnimatableValue;
using kit::BasicAnimation;
using kit::Color;
using kit::FillMode;
using kit::KeyframeAnimation;
using kit::Layer;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::TimingFunction;
using kit::Transform3D;

class Animations : public test::AnimationTest { };

TEST_F(Animations, BasicOpacityFollowsEachTimingFunction)
{
    struct Case {
        const char* name;
        TimingFunction timing;
        double quarter, half, threeQuarters;
    };
    // Progress of each curve at a quarter, half and three quarters of the time, worked out separately.
    const Case cases[] = {
        { "linear", TimingFunction::linear(), 0.25, 0.5, 0.75 },
        { "easeIn", TimingFunction::easeIn(), 0.093465, 0.315357, 0.621862 },
        { "easeOut", TimingFunction::easeOut(), 0.378138, 0.684643, 0.906535 },
        { "easeInEaseOut", TimingFunction::easeInEaseOut(), 0.129162, 0.5, 0.870838 },
        { "standard", TimingFunction::standard(), 0.408511, 0.802403, 0.960459 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = Layer::create();
        // The model value differs from both ends of the fade, so the last check can tell a removed
        // animation from one stuck at its end.
        layer->setOpacity(0.5);
        // The clock is not reset between cases, so the second case begins at 2 s. Frame times
        // count from the test's start, hence the offset in the calls below.
        double begin = time.now();
        BasicAnimation fade("opacity", 0.0, 1.0, 2.0);
        fade.timingFunction = c.timing;
        layer->addAnimation(fade, "fade");
        EXPECT_EQ(layer->presentedOpacity(), 0.0); // shown at once, before any frame

        // The times are seconds into a 2 s run, so 0.5 s is the quarter mark.
        const std::pair<double, double> samples[]
            = { { 0, 0 }, { 0.5, c.quarter }, { 1.0, c.half }, { 1.5, c.threeQuarters } };
        for (auto [at, expected] : samples) {
            SCOPED_TRACE(at);
            frameAt(begin - start() + at);
            EXPECT_TRUE(test::near(layer->presentedOpacity(), expected, 1e-4));
        }
        frameAt(begin - start() + 2.0);
        // Over and removed: the model value shows again.
        EXPECT_EQ(layer->presentedOpacity(), 0.5);
        EXPECT_FALSE(layer->hasAnimations());
        EXPECT_EQ(layer->opacity(), 0.5);
    }
}

TEST_F(Animations, CustomControlPointsPaceTheRun)
{
    auto layer = Layer::create();
    BasicAnimation move("position.x", 0.0, 100.0, 1.0);
    // A curve that jumps ahead: at half time the progress is already 7/8 (x(0.5) = 0.5 for these points).
    move.timingFunction = { 0.5, 1, 0.5, 1 };
    layer->addAnimation(move, "move");
    frameAt(0.5);
    // With both control points at (0.5, 1), the middle of the curve has y = 3/8 + 3/8 + 1/8 = 7/8,
    // and 7/8 of 100 is 87.5.
    EXPECT_TRUE(test::near(layer->presentedPosition().x, 87.5, 1e-3));
}

TEST_F(Animations, KeyframesHitTheirKeyTimes)
{
    auto ring = Layer::create();
    ring->setOpacity(0);
    // The bloom ring: 0, 0.9, 0 at 0, 0.19, 1 over 0.62 s.
    KeyframeAnimation bloom("opacity", { 0.0, 0.9, 0.0 }, { 0, 0.19, 1 }, 0.62);
    ring->addAnimation(bloom, "bloom");
    struct Sample {
        double at, opacity;
    };
    // Between key times the value moves in a straight line. Half of the first segment gives 0.45,
    // and a quarter of the second gives 0.9 * 3/4 = 0.675. The last row lies just before the end,
    // where the animation must still be in charge.
    const Sample samples[] = {
        { 0, 0 },
        { 0.19 * 0.62 / 2, 0.45 },
        { 0.19 * 0.62, 0.9 },
        { (0.19 + 0.81 / 4) * 0.62, 0.675 },
        { (0.19 + 0.81 / 2) * 0.62, 0.45 },
        { 0.6199, 0.9 * (1 - (0.6199 / 0.62 - 0.19) / 0.81) },
    };
    for (const auto& s : samples) {
        SCOPED_TRACE(s.at);
        frameAt(s.at);
        EXPECT_TRUE(test::near(ring->presentedOpacity(), s.opacity, 1e-9));
    }
    frameAt(0.62);
    EXPECT_EQ(ring->presentedOpacity(), 0.0);
    EXPECT_FALSE(ring->hasAnimations());
}

TEST_F(Animations, KeyframesWithoutValidKeyTimesAreSpreadEvenly)
{
    struct Case {
        const char* name;
        std::vector<double> keyTimes;
    };
    // Three values need three key times that do not decrease. If they are missing, too few or out
    // of order, the times become 0, 0.5 and 1.
    const Case cases[] = {
        { "none", {} },
        { "too few", { 0, 1 } },
        { "decreasing", { 0, 0.8, 0.2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto layer = Layer::create();
        double begin = time.now();
        layer->addAnimation(KeyframeAnimation("cornerRadius", { 0.0, 10.0, 4.0 }, c.keyTimes, 1.0), "k");
        // Half of the first even segment, from 0 to 10, gives 5; at 0.75 half of the second, from
        // 10 to 4, gives 7.
        frameAt(begin - start() + 0.25);
        EXPECT_TRUE(test::near(layer->presentedCornerRadius(), 5.0));
        frameAt(begin - start() + 0.75);
        EXPECT_TRUE(test::near(layer->presentedCornerRadius(), 7.0));
        // Ends the run and moves the clock on, so the next case starts from a fresh begin time.
        frameAt(begin - start() + 1.0);
    }
}

TEST_F(Animations, KeyframeTimingAppliesToTheRunAndPerSegment)
{
    auto layer = Layer::create();
    KeyframeAnimation punch("cornerRadius", { 0.0, 10.0, 0.0 }, { 0, 0.5, 1 }, 1.0);
    // One curve for each gap between values: three values have two segments.
    punch.timingFunctions = { TimingFunction::easeIn(), TimingFunction::easeOut() };
    layer->addAnimation(punch, "punch");
    frameAt(0.25); // half of the first segment, eased in
    EXPECT_TRUE(test::near(layer->presentedCornerRadius(), 3.15357, 1e-4));
    // Halfway through ease-out the progress is 0.684643, so the value has come down from 10 to
    // about 3.154, the same height as on the way up.
    frameAt(0.75); // half of the second, eased out
    EXPECT_TRUE(test::near(layer->presentedCornerRadius(), 10 - 6.84643, 1e-4));

    auto other = Layer::create();
    KeyframeAnimation paced("cornerRadius", { 0.0, 10.0 }, { 0, 1 }, 1.0);
    // This curve paces the run as a whole, before the progress is looked up among the key times.
    paced.timingFunction = TimingFunction::easeInEaseOut();
    other->addAnimation(paced, "paced");
    // The second layer's animation began when the clock stood at 0.75, so this frame is three
    // quarters into its run, where ease-in-ease-out has reached 0.870838.
    frameAt(0.75 + 0.75);
    EXPECT_TRUE(test::near(other->presentedCornerRadius(), 8.70838, 1e-4));
}

TEST_F(Animations, BeginTimeWithFillBackwardsHoldsTheStartValue)
{
    // Three sparkles, 0.12 s apart: each invisible until its turn when it fills backwards.
    std::vector<std::shared_ptr<Layer>> held, plain;
    for (int i = 0; i < 3; ++i) {
        auto sparkle = Layer::create();
        sparkle->setOpacity(1);
        KeyframeAnimation flash("opacity", { 0.0, 1.0, 0.0 }, { 0, 0.3, 1 }, 0.55);
        // An explicit begin time is in the engine's media time, not relative to the moment of
        // adding, so the flashes begin at 0, 0.12 and 0.24.
        flash.beginTime = time.now() + 0.12 * i;
        flash.fillMode = FillMode::backwards;
        sparkle->addAnimation(flash, "sparkle");
        held.push_back(sparkle);

        auto unfilled = Layer::create();
        // The same object can be changed and used again because the layer keeps its own copy; the
        // flash added above still fills backwards.
        flash.fillMode = FillMode::removed;
        unfilled->addAnimation(flash, "sparkle");
        plain.push_back(unfilled);
    }
    // The third flash begins at 0.24 and is still waiting. The first is already running: its rise
    // lasts 0.3 * 0.55 = 0.165 s, so it shows 0.1 / 0.165, about 0.61.
    frameAt(0.1);
    EXPECT_EQ(held[2]->presentedOpacity(), 0.0); // waiting, held at its first value
    EXPECT_EQ(plain[2]->presentedOpacity(), 1.0); // waiting, showing the model
    EXPECT_TRUE(test::near(held[0]->presentedOpacity(), 0.1 / (0.3 * 0.55)));
    // The third flash peaks 0.165 s after its begin, and from its begin on the fill mode makes no
    // difference.
    frameAt(0.24 + 0.3 * 0.55);
    EXPECT_TRUE(test::near(held[2]->presentedOpacity(), 1.0));
    EXPECT_TRUE(test::near(plain[2]->presentedOpacity(), 1.0));
    // The last flash ends at 0.24 + 0.55 = 0.79, so at 0.80 the held layers are back at their
    // model opacity.
    frameAt(0.24 + 0.56);
    for (const auto& layer : held) {
        EXPECT_FALSE(layer->hasAnimations());
        EXPECT_EQ(layer->presentedOpacity(), 1.0);
    }
}

TEST_F(Animations, FillForwardsKeepsTheEndWhileKept)
{
    int completions = 0;
    auto container = Layer::create();
    auto removed = Layer::create();
    {
        kit::Transaction transaction;
        // One completion covers both animations below, so it is expected once, not twice.
        kit::Transaction::setCompletion([&] { ++completions; });
        // Hover: kept with its end value until replaced.
        BasicAnimation hover("transform.scale", 1.0, 1.05, 0.16);
        hover.fillMode = FillMode::forwards;
        hover.removedOnCompletion = false;
        container->addAnimation(hover, "hover");
        // Filling forwards but removed on completion: the end shows only until the next evaluation.
        BasicAnimation brief("opacity", 1.0, 0.0, 0.16);
        brief.fillMode = FillMode::forwards;
        removed->addAnimation(brief, "brief");
    }
    frameAt(0.1);
    EXPECT_EQ(completions, 0);
    frameAt(0.2);
    EXPECT_EQ(completions, 1); // finished counts as ended, kept or not
    EXPECT_EQ(container->presentedTransform(), Transform3D::makeScale(1.05, 1.05, 1));
    EXPECT_EQ(container->animationKeys(), std::vector<std::string> { "hover" });
    // Filling forwards does not outlast the removal: in the frame that ends it the animation goes,
    // and the model opacity shows.
    EXPECT_EQ(removed->presentedOpacity(), 1.0);
    EXPECT_FALSE(removed->hasAnimations());
    // Much later the kept animation still shows its end value, and the completion is not called
    // again.
    frameAt(5);
    EXPECT_EQ(container->presentedTransform(), Transform3D::makeScale(1.05, 1.05, 1));
    EXPECT_EQ(completions, 1);

    // Leaving replaces it with the way back.
    BasicAnimation leave("transform.scale", 1.05, 1.0, 0.16);
    leave.fillMode = FillMode::forwards;
    leave.removedOnCompletion = false;
    container->addAnimation(leave, "hover");
    // The replacement began at 5, so 0.08 s is half of its run: midway from 1.05 to 1.0 is 1.025.
    frameAt(5.08);
    EXPECT_TRUE(test::near(container->presentedTransform().m11, 1.025));
    container->removeAnimation("hover");
    // The scale never reached the model, so removal leaves the identity transform.
    EXPECT_EQ(container->presentedTransform(), Transform3D {});
    frameAt(6);
    EXPECT_EQ(kit::AnimationEngine::shared().animatingLayerCount(), 0u);
}

TEST_F(Animations, AddingUnderTheSameKeyReplacesMidFlight)
{
    std::vector<std::string> ended;
    auto layer = Layer::create();
    {
        kit::Transaction transaction;
        kit::Transaction::setCompletion([&] { ended.push_back("first"); });
        layer->addAnimation(BasicAnimation("position", Point { 0, 0 }, Point { 100, 0 }, 1.0), "move");
    }
    frameAt(0.5);
    // Linear timing is the default, so half the time is exactly half the way.
    EXPECT_EQ(layer->presentedPosition(), (Point { 50, 0 }));
    {
        kit::Transaction transaction;
        kit::Transaction::setCompletion([&] { ended.push_back("second"); });
        // From wherever it shows now (no start value) to a new place.
        layer->addAnimation(BasicAnimation("position", std::nullopt, Point { 50, 100 }, 1.0), "move");
    }
    EXPECT_TRUE(ended.empty()); // the replaced animation's completion waits for the main queue
    time.queue.drain();
    EXPECT_EQ(ended, std::vector<std::string> { "first" });
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string> { "move" });
    // The second animation began at 0.5, so this is the middle of its run and 1.5 is its end.
    frameAt(1.0);
    // Halfway from the model position (0, 0): the old animation no longer contributes.
    EXPECT_EQ(layer->presentedPosition(), (Point { 25, 50 }));
    EXPECT_EQ(layer->position(), (Point { 0, 0 }));
    // This one ends by itself, so its completion runs in the frame, after the one that the drain
    // ran earlier.
    frameAt(1.5);
    EXPECT_EQ(ended, (std::vector<std::string> { "first", "second" }));
}

TEST_F(Animations, EveryKeyPathPresentsItsProperty)
{
    using Getter = std::function<AnimatableValue(const kit::ShapeLayer&)>;
    struct Case {
        std::string keyPath;
        AnimatableValue from, to;
        Getter presented;
        AnimatableValue halfway;
    };
    // A turn on the layer itself shows the order of composition: scale and rotation key paths come
    // before it, translations after it. With an identity transform the two orders would look the
    // same.
    auto turned = Transform3D::makeRotation(0.3, 0, 0, 1);
    // The halfway values follow from linear timing: a scale from 1 to 3 shows 2, a turn from 0 to
    // 0.4 shows 0.2. The axis rows rely on the position (3, 7) set below, so animating x alone
    // gives (5, 7) and y alone gives (3, 5).
    const Case cases[] = {
        { "opacity", 0.0, 1.0, [](auto& l) { return l.presentedOpacity(); }, 0.5 },
        { "position", Point { 0, 0 }, Point { 10, 20 }, [](auto& l) { return l.presentedPosition(); },
            Point { 5, 10 } },
        { "position.x", 0.0, 10.0, [](auto& l) { return l.presentedPosition(); }, Point { 5, 7 } },
        { "position.y", 0.0, 10.0, [](auto& l) { return l.presentedPosition(); }, Point { 3, 5 } },
        { "bounds", Rect { 0, 0, 10, 10 }, Rect { 0, 0, 30, 20 }, [](auto& l) { return l.presentedBounds(); },
            Rect { 0, 0, 20, 15 } },
        { "transform", Transform3D::makeScale(2, 2, 1), Transform3D {},
            [](auto& l) { return l.presentedTransform(); }, Transform3D::makeScale(1.5, 1.5, 1) },
        // Composes with the layer's own transform (a turn of 0.3 rad): scaled in its own space.
        { "transform.scale", 1.0, 3.0, [](auto& l) { return l.presentedTransform(); },
            Transform3D::makeScale(2, 2, 1).concatenating(turned) },
        { "transform.scale.x", 1.0, 3.0, [](auto& l) { return l.presentedTransform(); },
            Transform3D::makeScale(2, 1, 1).concatenating(turned) },
        { "transform.scale.y", 1.0, 3.0, [](auto& l) { return l.presentedTransform(); },
            Transform3D::makeScale(1, 2, 1).concatenating(turned) },
        { "transform.rotation.z", 0.0, 0.4, [](auto& l) { return l.presentedTransform(); },
            Transform3D::makeRotation(0.2, 0, 0, 1).concatenating(turned) },
        { "transform.rotation.y", 0.0, 0.4, [](auto& l) { return l.presentedTransform(); },
            Transform3D::makeRotation(0.2, 0, 1, 0).concatenating(turned) },
        // Moves in the superlayer's space, after the layer's own transform.
        { "transform.translation.y", -14.0, 0.0, [](auto& l) { return l.presentedTransform(); },
            turned.concatenating(Transform3D::makeTranslation(0, -7)) },
        { "transform.translation.x", -10.0, 0.0, [](auto& l) { return l.presentedTransform(); },
            turned.concatenating(Transform3D::makeTranslation(-5, 0)) },
        { "backgroundColor", Color::black(), Color::white(),
            [](auto& l) { return *l.presentedBackgroundColor(); }, Color { 0.5, 0.5, 0.5, 1 } },
        { "fillColor", Color::black(), Color::white(), [](auto& l) { return *l.presentedFillColor(); },
            Color { 0.5, 0.5, 0.5, 1 } },
        { "strokeColor", Color::black(), Color::white(), [](auto& l) { return *l.presentedStrokeColor(); },
            Color { 0.5, 0.5, 0.5, 1 } },
        { "borderColor", Color::black(), Color::white(), [](auto& l) { return l.presentedBorderColor(); },
            Color { 0.5, 0.5, 0.5, 1 } },
        { "cornerRadius", 0.0, 8.0, [](auto& l) { return l.presentedCornerRadius(); }, 4.0 },
        { "shadowOpacity", 0.0, 0.6, [](auto& l) { return l.presentedShadowOpacity(); }, 0.3 },
        { "lineWidth", 1.0, 3.0, [](auto& l) { return l.presentedLineWidth(); }, 2.0 },
        { "path", Path::ellipse({ 0, 0, 10, 10 }), Path::ellipse({ 10, 0, 30, 20 }),
            [](auto& l) { return *l.presentedPath(); }, Path::ellipse({ 5, 0, 20, 15 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyPath);
        auto layer = kit::ShapeLayer::create();
        layer->setPosition({ 3, 7 });
        layer->setTransform(turned);
        double begin = time.now();
        layer->addAnimation(BasicAnimation(c.keyPath, c.from, c.to, 1.0), "k");
        frameAt(begin - start() + 0.5);
        AnimatableValue shown = c.presented(*layer);
        // Transforms and paths pass through sines, products or many points and are compared within
        // a tolerance; the other kinds must match exactly.
        if (const auto* transform = std::get_if<Transform3D>(&shown)) {
            EXPECT_TRUE(test::near(*transform, std::get<Transform3D>(c.halfway)));
        } else if (const auto* path = std::get_if<Path>(&shown)) {
            EXPECT_TRUE(test::near(*path, std::get<Path>(c.halfway)));
        } else {
            EXPECT_EQ(shown, c.halfway);
        }
        // The end of the run must clear the presented value, whichever property the key path
        // named.
        frameAt(begin - start() + 1.0);
        EXPECT_FALSE(layer->hasPresentedValues());
    }
}

TEST_F(Animations, LaterAnimationsWinAndMissingEndsReadWhatShows)
{
    auto layer = Layer::create();
    layer->setOpacity(0.8);
    // Only an end: starts from the model value.
    layer->addAnimation(BasicAnimation("opacity", std::nullopt, 0.0, 1.0), "out");
    // Half of the way from the model's 0.8 down to 0 is 0.4.
    frameAt(0.5);
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.4));
    // A later animation on the same property wins over the earlier one.
    layer->addAnimation(BasicAnimation("opacity", 1.0, 1.0, 1.0), "hold");
    EXPECT_EQ(layer->presentedOpacity(), 1.0);
    // The earlier animation ran on underneath, so its value returns at once, without a new frame.
    layer->removeAnimation("hold");
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.4));
    // Only a start: ends at the model value.
    auto other = Layer::create();
    other->setCornerRadius(10);
    other->addAnimation(BasicAnimation("cornerRadius", 0.0, std::nullopt, 1.0), "in");
    // The corner radius animation began at 0.5 and is halfway from 0 to the model's 10.
    frameAt(1.0);
    EXPECT_TRUE(test::near(other->presentedCornerRadius(), 5));

    // A later "transform" replaces the parts an earlier "transform.scale" set.
    auto both = Layer::create();
    both->addAnimation(BasicAnimation("transform.scale", 2.0, 2.0, 1.0), "pop");
    both->addAnimation(BasicAnimation("transform", Transform3D::makeTranslation(4, 0),
                           Transform3D::makeTranslation(4, 0), 1.0),
        "move");
    // No frame lies between adding and reading: adding or removing an animation brings the
    // presented values up to date by itself.
    EXPECT_EQ(both->presentedTransform(), Transform3D::makeTranslation(4, 0));
    both->removeAnimation("move");
    EXPECT_EQ(both->presentedTransform(), Transform3D::makeScale(2, 2, 1));
}

TEST_F(Animations, AnAbsentColourFadesAsTheOtherMadeClear)
{
    auto layer = Layer::create();
    EXPECT_FALSE(layer->backgroundColor());
    layer->addAnimation(
        BasicAnimation("backgroundColor", std::nullopt, Color::fromHex(0xF0A24B), 1.0), "tint");
    frameAt(0.5);
    // The missing start is taken as the same colour with alpha 0, so at half time the red, green
    // and blue parts are unchanged and just the alpha is 0.5. A start from clear black would have
    // darkened the fade.
    EXPECT_EQ(layer->presentedBackgroundColor(), Color::fromHex(0xF0A24B, 0.5));
    frameAt(1.0);
    // The model has no background colour, and the end of the animation leaves it so.
    EXPECT_EQ(layer->presentedBackgroundColor(), std::nullopt);
}

TEST_F(Animations, PathsOfTheSameStructureMovePointByPoint)
{
    auto mouth = kit::ShapeLayer::create();
    Path smile, frown;
    smile.moveTo({ 0, 10 });
    smile.addQuadCurveTo({ 20, 10 }, { 10, 0 });
    frown.moveTo({ 0, 5 });
    frown.addQuadCurveTo({ 20, 5 }, { 10, 15 });
    mouth->setPath(frown);
    BasicAnimation mood("path", smile, frown, 0.35);
    mood.timingFunction = TimingFunction::easeInEaseOut();
    mouth->addAnimation(mood, "mood");
    // A quarter of the run, where ease-in-ease-out has reached 0.129162. The end points go down
    // from y = 10 to 5 and the control point goes up from 0 to 15.
    frameAt(0.35 * 0.25);
    Path eased;
    eased.moveTo({ 0, 10 - 5 * 0.129162 });
    eased.addQuadCurveTo({ 20, 10 - 5 * 0.129162 }, { 10, 15 * 0.129162 });
    EXPECT_TRUE(test::near(*mouth->presentedPath(), eased, 1e-4));
    // At half time the end points and the control point all stand at 7.5, so the mouth is a flat
    // line.
    frameAt(0.175);
    Path halfway;
    halfway.moveTo({ 0, 7.5 });
    halfway.addQuadCurveTo({ 20, 7.5 }, { 10, 7.5 });
    EXPECT_TRUE(test::near(*mouth->presentedPath(), halfway, 1e-6));

    // Different structures cannot blend: the start shows for the first half, the end for the second.
    auto badge = kit::ShapeLayer::create();
    badge->addAnimation(
        BasicAnimation("path", Path::rect({ 0, 0, 4, 4 }), Path::ellipse({ 0, 0, 4, 4 }), 1.0), "swap");
    // The swap began when the clock stood at 0.175, so these two frames are 0.4 and 0.6 into its
    // run of 1 s.
    frameAt(0.175 + 0.4);
    EXPECT_EQ(badge->presentedPath(), Path::rect({ 0, 0, 4, 4 }));
    frameAt(0.175 + 0.6);
    EXPECT_EQ(badge->presentedPath(), Path::ellipse({ 0, 0, 4, 4 }));
}

TEST_F(Animations, GroupChildrenShareBeginDurationAndFill)
{
    // The unwrap: three children over 0.42 s, ease-in, kept and filling forwards.
    auto badge = Layer::create();
    badge->setPosition({ 46, 111 });
    kit::AnimationGroup unwrap;
    BasicAnimation move("position", std::nullopt, Point { 46, 0.62 * 112 });
    move.duration = 5; // ignored inside the group
    unwrap.add(move);
    // With no start value the scale begins at what the layer shows, here 1.
    unwrap.add(BasicAnimation("transform.scale", std::nullopt, 1.7));
    unwrap.add(KeyframeAnimation("opacity", { 1.0, 0.9, 0.0 }, { 0, 0.45, 1 }));
    unwrap.duration = 0.42;
    unwrap.timingFunction = TimingFunction::easeIn();
    unwrap.fillMode = FillMode::forwards;
    unwrap.removedOnCompletion = false;
    // An explicit begin for the group delays its children together; they carry no begin times of
    // their own.
    unwrap.beginTime = time.now() + 0.1;
    badge->addAnimation(unwrap, "unwrap");

    frameAt(0.05); // not begun, no backwards fill: the model shows
    EXPECT_FALSE(badge->hasPresentedValues());
    // The group begins at 0.1, and 0.21 s is half of its 0.42 s. If the move had kept its own 5 s,
    // its position would be far behind.
    frameAt(0.1 + 0.21);
    double eased = 0.315357; // ease-in at half the run
    EXPECT_TRUE(test::near(badge->presentedPosition().y, 111 + (0.62 * 112 - 111) * eased, 1e-4));
    EXPECT_TRUE(test::near(badge->presentedTransform().m11, 1 + 0.7 * eased, 1e-4));
    // The eased progress is looked up among the key times: 0.315357 lies about 0.70 of the way to
    // 0.45, so the opacity has dropped by 0.07 from 1.
    EXPECT_TRUE(test::near(badge->presentedOpacity(), 1 - 0.1 * eased / 0.45, 1e-4));
    // Long after the end the kept group holds the last value of each child, while the model
    // position has not moved.
    frameAt(3);
    EXPECT_TRUE(test::near(badge->presentedPosition().distance({ 46, 0.62 * 112 }), 0, 1e-12));
    EXPECT_TRUE(test::near(badge->presentedTransform(), Transform3D::makeScale(1.7, 1.7, 1), 1e-12));
    EXPECT_EQ(badge->presentedOpacity(), 0.0);
    EXPECT_EQ(badge->position(), (Point { 46, 111 }));
}

TEST_F(Animations, TurnsStayTurnsWhileTheyMove)
{
    auto layer = Layer::create();
    layer->addAnimation(BasicAnimation("transform", Transform3D {},
                            Transform3D::makeRotation(std::numbers::pi / 2, 0, 0, 1), 1.0),
        "turn");
    frameAt(0.5);
    // Averaging the matrix entries would give 0.5 where the cosine of an eighth turn is about
    // 0.707, and the layer would shrink on the way. Blending the angle keeps its size.
    EXPECT_TRUE(test::near(
        layer->presentedTransform(), Transform3D::makeRotation(std::numbers::pi / 4, 0, 0, 1), 1e-12));

    // Scale with translation, as the reveal springs use, blends part by part.
    AnimatableValue from
        = Transform3D::makeScale(0.8, 0.66, 1).concatenating(Transform3D::makeTranslation(0, -12));
    // The parts blend separately: 0.8 goes to 0.9, 0.66 to 0.83 and the offset -12 to -6.
    AnimatableValue mid = kit::interpolate(from, Transform3D {}, 0.5);
    EXPECT_TRUE(test::near(std::get<Transform3D>(mid),
        Transform3D::makeScale(0.9, 0.83, 1).concatenating(Transform3D::makeTranslation(0, -6)), 1e-12));
    // A turn with a scale blends both: halfway through a quarter turn that doubles the size.
    AnimatableValue grown = kit::interpolate(Transform3D {},
        Transform3D::makeScale(2, 2, 1).concatenating(Transform3D::makeRotation(1, 0, 0, 1)), 0.5);
    // The scale is midway from 1 to 2 and the angle midway from 0 to 1 rad. The tolerance allows
    // for taking the matrix apart and putting it together again.
    EXPECT_TRUE(test::near(std::get<Transform3D>(grown),
        Transform3D::makeScale(1.5, 1.5, 1).concatenating(Transform3D::makeRotation(0.5, 0, 0, 1)), 1e-12));
}

TEST_F(Animations, OnlyAnimatingLayersAreKept)
{
    auto& engine = kit::AnimationEngine::shared();
    // Lets the engine drop what earlier tests left behind, so the count taken next is a steady
    // base.
    frameAt(0);
    size_t before = engine.animatingLayerCount();
    std::vector<std::shared_ptr<Layer>> layers;
    for (int i = 0; i < 5; ++i) {
        layers.push_back(Layer::create());
        // Two animations on one layer count as a single animating layer, which is why five layers
        // add 5 below.
        layers.back()->addAnimation(BasicAnimation("opacity", 0.0, 1.0, 1.0 + i), "fade");
        layers.back()->addAnimation(BasicAnimation("cornerRadius", 0.0, 1.0, 1.0 + i), "round");
    }
    // This layer has not been shown yet, so setting its opacity starts no implicit animation and
    // the count leaves it out.
    auto idle = Layer::create();
    idle->setOpacity(0.3);
    EXPECT_EQ(engine.animatingLayerCount(), before + 5);
    layers[4].reset(); // released while animating: dropped at the next evaluation
    // The runs last 1, 2, 3, 4 and 5 s. The first layer is done, the last one was released, and
    // three remain.
    frameAt(1.5);
    EXPECT_EQ(engine.animatingLayerCount(), before + 3);
    frameAt(10);
    EXPECT_EQ(engine.animatingLayerCount(), before);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FALSE(layers[i]->hasPresentedValues());
}

TEST(AnimatableValue, InterpolatesEveryKindOfValue)
{
    struct Case {
        const char* name;
        AnimatableValue from, to;
        double fraction;
        AnimatableValue expected;
    };
    // Numbers follow the fraction beyond 1, so springy curves can overshoot. Values that cannot
    // blend, such as booleans or two different kinds, show the start below 0.5 and the end from
    // 0.5 on. The comparison is exact, so at fractions 0 and 1 the result must be the end value
    // itself, without a rounding error.
    const Case cases[] = {
        { "number", 2.0, 4.0, 0.25, 2.5 },
        { "number overshoot", 0.0, 1.0, 1.3, 1.3 },
        { "point", Point { 0, 10 }, Point { 10, 0 }, 0.5, Point { 5, 5 } },
        { "size", kit::Size { 2, 4 }, kit::Size { 4, 8 }, 0.5, kit::Size { 3, 6 } },
        { "rect", Rect { 0, 0, 10, 10 }, Rect { 10, 20, 30, 40 }, 0.5, Rect { 5, 10, 20, 25 } },
        { "colour", Color { 0, 0.5, 1, 0 }, Color { 1, 0.5, 0, 1 }, 0.5, Color { 0.5, 0.5, 0.5, 0.5 } },
        { "boolean before half", false, true, 0.49, false },
        { "boolean from half", false, true, 0.5, true },
        { "different kinds", 1.0, Point { 1, 1 }, 0.7, Point { 1, 1 } },
        { "start exactly", 69.44, 1.0, 0.0, 69.44 },
        { "end exactly", 69.44, 1.0, 1.0, 1.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kit::interpolate(c.from, c.to, c.fraction), c.expected);
    }
}

TEST_F(Animations, TheLayerKeepsACopy)
{
    auto layer = Layer::create();
    BasicAnimation fade("opacity", 0.0, 1.0, 1.0);
    layer->addAnimation(fade, "fade");
    // Changes the caller's object after it was added; had the layer shared it, the fade would run
    // from 0 to 0 and show 0 at half time.
    fade.toValue = 0.0;
    frameAt(0.5);
    EXPECT_TRUE(test::near(layer->presentedOpacity(), 0.5));
    // The layer returns the animation through its base type, so the cast also shows that the copy
    // kept its concrete kind and was not cut down to the base.
    const auto* stored = dynamic_cast<const BasicAnimation*>(layer->animation("fade"));
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->toValue, AnimatableValue(1.0));
    // The caller left the begin time unset, and the stored copy carries the clock's time from the
    // moment of adding.
    EXPECT_EQ(stored->beginTime, start()); // resolved when it was added
    EXPECT_EQ(layer->animation("missing"), nullptr);
}

} // namespace
