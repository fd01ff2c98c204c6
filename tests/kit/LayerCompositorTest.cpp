#include "kit/LayerCompositor.h"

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

using kit::Color;
using kit::DeviceRect;
using kit::LayerCompositor;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::Size;
using kit::Transform3D;

constexpr double pi = std::numbers::pi;

using test::Immediate;

std::shared_ptr<kit::ShapeLayer> shape(const Path& path, Color fill, std::optional<Color> stroke = {})
{
    auto layer = kit::ShapeLayer::create();
    layer->setPath(path);
    layer->setFillColor(fill);
    layer->setStrokeColor(stroke);
    layer->setLineWidth(2);
    layer->setLineJoin(kit::LineJoin::round);
    return layer;
}

// A rectangle of device pixels for a rectangle of the root's points (y up) in a root `height` tall.
DeviceRect devicePixels(const Rect& rect, double height, double scale)
{
    int x0 = static_cast<int>(std::floor(rect.minX() * scale));
    int y0 = static_cast<int>(std::floor((height - rect.maxY()) * scale));
    int x1 = static_cast<int>(std::ceil(rect.maxX() * scale));
    int y1 = static_cast<int>(std::ceil((height - rect.minY()) * scale));
    return { x0, y0, x1 - x0, y1 - y0 };
}

int64_t overlap(const DeviceRect& a, const DeviceRect& b)
{
    int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    int x1 = std::min(a.x + a.width, b.x + b.width), y1 = std::min(a.y + a.height, b.y + b.height);
    return x1 > x0 && y1 > y0 ? int64_t(x1 - x0) * (y1 - y0) : 0;
}

int64_t area(const std::vector<DeviceRect>& rects)
{
    int64_t total = 0;
    for (const auto& r : rects)
        total += int64_t(r.width) * r.height;
    return total;
}

// Whether the (disjoint) damage rectangles cover all of `box`.
bool covers(const std::vector<DeviceRect>& damage, const DeviceRect& box)
{
    int64_t covered = 0;
    for (const auto& r : damage)
        covered += overlap(r, box);
    return covered == int64_t(box.width) * box.height;
}

// Whether every damaged pixel lies within one of `allowed`.
bool within(const std::vector<DeviceRect>& damage, const std::vector<DeviceRect>& allowed)
{
    for (const auto& r : damage) {
        int64_t inside = 0;
        for (const auto& a : allowed)
            inside += overlap(r, a);
        if (inside < int64_t(r.width) * r.height)
            return false;
    }
    return true;
}

DeviceRect inflated(DeviceRect r, int by)
{
    return { r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by };
}

// A small scene with something of everything that animates: cards with shadows, a clipped rounded
// group, a turning star, a fading badge, a morphing lid, a moving dot and a changing caption.
struct Scene {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> card;
    std::shared_ptr<kit::Layer> movingCard;
    std::shared_ptr<kit::Layer> star;
    std::shared_ptr<kit::Layer> badge;
    std::shared_ptr<kit::ShapeLayer> lid;
    std::shared_ptr<kit::ShapeLayer> dot;
    std::shared_ptr<kit::Layer> clipped;
    std::shared_ptr<kit::TextLayer> caption;
    static constexpr Size kSize { 240, 160 };

    Scene()
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));

        card = kit::Layer::create();
        card->setFrame({ 16, 20, 100, 124 });
        card->setBackgroundColor(Color::fromHex(0x2E2E3C));
        card->setCornerRadius(16);
        card->setShadowOpacity(0.45);
        card->setShadowRadius(8);
        card->setShadowOffset({ 0, -4 });
        root->addSublayer(card);

        clipped = kit::Layer::create();
        clipped->setFrame({ 8, 36, 84, 80 });
        clipped->setCornerRadius(18);
        clipped->setMasksToBounds(true);
        clipped->setBackgroundColor(Color::fromHex(0x7AC6F0));
        card->addSublayer(clipped);
        auto face
            = shape(Path::ellipse({ 12, -10, 60, 70 }), Color::fromHex(0xF6C9A8), Color::fromHex(0x0B0B10));
        clipped->addSublayer(face);
        lid = shape(Path::ellipse({ 22, 30, 18, 4 }), Color::fromHex(0xE0A98A));
        face->addSublayer(lid);

        star = kit::Layer::create();
        star->setBounds({ 0, 0, 30, 30 });
        star->setPosition({ 50, 18 });
        Path starPath;
        for (int i = 0; i < 10; ++i) {
            double r = i % 2 == 0 ? 14 : 6;
            double a = pi / 2 + i * pi / 5;
            Point p { 15 + r * std::cos(a), 15 + r * std::sin(a) };
            i == 0 ? starPath.moveTo(p) : starPath.addLineTo(p);
        }
        starPath.closeSubpath();
        star->addSublayer(shape(starPath, Color::fromHex(0xF2C879), Color::fromHex(0x0B0B10)));
        card->addSublayer(star);

        movingCard = kit::Layer::create();
        movingCard->setFrame({ 130, 70, 70, 60 });
        movingCard->setBackgroundColor(Color::fromHex(0x4C8DFF));
        movingCard->setCornerRadius(12);
        movingCard->setShadowOpacity(0.5);
        movingCard->setShadowRadius(5);
        movingCard->setShadowPath(Path::roundedRect({ 0, 0, 70, 60 }, 12));
        movingCard->addSublayer(shape(Path::ellipse({ 20, 15, 30, 30 }), Color::white(0.9)));
        root->addSublayer(movingCard);

        badge = kit::Layer::create();
        badge->setFrame({ 200, 20, 28, 28 });
        badge->setBackgroundColor(Color::fromHex(0xEF4E5F));
        badge->setCornerRadius(14);
        badge->setBorderWidth(2);
        badge->setBorderColor(Color::white());
        root->addSublayer(badge);

        dot = shape(Path::ellipse({ 0, 0, 10, 10 }), Color::fromHex(0x9FE0C4));
        dot->setBounds({ 0, 0, 10, 10 });
        dot->setPosition({ 130, 40 });
        root->addSublayer(dot);

        caption = kit::TextLayer::create();
        caption->setFrame({ 124, 136, 112, 20 });
        caption->setFontSize(13);
        caption->setStrokeColor(Color::black());
        caption->setStrokeWidth(2);
        caption->setString("кадр 0");
        root->addSublayer(caption);
    }

    void step(int frame)
    {
        Immediate immediate;
        double t = frame / 60.0;
        // Breathing: the clipped group scales a little and bobs by fractions of a point.
        clipped->setTransform(
            Transform3D::makeTranslation(0, 0.7 * std::sin(2 * pi * t), 0)
                .scaled(1 + 0.015 * std::sin(2 * pi * t), 1 - 0.02 * std::sin(2 * pi * t), 1));
        star->setTransform(Transform3D::makeRotation(2 * pi * t, 0, 0, 1));
        movingCard->setPosition({ 165 + 20 * std::sin(pi * t) + 0.37 * frame, 100 });
        badge->setOpacity(0.5 + 0.5 * std::cos(2 * pi * t));
        // A blink every 20 frames, 4 frames long.
        double closed = frame % 20 < 4 ? std::sin(pi * (frame % 20 + 1) / 5) : 0;
        lid->setPath(Path::ellipse({ 22, 34 - 14 * closed, 18, 4 + 14 * closed }));
        dot->setPosition({ 130 + frame * 1.5, 40 });
        if (frame % 10 == 0)
            caption->setString("кадр " + std::to_string(frame));
        caption->setForegroundColor(Color::white(0.6 + 0.4 * (frame % 2)));
    }
};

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

TEST(LayerCompositor, MovingADotDamagesOnlyItsOldAndNewRectangles)
{
    Scene scene;
    LayerCompositor compositor;
    const Rect viewport { {}, Scene::kSize };
    const double scale = 2;
    EXPECT_EQ(
        compositor.update(*scene.root, viewport, scale), (std::vector<DeviceRect> { { 0, 0, 480, 320 } }));
    EXPECT_TRUE(compositor.update(*scene.root, viewport, scale).empty());

    const Rect before = scene.dot->frame();
    {
        Immediate immediate;
        scene.dot->setPosition({ 60, 150 });
    }
    const Rect after = scene.dot->frame();
    auto damage = compositor.update(*scene.root, viewport, scale);
    DeviceRect oldBox = devicePixels(before, Scene::kSize.height, scale);
    DeviceRect newBox = devicePixels(after, Scene::kSize.height, scale);
    EXPECT_TRUE(covers(damage, oldBox));
    EXPECT_TRUE(covers(damage, newBox));
    EXPECT_TRUE(within(damage, { inflated(oldBox, 4), inflated(newBox, 4) }));
    test::expectSamePicture(test::reference(*scene.root, Scene::kSize, scale), compositor.image(), "moved");
}

TEST(LayerCompositor, ChangesUnderAHiddenOrTransparentLayerDamageNothing)
{
    struct Case {
        const char* name;
        std::function<void(kit::Layer&)> conceal;
    };
    const Case cases[] = {
        { "hidden", [](kit::Layer& layer) { layer.setHidden(true); } },
        { "transparent", [](kit::Layer& layer) { layer.setOpacity(0); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        LayerCompositor compositor;
        const Rect viewport { {}, Scene::kSize };
        {
            Immediate immediate;
            c.conceal(*scene.card);
        }
        compositor.update(*scene.root, viewport, 2);
        {
            Immediate immediate;
            scene.lid->setPath(Path::ellipse({ 0, 0, 40, 40 }));
            scene.star->setTransform(Transform3D::makeRotation(1, 0, 0, 1));
            scene.clipped->setBackgroundColor(Color::white());
        }
        EXPECT_TRUE(compositor.update(*scene.root, viewport, 2).empty());
        // Shown again, it damages the area it draws in.
        {
            Immediate immediate;
            scene.card->setHidden(false);
            scene.card->setOpacity(1);
        }
        auto damage = compositor.update(*scene.root, viewport, 2);
        EXPECT_TRUE(covers(damage, devicePixels(scene.card->frame(), Scene::kSize.height, 2)));
        test::expectSamePicture(test::reference(*scene.root, Scene::kSize, 2), compositor.image(), "shown");
    }
}

TEST(LayerCompositor, AContentChangeOfASmallLayerDamagesOnlyItsRectangle)
{
    Scene scene;
    LayerCompositor compositor;
    const Rect viewport { {}, Scene::kSize };
    compositor.update(*scene.root, viewport, 2);
    {
        Immediate immediate;
        scene.lid->setPath(Path::ellipse({ 22, 24, 18, 14 }));
    }
    auto damage = compositor.update(*scene.root, viewport, 2);
    ASSERT_FALSE(damage.empty());
    // The lid's old and new outline both lie within the box of the new one, in the face's coordinates.
    auto corner = scene.lid->convertPoint({ 22, 24 }, nullptr);
    auto opposite = scene.lid->convertPoint({ 40, 38 }, nullptr);
    ASSERT_TRUE(corner && opposite);
    Rect lidRect { corner->x, corner->y, opposite->x - corner->x, opposite->y - corner->y };
    DeviceRect lidBox = devicePixels(lidRect.standardized(), Scene::kSize.height, 2);
    // The card's shadow follows what it holds, so the lid's box also shows up where the shadow falls.
    auto shadowOffset = devicePixels(lidRect.offsetBy(0, -4), Scene::kSize.height, 2);
    EXPECT_TRUE(within(damage, { inflated(lidBox, 5), inflated(shadowOffset, 5 + 8 * 3 + 3) }))
        << area(damage) << " pixels damaged";
    test::expectSamePicture(test::reference(*scene.root, Scene::kSize, 2), compositor.image(), "blink");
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

TEST(LayerCompositor, AGroupThatDrawsNothingDamagesOnlyWhatItsSublayersDraw)
{
    // A large group with nothing of its own holds a small dot; when it moves, only the dot's old and
    // new places are repainted. Once the group draws something itself, all of it counts.
    auto root = test::makeRoot(240, 160);
    auto group = kit::Layer::create();
    auto dot = shape(Path::ellipse({ 0, 0, 12, 12 }), Color::fromHex(0x9FE0C4));
    {
        Immediate immediate;
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        group->setFrame({ 10, 10, 200, 120 });
        group->setCornerRadius(12);
        dot->setFrame({ 90, 50, 12, 12 });
        group->addSublayer(dot);
        root->addSublayer(group);
    }
    const Rect viewport { 0, 0, 240, 160 };
    const double scale = 2;
    LayerCompositor compositor;
    compositor.update(*root, viewport, scale);

    // The dot's bounds in the root's coordinates (nothing turns or scales here).
    auto inRoot = [&] {
        auto a = dot->convertPoint({ 0, 0 }, nullptr);
        auto b = dot->convertPoint({ 12, 12 }, nullptr);
        return a && b ? Rect(a->x, a->y, b->x - a->x, b->y - a->y).standardized() : Rect();
    };
    const Rect before = inRoot();
    {
        Immediate immediate;
        group->setPosition(group->position() + Point { 7.5, -3.25 });
    }
    const Rect after = inRoot();
    auto damage = compositor.update(*root, viewport, scale);
    DeviceRect oldBox = devicePixels(before, 160, scale);
    DeviceRect newBox = devicePixels(after, 160, scale);
    EXPECT_TRUE(covers(damage, oldBox));
    EXPECT_TRUE(covers(damage, newBox));
    EXPECT_TRUE(within(damage, { inflated(oldBox, 6), inflated(newBox, 6) })) << area(damage);
    test::expectSamePicture(test::reference(*root, { 240, 160 }, scale), compositor.image(), "moved");

    // A background of its own: the group's whole rectangle is repainted, and so is it when it moves.
    for (auto change : { std::function<void()>([&] { group->setBackgroundColor(Color::fromHex(0x2E2E3C)); }),
             std::function<void()>([&] {
                 group->setPosition(group->position() + Point { -4, 2 });
             }),
             std::function<void()>([&] { group->setBorderWidth(3); }),
             std::function<void()>([&] { group->setBorderColor(Color::white()); }) }) {
        {
            Immediate immediate;
            change();
        }
        damage = compositor.update(*root, viewport, scale);
        EXPECT_TRUE(covers(damage, devicePixels(group->frame(), 160, scale)));
        test::expectSamePicture(test::reference(*root, { 240, 160 }, scale), compositor.image(), "drawn");
    }
}

TEST(LayerCompositor, ASublayerMovedAloneCarriesItsGroupsPictureWithIt)
{
    // A group that draws nothing itself keeps a picture of a block and a dot while it slides by whole
    // pixels. The dot alone jumps across the group: its drawing is the same, only its place changed, and
    // the group's picture drawn afterwards must reach it there.
    auto root = test::makeRoot(240, 160);
    auto group = kit::Layer::create();
    auto block = shape(Path::rect({ 0, 0, 30, 30 }), Color::fromHex(0x4C8DFF));
    auto dot = shape(Path::ellipse({ 0, 0, 12, 12 }), Color::fromHex(0x9FE0C4));
    {
        Immediate immediate;
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        group->setFrame({ 10, 10, 200, 120 });
        block->setFrame({ 10, 10, 30, 30 });
        dot->setFrame({ 20, 60, 12, 12 });
        group->addSublayer(block);
        group->addSublayer(dot);
        root->addSublayer(group);
    }
    const Rect viewport { 0, 0, 240, 160 };
    const double scale = 2;
    LayerCompositor compositor;
    auto slide = [&](int frame) {
        {
            Immediate immediate;
            group->setPosition(group->position() + Point { frame % 2 ? 1.0 : -1.0, 0 });
            if (frame == 6)
                dot->setPosition(dot->position() + Point { 140, 20 });
        }
        compositor.update(*root, viewport, scale);
    };
    size_t kept = 0;
    for (int frame = 0; frame < 6; ++frame) {
        slide(frame);
        kept = std::max(kept, compositor.keptPictureCount());
    }
    ASSERT_GT(kept, 0u) << "the group is laid from a kept picture before the dot jumps";
    for (int frame = 6; frame < 14; ++frame) {
        slide(frame);
        test::expectSamePicture(test::reference(*root, { 240, 160 }, scale), compositor.image(),
            "frame " + std::to_string(frame));
    }
    EXPECT_GT(compositor.keptPictureCount(), 0u) << "and again after it";
}

// The reference picture laid on an opaque colour, as the buffer of a panel that shows no desktop.
kit::Image onBackdrop(kit::Image image, const Color& color)
{
    const uint32_t backdrop[3] = { static_cast<uint32_t>(std::lround(color.blue * 255)),
        static_cast<uint32_t>(std::lround(color.green * 255)),
        static_cast<uint32_t>(std::lround(color.red * 255)) };
    uint32_t* pixels = image.pixels();
    for (int i = 0; i < image.width() * image.height(); ++i) {
        uint32_t p = pixels[i];
        uint32_t alpha = p >> 24;
        uint32_t result = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            uint32_t value = ((p >> (8 * c)) & 0xFF) + (backdrop[c] * (255 - alpha) + 127) / 255;
            result |= std::min(value, 255u) << (8 * c);
        }
        pixels[i] = result;
    }
    return image;
}

TEST(LayerCompositor, ABackdropLiesUnderTheTreeAndItsChangeRepaintsEverything)
{
    const Color backdrop = Color::fromRGB255(28, 28, 32);
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        Scene scene;
        {
            // Nothing under the cards: the backdrop shows through, and the shadows lie on it.
            Immediate immediate;
            scene.root->setBackgroundColor(std::nullopt);
        }
        LayerCompositor compositor;
        compositor.setBackdrop(backdrop);
        for (int frame = 0; frame < 12; ++frame) {
            scene.step(frame);
            compositor.update(*scene.root, { {}, Scene::kSize }, scale);
            test::expectSamePicture(onBackdrop(test::reference(*scene.root, Scene::kSize, scale), backdrop),
                compositor.image(), "frame " + std::to_string(frame), 0.06);
        }
        const int width = static_cast<int>(Scene::kSize.width * scale);
        const int height = static_cast<int>(Scene::kSize.height * scale);
        // Another backdrop, or none, repaints everything even with nothing else changed.
        for (const std::optional<Color>& next :
            { std::optional<Color>(Color::white()), std::optional<Color>() }) {
            compositor.setBackdrop(next);
            EXPECT_EQ(compositor.update(*scene.root, { {}, Scene::kSize }, scale),
                (std::vector<DeviceRect> { { 0, 0, width, height } }));
            auto reference = test::reference(*scene.root, Scene::kSize, scale);
            test::expectSamePicture(
                next ? onBackdrop(reference, *next) : reference, compositor.image(), "changed", 0.06);
        }
        compositor.setBackdrop(std::nullopt);
        EXPECT_TRUE(compositor.update(*scene.root, { {}, Scene::kSize }, scale).empty());
    }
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

// A scrim with a hole (a fill masked by a rectangle with a rounded hole cut in it, faded) over a card that
// moves under it, now away from the hole, now across it: what is repainted each frame (the colour laid
// over whole pixels off the hole, the shape filled where the hole is) is what the general way draws (the
// scrim and its mask drawn into groups and combined; taken here for a scrim that holds an empty sublayer).
TEST(LayerCompositor, AScrimWithAHoleOverAMovingCardDrawsWhatTheGeneralWayDraws)
{
    static constexpr Size kSize { 200, 120 };
    struct Scene {
        std::shared_ptr<kit::Layer> root, card;
        explicit Scene(bool general)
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
            auto hole = kit::ShapeLayer::create();
            hole->setAnchorPoint({ 0, 0 });
            hole->setFrame({ 0, 0, kSize.width, kSize.height });
            Path path = Path::rect({ 0, 0, kSize.width, kSize.height });
            path.addRoundedRect({ 120.3, 30.6, 50, 60 }, 14, kit::CornerCurve::continuous);
            hole->setPath(path);
            hole->setFillRule(kit::FillRule::evenOdd);
            hole->setFillColor(Color::black());
            scrim->setMask(hole);
            if (general)
                scrim->addSublayer(kit::Layer::create());
            root->addSublayer(scrim);
        }
        void place(int frame)
        {
            Immediate immediate;
            // From the left, away from the hole, to across it, by whole points (a picture moved so is
            // laid exactly).
            card->setPosition({ 30.0 + 9 * frame, 45.0 + frame % 3 });
        }
    };
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE("scale " + std::to_string(scale));
        Scene scene(false);
        Scene general(true);
        LayerCompositor compositor;
        for (int frame = 0; frame < 16; ++frame) {
            scene.place(frame);
            general.place(frame);
            compositor.update(*scene.root, { {}, kSize }, scale);
            const auto expected = test::reference(*general.root, kSize, scale);
            // A repaint across the hole fills the shape within its clip: cairo rasterises the hole's edge a
            // level or two apart from the groups.
            EXPECT_LE(test::compare(expected, compositor.image()).largest, 4) << "frame " << frame;
        }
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

TEST(LayerCompositor, AVeilFadedAllButOutIsNeitherDrawnNorDamaged)
{
    // A dim veil over a card eases towards transparent and stops a hair short of it: from then on it
    // draws nothing, so its changes damage nothing, and the card's picture is the same as without it.
    Scene scene;
    auto veil = kit::Layer::create();
    {
        Immediate immediate;
        veil->setFrame(scene.card->bounds());
        veil->setBackgroundColor(Color::fromRGB255(10, 12, 30, 0.3));
        scene.card->addSublayer(veil);
    }
    LayerCompositor compositor;
    const Rect viewport { {}, Scene::kSize };
    compositor.update(*scene.root, viewport, 2);
    {
        Immediate immediate;
        veil->setBackgroundColor(Color::fromRGB255(10, 12, 30, 0.0012));
    }
    EXPECT_FALSE(compositor.update(*scene.root, viewport, 2).empty());
    test::expectSamePicture(test::reference(*scene.root, Scene::kSize, 2), compositor.image(), "faded");
    const kit::Image faded = compositor.image();
    {
        Immediate immediate;
        veil->setBackgroundColor(Color::fromRGB255(10, 12, 30, 0.0009));
    }
    // At most the few pixels around the empty layer's corner (spread by the card's shadow), never the
    // card it covers.
    const DeviceRect cardPixels = devicePixels(scene.card->frame(), Scene::kSize.height, 2);
    EXPECT_LT(area(compositor.update(*scene.root, viewport, 2)),
        int64_t(cardPixels.width) * cardPixels.height / 10);
    // Without the veil the picture is the same.
    {
        Immediate immediate;
        veil->removeFromSuperlayer();
    }
    compositor.update(*scene.root, viewport, 2);
    test::expectSamePicture(faded, compositor.image(), "removed");
    test::expectSamePicture(test::reference(*scene.root, Scene::kSize, 2), compositor.image(), "removed");
}

TEST(LayerCompositor, ASparseRunIsDrawnWhereverItsMembersDrawAsItMoves)
{
    // Small badges spread along a strip keep drawing the same beside a card that changes at every
    // frame, so they are kept together in one picture that is mostly empty; the strip drifts by
    // fractions of a pixel, so that picture is laid down resampled at new places, and every badge must
    // still show where it is, shadow and all. Spread wider, the badges are kept one by one: a new
    // colour for any one of them would draw the whole wide picture again. Translucent badges that overlap
    // in pairs are laid once where their boxes overlap.
    struct Case {
        const char* name;
        double spacing;
        double scale;
        size_t runs;
        // How far the second badge of each pair lies from the first; 0 for badges spaced one by one.
        double pair { 0 };
    };
    const Case cases[] = {
        { "close, scale 1", 40, 1, 1 },
        { "close, scale 2", 40, 2, 1 },
        { "wide, scale 1", 52, 1, 1 },
        { "wide, scale 2", 52, 2, 0 },
        { "overlapping pairs, scale 1", 80, 1, 1, 8 },
        { "overlapping pairs, scale 2", 80, 2, 1, 8 },
    };
    const Size size { 420, 120 };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<kit::Layer> root;
        std::shared_ptr<kit::Layer> strip;
        std::shared_ptr<kit::ShapeLayer> card;
        std::vector<std::shared_ptr<kit::ShapeLayer>> badges;
        {
            Immediate immediate;
            root = test::makeRoot(size.width, size.height);
            root->setBackgroundColor(Color::fromHex(0x1B1B24));
            strip = kit::Layer::create();
            strip->setFrame({ 0, 0, size.width, size.height });
            root->addSublayer(strip);
            card = shape(Path::roundedRect({ 0, 0, 60, 70 }, 12), Color::fromHex(0x4C8DFF), Color::white());
            card->setFrame({ 10, 30, 60, 70 });
            strip->addSublayer(card);
            for (int i = 0; i < 6; ++i) {
                // Paired badges are translucent, so a pixel laid twice shows.
                auto badge = shape(Path::ellipse({ 0, 0, 14, 14 }),
                    Color::fromHex(0xF2C879).withAlpha(c.pair > 0 ? 0.5 : 1), Color::black());
                const double x
                    = c.pair > 0 ? 90.0 + c.spacing * (i / 2) + c.pair * (i % 2) : 90.0 + c.spacing * i;
                badge->setFrame({ x, 10.0 + 13 * (i % 3), 14, 14 });
                badge->setShadowOpacity(0.5);
                badge->setShadowRadius(3);
                strip->addSublayer(badge);
                badges.push_back(badge);
            }
        }
        LayerCompositor compositor;
        size_t runs = 0;
        for (int frame = 0; frame < 40; ++frame) {
            {
                Immediate immediate;
                card->setFillColor(Color { 0.3 + 0.6 * (frame % 7) / 7.0, 0.5, 0.9, 1 });
                strip->setPosition({ size.width / 2 + 0.37 * frame, size.height / 2 + 0.21 * frame });
                if (frame % 10 == 9)
                    badges[3]->setFillColor(Color { 0.9, 0.4 + 0.05 * frame / 10, 0.3, 1 });
            }
            compositor.update(*root, { {}, size }, c.scale);
            runs = std::max(runs, compositor.keptSublayerRunCount());
            test::expectSamePicture(test::reference(*root, size, c.scale), compositor.image(),
                "frame " + std::to_string(frame), 0.06);
        }
        EXPECT_EQ(runs, c.runs);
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

// A plate with a row of cards on it at staggered heights; every other card moves, the ones between
// stay. The moving cards' tops and bottoms cut the damage into more bands than are repainted one by one.
struct StaggeredRow {
    std::shared_ptr<kit::Layer> root;
    std::vector<std::shared_ptr<kit::ShapeLayer>> cards;
    static constexpr Size kSize { 400, 100 };
    static constexpr int kCards = 9;
    double step { 1 };

    StaggeredRow()
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        auto plate = kit::Layer::create();
        plate->setFrame({ 4, 4, 392, 92 });
        plate->setBackgroundColor(Color { 0.9, 0.92, 1, 0.55 });
        plate->setCornerRadius(14);
        root->addSublayer(plate);
        for (int i = 0; i < kCards; ++i) {
            auto card
                = shape(Path::roundedRect({ 0, 0, 30, 30 }, 6), Color::fromHex(0x4C8DFF), Color::black());
            card->setFrame({ 12.0 + 42 * i, 20.0 + 5 * i, 30, 30 });
            root->addSublayer(card);
            cards.push_back(card);
        }
    }

    bool moves(int card) const { return card % 2 == 0; }
    void advance()
    {
        Immediate immediate;
        for (int i = 0; i < kCards; i += 2) {
            auto& card = *cards[static_cast<size_t>(i)];
            card.setPosition({ card.position().x, card.position().y + step });
        }
    }
};

TEST(LayerCompositor, CardsThatMoveTogetherRepaintThemselvesAndNotTheCardsBetween)
{
    struct Case {
        const char* name;
        double step;
        bool backdrop;
    };
    const Case cases[] {
        { "whole points", 1, false },
        { "whole points, on a backdrop", 1, true },
        { "fractions of a point, resampled", 0.37, false },
        { "fractions of a point, on a backdrop", 0.37, true },
    };
    const Color backdrop = Color::fromRGB255(28, 28, 32);
    const double scale = 2;
    const Rect viewport { {}, StaggeredRow::kSize };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StaggeredRow row;
        row.step = c.step;
        LayerCompositor compositor;
        if (c.backdrop)
            compositor.setBackdrop(backdrop);
        compositor.update(*row.root, viewport, scale);
        for (int frame = 0; frame < 8; ++frame) {
            SCOPED_TRACE("frame " + std::to_string(frame));
            std::vector<Rect> before;
            for (const auto& card : row.cards)
                before.push_back(card->frame());
            row.advance();
            const std::vector<DeviceRect> damage = compositor.update(*row.root, viewport, scale);
            std::vector<DeviceRect> moved;
            for (int i = 0; i < StaggeredRow::kCards; ++i) {
                const auto index = static_cast<size_t>(i);
                const DeviceRect now
                    = devicePixels(row.cards[index]->frame(), StaggeredRow::kSize.height, scale);
                if (row.moves(i)) {
                    // Held while it moves by less than can be seen, a card may repaint a frame later.
                    moved.push_back(
                        inflated(devicePixels(before[index], StaggeredRow::kSize.height, scale), 4));
                    moved.push_back(inflated(now, 4));
                } else {
                    for (const DeviceRect& r : damage)
                        EXPECT_EQ(overlap(r, now), 0) << "card " << i;
                }
            }
            EXPECT_TRUE(within(damage, moved));
            for (size_t i = 0; i < damage.size(); ++i)
                for (size_t j = i + 1; j < damage.size(); ++j)
                    EXPECT_EQ(overlap(damage[i], damage[j]), 0);
            auto reference = test::reference(*row.root, StaggeredRow::kSize, scale);
            test::expectSamePicture(c.backdrop ? onBackdrop(reference, backdrop) : reference,
                compositor.image(), "after the move", c.step == 1 ? 0.0 : 0.06);
        }
    }
}

} // namespace layer_compositor_test
