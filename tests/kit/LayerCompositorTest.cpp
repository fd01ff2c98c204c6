#include "kit/LayerCompositor.h"

#include "RenderSupport.h"
#include "kit-sample/ContactSheet.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/Transaction.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

namespace {

using kit::Color;
using kit::DeviceRect;
using kit::LayerCompositor;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::Size;
using kit::Transform3D;

constexpr double pi = std::numbers::pi;

// Changes made in a test take effect at once, without implicit animations.
struct Immediate {
    Immediate() { kit::Transaction::setDisableActions(true); }
    kit::Transaction transaction;
};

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

        // A change inside the run draws it again, and the picture follows.
        {
            Immediate immediate;
            scene.card->sublayers()[2]->setBackgroundColor(Color::fromHex(0x203040));
        }
        for (int frame = 40; frame < 50; ++frame) {
            scene.step(frame);
            compositor.update(*scene.root, { {}, BreathingCard::kSize }, scale);
            test::expectSamePicture(test::reference(*scene.root, BreathingCard::kSize, scale),
                compositor.image(), "recoloured, frame " + std::to_string(frame), kResampledShare);
        }
        EXPECT_EQ(compositor.keptSublayerRunCount(), 1u);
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

} // namespace
