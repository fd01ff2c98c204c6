#include "kit/LayerCompositor.h"

#include "LayerCompositorScene.h"
#include "RenderSupport.h"
#include "kit-sample/ContactSheet.h"
#include "kit/CairoHandles.h"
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

namespace layer_compositor_test {

using layer_compositor_scene::Color;
using layer_compositor_scene::covers;
using layer_compositor_scene::DeviceRect;
using layer_compositor_scene::Immediate;
using layer_compositor_scene::LayerCompositor;
using layer_compositor_scene::onBackdrop;
using layer_compositor_scene::Path;
using layer_compositor_scene::pi;
using layer_compositor_scene::Point;
using layer_compositor_scene::Rect;
using layer_compositor_scene::Scene;
using layer_compositor_scene::shape;
using layer_compositor_scene::Size;
using layer_compositor_scene::Transform3D;
using layer_compositor_scene::within;

TEST(LayerCompositor, CachedFramesMatchFreshOnesThroughAScriptedAnimation)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        Scene scene;
        LayerCompositor compositor;
        size_t kept = 0;
        for (int frame = 0; frame < 60; ++frame) {
            scene.step(frame);
            compositor.update(*scene.root, { {}, Scene::kSize }, scale);
            kept = std::max(kept, compositor.keptPictureCount());
            // Nearly everything in this small scene moves, so a larger share of its pixels are edges
            // that resampling shifts.
            test::expectSamePicture(test::reference(*scene.root, Scene::kSize, scale), compositor.image(),
                "frame " + std::to_string(frame), 0.06);
        }
        // The scene must have been drawn from kept pictures, not merely afresh.
        EXPECT_GT(kept, 4u);
    }
}

// A card that breathes as a whole, its two shadows and body beneath a head that bobs inside it at
// every frame, and a stable badge above the head.
struct BreathingCard {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> card;
    std::shared_ptr<kit::Layer> head;
    static constexpr Size kSize { 420, 200 };

    BreathingCard()
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        card = kit::Layer::create();
        card->setFrame({ 20, 20, 120, 140 });
        root->addSublayer(card);
        for (auto [radius, opacity] : { std::pair { 14.0, 0.3 }, std::pair { 4.0, 0.5 } }) {
            auto shadow = kit::Layer::create();
            shadow->setFrame({ 0, 0, 120, 140 });
            shadow->setBackgroundColor(Color::fromHex(0x2E2E3C));
            shadow->setCornerRadius(18);
            shadow->setShadowOpacity(opacity);
            shadow->setShadowRadius(radius);
            shadow->setShadowOffset({ 0, -radius / 2 });
            card->addSublayer(shadow);
        }
        auto body = kit::Layer::create();
        body->setFrame({ 4, 4, 112, 132 });
        body->setBackgroundColor(Color::fromHex(0x7AC6F0));
        body->setCornerRadius(14);
        body->setBorderWidth(1.5);
        body->setBorderColor(Color::white(0.7));
        card->addSublayer(body);
        head = shape(Path::ellipse({ 0, 0, 70, 80 }), Color::fromHex(0xF6C9A8), Color::fromHex(0x0B0B10));
        head->setBounds({ 0, 0, 70, 80 });
        head->setPosition({ 60, 70 });
        card->addSublayer(head);
        auto badge = shape(Path::ellipse({ 0, 0, 16, 16 }), Color::fromHex(0xEF4E5F));
        badge->setFrame({ 96, 116, 16, 16 });
        card->addSublayer(badge);
    }

    void step(int frame)
    {
        Immediate immediate;
        double t = frame / 24.0;
        card->setTransform(
            Transform3D::makeScale(1 + 0.012 * std::sin(2 * pi * t), 1 + 0.012 * std::sin(2 * pi * t), 1));
        head->setTransform(
            Transform3D::makeTranslation(0.3 * std::sin(3 * t), 0.8 * std::sin(2 * pi * t), 0));
    }
};

TEST(LayerCompositor, StableSublayersUnderAChangingOneAreKeptInOnePicture)
{
    // The whole card breathes, so every edge in it is resampled, as in the scripted animation.
    constexpr double kResampledShare = 0.06;
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        BreathingCard scene;
        LayerCompositor compositor;
        size_t runs = 0;
        for (int frame = 0; frame < 40; ++frame) {
            scene.step(frame);
            compositor.update(*scene.root, { {}, BreathingCard::kSize }, scale);
            runs = std::max(runs, compositor.keptSublayerRunCount());
            test::expectSamePicture(test::reference(*scene.root, BreathingCard::kSize, scale),
                compositor.image(), "frame " + std::to_string(frame), kResampledShare);
        }
        EXPECT_EQ(runs, 1u);

        // A change inside the run draws it again, and the picture follows: kept as the run again, or
        // (where the card, drawn ahead of its breath, stays put long enough) with the card as a whole.
        {
            Immediate immediate;
            scene.card->sublayers()[2]->setBackgroundColor(Color::fromHex(0x203040));
        }
        size_t keptAtTheChange = 0;
        for (int frame = 40; frame < 50; ++frame) {
            scene.step(frame);
            compositor.update(*scene.root, { {}, BreathingCard::kSize }, scale);
            // The frame that draws the change lets go of what was kept of the old drawing.
            if (frame == 40)
                keptAtTheChange = compositor.keptPictureCount();
            test::expectSamePicture(test::reference(*scene.root, BreathingCard::kSize, scale),
                compositor.image(), "recoloured, frame " + std::to_string(frame), kResampledShare);
        }
        EXPECT_TRUE(
            compositor.keptSublayerRunCount() == 1u || compositor.keptPictureCount() > keptAtTheChange);
    }
}

TEST(LayerCompositor, AVeilOverABreathingCardIsLaidAsItsColourThroughItsOutline)
{
    // A translucent rounded veil over the card's body, beneath its head. The veil is laid as its colour
    // through its outline's coverage wherever the card moves, not kept with the shadows and the body in
    // their run and resampled with it.
    constexpr double kResampledShare = 0.06;
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        BreathingCard scene;
        {
            Immediate immediate;
            auto veil = kit::Layer::create();
            veil->setFrame({ 0, 0, 120, 140 });
            veil->setBackgroundColor(Color::fromRGB255(10, 12, 30, 0.3));
            veil->setCornerRadius(18);
            veil->setCornerCurve(kit::CornerCurve::continuous);
            scene.card->insertSublayer(veil, 3);
        }
        LayerCompositor compositor;
        size_t coverages = 0;
        for (int frame = 0; frame < 40; ++frame) {
            scene.step(frame);
            compositor.update(*scene.root, { {}, BreathingCard::kSize }, scale);
            if (frame >= 4)
                coverages += compositor.outlineCoveragesDrawnInLastUpdate();
            test::expectSamePicture(test::reference(*scene.root, BreathingCard::kSize, scale),
                compositor.image(), "frame " + std::to_string(frame), kResampledShare);
        }
        // Made again each time the card is drawn at a new place.
        EXPECT_GE(coverages, 5u);
        EXPECT_EQ(compositor.keptSublayerRunCount(), 1u);
    }
}

// A head in a rounded frame that clips it: a body that breathes and a head that bobs at every frame,
// and inside the head an eyelid that blinks between the face and the parts drawn over it.
struct BlinkingHead {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> frame;
    std::shared_ptr<kit::Layer> body;
    std::shared_ptr<kit::Layer> head;
    std::shared_ptr<kit::ShapeLayer> lid;
    std::shared_ptr<kit::ShapeLayer> mouth;
    std::shared_ptr<kit::ShapeLayer> badge;
    static constexpr Size kSize { 200, 180 };

    BlinkingHead()
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        frame = kit::Layer::create();
        frame->setFrame({ 20, 20, 120, 140 });
        frame->setBackgroundColor(Color::fromHex(0x2E2E3C));
        frame->setCornerRadius(26);
        frame->setCornerCurve(kit::CornerCurve::continuous);
        frame->setMasksToBounds(true);
        root->addSublayer(frame);
        body = kit::Layer::create();
        body->setFrame({ 0, 0, 120, 140 });
        // The torso reaches past the frame's bottom corners, which cut it.
        body->addSublayer(shape(
            Path::roundedRect({ -6, -30, 132, 70 }, 30), Color::fromHex(0x4C8DFF), Color::fromHex(0x0B0B10)));
        frame->addSublayer(body);
        head = kit::Layer::create();
        head->setFrame({ 0, 0, 120, 140 });
        frame->addSublayer(head);
        for (double x : { 14.0, 96.0 })
            head->addSublayer(shape(Path::ellipse({ x, 70, 12, 14 }), Color::fromHex(0xF6C9A8)));
        head->addSublayer(
            shape(Path::ellipse({ 20, 40, 80, 96 }), Color::fromHex(0xF6C9A8), Color::fromHex(0x0B0B10)));
        lid = shape(Path::ellipse({ 40, 96, 16, 3 }), Color::fromHex(0xE0A98A));
        head->addSublayer(lid);
        head->addSublayer(shape(Path::ellipse({ 64, 94, 16, 8 }), Color::white(), Color::fromHex(0x0B0B10)));
        mouth = shape(Path::roundedRect({ 46, 60, 28, 8 }, 4), Color::fromHex(0xB0485A));
        head->addSublayer(mouth);
        // Hair across the top corners, which cut it too.
        head->addSublayer(shape(Path::roundedRect({ -10, 118, 140, 30 }, 12), Color::fromHex(0x3A2A20)));
        // A badge that slides in across the frame's straight left edge.
        badge = shape(Path::ellipse({ 0, 0, 12, 12 }), Color::fromHex(0xEF4E5F), Color::white());
        badge->setBounds({ 0, 0, 12, 12 });
        frame->addSublayer(badge);
    }

    void step(int frame)
    {
        Immediate immediate;
        double t = frame / 24.0;
        double breath = std::sin(2 * pi * t / 1.5);
        body->setTransform(Transform3D::makeScale(1 + 0.012 * breath, 1 - 0.018 * breath, 1));
        head->setTransform(Transform3D::makeTranslation(0.2 * breath, 1.3 * breath, 0));
        badge->setPosition({ -4 + 0.5 * frame, 70 });
        // A blink from frame 12 to frame 26, and the lid half closed from then on.
        double closed = frame < 12 ? 0 : frame < 26 ? std::sin(pi * (frame - 11) / 15) : 0.5;
        lid->setPath(Path::ellipse({ 40, 108 - 12 * closed, 16, 3 + 12 * closed }));
    }
};

TEST(LayerCompositor, StableSublayersAroundAChangingOneAreKeptInPicturesThroughARoundedClip)
{
    // The head and the body fill most of this small picture and both move at every frame, so a larger
    // share of its pixels are edges that resampling shifts.
    constexpr double kResampledShare = 0.08;
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        BlinkingHead scene;
        LayerCompositor compositor;
        size_t runs = 0;
        for (int frame = 0; frame < 40; ++frame) {
            scene.step(frame);
            compositor.update(*scene.root, { {}, BlinkingHead::kSize }, scale);
            runs = std::max(runs, compositor.keptSublayerRunCount());
            test::expectSamePicture(test::reference(*scene.root, BlinkingHead::kSize, scale),
                compositor.image(), "frame " + std::to_string(frame), kResampledShare);
        }
        // While the lid changes, the parts under it and the parts over it are two pictures.
        EXPECT_EQ(runs, 2u);

        // A change in the run over the lid draws that run again, and the picture follows.
        {
            Immediate immediate;
            scene.mouth->setFillColor(Color::fromHex(0x30A060));
        }
        for (int frame = 40; frame < 50; ++frame) {
            scene.step(20 + frame % 2);
            compositor.update(*scene.root, { {}, BlinkingHead::kSize }, scale);
            test::expectSamePicture(test::reference(*scene.root, BlinkingHead::kSize, scale),
                compositor.image(), "recoloured, frame " + std::to_string(frame), kResampledShare);
        }
    }
}

// A rig root with rounded corners whose parts keep their drawings while they move by whole device
// pixels (so that their kept pictures are laid without resampling) across its corners and edges.
struct RoundedRig {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> frame;
    std::shared_ptr<kit::Layer> head;
    std::shared_ptr<kit::ShapeLayer> cheek;
    std::shared_ptr<kit::ShapeLayer> badge;
    static constexpr Size kSize { 300, 240 };

    RoundedRig(Point at, kit::CornerCurve curve)
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        frame = kit::Layer::create();
        frame->setAnchorPoint({ 0, 0 });
        frame->setBounds({ 0, 0, 130, 120 });
        frame->setPosition(at);
        frame->setBackgroundColor(Color::fromHex(0x2E2E3C));
        frame->setCornerRadius(24);
        frame->setCornerCurve(curve);
        frame->setMasksToBounds(true);
        root->addSublayer(frame);
        head = kit::Layer::create();
        head->setFrame({ 0, 0, 130, 120 });
        // Across the bottom corners and the top right one, and across the top edge.
        head->addSublayer(shape(Path::ellipse({ -20, -20, 90, 70 }), Color::fromHex(0xF6C9A8)));
        head->addSublayer(shape(Path::ellipse({ 70, -15, 80, 60 }), Color::fromHex(0x4C8DFF)));
        head->addSublayer(shape(Path::roundedRect({ 90, 80, 60, 60 }, 10), Color::fromHex(0x3A2A20)));
        head->addSublayer(shape(Path::rect({ 30, 100, 50, 40 }), Color::fromHex(0xB0485A, 0.7)));
        frame->addSublayer(head);
        cheek = shape(Path::ellipse({ 0, 0, 30, 30 }), Color::fromHex(0xEF4E5F, 0.8), Color::white());
        cheek->setBounds({ 0, 0, 30, 30 });
        cheek->setPosition({ -2, 96 });
        frame->addSublayer(cheek);
        badge = shape(Path::ellipse({ 0, 0, 16, 16 }), Color::fromHex(0x30A060));
        badge->setBounds({ 0, 0, 16, 16 });
        badge->setPosition({ 128, 50 });
        frame->addSublayer(badge);
    }

    // The parts move by a whole device pixel or none at each frame, the frame stays.
    void step(int frame, double scale)
    {
        Immediate immediate;
        head->setPosition({ 65 + (frame % 2) / scale, 60 + (frame % 3 == 0 ? 1 : 0) / scale });
        cheek->setPosition({ -2 + (frame % 3) / scale, 96 });
        badge->setPosition({ 128 - (frame % 2) / scale, 50 + (frame % 2) / scale });
    }
};

TEST(LayerCompositor, KeptPicturesAreLaidThroughTheRoundedOutlinesCoverageMadeOnceWhileTheRootStays)
{
    struct Case {
        const char* what;
        double scale;
        Point at;
        kit::CornerCurve curve;
    };
    const Case cases[] = {
        { "scale 1, whole points", 1, { 20, 18 }, kit::CornerCurve::circular },
        { "scale 2, fractional place", 2, { 20.3, 18.55 }, kit::CornerCurve::continuous },
        { "scale 1.5", 1.5, { 20.1, 17.7 }, kit::CornerCurve::continuous },
        { "scale 2.25", 2.25, { 19.6, 18.2 }, kit::CornerCurve::circular },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RoundedRig rig(c.at, c.curve);
        LayerCompositor compositor;
        size_t made = 0;
        int frame = 0;
        // The most pixels beyond the tolerance in a frame of the phase (the kept drawing clips a part's
        // picture as a whole where the exact one clips each of its shapes).
        int beyond = 0;
        auto run = [&](int frames, const std::string& what) {
            beyond = 0;
            for (int i = 0; i < frames; ++i, ++frame) {
                rig.step(frame, c.scale);
                compositor.update(*rig.root, { {}, RoundedRig::kSize }, c.scale);
                made += compositor.outlineCoveragesDrawnInLastUpdate();
                kit::Image exact = test::reference(*rig.root, RoundedRig::kSize, c.scale);
                beyond = std::max(beyond, test::compare(exact, compositor.image()).beyondTolerance);
                test::expectSamePicture(exact, compositor.image(), what + ", frame " + std::to_string(frame));
            }
        };
        run(12, "settling");
        // Made once the parts came to be drawn from their pictures, and kept since.
        EXPECT_EQ(made, 1u);
        made = 0;
        run(6, "held");
        EXPECT_EQ(made, 0u);

        const int beyondHeld = beyond;

        // Moved by whole device pixels the parts' pictures are laid unresampled, and the same few
        // pixels differ as before: a coverage left where the root was would cut the parts where
        // they cross its edge.
        made = 0;
        {
            Immediate immediate;
            rig.frame->setPosition({ c.at.x + 3 / c.scale, c.at.y - 2 / c.scale });
        }
        run(6, "moved by whole pixels");
        EXPECT_EQ(made, 1u);
        EXPECT_LE(beyond, beyondHeld + beyondHeld / 4 + 8);

        // Moved by a fraction of a pixel, it is made again, once, and kept while the root stays there.
        made = 0;
        {
            Immediate immediate;
            rig.frame->setPosition({ c.at.x + 0.37 / c.scale + 0.6, c.at.y - 0.61 / c.scale });
        }
        run(8, "moved");
        EXPECT_EQ(made, 1u);
    }
}

TEST(LayerCompositor, CachedSampleSheetMatchesTheFreshOne)
{
    auto sheet = sample::makeContactSheet();
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        LayerCompositor compositor;
        // The third full repaint draws every layer that stayed the same from its kept picture.
        for (int i = 0; i < 3; ++i) {
            compositor.setNeedsFullRepaint();
            compositor.update(*sheet, { {}, sample::kSheetSize }, scale);
        }
        EXPECT_GT(compositor.keptPictureCount(), 10u);
        test::expectSamePicture(
            test::reference(*sheet, sample::kSheetSize, scale), compositor.image(), "sheet");
    }
}

TEST(LayerCompositor, WithoutCachingEveryUpdateRepaintsEverythingAfresh)
{
    Scene scene;
    LayerCompositor compositor(LayerCompositor::Caching::off);
    for (int frame = 0; frame < 3; ++frame) {
        const auto& damage = compositor.update(*scene.root, { {}, Scene::kSize }, 2);
        EXPECT_EQ(damage, (std::vector<DeviceRect> { { 0, 0, 480, 320 } }));
    }
    EXPECT_EQ(compositor.keptPictureCount(), 0u);
    auto difference = test::compare(test::reference(*scene.root, Scene::kSize, 2), compositor.image());
    EXPECT_EQ(difference.beyondTolerance, 0);
}

TEST(LayerCompositor, ACompositeChangeOnlyRecompositesKeptPictures)
{
    Scene scene;
    LayerCompositor compositor;
    const Rect viewport { {}, Scene::kSize };
    for (int i = 0; i < 4; ++i) {
        compositor.setNeedsFullRepaint();
        compositor.update(*scene.root, viewport, 2);
    }
    ASSERT_GT(compositor.keptPictureCount(), 0u);
    {
        Immediate immediate;
        scene.card->setPosition(scene.card->position() + Point { 3, -2 });
        scene.card->setOpacity(0.8);
    }
    compositor.update(*scene.root, viewport, 2);
    EXPECT_EQ(compositor.picturesDrawnInLastUpdate(), 0u);
    test::expectSamePicture(test::reference(*scene.root, Scene::kSize, 2), compositor.image(), "moved card");

    // A content change draws a new picture of what changed.
    {
        Immediate immediate;
        scene.clipped->setBackgroundColor(Color::fromHex(0x203040));
    }
    for (int i = 0; i < 4; ++i)
        compositor.update(*scene.root, viewport, 2);
    test::expectSamePicture(test::reference(*scene.root, Scene::kSize, 2), compositor.image(), "recoloured");
}

TEST(LayerCompositor, AMovingLayerReusesItsShadowMask)
{
    auto root = test::makeRoot(200, 120);
    auto card = kit::ShapeLayer::create();
    {
        Immediate immediate;
        card->setBounds({ 0, 0, 60, 40 });
        card->setPosition({ 60, 60 });
        card->setPath(Path::roundedRect({ 0, 0, 60, 40 }, 10));
        card->setShadowPath(Path::roundedRect({ 0, 0, 60, 40 }, 10));
        card->setShadowOpacity(0.5);
        card->setShadowRadius(8);
        root->addSublayer(card);
    }
    LayerCompositor compositor;
    compositor.update(*root, { 0, 0, 200, 120 }, 2);
    EXPECT_EQ(compositor.shadowMasksDrawnInLastUpdate(), 1u);
    // The card changes colour at every frame, so it is drawn afresh, but its shadow's shape stays.
    for (int frame = 1; frame < 6; ++frame) {
        SCOPED_TRACE(frame);
        {
            Immediate immediate;
            card->setPosition({ 60 + 7.0 * frame, 60 - 2.0 * frame });
            card->setFillColor(frame % 2 ? Color::white() : Color::black());
        }
        compositor.update(*root, { 0, 0, 200, 120 }, 2);
        EXPECT_EQ(compositor.shadowMasksDrawnInLastUpdate(), 0u);
        test::expectSamePicture(test::reference(*root, { 200, 120 }, 2), compositor.image(), "moved");
    }
    // A new shape is blurred anew.
    {
        Immediate immediate;
        card->setShadowPath(Path::ellipse({ 0, 0, 60, 40 }));
    }
    compositor.update(*root, { 0, 0, 200, 120 }, 2);
    EXPECT_EQ(compositor.shadowMasksDrawnInLastUpdate(), 1u);
}

// A shelf's row: a root that draws nothing of its own, whose first sublayers (a translucent plate and
// marks on it) stay the same and are kept as one picture, under a card that changes at every frame
// and a dot that wanders across the plate and beyond it. The repaint region's clear then waits for the
// plate's picture and is laid with it in one pass; any other first drawing clears the region first.
struct BareRow {
    struct Options {
        const char* name;
        // A frame with a hole where the card sits, instead of a solid plate.
        bool holes { false };
        // The card, not the plate, is the first sublayer; turned in perspective, it is projected.
        bool cardFirst { false };
        bool cardTurned { false };
        // The plate alone (no marks), faded: kept as a picture of its own, composited at that opacity.
        double plateOpacity { 1 };
        // The plate drifts by fractions of a point: its picture is resampled.
        bool drifts { false };
        // The root fills its own background under everything.
        bool background { false };
        // Everything lies in a view of the root's size, which draws nothing itself or fills a
        // background.
        bool inView { false };
        bool viewBackground { false };
        // Where the card stands: within the plate, or across its edge.
        double cardX { 60 };
    };
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> plate;
    std::shared_ptr<kit::ShapeLayer> card;
    std::shared_ptr<kit::ShapeLayer> dot;
    Options options;
    static constexpr Size kSize { 320, 120 };

    explicit BareRow(const Options& given)
        : options(given)
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        if (options.background)
            root->setBackgroundColor(Color::fromHex(0x1B1B24));
        std::shared_ptr<kit::Layer> holder = root;
        if (options.inView) {
            holder = kit::Layer::create();
            holder->setFrame({ {}, kSize });
            if (options.viewBackground)
                holder->setBackgroundColor(Color::fromHex(0x2E2E3C));
            root->addSublayer(holder);
        }
        if (options.holes) {
            Path frame = Path::roundedRect({ 0, 0, 150, 70 }, 14);
            frame.addPath(Path::roundedRect({ 40, 12, 70, 46 }, 8));
            auto ring = shape(frame, Color { 0.9, 0.92, 1, 0.55 }, Color::white(0.8));
            ring->setFillRule(kit::FillRule::evenOdd);
            plate = ring;
        } else {
            plate = kit::Layer::create();
            plate->setBackgroundColor(Color { 0.9, 0.92, 1, 0.55 });
            plate->setCornerRadius(14);
            plate->setBorderWidth(1);
            plate->setBorderColor(Color::white(0.8));
        }
        plate->setFrame({ 20, 25, 150, 70 });
        plate->setOpacity(options.plateOpacity);
        card = shape(Path::roundedRect({ 0, 0, 40, 34 }, 7), Color::fromHex(0x4C8DFF), Color::black());
        card->setFrame({ options.cardX, 43, 40, 34 });
        if (options.cardTurned)
            card->setTransform(kit::Transform3D::makeRotation(pi / 5, 0, 1, 0)
                                   .concatenating(kit::Transform3D::makePerspective(300)));
        if (options.cardFirst)
            holder->addSublayer(card);
        holder->addSublayer(plate);
        if (options.plateOpacity >= 1) {
            auto marks = shape(Path::ellipse({ 0, 0, 12, 12 }), Color::fromHex(0xF2C879), Color::black());
            marks->setFrame({ 30, 75, 12, 12 });
            holder->addSublayer(marks);
        }
        if (!options.cardFirst)
            holder->addSublayer(card);
        dot = shape(Path::ellipse({ 0, 0, 10, 10 }), Color::fromHex(0x9FE0C4), Color::black());
        dot->setFrame({ 120, 55, 10, 10 });
        holder->addSublayer(dot);
    }

    void step(int frame)
    {
        Immediate immediate;
        card->setFillColor(Color { 0.3 + 0.6 * (frame % 5) / 5.0, 0.5, 0.9, 1 });
        // Whole points a frame, from over the plate to beyond its side and top and back: where it was
        // last frame is repainted, on the plate or off it.
        dot->setPosition({ 125 + 9.0 * (frame % 12), 60 + 4.0 * (frame % 12) });
        if (options.drifts)
            plate->setPosition({ 95 + 0.37 * frame, 60 + 0.21 * frame });
    }
};

TEST(LayerCompositor, TheFirstKeptPictureLaidOnAClearedRegionLeavesWhatAClearAndACompositeLeave)
{
    const std::vector<BareRow::Options> table {
        { .name = "the plate covers the region" },
        { .name = "the card reaches past the plate", .cardX = 150 },
        { .name = "the plate has a hole", .holes = true },
        { .name = "the card comes first", .cardFirst = true },
        { .name = "the card comes first, in perspective", .cardFirst = true, .cardTurned = true },
        { .name = "the plate is faded", .plateOpacity = 0.5 },
        { .name = "the plate drifts", .drifts = true },
        { .name = "the root has a background", .background = true },
        { .name = "the row lies in a view", .inView = true },
        { .name = "the row lies in a view with a background", .inView = true, .viewBackground = true },
    };
    const Color backdrop = Color::fromRGB255(28, 28, 32);
    for (const BareRow::Options& options : table) {
        for (bool withBackdrop : { false, true }) {
            for (double scale : { 1.0, 2.0 }) {
                SCOPED_TRACE(std::string(options.name) + (withBackdrop ? ", on a backdrop" : "") + ", scale "
                    + std::to_string(scale));
                BareRow scene(options);
                LayerCompositor compositor;
                if (withBackdrop)
                    compositor.setBackdrop(backdrop);
                size_t kept = 0;
                for (int frame = 0; frame < 16; ++frame) {
                    scene.step(frame);
                    compositor.update(*scene.root, { {}, BareRow::kSize }, scale);
                    kept = std::max(kept, compositor.keptSublayerRunCount() + compositor.keptPictureCount());
                    auto reference = test::reference(*scene.root, BareRow::kSize, scale);
                    // Only the drifting plate is resampled (every edge of it); everything else lies where it
                    // is drawn.
                    test::expectSamePicture(withBackdrop ? onBackdrop(reference, backdrop) : reference,
                        compositor.image(), "frame " + std::to_string(frame), options.drifts ? 0.06 : 0.0);
                }
                EXPECT_GT(kept, 0u);
            }
        }
    }
}

TEST(LayerCompositor, AnAlphaThatRoundsToNothingLeavesEveryPixelAsItWas)
{
    // What makes a layer that draws only with such alphas invisible: Cairo draws nothing with them into
    // 8-bit pixels, as a fill and as a faded picture alike. Just above it, something shows.
    const Size size { 8, 8 };
    auto base = test::reference(*test::makeRoot(size.width, size.height), size, 1);
    struct Case {
        double alpha;
        bool changes;
    };
    const Case cases[]
        = { { 1e-6, false }, { kit::detail::kInvisibleAlpha * 0.999, false }, { 2.0 / 255, true } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        for (bool faded : { false, true }) {
            SCOPED_TRACE(faded ? "a picture faded to it" : "a fill with it");
            kit::cairo::SurfaceHandle surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
            kit::cairo::ContextHandle cr(cairo_create(surface.get()));
            cairo_set_source_rgb(cr.get(), 0.2, 0.4, 0.6);
            cairo_paint(cr.get());
            cairo_surface_flush(surface.get());
            const std::vector<unsigned char> before(cairo_image_surface_get_data(surface.get()),
                cairo_image_surface_get_data(surface.get())
                    + cairo_image_surface_get_stride(surface.get()) * 8);
            if (faded) {
                kit::cairo::SurfaceHandle white(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8));
                kit::cairo::ContextHandle paint(cairo_create(white.get()));
                cairo_set_source_rgb(paint.get(), 1, 1, 1);
                cairo_paint(paint.get());
                cairo_set_source_surface(cr.get(), white.get(), 0, 0);
                cairo_paint_with_alpha(cr.get(), c.alpha);
            } else {
                cairo_set_source_rgba(cr.get(), 1, 1, 1, c.alpha);
                cairo_rectangle(cr.get(), 0, 0, 8, 8);
                cairo_fill(cr.get());
            }
            cairo_surface_flush(surface.get());
            const std::vector<unsigned char> after(cairo_image_surface_get_data(surface.get()),
                cairo_image_surface_get_data(surface.get())
                    + cairo_image_surface_get_stride(surface.get()) * 8);
            EXPECT_EQ(before != after, c.changes);
            EXPECT_EQ(kit::detail::isVisibleAlpha(c.alpha), c.changes);
        }
    }
}

// What is on screen is what is kept: a card hidden (or faded out) lets go of its picture, the pictures
// under it and its shadow mask at the next update, and shown again it is drawn exactly as before.
TEST(LayerCompositor, AHiddenLayerKeepsNothing)
{
    struct Case {
        const char* name;
        std::function<void(kit::Layer&, bool shown)> show;
    };
    const Case cases[] = {
        { "hidden", [](kit::Layer& layer, bool shown) { layer.setHidden(!shown); } },
        { "transparent", [](kit::Layer& layer, bool shown) { layer.setOpacity(shown ? 1 : 0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = test::makeRoot(400, 240);
        auto card = kit::Layer::create();
        {
            Immediate immediate;
            card->setFrame({ 30, 20, 100, 80 });
            card->setBackgroundColor(Color::fromHex(0x2E2E3C));
            card->setCornerRadius(12);
            card->setShadowOpacity(0.45);
            card->setShadowRadius(8);
            card->setShadowOffset({ 0, -4 });
            card->addSublayer(shape(Path::ellipse({ 20, 10, 60, 60 }), Color::fromHex(0xF6C9A8)));
            root->addSublayer(card);
        }
        LayerCompositor compositor;
        const Rect viewport { 0, 0, 400, 240 };
        for (int frame = 0; frame < 4; ++frame) {
            compositor.setNeedsFullRepaint();
            compositor.update(*root, viewport, 2);
        }
        // The card is kept as a picture, and its shadow mask (over 100 x 80 device pixels) with it.
        ASSERT_GT(compositor.keptPictureCount(), 0u);
        ASSERT_GT(compositor.keptBytes(), 200u * 160u);

        {
            Immediate immediate;
            c.show(*card, false);
        }
        compositor.update(*root, viewport, 2);
        EXPECT_EQ(compositor.keptPictureCount(), 0u);
        EXPECT_EQ(compositor.keptBytes(), 0u);
        test::expectSamePicture(test::reference(*root, { 400, 240 }, 2), compositor.image(), "without");

        {
            Immediate immediate;
            c.show(*card, true);
        }
        for (int frame = 0; frame < 4; ++frame) {
            compositor.setNeedsFullRepaint();
            compositor.update(*root, viewport, 2);
            test::expectSamePicture(test::reference(*root, { 400, 240 }, 2), compositor.image(), "back");
        }
        EXPECT_GT(compositor.keptBytes(), 200u * 160u);
    }
}

// A compositor finds its record of a layer through the layer itself. A layer that leaves the tree
// (and is forgotten) and comes back, a compositor that goes and another that comes in its place, and
// two compositors drawing one tree must each draw from records of their own: a record left pointed at
// after it went would be read after it was freed.
TEST(LayerCompositor, LayersThatComeBackAndCompositorsThatComeAndGoDrawExactly)
{
    const Rect viewport { 0, 0, 400, 240 };
    auto root = test::makeRoot(400, 240);
    auto card = kit::Layer::create();
    auto face = shape(Path::ellipse({ 20, 10, 60, 60 }), Color::fromHex(0xF6C9A8));
    {
        Immediate immediate;
        card->setFrame({ 30, 20, 100, 80 });
        card->setBackgroundColor(Color::fromHex(0x2E2E3C));
        card->setCornerRadius(12);
        card->addSublayer(face);
        root->addSublayer(card);
    }
    // Every frame repaints everything, so that the card is drawn from its kept picture.
    auto expectExact = [&](LayerCompositor& compositor, double scale, const std::string& what) {
        compositor.setNeedsFullRepaint();
        compositor.update(*root, viewport, scale);
        test::expectSamePicture(test::reference(*root, { 400, 240 }, scale), compositor.image(), what);
    };

    auto compositor = std::make_unique<LayerCompositor>();
    for (int frame = 0; frame < 4; ++frame)
        expectExact(*compositor, 2, "kept " + std::to_string(frame));
    ASSERT_GT(compositor->keptPictureCount(), 0u);

    {
        Immediate immediate;
        card->removeFromSuperlayer();
    }
    expectExact(*compositor, 2, "left");
    EXPECT_EQ(card->compositorSlot().owner, nullptr);
    {
        Immediate immediate;
        root->addSublayer(card);
        card->setPosition({ 120, 70 });
        face->setFillColor(Color::fromHex(0x9FE0C4));
    }
    for (int frame = 0; frame < 4; ++frame)
        expectExact(*compositor, 2, "back " + std::to_string(frame));

    // The next compositor may well be made where the last one was: none may find its records.
    compositor.reset();
    EXPECT_EQ(card->compositorSlot().owner, nullptr);
    EXPECT_EQ(face->compositorSlot().owner, nullptr);
    compositor = std::make_unique<LayerCompositor>();
    {
        Immediate immediate;
        face->setFillColor(Color::fromHex(0xE86A5A));
    }
    for (int frame = 0; frame < 4; ++frame)
        expectExact(*compositor, 2, "new compositor " + std::to_string(frame));

    LayerCompositor other;
    for (int frame = 0; frame < 6; ++frame) {
        {
            Immediate immediate;
            card->setPosition({ 120.0 + 7 * frame, 70 });
        }
        expectExact(*compositor, 2, "first of two " + std::to_string(frame));
        expectExact(other, 1, "second of two " + std::to_string(frame));
    }
}

} // namespace layer_compositor_test
