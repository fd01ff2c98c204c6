// What a frame reports as changed: the rectangles a change damages, and nothing beyond them.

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

namespace layer_compositor_damage_test {

using layer_compositor_scene::area;
using layer_compositor_scene::Color;
using layer_compositor_scene::covers;
using layer_compositor_scene::devicePixels;
using layer_compositor_scene::DeviceRect;
using layer_compositor_scene::Immediate;
using layer_compositor_scene::inflated;
using layer_compositor_scene::LayerCompositor;
using layer_compositor_scene::onBackdrop;
using layer_compositor_scene::overlap;
using layer_compositor_scene::Path;
using layer_compositor_scene::Point;
using layer_compositor_scene::Rect;
using layer_compositor_scene::Scene;
using layer_compositor_scene::shape;
using layer_compositor_scene::Size;
using layer_compositor_scene::Transform3D;
using layer_compositor_scene::within;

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

} // namespace layer_compositor_damage_test
