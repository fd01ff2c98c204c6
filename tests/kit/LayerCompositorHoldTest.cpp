// Layers that move, scale and fade a little are laid from their kept pictures, held where they were
// drawn until they stray too far, and drawn again where they are.

#include "LayerCompositorScene.h"
#include "RenderSupport.h"
#include "kit-sample/ContactSheet.h"
#include "kit/CairoHandles.h"
#include "kit/LayerCompositor.h"
#include "kit/LayerPainter.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace layer_compositor_hold_test {

using layer_compositor_scene::Color;
using layer_compositor_scene::covers;
using layer_compositor_scene::DeviceRect;
using layer_compositor_scene::Immediate;
using layer_compositor_scene::LayerCompositor;
using layer_compositor_scene::Path;
using layer_compositor_scene::Point;
using layer_compositor_scene::Rect;
using layer_compositor_scene::Scene;
using layer_compositor_scene::shape;
using layer_compositor_scene::Size;
using layer_compositor_scene::Transform3D;
using layer_compositor_scene::within;

// A plate with a panel on it, both too large to be kept as pictures (so every draw of them is exact).
struct Plate {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> plate;
    static constexpr Size kSize { 120, 80 };
    static constexpr double kScale = 2;

    Plate()
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        plate = kit::Layer::create();
        plate->setFrame({ 10, 10, 100, 60 });
        plate->setBackgroundColor(Color::fromHex(0x7AC6F0));
        plate->setCornerRadius(12);
        auto panel = shape(
            Path::roundedRect({ 0, 0, 96, 54 }, 8), Color::fromHex(0xF6C9A8), Color::fromHex(0x0B0B10));
        panel->setFrame({ 2, 3, 96, 54 });
        plate->addSublayer(panel);
        root->addSublayer(plate);
    }

    const std::vector<DeviceRect>& update(LayerCompositor& compositor)
    {
        return compositor.update(*root, { {}, kSize }, kScale);
    }
    // Pixels of the compositor's picture beyond the channel tolerance of a fresh render.
    int differingPixels(const LayerCompositor& compositor) const
    {
        return test::compare(test::reference(*root, kSize, kScale), compositor.image()).beyondTolerance;
    }
    // The picture matches a fresh render but on edges, none of which is off by more than a quarter
    // of a pixel: a quarter of full coverage in any channel where an edge runs along the pixels, up to
    // a quarter of a diagonal's (√2 / 4 of 255, 90 levels) where it runs across them, as the plate's
    // rounded corners do.
    void expectCloseToAFreshRender(const LayerCompositor& compositor, const std::string& what) const
    {
        SCOPED_TRACE(what);
        auto reference = test::reference(*root, kSize, kScale);
        // Every edge of this small picture may be off when the plate is kept in place.
        test::expectSamePicture(reference, compositor.image(), what, 0.08);
        EXPECT_LE(test::compare(reference, compositor.image()).largest, 90);
    }
};

TEST(LayerCompositor, ASlowScaleRampIsDrawnEveryFewFramesAndStaysCloseToAFreshRender)
{
    Plate scene;
    LayerCompositor compositor;
    scene.update(compositor);
    // The plate's sides lie 100 and 60 device pixels from its centre: the far ends of its rounded
    // corners move by about 0.09 of a pixel a frame.
    constexpr int kFrames = 36;
    int drawn = 0;
    for (int frame = 1; frame <= kFrames; ++frame) {
        {
            Immediate immediate;
            double scale = 1 + 0.0008 * frame;
            scene.plate->setTransform(Transform3D::makeScale(scale, scale, 1));
        }
        if (!scene.update(compositor).empty())
            ++drawn;
        scene.expectCloseToAFreshRender(compositor, "frame " + std::to_string(frame));
    }
    EXPECT_GE(drawn, kFrames / 7);
    EXPECT_LE(drawn, kFrames / 2);

    // The ramp has ended: the next update leaves nothing off its place.
    scene.update(compositor);
    EXPECT_TRUE(compositor.isSettled());
    EXPECT_EQ(scene.differingPixels(compositor), 0);
    EXPECT_TRUE(scene.update(compositor).empty());
}

TEST(LayerCompositor, MovesAndFadesAreMeasuredFromWhereTheLayerWasLastDrawn)
{
    // Each step moves the plate by `dx` device pixels and changes its opacity by `fade` steps of
    // 8-bit alpha, or changes nothing (a layer at rest).
    struct Step {
        double dx;
        double fade;
        bool draws;
    };
    const std::vector<std::pair<std::string, std::vector<Step>>> cases {
        { "small moves add up until they show",
            { { 0.1, 0, false }, { 0.1, 0, false }, { 0.1, 0, true }, { 0.2, 0, false } } },
        { "a move past the threshold draws at once", { { 0.3, 0, true }, { -0.6, 0, true } } },
        { "a move back undoes a small one", { { 0.2, 0, false }, { -0.2, 0, false }, { -0.2, 0, false } } },
        { "faint fades add up until they show",
            { { 0, 0.5, false }, { 0, 0.4, false }, { 0, 0.5, true }, { 0, 0.6, false } } },
        { "a fade past one step draws at once", { { 0, 1.5, true } } },
        { "a small move and fade together", { { 0.2, 0.8, false }, { 0.1, 0, true } } },
    };
    for (const auto& [what, steps] : cases) {
        SCOPED_TRACE(what);
        Plate scene;
        LayerCompositor compositor;
        scene.update(compositor);
        ASSERT_TRUE(scene.update(compositor).empty());
        int index = 0;
        for (const Step& step : steps) {
            SCOPED_TRACE(index++);
            {
                Immediate immediate;
                scene.plate->setPosition(scene.plate->position() + Point { step.dx / Plate::kScale, 0 });
                scene.plate->setOpacity(scene.plate->opacity() - step.fade / 255);
            }
            EXPECT_EQ(!scene.update(compositor).empty(), step.draws);
            scene.expectCloseToAFreshRender(compositor, "after the step");
        }
        // At rest the plate is drawn where it is, at its own opacity.
        scene.update(compositor);
        EXPECT_TRUE(compositor.isSettled());
        EXPECT_EQ(scene.differingPixels(compositor), 0);
    }
}

TEST(LayerCompositor, ALayerThatMovesOnIsDrawnAheadOfItsPlaceAndHeldTheLonger)
{
    // The plate moves by `dx` device pixels at every frame for `frames` frames and then by `back` for
    // as many; `draws` lists the frames (from 1) that draw. Drawn again, a plate that moves by less
    // than it may be held over is drawn a little ahead, where it goes on to; a faster one where it is.
    struct Case {
        std::string what;
        double dx;
        int frames;
        double back;
        std::vector<int> draws;
    };
    const Case cases[] {
        { "a steady slow move is drawn every fourth frame, not every third", 0.12, 12, 0, { 3, 7, 11 } },
        { "a steadier one still less often", 0.07, 12, 0, { 4, 11 } },
        { "a move that turns back is drawn again as soon as it leaves the hold", 0.12, 3, -0.12, { 3, 4 } },
        { "a move too fast to hold is drawn where it is at every frame", 0.45, 4, 0, { 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Plate scene;
        LayerCompositor compositor;
        scene.update(compositor);
        ASSERT_TRUE(scene.update(compositor).empty());
        std::vector<int> draws;
        const int frames = c.back != 0 ? 2 * c.frames : c.frames;
        for (int frame = 1; frame <= frames; ++frame) {
            {
                Immediate immediate;
                const double dx = frame <= c.frames ? c.dx : c.back;
                scene.plate->setPosition(scene.plate->position() + Point { dx / Plate::kScale, 0 });
            }
            if (!scene.update(compositor).empty())
                draws.push_back(frame);
            scene.expectCloseToAFreshRender(compositor, "frame " + std::to_string(frame));
            if (c.dx > 0.4) {
                EXPECT_EQ(scene.differingPixels(compositor), 0) << "frame " << frame;
            }
        }
        EXPECT_EQ(draws, c.draws);
        // At rest the plate is drawn where it is.
        scene.update(compositor);
        EXPECT_TRUE(compositor.isSettled());
        EXPECT_EQ(scene.differingPixels(compositor), 0);
    }
}

// Drawing every frame, a frame in which every moved layer stays held draws the one held furthest from its
// place there: a slow plate is drawn at every frame, and of two moving at once the one further off,
// each time where it truly is; at rest nothing more is drawn.
TEST(LayerCompositor, DrawingEveryFrameDrawsTheLayerHeldFurthestOffWhenNothingElseWouldBe)
{
    Plate scene;
    std::shared_ptr<kit::Layer> slower;
    {
        Immediate immediate;
        slower = shape(Path::ellipse({ 0, 0, 12, 12 }), Color::fromHex(0xEF4E5F));
        slower->setFrame({ 100, 62, 12, 12 });
        scene.root->addSublayer(slower);
    }
    LayerCompositor compositor;
    compositor.setDrawsEveryFrame(true);
    scene.update(compositor);
    ASSERT_TRUE(scene.update(compositor).empty());
    // The plate covers device pixels x 20–220, the disc 200–224 and rows from the top 12–36.
    auto drawsPlate = [](const std::vector<DeviceRect>& damage) {
        return std::any_of(
            damage.begin(), damage.end(), [](const DeviceRect& r) { return r.y + r.height > 40; });
    };
    int plateDraws = 0;
    for (int frame = 1; frame <= 12; ++frame) {
        const std::string what = "frame " + std::to_string(frame);
        {
            Immediate immediate;
            scene.plate->setPosition(scene.plate->position() + Point { 0.12 / Plate::kScale, 0 });
            slower->setPosition(slower->position() + Point { 0, 0.05 / Plate::kScale });
        }
        const auto damage = scene.update(compositor);
        EXPECT_FALSE(damage.empty()) << what;
        plateDraws += drawsPlate(damage);
        scene.expectCloseToAFreshRender(compositor, what);
    }
    // Held, the plate would be drawn at frames 3, 7 and 11 (see above); it is drawn far more often, the
    // slower disc filling in only where the plate was just drawn.
    EXPECT_GE(plateDraws, 8);
    scene.update(compositor);
    EXPECT_TRUE(compositor.isSettled());
    EXPECT_EQ(scene.differingPixels(compositor), 0);
    EXPECT_TRUE(scene.update(compositor).empty()) << "nothing left to draw at rest";

    // Not drawing every frame (the default), the same motion leaves frames undrawn.
    Plate held;
    LayerCompositor usual;
    held.update(usual);
    int undrawn = 0;
    for (int frame = 1; frame <= 12; ++frame) {
        {
            Immediate immediate;
            held.plate->setPosition(held.plate->position() + Point { 0.12 / Plate::kScale, 0 });
        }
        undrawn += held.update(usual).empty();
    }
    EXPECT_GE(undrawn, 8);
}

// The layer held furthest off is walked again from its true place in the same frame: the layers under
// it, reached or passed over a second time, are each still counted once, so the compositor tells
// correctly whether every layer it keeps was reached and forgets those that are gone.
TEST(LayerCompositor, ALayerDrawnAgainFromItsTruePlaceCountsWhatLiesUnderItOnce)
{
    Plate scene;
    std::shared_ptr<kit::Layer> group;
    {
        Immediate immediate;
        // A group of three dots on the panel, and a group of two in it: subtrees that do not change
        // while the plate moves.
        group = kit::Layer::create();
        group->setFrame({ 10, 10, 60, 30 });
        for (int i = 0; i < 3; ++i) {
            auto dot = shape(Path::ellipse({ 0, 0, 8, 8 }), Color::fromHex(0x9FE0C4));
            dot->setFrame({ 4.0 + 16 * i, 4, 8, 8 });
            group->addSublayer(dot);
        }
        auto inner = kit::Layer::create();
        inner->setFrame({ 4, 16, 40, 10 });
        for (int i = 0; i < 2; ++i) {
            auto dot = shape(Path::ellipse({ 0, 0, 6, 6 }), Color::fromHex(0xEF4E5F));
            dot->setFrame({ 2.0 + 12 * i, 2, 6, 6 });
            inner->addSublayer(dot);
        }
        group->addSublayer(inner);
        scene.plate->sublayers().front()->addSublayer(group);
    }
    LayerCompositor compositor;
    compositor.setDrawsEveryFrame(true);
    scene.update(compositor);
    ASSERT_TRUE(scene.update(compositor).empty());
    for (int frame = 1; frame <= 12; ++frame) {
        const std::string what = "frame " + std::to_string(frame);
        {
            Immediate immediate;
            scene.plate->setPosition(scene.plate->position() + Point { 0.12 / Plate::kScale, 0 });
        }
        EXPECT_FALSE(scene.update(compositor).empty()) << what;
        scene.expectCloseToAFreshRender(compositor, what);
        if (frame == 6) {
            // Layers gone while the plate moves: those left are still each counted once.
            Immediate immediate;
            group->removeFromSuperlayer();
        }
    }
    scene.update(compositor);
    EXPECT_EQ(scene.differingPixels(compositor), 0);
}

// A card under a scrim with a hole cut in it; `general` gives the scrim a sublayer, so that it is drawn
// the general way (its body and its mask into groups) rather than as its colour through the hole's shape.
struct ScrimOverCard {
    static constexpr Size kSize { 200, 120 };
    std::shared_ptr<kit::Layer> root, card;
    std::shared_ptr<kit::ShapeLayer> hole;
    explicit ScrimOverCard(bool general)
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0xE8E4D8));
        card = shape(
            Path::roundedRect({ 0, 0, 40, 50 }, 10), Color::fromHex(0x7AC6F0), Color::fromHex(0x0B0B10));
        card->setFrame({ 10, 20, 40, 50 });
        root->addSublayer(card);
        auto scrim = kit::Layer::create();
        scrim->setFrame({ 0, 0, kSize.width, kSize.height });
        scrim->setBackgroundColor(Color::black(0.45));
        scrim->setOpacity(0.8);
        hole = kit::ShapeLayer::create();
        hole->setAnchorPoint({ 0, 0 });
        hole->setFrame({ 0, 0, kSize.width, kSize.height });
        cut(14);
        hole->setFillRule(kit::FillRule::evenOdd);
        hole->setFillColor(Color::black());
        scrim->setMask(hole);
        if (general)
            scrim->addSublayer(kit::Layer::create());
        root->addSublayer(scrim);
    }
    // The hole, its corners rounded by `radius`.
    void cut(double radius)
    {
        Immediate immediate;
        Path path = Path::rect({ 0, 0, kSize.width, kSize.height });
        path.addRoundedRect({ 120.3, 30.6, 50, 60 }, radius, kit::CornerCurve::continuous);
        hole->setPath(path);
    }
    void place(int frame)
    {
        Immediate immediate;
        // From the left, away from the hole, to across it, by whole points (a picture moved so is laid
        // exactly).
        card->setPosition({ 30.0 + 9 * frame, 45.0 + frame % 3 });
    }
};

// A scrim with a hole (a fill masked by a rectangle with a rounded hole cut in it, faded) over a card that
// moves under it, now away from the hole, now across it: what is repainted each frame (the colour laid
// over whole pixels off the hole, through the shape's kept coverage across it) is what the general way
// draws (the scrim and its mask drawn into groups and combined).
TEST(LayerCompositor, AScrimWithAHoleOverAMovingCardDrawsWhatTheGeneralWayDraws)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ScrimOverCard scene(false);
        ScrimOverCard general(true);
        LayerCompositor compositor;
        for (int frame = 0; frame < 16; ++frame) {
            scene.place(frame);
            general.place(frame);
            compositor.update(*scene.root, { {}, ScrimOverCard::kSize }, scale);
            const auto expected = test::reference(*general.root, ScrimOverCard::kSize, scale);
            // Across the hole the shape's coverage is cairo's, laid by our kernel: a level or two apart
            // from the groups.
            EXPECT_LE(test::compare(expected, compositor.image()).largest, 4) << "frame " << frame;
        }
    }
}

TEST(LayerCompositor, AStillScrimsShapeIsRasterisedOnceWhileWhatShowsThroughItsHoleMoves)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        ScrimOverCard scene(false);
        ScrimOverCard general(true);
        LayerCompositor compositor;
        size_t made = 0;
        for (int frame = 0; frame < 24; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            if (frame == 16) {
                // The hole's corners round further within the same box: its shape is made again, and
                // kept from then on.
                scene.cut(24);
                general.cut(24);
            }
            scene.place(frame % 16);
            general.place(frame % 16);
            compositor.update(*scene.root, { {}, ScrimOverCard::kSize }, scale);
            made += compositor.outlineCoveragesDrawnInLastUpdate();
            EXPECT_LE(made, frame < 16 ? 1u : 2u);
            EXPECT_LE(
                test::compare(test::reference(*general.root, ScrimOverCard::kSize, scale), compositor.image())
                    .largest,
                4);
        }
        // The card crossed the hole's edge both before the hole changed and after.
        EXPECT_EQ(made, 2u);
    }
}

// A card of 92 × 112 points on a dark plate, swelling from its bottom centre as the shelf's cards do.
struct SwellingCard {
    static constexpr Size kSize { 160, 170 };
    static constexpr double kScale = 2;
    static constexpr Rect kFace { 0, 0, 92, 112 };
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> card;
    LayerCompositor compositor;

    SwellingCard()
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        card = kit::Layer::create();
        card->setBounds(kFace);
        card->setAnchorPoint({ 0.5, 0 });
        card->setPosition({ 80, 30 });
        root->addSublayer(card);
    }
    // Whether the update drew anything.
    bool update() { return !compositor.update(*root, { {}, kSize }, kScale).empty(); }
    void swell(double scale)
    {
        Immediate immediate;
        card->setTransform(Transform3D::makeScale(scale, scale, 1));
    }
    void expectExact(const std::string& what, double edgeShare) const
    {
        test::expectSamePicture(test::reference(*root, kSize, kScale), compositor.image(), what, edgeShare);
    }
};

TEST(LayerCompositor, ABreathingCardIsHeldByTheEdgesOfItsDrawingNotByTheReachOfItsShadowsBlur)
{
    // A face, and then the same face with a soft shadow beneath it and a hairline stroked round it
    // (mitred, as strokes are by default). Its edges, not the blur's far corners nor a mitre its smooth
    // outline never makes, decide when it is drawn again, and the fresh render stays within the
    // tolerance all the way.
    constexpr Rect kFace = SwellingCard::kFace;
    auto drawsOf = [&](bool shadowAndHairline) {
        SwellingCard scene;
        {
            Immediate immediate;
            if (shadowAndHairline) {
                auto shadow = kit::Layer::create();
                shadow->setFrame(kFace);
                shadow->setShadowPath(Path::roundedRect(kFace, 24));
                shadow->setShadowColor(Color::black());
                shadow->setShadowOpacity(0.32f);
                shadow->setShadowOffset({ 0, -8 });
                shadow->setShadowRadius(12);
                scene.card->addSublayer(shadow);
            }
            auto face = kit::Layer::create();
            face->setFrame(kFace);
            face->setBackgroundColor(Color::fromHex(0x7AC6F0));
            face->setCornerRadius(24);
            scene.card->addSublayer(face);
            if (shadowAndHairline) {
                auto hairline = kit::ShapeLayer::create();
                hairline->setFrame(kFace);
                hairline->setPath(Path::roundedRect(kFace.insetBy(-0.5, -0.5), 24.5));
                hairline->setFillColor(std::nullopt);
                hairline->setStrokeColor(Color::white(0.3));
                hairline->setLineWidth(1);
                scene.card->addSublayer(hairline);
            }
        }
        scene.update();
        int draws = 0;
        for (int frame = 1; frame <= 90; ++frame) {
            scene.swell(1 + 0.00035 * frame);
            if (scene.update())
                ++draws;
            scene.expectExact(
                (shadowAndHairline ? "dressed, frame " : "bare, frame ") + std::to_string(frame), 0.04);
        }
        return draws;
    };
    const int bare = drawsOf(false);
    const int dressed = drawsOf(true);
    // About every sixth frame: the top corners move 0.085 of a pixel a frame and are held over 0.45.
    EXPECT_GE(bare, 12);
    // The hairline reaches a point past the face, the blur 20 past it (which would draw 18 times).
    EXPECT_LE(dressed, bare + 1);
}

TEST(LayerCompositor, ARoundedCardIsHeldByItsRoundedCornersNotByItsBox)
{
    // Swollen by so little that the box's corners would move by 0.254 of a device pixel, past the hold,
    // while the far ends of rounded corners move by 0.245.
    for (const double radius : { 0.0, 24.0 }) {
        SCOPED_TRACE(testing::Message() << "corner radius " << radius);
        SwellingCard scene;
        {
            Immediate immediate;
            scene.card->setBackgroundColor(Color::fromHex(0x7AC6F0));
            scene.card->setCornerRadius(radius);
        }
        scene.update();
        scene.swell(1.00105);
        EXPECT_EQ(scene.update(), radius == 0);
        scene.expectExact("swollen", 0.04);
        // Held, or drawn a little ahead: off its place either way until it comes to rest, and then
        // drawn where it is.
        EXPECT_FALSE(scene.compositor.isSettled());
        scene.update();
        EXPECT_TRUE(scene.compositor.isSettled());
        scene.expectExact("at rest", 0.01);
    }
}

TEST(LayerCompositor, AContentChangeDrawsALayerWhereItIsHoweverLittleItMoved)
{
    Plate scene;
    LayerCompositor compositor;
    scene.update(compositor);
    {
        Immediate immediate;
        scene.plate->setPosition(scene.plate->position() + Point { 0.1, 0.05 });
    }
    EXPECT_TRUE(scene.update(compositor).empty());
    EXPECT_FALSE(compositor.isSettled());
    EXPECT_GT(scene.differingPixels(compositor), 0);
    {
        Immediate immediate;
        scene.plate->setPosition(scene.plate->position() + Point { 0.01, 0 });
        scene.plate->setBackgroundColor(Color::fromHex(0x4C8DFF));
    }
    EXPECT_FALSE(scene.update(compositor).empty());
    EXPECT_TRUE(compositor.isSettled());
    EXPECT_EQ(scene.differingPixels(compositor), 0);
}

} // namespace layer_compositor_hold_test
