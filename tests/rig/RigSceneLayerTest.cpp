/*
 * The tests build a scene layer, pick a family with setFamily, then read back the front and back
 * layer trees, the live pose and the transition values. Two routes lead to a result: snapToTarget
 * jumps straight to the end state, while step runs advance and then applyFrame to play the timed
 * change. The geometry tests take the first route and compare paths, colours and positions with
 * literal numbers in an 80 by 100 space whose y axis points up. The timing tests take the second,
 * with step lengths picked so that each phase ends between two steps. Every test makes its own
 * scene, so no state passes from one to another.
 */
#include "rig/RigSceneLayer.h"

#include "RigTestSupport.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

namespace {

using vidar::RigSceneLayer;
using vidar::SceneFamily;
using Pose = RigSceneLayer::Pose;

// Handed to setPalette so that the fills of fingers and forearm can be compared with a colour the
// tests know.
const kit::Color kSkin = kit::Color::fromHex(0xE8B48C);

// The pointers are borrowed from the layer, in bottom to top order. They serve to compare identity
// across a rebuild, and may be read only while the scene still holds those props.
std::vector<const kit::Layer*> sublayers(const kit::Layer& layer)
{
    std::vector<const kit::Layer*> result;
    for (const auto& sublayer : layer.sublayers())
        result.push_back(sublayer.get());
    return result;
}

// The vertical offset and mirroring a scene layer's transform applies: where (x, y) lands.
kit::Point mapped(const kit::Layer& layer, kit::Point point)
{
    // Only the transform is applied; position and anchor point are ignored. That gives the true
    // place because both scene layers keep the two at (0, 0), as StartsEmptyAndWhole checks.
    auto v = layer.transform().apply(point.x, point.y);
    return { v.x, v.y };
}

TEST(RigSceneLayer, StartsEmptyAndWhole)
{
    RigSceneLayer scene;
    EXPECT_EQ(scene.family(), std::nullopt);
    EXPECT_EQ(scene.shown(), std::nullopt);
    EXPECT_EQ(scene.transition(), 1.0);
    EXPECT_EQ(scene.transitionDrop(), 0.0);
    EXPECT_EQ(scene.live(), Pose {});
    // Comparing with a default Pose passes whatever the defaults are, so the one default that is
    // not zero is pinned by number.
    EXPECT_EQ(scene.live().swayPeriod, 4.2);
    EXPECT_EQ(scene.dim(), 1.0);
    EXPECT_EQ(scene.gesture(), 0.0);
    EXPECT_FALSE(scene.isMirrored());
    // Mirroring and dropping are done with a transform about the origin, so an anchor or position
    // other than (0, 0) would shift the props.
    for (const auto& layer : { scene.back(), scene.front() }) {
        EXPECT_EQ(layer->bounds(), kit::Rect(0, 0, 80, 100));
        EXPECT_EQ(layer->anchorPoint(), kit::Point(0, 0));
        EXPECT_EQ(layer->position(), kit::Point(0, 0));
        EXPECT_EQ(layer->zPosition(), 0);
        EXPECT_FALSE(layer->masksToBounds());
        EXPECT_TRUE(layer->sublayers().empty());
    }
}

TEST(RigSceneLayer, TargetPoses)
{
    struct Case {
        std::optional<SceneFamily> family;
        Pose pose;
    };
    // Each row is in the member order of Pose: headDrop comes first, swayPeriod sixth and lidFloor
    // last. Reordering the members would silently change what the rows mean.
    const Case cases[] = {
        { SceneFamily::deskWork, { 2.2, -0.03, 0, 0, 0, 4.2, 0 } },
        { SceneFamily::gaming, { 1.6, 0.025, 0, 0, 0, 4.2, 0 } },
        { SceneFamily::media, { 1.0, 0, 0, 0, 0, 4.2, 0 } },
        { SceneFamily::food, { 1.8, 0.03, 0, 0, 0, 4.2, 0 } },
        { SceneFamily::sleep, { 3.2, -0.1, 0, 0, 0, 4.2, 0.92 } },
        { SceneFamily::motion, { 0.4, 0, -1.2, 1.4, 0, 4.2, 0 } },
        { SceneFamily::ambient, { 0, 0.06, 3.4, 0, 0.02, 5.6, 0.22 } },
        { SceneFamily::vibing, { 0, 0, 0, 0, 0.045, 4.2, 0 } },
        { SceneFamily::altered, { -0.8, 0, 0, 0, 0.028, 2.8, 0 } },
        { std::nullopt, { 0, 0, 0, 0, 0, 4.2, 0 } },
    };
    for (const auto& c : cases) {
        // All rows fail on the same source lines, so the trace names the family; the empty
        // optional needs its own word because it has no raw value.
        SCOPED_TRACE(c.family ? std::string(c.family->rawValue()) : "none");
        EXPECT_EQ(Pose::target(c.family), c.pose);
        RigSceneLayer scene;
        scene.setFamily(c.family);
        scene.snapToTarget();
        // Exact equality holds because snapping copies the target row instead of easing towards
        // it.
        EXPECT_EQ(scene.live(), c.pose);
    }
}

TEST(RigSceneLayer, PropsOfEachFamily)
{
    struct Case {
        SceneFamily family;
        size_t front;
        size_t back;
    };
    // deskWork: lid, screen, two text lines, base, two hands. gaming: the pad and two hands.
    // media: frame, screen, play mark, two hands. food: plate, well, food, three wisps.
    // ambient: counter, forearm, hand. altered: two flame groups behind, two sparks in front.
    const Case cases[] = {
        { SceneFamily::deskWork, 7, 0 },
        { SceneFamily::gaming, 3, 0 },
        { SceneFamily::media, 5, 0 },
        { SceneFamily::food, 6, 0 },
        { SceneFamily::sleep, 3, 0 },
        { SceneFamily::motion, 7, 0 },
        { SceneFamily::ambient, 3, 0 },
        { SceneFamily::vibing, 3, 0 },
        { SceneFamily::altered, 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family.rawValue());
        RigSceneLayer scene;
        scene.setFamily(c.family);
        scene.snapToTarget();
        EXPECT_EQ(scene.shown(), c.family);
        // Only direct sublayers count: a hand is one prop here although it holds three layers of
        // its own.
        EXPECT_EQ(scene.front()->sublayers().size(), c.front);
        EXPECT_EQ(scene.back()->sublayers().size(), c.back);
        // A count says nothing about the shapes themselves; this walks the whole tree and fails on
        // a NaN or infinite point.
        EXPECT_TRUE(test::allPathsFinite(*scene.front()));
        EXPECT_TRUE(test::allPathsFinite(*scene.back()));
    }
}

TEST(RigSceneLayer, DeskWorkGeometry)
{
    RigSceneLayer scene;
    scene.setPalette(kSkin, true);
    scene.setFamily(SceneFamily::deskWork);
    scene.snapToTarget();
    auto props = sublayers(*scene.front());
    // Asserted, not expected, because the lines below index up to props[6] and would read past the
    // end of a shorter list.
    ASSERT_EQ(props.size(), 7u);

    auto* lid = dynamic_cast<const kit::ShapeLayer*>(props[0]);
    ASSERT_TRUE(lid);
    // The lid starts at 20.5 and is 39 wide, so its middle is 20.5 + 19.5 = 40, half of the 80
    // wide scene.
    EXPECT_EQ(lid->path(), kit::Path::roundedRect({ 20.5, 8, 39, 19 }, 2.6));
    EXPECT_EQ(lid->fillColor(), kit::Color::fromHex(0x24242C));
    EXPECT_EQ(lid->strokeColor(), kit::Color::fromHex(0x0B0B10));
    EXPECT_EQ(lid->lineWidth(), 1.6);
    EXPECT_EQ(lid->lineJoin(), kit::LineJoin::round);
    auto* screen = dynamic_cast<const kit::ShapeLayer*>(props[1]);
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->fillColor(), kit::Color::fromHex(0x8ED6E8, 0.92));
    // The screen stays without a stroke even though the palette asks for outlines.
    EXPECT_EQ(screen->strokeColor(), std::nullopt);

    // A hand of width 9.5: its container is w + 2f wide and p + l high, centred on (28, 8.6) at rest.
    const kit::Layer* hand = props[5];
    // With w = 9.5 the finger share f is 0.19 × 9.5 = 1.805, so the container is 9.5 + 3.61 =
    // 13.11 wide and 5.89 + 3.99 = 9.88 high.
    double w = 9.5;
    EXPECT_NEAR(hand->bounds().width(), w + 2 * 0.19 * w, 1e-9);
    EXPECT_NEAR(hand->bounds().height(), 0.62 * w + 0.42 * w, 1e-9);
    EXPECT_EQ(hand->anchorPoint(), kit::Point(0.5, 0.5));
    EXPECT_NEAR(hand->position().x, 28, 1e-9);
    // The hand bobs as it types, so its height may lie up to 1.2 from rest; x does not move and is
    // held tightly.
    EXPECT_NEAR(hand->position().y, 8.6, 1.2 + 1e-9);
    ASSERT_EQ(hand->sublayers().size(), 3u);
    auto* fingers = dynamic_cast<const kit::ShapeLayer*>(hand->sublayers()[0].get());
    ASSERT_TRUE(fingers && fingers->path());
    // One subpath for each finger, all in a single shape, so the four share one fill and one
    // stroke.
    EXPECT_EQ(test::subpathCount(*fingers->path()), 4);
    EXPECT_EQ(fingers->fillColor(), kSkin);
    EXPECT_EQ(fingers->lineWidth(), 1.3);
    // The thumb of the right hand sits on the left.
    auto* thumb = props[6]->sublayers()[2].get();
    EXPECT_EQ(thumb->anchorPoint(), kit::Point(1, 0.5));
    // The anchor is the thumb's right edge, placed at 0.27 × 9.5 = 2.565 inside the hand, so the
    // thumb reaches from there to the left.
    EXPECT_NEAR(thumb->position().x, 0.69 * w - 0.42 * w, 1e-9);
}

// A missing index or a layer of another kind throws, which the test framework reports as a failure
// instead of reading a bad reference. The result belongs to the parent.
const kit::ShapeLayer& shapeAt(const kit::Layer& parent, size_t index)
{
    return dynamic_cast<const kit::ShapeLayer&>(*parent.sublayers().at(index));
}

// Puts the scene at rest with outlines on and returns the same object, so that front() can be
// chained. The caller's scene must outlive the layer references taken from it.
RigSceneLayer& shown(RigSceneLayer& scene, SceneFamily family)
{
    scene.setPalette(kSkin, true);
    scene.setFamily(family);
    scene.snapToTarget();
    return scene;
}

TEST(RigSceneLayer, GamingAndMediaGeometry)
{
    using kit::Color;
    {
        RigSceneLayer scene;
        const kit::Layer& front = *shown(scene, SceneFamily::gaming).front();
        ASSERT_EQ(front.sublayers().size(), 3u);
        const kit::Layer& pad = *front.sublayers()[0];
        EXPECT_EQ(pad.bounds(), kit::Rect(0, 0, 40, 18));
        EXPECT_EQ(pad.position(), kit::Point(40, 12));
        ASSERT_EQ(pad.sublayers().size(), 4u);
        const auto& body = shapeAt(pad, 0);
        // The body spans 1.5 to 38.5, centred in the 40 wide pad. Bounds of a curved outline are
        // computed, hence the tolerant comparison, while plain ellipses are compared as whole
        // paths.
        test::expectRectNear(body.path()->bounds(), { 1.5, 2, 37, 13 });
        EXPECT_EQ(body.fillColor(), Color::fromHex(0xC3C8D4));
        EXPECT_EQ(body.lineWidth(), 1.6);
        test::expectRectNear(shapeAt(pad, 1).path()->bounds(), { 9.6, 4.3, 6.4, 6.4 });
        EXPECT_EQ(shapeAt(pad, 1).fillColor(), Color::fromHex(0x24242C));
        EXPECT_EQ(shapeAt(pad, 2).path(), kit::Path::ellipse({ 24.4, 8.4, 3.6, 3.6 }));
        EXPECT_EQ(shapeAt(pad, 2).fillColor(), Color::fromHex(0xF2C879));
        EXPECT_EQ(shapeAt(pad, 3).path(), kit::Path::ellipse({ 28.4, 4.9, 3.6, 3.6 }));
        EXPECT_EQ(shapeAt(pad, 3).fillColor(), Color::fromHex(0xEF7E7E));
        // The hands hold the pad still; only the pad rocks.
        EXPECT_EQ(front.sublayers()[1]->position(), kit::Point(27, 13));
        // The hands sit 13 to either side of x = 40 and turn by opposite angles, so one mirrors
        // the other.
        EXPECT_EQ(front.sublayers()[1]->transform(), kit::Transform3D::makeRotation(0.55, 0, 0, 1));
        EXPECT_EQ(front.sublayers()[2]->position(), kit::Point(53, 13));
        EXPECT_EQ(front.sublayers()[2]->transform(), kit::Transform3D::makeRotation(-0.55, 0, 0, 1));
    }
    {
        RigSceneLayer scene;
        const kit::Layer& front = *shown(scene, SceneFamily::media).front();
        ASSERT_EQ(front.sublayers().size(), 5u);
        EXPECT_EQ(shapeAt(front, 0).path(), kit::Path::roundedRect({ 15, 5, 50, 21 }, 3.2));
        EXPECT_EQ(shapeAt(front, 0).fillColor(), Color::fromHex(0x24242C));
        const auto& screen = shapeAt(front, 1);
        EXPECT_EQ(screen.path(), kit::Path::roundedRect({ 17.5, 7.5, 45, 16 }, 2));
        EXPECT_EQ(screen.fillColor(), Color::fromHex(0x8ED6E8, 0.9));
        EXPECT_EQ(screen.bounds(), kit::Rect(0, 0, 80, 100));
        // Anchor and position name the same point: 0.5 × 80 = 40 and 0.155 × 100 = 15.5, which is
        // also the middle of the screen's rectangle. The layer therefore stays in place, and a
        // scale would act about the screen's centre. Changing one of the two without the other
        // would shift the picture.
        EXPECT_EQ(screen.anchorPoint(), kit::Point(0.5, 0.155));
        EXPECT_EQ(screen.position(), kit::Point(40, 15.5));
        // The mark runs from 11.4 to 19.6 in height, so its middle is 15.5, level with the
        // screen's.
        test::expectRectNear(shapeAt(front, 2).path()->bounds(), { 37, 11.4, 7, 8.2 });
        EXPECT_EQ(shapeAt(front, 2).fillColor(), Color::fromHex(0x24242C, 0.8));
        EXPECT_EQ(front.sublayers()[3]->position(), kit::Point(14.5, 13));
        EXPECT_EQ(front.sublayers()[3]->transform(), kit::Transform3D::makeRotation(-1.35, 0, 0, 1));
        EXPECT_EQ(front.sublayers()[4]->position(), kit::Point(65.5, 13));
    }
}

TEST(RigSceneLayer, FoodSleepAmbientAndBubbleGeometry)
{
    using kit::Color;
    {
        RigSceneLayer scene;
        const kit::Layer& front = *shown(scene, SceneFamily::food).front();
        ASSERT_EQ(front.sublayers().size(), 6u);
        EXPECT_EQ(shapeAt(front, 0).path(), kit::Path::ellipse({ 19, 1, 42, 10 }));
        EXPECT_EQ(shapeAt(front, 0).fillColor(), Color::fromHex(0xE7E2D6));
        EXPECT_EQ(shapeAt(front, 1).path(), kit::Path::ellipse({ 25, 2.6, 30, 6.6 }));
        EXPECT_EQ(shapeAt(front, 1).fillColor(), Color::fromHex(0xD5CFC0));
        EXPECT_EQ(shapeAt(front, 2).path(), kit::Path::ellipse({ 31, 4.4, 18, 7.6 }));
        EXPECT_EQ(shapeAt(front, 2).fillColor(), Color::fromHex(0xE8A45C));
        const double wispX[] = { 32, 40, 48 };
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto& wisp = shapeAt(front, 3 + i);
            EXPECT_EQ(wisp.position().x, wispX[i]);
            // The height gets only a lower bound, so the test passes wherever along its path a
            // wisp happens to be.
            EXPECT_GE(wisp.position().y, 11);
            EXPECT_EQ(wisp.fillColor(), std::nullopt);
            EXPECT_EQ(wisp.strokeColor(), Color::fromHex(0xE7E2D6));
            EXPECT_EQ(wisp.lineWidth(), 1.5);
            // The path is drawn about the wisp's own position, 1.3 to each side and 10 upwards, so
            // moving the layer moves the wisp without a new path.
            test::expectRectNear(wisp.path()->bounds(), { -1.3, 0, 2.6, 10 }, 1e-9);
        }
    }
    {
        RigSceneLayer scene;
        const kit::Layer& front = *shown(scene, SceneFamily::sleep).front();
        ASSERT_EQ(front.sublayers().size(), 3u);
        const double zx[] = { 56, 63, 70 };
        const double sizes[] = { 5.4, 6.8, 8.4 };
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto& z = shapeAt(front, i);
            EXPECT_EQ(z.position().x, zx[i]);
            EXPECT_EQ(z.fillColor(), Color::fromHex(0xE7E2D6));
            EXPECT_EQ(z.lineWidth(), 1.2);
            EXPECT_EQ(test::subpathCount(*z.path()), 3);
            // A bar along the top and one along the bottom, joined by a diagonal from the lower
            // left to the upper right.
            double s = sizes[i];
            // The bar thickness has a floor of 1.4. It applies to the smallest Z alone: 0.22 × 5.4
            // = 1.188 becomes 1.4, while 6.8 gives 1.496 and 8.4 gives 1.848.
            double th = std::max(0.22 * s, 1.4);
            EXPECT_TRUE(z.path()->contains({ -0.4 * s, 0.5 * s - th / 2 }));
            EXPECT_TRUE(z.path()->contains({ 0.4 * s, -0.5 * s + th / 2 }));
            EXPECT_TRUE(z.path()->contains({ 0.15 * s, 0.15 * s }));
            // For s = 5.4 the point (0.81, 0.81) is on the diagonal and (-0.81, 0.81) is off it,
            // which tells a Z from its mirror image.
            EXPECT_FALSE(z.path()->contains({ -0.15 * s, 0.15 * s }));
        }
    }
    {
        RigSceneLayer scene;
        const kit::Layer& front = *shown(scene, SceneFamily::ambient).front();
        ASSERT_EQ(front.sublayers().size(), 3u);
        // The counter runs from 44 to 44 + 36 = 80, right up to the edge of the scene.
        EXPECT_EQ(shapeAt(front, 0).path(), kit::Path::roundedRect({ 44, 5, 36, 4.6 }, 2.3));
        EXPECT_EQ(shapeAt(front, 0).fillColor(), Color::fromHex(0xC3C8D4, 0.8));
        const auto& forearm = shapeAt(front, 1);
        EXPECT_EQ(forearm.bounds(), kit::Rect(0, 0, 7, 13));
        // The forearm turns about the middle of its lower edge, so that end stays at (57, 8.5)
        // whatever the angle.
        EXPECT_EQ(forearm.anchorPoint(), kit::Point(0.5, 0));
        EXPECT_EQ(forearm.position(), kit::Point(57, 8.5));
        EXPECT_EQ(forearm.transform(), kit::Transform3D::makeRotation(0.22, 0, 0, 1));
        EXPECT_EQ(forearm.fillColor(), kSkin);
        EXPECT_EQ(front.sublayers()[2]->position(), kit::Point(59.5, 9.4));
        EXPECT_EQ(front.sublayers()[2]->transform(), kit::Transform3D::makeRotation(0.32, 0, 0, 1));
    }
    {
        RigSceneLayer scene;
        const kit::Layer& front = *shown(scene, SceneFamily::vibing).front();
        ASSERT_EQ(front.sublayers().size(), 3u);
        const double bubbleX[] = { 11, 18, 8 };
        const double radii[] = { 4.2, 3, 3.4 };
        for (size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const auto& bubble = shapeAt(front, i);
            EXPECT_EQ(bubble.position().x, bubbleX[i]);
            // The box is twice the radius, 8.4, 6 and 6.8 points wide. The bubbles rise with the
            // clock, so their height is left out here.
            EXPECT_EQ(bubble.bounds(), kit::Rect(0, 0, 2 * radii[i], 2 * radii[i]));
            EXPECT_EQ(bubble.fillColor(), std::nullopt);
            EXPECT_EQ(bubble.strokeColor(), Color::fromHex(0x9FE0C4));
            EXPECT_EQ(bubble.lineWidth(), 1.8);
        }
    }
    {
        RigSceneLayer scene;
        const kit::Layer& front = *shown(scene, SceneFamily::altered).front();
        ASSERT_EQ(front.sublayers().size(), 2u);
        EXPECT_EQ(front.sublayers()[0]->position().x, 68);
        EXPECT_EQ(front.sublayers()[1]->position().x, 13);
        // The ellipse is centred on the layer's own origin, so a spark's position is its middle.
        EXPECT_EQ(shapeAt(front, 0).path(), kit::Path::ellipse({ -1.1, -1.1, 2.2, 2.2 }));
        EXPECT_EQ(shapeAt(front, 0).fillColor(), kit::Color::fromHex(0xF2C879));
    }
}

TEST(RigSceneLayer, PlainPropsHaveNoOutline)
{
    RigSceneLayer scene;
    scene.setPalette(kSkin, false);
    scene.setFamily(SceneFamily::deskWork);
    scene.snapToTarget();
    auto* lid = dynamic_cast<const kit::ShapeLayer*>(scene.front()->sublayers()[0].get());
    ASSERT_TRUE(lid);
    EXPECT_EQ(lid->strokeColor(), std::nullopt);
    // The same hand as in DeskWorkGeometry, one level deeper: the outline switch has to reach the
    // parts inside a hand as well as the top props.
    auto* palm = dynamic_cast<const kit::ShapeLayer*>(scene.front()->sublayers()[5]->sublayers()[1].get());
    ASSERT_TRUE(palm);
    EXPECT_EQ(palm->strokeColor(), std::nullopt);
}

// One step of the scene and its frame, as the rig does it.
void step(RigSceneLayer& scene, double dt)
{
    // The order matters: advance moves the state and applyFrame writes it to the layers. Swapped,
    // the layers would lag one step behind the getters and the opacity checks would fail.
    scene.advance(dt);
    scene.applyFrame();
}

TEST(RigSceneLayer, LeavesThenEntersTheNewFamily)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::deskWork);
    scene.snapToTarget();
    scene.applyFrame();
    // Kept to prove by identity that the old props stay in place, not rebuilt, while they fade.
    const kit::Layer* laptop = scene.front()->sublayers()[0].get();

    scene.setFamily(SceneFamily::sleep);
    // Seven steps make 0.28 s and eight 0.32 s, around the 0.3 s leave; six make 0.24 s and seven
    // 0.28 s, around the 0.26 s enter. No phase ends exactly on a step, where rounding could
    // decide the result.
    const double dt = 0.04;

    // The first step only notices the change.
    step(scene, dt);
    EXPECT_EQ(scene.shown(), SceneFamily::deskWork);
    EXPECT_EQ(scene.transition(), 1.0);
    EXPECT_EQ(scene.transitionDrop(), 0.0);
    // The pose heads for the sleep row from the first step on.
    EXPECT_GT(scene.live().headDrop, 2.2);
    EXPECT_GT(scene.live().lidFloor, 0.0);

    // 0.3 s of leaving: the laptop fades out and sinks towards −6.
    for (int i = 1; i <= 7; ++i) {
        step(scene, dt);
        // The step that noticed the change does not count towards the leave. At i = 7, u = 0.28 /
        // 0.3 = 0.933, so the transition is 0.067 and the drop -5.6.
        double u = i * dt / 0.3;
        SCOPED_TRACE(i);
        EXPECT_EQ(scene.shown(), SceneFamily::deskWork);
        EXPECT_EQ(scene.front()->sublayers()[0].get(), laptop);
        EXPECT_NEAR(scene.transition(), 1 - u, 1e-9);
        EXPECT_NEAR(scene.transitionDrop(), -6 * u, 1e-9);
        // The layer may trail the getter slightly because very small opacity changes are not
        // written, hence the wider tolerance than for the transition itself.
        EXPECT_NEAR(scene.front()->opacity(), 1 - u, 0.004);
        EXPECT_NEAR(mapped(*scene.front(), { 0, 0 }).y, -6 * u, 0.02);
    }

    // The leave ends: the Zs are built, still invisible and 6 points down for this step.
    step(scene, dt);
    // The leave ran to 0.32 s, but the extra 0.02 s is not carried over: the enter counts from
    // zero at the next step.
    EXPECT_EQ(scene.shown(), SceneFamily::sleep);
    EXPECT_EQ(scene.front()->sublayers().size(), 3u);
    EXPECT_EQ(scene.transition(), 0.0);
    EXPECT_EQ(scene.transitionDrop(), -6.0);

    // 0.26 s of entering: the opacity grows, the drop returns from −5 along a square curve.
    for (int i = 1; i <= 6; ++i) {
        step(scene, dt);
        // At i = 1, u = 0.04 / 0.26 = 0.154 and the drop is -5 × 0.846² = -3.58; at i = 6 it is
        // only about -0.03. The motion is fast first and then settles.
        double u = i * dt / 0.26;
        SCOPED_TRACE(i);
        EXPECT_NEAR(scene.transition(), u, 1e-9);
        EXPECT_NEAR(scene.transitionDrop(), -5 * (1 - u) * (1 - u), 1e-9);
    }
    step(scene, dt);
    EXPECT_EQ(scene.transition(), 1.0);
    EXPECT_EQ(scene.transitionDrop(), 0.0);
    // Exact on purpose: once the enter ends, no remainder of the fade or the drop may stay on the
    // layer.
    EXPECT_EQ(scene.front()->opacity(), 1.0);
    EXPECT_EQ(scene.front()->transform(), kit::Transform3D::makeTranslation(0, 0));

    // Idle from now on.
    step(scene, 1.0);
    EXPECT_EQ(scene.transition(), 1.0);
    EXPECT_EQ(scene.shown(), SceneFamily::sleep);
    // The pose eases on its own, independently of the prop transition, and needs these further 4 s
    // to come within 0.001 of its target.
    for (int i = 0; i < 40; ++i)
        step(scene, 0.1);
    EXPECT_NEAR(scene.live().headDrop, 3.2, 1e-3);
    EXPECT_NEAR(scene.live().lidFloor, 0.92, 1e-3);
}

TEST(RigSceneLayer, EntersFromNothingAtOnce)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::food);
    // With nothing shown there is nothing to fade out, so this one step builds the props and
    // begins the enter at -5, without the -6 that ends a leave.
    step(scene, 0.05);
    EXPECT_EQ(scene.shown(), SceneFamily::food);
    EXPECT_EQ(scene.front()->sublayers().size(), 6u);
    EXPECT_EQ(scene.transition(), 0.0);
    EXPECT_EQ(scene.transitionDrop(), -5.0);
    EXPECT_EQ(scene.front()->opacity(), 0.0);
    // The building step's 0.05 s is not counted: 0.13 / 0.26 = 0.5, and -5 × 0.5² = -1.25.
    step(scene, 0.13);
    EXPECT_NEAR(scene.transition(), 0.5, 1e-9);
    EXPECT_NEAR(scene.transitionDrop(), -1.25, 1e-9);
}

TEST(RigSceneLayer, ATargetChangedDuringALeaveIsBuiltWhenTheLeaveEnds)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::deskWork);
    scene.snapToTarget();
    scene.setFamily(SceneFamily::sleep);
    step(scene, 0.05); // starts leaving
    step(scene, 0.1);
    // Setting the family only records the target. The shown props change when the running leave
    // ends, so the intermediate choice is dropped.
    scene.setFamily(SceneFamily::food);
    step(scene, 0.1);
    EXPECT_EQ(scene.shown(), SceneFamily::deskWork);
    // The leave has now run 0.1 + 0.1 + 0.11 = 0.31 s, past its 0.3 s.
    step(scene, 0.11);
    // Food directly, never the Zs.
    EXPECT_EQ(scene.shown(), SceneFamily::food);
    EXPECT_EQ(scene.front()->sublayers().size(), 6u);
    EXPECT_EQ(scene.transition(), 0.0);

    // A change during the enter waits for the enter to finish.
    scene.setFamily(SceneFamily::motion);
    step(scene, 0.1);
    EXPECT_EQ(scene.shown(), SceneFamily::food);
    EXPECT_NEAR(scene.transition(), 0.1 / 0.26, 1e-9);
    step(scene, 0.2); // the enter ends
    EXPECT_EQ(scene.transition(), 1.0);
    step(scene, 0.01); // idle notices the new target and starts leaving
    EXPECT_EQ(scene.shown(), SceneFamily::food);
    // One step longer than the whole leave is enough to finish it and build the next props.
    step(scene, 0.31);
    EXPECT_EQ(scene.shown(), SceneFamily::motion);
}

TEST(RigSceneLayer, ClearingTheFamilyLeavesBothLayersEmpty)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::gaming);
    scene.snapToTarget();
    scene.setFamily(std::nullopt);
    step(scene, 0.05);
    step(scene, 0.2);
    // After the noticing step the leave is at 0.2 s of 0.3 s, so the props still stand; the next
    // step takes it to 0.4 s.
    EXPECT_EQ(scene.front()->sublayers().size(), 3u);
    step(scene, 0.2);
    EXPECT_EQ(scene.shown(), std::nullopt);
    EXPECT_TRUE(scene.front()->sublayers().empty());
    EXPECT_TRUE(scene.back()->sublayers().empty());
    // With no props to enter, the transition goes straight back to 1 instead of starting from 0,
    // so the empty scene rests at once.
    EXPECT_EQ(scene.transition(), 1.0);
    EXPECT_EQ(scene.transitionDrop(), 0.0);
    EXPECT_EQ(scene.front()->opacity(), 1.0);
    for (int i = 0; i < 60; ++i)
        step(scene, 0.1);
    EXPECT_NEAR(scene.live().headDrop, 0, 1e-4);
    EXPECT_NEAR(scene.live().headTilt, 0, 1e-4);
    // Nothing starts again once both are absent.
    step(scene, 0.1);
    EXPECT_EQ(scene.transition(), 1.0);
}

TEST(RigSceneLayer, SnappingDuringALeaveJumpsToTheTarget)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::deskWork);
    scene.snapToTarget();
    scene.setFamily(SceneFamily::media);
    step(scene, 0.05);
    step(scene, 0.1);
    // The leave is a third done here, so the snap below really interrupts one.
    EXPECT_LT(scene.transition(), 1.0);
    scene.setFamily(SceneFamily::vibing);
    scene.snapToTarget();
    EXPECT_EQ(scene.shown(), SceneFamily::vibing);
    EXPECT_EQ(scene.transition(), 1.0);
    EXPECT_EQ(scene.transitionDrop(), 0.0);
    EXPECT_EQ(scene.live(), Pose::target(SceneFamily::vibing));
    EXPECT_EQ(scene.front()->sublayers().size(), 3u);
    // A further step shows that the snap also ended the leave: nothing resumes and the target
    // chosen in between does not appear.
    step(scene, 0.1);
    EXPECT_EQ(scene.transition(), 1.0);
    EXPECT_EQ(scene.shown(), SceneFamily::vibing);
}

TEST(RigSceneLayer, DimmedPropsExceptFlames)
{
    struct Case {
        SceneFamily family;
        double opacity;
    };
    // Same dim target of 0.4 for each row: the flames' family keeps 0.85, while food and sleep
    // follow the dim all the way.
    const Case cases[] = {
        { SceneFamily::altered, 0.85 },
        { SceneFamily::food, 0.4 },
        { SceneFamily::sleep, 0.4 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family.rawValue());
        RigSceneLayer scene;
        scene.setFamily(c.family);
        scene.snapToTarget();
        scene.setDimTarget(0.4);
        for (int i = 0; i < 100; ++i)
            step(scene, 0.1);
        EXPECT_NEAR(scene.dim(), 0.4, 1e-9);
        EXPECT_NEAR(scene.front()->opacity(), c.opacity, 0.004);
        // The back layer gets the same opacity even for food and sleep, which put no props in it.
        EXPECT_NEAR(scene.back()->opacity(), c.opacity, 0.004);
    }
}

TEST(RigSceneLayer, GesturesFadeTheProps)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::deskWork);
    scene.snapToTarget();
    scene.setGestureTarget(1);
    step(scene, 0.1);
    // The gesture eases exponentially: 0.1 s covers 1 - 1/e, about 0.632 of the way, which is a
    // time constant of 0.1 s.
    EXPECT_NEAR(scene.gesture(), 1 - std::exp(-1.0), 1e-9);
    for (int i = 0; i < 30; ++i)
        step(scene, 0.1);
    EXPECT_NEAR(scene.front()->opacity(), 0.35, 0.004);
}

TEST(RigSceneLayer, SmallOpacityChangesAreNotWritten)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::food);
    scene.snapToTarget();
    EXPECT_EQ(scene.front()->opacity(), 1.0);
    // The whole change is 0.01, more than the final tolerance of 0.004, so the last check fails if
    // skipped changes are lost instead of adding up.
    scene.setDimTarget(0.99);
    // After 0.01 s the dim has moved by about 0.0003: below the threshold, nothing is written.
    step(scene, 0.01);
    EXPECT_EQ(scene.front()->opacity(), 1.0);
    for (int i = 0; i < 100; ++i)
        step(scene, 0.1);
    EXPECT_NEAR(scene.front()->opacity(), 0.99, 0.004);
}

TEST(RigSceneLayer, MirroringFlipsBothLayersAboutTheMiddle)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::motion);
    scene.snapToTarget();
    EXPECT_EQ(mapped(*scene.front(), { 10, 50 }), kit::Point(10, 50));

    scene.setMirrored(true);
    // The drop has not moved, yet the next frame rewrites both transforms.
    scene.applyFrame();
    for (const auto& layer : { scene.front(), scene.back() }) {
        // Flipping about the middle of the 80 wide scene sends x to 80 - x, so 10 lands on 70.
        EXPECT_NEAR(mapped(*layer, { 10, 50 }).x, 70, 1e-9);
        EXPECT_NEAR(mapped(*layer, { 10, 50 }).y, 50, 1e-9);
    }
    scene.setMirrored(false);
    scene.applyFrame();
    EXPECT_NEAR(mapped(*scene.front(), { 10, 50 }).x, 10, 1e-9);

    // Mirrored during a transition: flipped and dropped.
    scene.setMirrored(true);
    scene.setFamily(SceneFamily::vibing);
    step(scene, 0.05);
    step(scene, 0.15);
    kit::Point p = mapped(*scene.front(), { 10, 50 });
    EXPECT_NEAR(p.x, 70, 1e-9);
    // The first step notices the change and the second runs half of the 0.3 s leave, so the drop
    // is -3 and y is 47. The flip must leave the drop's direction alone.
    EXPECT_NEAR(p.y, 50 - 6 * 0.5, 1e-9);
}

TEST(RigSceneLayer, SpeedLinesSlideLeftAndMirroredRight)
{
    for (bool mirrored : { false, true }) {
        SCOPED_TRACE(mirrored);
        RigSceneLayer scene;
        scene.setMirrored(mirrored);
        scene.setFamily(SceneFamily::motion);
        scene.snapToTarget();
        // The reference stays good through the steps below because an idle scene keeps its props.
        const kit::Layer& bar = *scene.front()->sublayers()[0];
        // Over 0.02 s a bar slides 14 × 0.02 / 2.2 points, unless its cycle wrapped in between;
        // of three tries at most one can wrap.
        int moves = 0;
        for (int attempt = 0; attempt < 3; ++attempt) {
            double before = mapped(*scene.front(), bar.position()).x;
            step(scene, 0.02);
            double after = mapped(*scene.front(), bar.position()).x;
            // About 0.127 points a step. The bar's own position always slides left; the scene's
            // transform turns that into a move to the right when mirrored, so both places go
            // through mapped.
            double expected = (mirrored ? 1 : -1) * 14 * 0.02 / 2.2;
            if (std::abs(after - before - expected) < 1e-6)
                ++moves;
        }
        EXPECT_GE(moves, 2);
    }
}

TEST(RigSceneLayer, PaletteChangesRebuildOnlyWhenSomethingDiffers)
{
    RigSceneLayer scene;
    scene.setPalette(kSkin, false);
    scene.setFamily(SceneFamily::deskWork);
    scene.snapToTarget();
    auto before = sublayers(*scene.front());

    scene.setPalette(kSkin, false);
    // Equal pointers in equal order mean that the layers were kept, since a rebuild would have
    // made new ones.
    EXPECT_EQ(sublayers(*scene.front()), before);

    kit::Color darker = kSkin.shaded(0.8);
    scene.setPalette(darker, false);
    auto after = sublayers(*scene.front());
    ASSERT_EQ(after.size(), before.size());
    // The old hand may already be gone, so its pointer is compared but not followed.
    EXPECT_NE(after[5], before[5]);
    auto* fingers = dynamic_cast<const kit::ShapeLayer*>(after[5]->sublayers()[0].get());
    ASSERT_TRUE(fingers);
    EXPECT_EQ(fingers->fillColor(), darker);
    // At once, without a transition.
    EXPECT_EQ(scene.transition(), 1.0);
    EXPECT_EQ(scene.shown(), SceneFamily::deskWork);

    // The outline switch alone counts as a difference and rebuilds the props, without waiting for
    // a frame.
    scene.setPalette(darker, true);
    auto* lid = dynamic_cast<const kit::ShapeLayer*>(scene.front()->sublayers()[0].get());
    ASSERT_TRUE(lid);
    EXPECT_EQ(lid->strokeColor(), kit::Color::fromHex(0x0B0B10));
}

TEST(RigSceneLayer, PaletteWithoutAShownFamilyBuildsNothing)
{
    RigSceneLayer scene;
    // The palette is only stored while nothing is shown; building waits for a family.
    scene.setPalette(kSkin, true);
    EXPECT_TRUE(scene.front()->sublayers().empty());
    EXPECT_TRUE(scene.back()->sublayers().empty());
}

TEST(RigSceneLayer, PropsMoveWithTheSceneClock)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::vibing);
    scene.snapToTarget();
    const kit::Layer& bubble = *scene.front()->sublayers()[0];
    // A rising bubble: position from its base (11, 18) up to 16 points, opacity sin(πf) × 0.9.
    for (int i = 0; i < 20; ++i) {
        step(scene, 0.37);
        // The fraction of the rise is worked out from the height, so the test need not know the
        // bubble's phase. At y = 26, f = 0.5 and the opacity is at its peak of 0.9; at either end
        // it is 0, which hides the jump back to the base.
        double f = (bubble.position().y - 18) / 16;
        SCOPED_TRACE(i);
        EXPECT_EQ(bubble.position().x, 11);
        EXPECT_GE(f, 0);
        EXPECT_LT(f, 1);
        EXPECT_NEAR(bubble.opacity(), std::sin(std::numbers::pi * f) * 0.9, 1e-9);
    }
}

TEST(RigSceneLayer, FlamesPulseAboutTheirPivots)
{
    RigSceneLayer scene;
    scene.setFamily(SceneFamily::altered);
    scene.snapToTarget();
    const kit::Layer& left = *scene.back()->sublayers()[0];
    const kit::Layer& right = *scene.back()->sublayers()[1];
    EXPECT_EQ(left.position(), kit::Point(15, 52));
    EXPECT_EQ(right.position(), kit::Point(65, 52));
    // The anchor is the pivot (15, 52) as a share of the 80 by 100 box, so position and anchor
    // coincide and scaling leaves the pivot fixed.
    EXPECT_NEAR(left.anchorPoint().x, 15.0 / 80, 1e-12);
    EXPECT_NEAR(left.anchorPoint().y, 0.52, 1e-12);
    ASSERT_EQ(left.sublayers().size(), 2u);
    // Three tongues a side, outer in flame, inner in amber above it.
    auto* outer = dynamic_cast<const kit::ShapeLayer*>(left.sublayers()[0].get());
    auto* inner = dynamic_cast<const kit::ShapeLayer*>(left.sublayers()[1].get());
    ASSERT_TRUE(outer && inner);
    EXPECT_EQ(test::subpathCount(*outer->path()), 3);
    EXPECT_EQ(outer->fillColor(), kit::Color::fromHex(0xF2704B));
    EXPECT_EQ(inner->fillColor(), kit::Color::fromHex(0xF2C879));
    // Each flame keeps to its own side of the middle at x = 40, this one left of it.
    EXPECT_LT(outer->path()->bounds().maxX(), 40);
    auto* rightOuter = dynamic_cast<const kit::ShapeLayer*>(right.sublayers()[0].get());
    ASSERT_TRUE(rightOuter);
    EXPECT_GT(rightOuter->path()->bounds().minX(), 40);
    for (int i = 0; i < 10; ++i) {
        step(scene, 0.13);
        // The pulse is read back from the horizontal scale and then checked against the vertical
        // scale and the opacity, so all three must follow one wave. Dividing by 0.09 brings it to
        // the range -1 to 1: s = -0.045 gives an opacity of 0.92 - 0.06 = 0.86.
        double s = left.transform().m11 - 1;
        EXPECT_NEAR(left.transform().m22, 1 + s, 1e-12);
        EXPECT_LE(std::abs(s), 0.09 + 1e-12);
        EXPECT_NEAR(left.opacity(), 0.92 + s / 0.09 * 0.12, 1e-9);
    }
}

} // namespace
