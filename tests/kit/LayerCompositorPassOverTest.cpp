#include "AnimationSupport.h"
#include "RenderSupport.h"
#include "kit/Animation.h"
#include "kit/LayerCompositor.h"
#include "kit/ShapeLayer.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

// The compositor's walk passes over a subtree in which nothing changed, keeping what it found there
// (places, extents, the frames each layer kept its drawing) without visiting it. Whatever then
// changes in the subtree, or above it, must still be drawn exactly.

namespace layer_compositor_pass_over_test {

using kit::Color;
using kit::LayerCompositor;
using kit::Path;
using kit::Rect;
using kit::Size;
using kit::Transform3D;
using test::Immediate;

constexpr Size kSize { 240, 160 };
constexpr Rect kViewport { 0, 0, 240, 160 };

std::shared_ptr<kit::ShapeLayer> disc(const Rect& frame, Color fill)
{
    auto layer = kit::ShapeLayer::create();
    layer->setFrame(frame);
    layer->setPath(Path::ellipse({ 0, 0, frame.width(), frame.height() }));
    layer->setFillColor(fill);
    layer->setStrokeColor(Color::fromHex(0x0B0B10));
    layer->setLineWidth(2);
    return layer;
}

// A 16 x 16 checkerboard of two opaque 0xRRGGBB colours.
std::shared_ptr<const kit::Image> checker(uint32_t a, uint32_t b)
{
    auto image = std::make_shared<kit::Image>(16, 16);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x)
            image->pixels()[y * 16 + x] = 0xFF000000u | ((x / 4 + y / 4) % 2 ? a : b);
    }
    return image;
}

// A panel three layers deep beside a dot that moves at every frame: the walk goes into the root at
// every frame and passes over the panel while nothing in it changes.
struct Shelf {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> ticker;
    std::shared_ptr<kit::Layer> panel;
    std::shared_ptr<kit::Layer> group;
    std::shared_ptr<kit::ShapeLayer> face;
    std::shared_ptr<kit::ShapeLayer> eye;
    std::shared_ptr<kit::Layer> badge;
    std::shared_ptr<kit::Layer> veil;

    Shelf()
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        ticker = disc({ 180, 20, 12, 12 }, Color::fromHex(0x9FE0C4));
        root->addSublayer(ticker);

        panel = kit::Layer::create();
        panel->setFrame({ 12, 12, 150, 136 });
        panel->setBackgroundColor(Color::fromHex(0x2E2E3C));
        panel->setCornerRadius(14);
        panel->setShadowOpacity(0.4);
        panel->setShadowRadius(6);
        root->addSublayer(panel);
        group = kit::Layer::create();
        group->setFrame({ 8, 8, 134, 120 });
        panel->addSublayer(group);
        face = disc({ 10, 20, 80, 80 }, Color::fromHex(0xF6C9A8));
        group->addSublayer(face);
        eye = disc({ 16, 30, 36, 30 }, Color::fromHex(0x4C8DFF));
        face->addSublayer(eye);
        badge = kit::Layer::create();
        badge->setFrame({ 70, 50, 56, 56 });
        badge->setContents(checker(0xEF4E5F, 0xFFFFFF));
        group->addSublayer(badge);
        veil = kit::Layer::create();
        veil->setFrame({ 0, 0, 40, 40 });
        veil->setBackgroundColor(Color::black());
    }

    void tick(int frame)
    {
        Immediate immediate;
        // Every 16 frames back where it was, so that frames 16 apart differ only by what else changed.
        ticker->setPosition({ 186 + 1.5 * (frame % 16), 26 });
    }
};

struct Case {
    const char* name;
    // The change, made once the panel has been passed over for a few frames.
    std::function<void(Shelf&)> change;
};

class LayerCompositorPassOver : public test::AnimationTest {
protected:
    // Frame `index`, a 24th of a second after the last: the ticker moves, animations are evaluated,
    // and the compositor's picture must be the exact drawing.
    void drawFrame(Shelf& shelf, LayerCompositor& compositor, int index, const std::string& what)
    {
        shelf.tick(index);
        m_time += 1.0 / 24;
        frameAt(m_time);
        compositor.update(*shelf.root, kViewport, 2);
        test::expectSamePicture(
            test::reference(*shelf.root, kSize, 2), compositor.image(), what + " " + std::to_string(index));
    }

private:
    double m_time { 0 };
};

TEST_F(LayerCompositorPassOver, WhateverChangesInOrAboveAPassedOverSubtreeIsDrawnExactly)
{
    const Case cases[] = {
        { "content of a layer deep inside", [](Shelf& s) { s.eye->setFillColor(Color::fromHex(0x2BB673)); } },
        { "place of a layer deep inside",
            [](Shelf& s) {
                s.eye->setPosition({ 50, 40 });
            } },
        { "a layer deep inside turned",
            [](Shelf& s) { s.face->setTransform(Transform3D::makeRotation(0.6, 0, 0, 1)); } },
        { "opacity of a layer deep inside", [](Shelf& s) { s.eye->setOpacity(0.3); } },
        { "a layer deep inside hidden", [](Shelf& s) { s.eye->setHidden(true); } },
        { "a sublayer added deep inside",
            [](Shelf& s) {
                s.eye->addSublayer(disc({ 6, 6, 20, 18 }, Color::fromHex(0xF2C879)));
            } },
        { "a sublayer removed", [](Shelf& s) { s.eye->removeFromSuperlayer(); } },
        { "sublayers reordered", [](Shelf& s) { s.group->insertSublayer(s.badge, 0); } },
        { "contents replaced", [](Shelf& s) { s.badge->setContents(checker(0x4C8DFF, 0x000000)); } },
        { "a mask set deep inside", [](Shelf& s) { s.face->setMask(s.veil); } },
        { "a presented value set deep inside",
            [](Shelf& s) {
                s.eye->setPresentedValue(kit::LayerKey::bounds, Rect { 0, 0, 50, 44 });
            } },
        { "an animation added deep inside",
            [](Shelf& s) {
                s.eye->addAnimation(kit::BasicAnimation(std::string(kit::LayerKey::position),
                                        kit::Point { 34, 45 }, kit::Point { 60, 80 }, 2.0),
                    "drift");
            } },
        { "the panel moved",
            [](Shelf& s) {
                s.panel->setPosition({ 95, 84 });
            } },
        { "the panel scaled", [](Shelf& s) { s.panel->setTransform(Transform3D::makeScale(0.8, 0.8, 1)); } },
        { "the panel faded", [](Shelf& s) { s.panel->setOpacity(0.5); } },
        { "the panel's content", [](Shelf& s) { s.panel->setBackgroundColor(Color::fromHex(0x7AC6F0)); } },
        { "the group moved by a fraction",
            [](Shelf& s) {
                s.group->setPosition({ 75.3, 68.2 });
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shelf shelf;
        LayerCompositor compositor;
        // Long enough for the panel to be kept as a picture and passed over.
        for (int index = 0; index < 8; ++index)
            drawFrame(shelf, compositor, index, "before");
        EXPECT_GT(compositor.keptPictureCount(), 0u);
        const kit::Image before = compositor.image();
        {
            Immediate immediate;
            c.change(shelf);
        }
        for (int index = 8; index < 24; ++index)
            drawFrame(shelf, compositor, index, "after");
        // The change shows: the panel's pixels are not what they were.
        auto difference = test::compare(before, compositor.image());
        EXPECT_GT(difference.beyondTolerance, 400);
    }
}

// A layer hidden inside a passed over subtree and shown again later, and one that left the tree and
// came back: the walk counts what it kept of them from where it left them.
TEST_F(LayerCompositorPassOver, LayersThatGoAndComeBackInsideAPassedOverSubtreeAreDrawnExactly)
{
    Shelf shelf;
    LayerCompositor compositor;
    int index = 0;
    auto frames = [&](int count, const std::string& what) {
        for (int i = 0; i < count; ++i, ++index)
            drawFrame(shelf, compositor, index, what);
    };
    frames(6, "start");
    for (int round = 0; round < 3; ++round) {
        {
            Immediate immediate;
            shelf.face->setHidden(true);
        }
        frames(5 + round, "hidden");
        {
            Immediate immediate;
            shelf.face->setHidden(false);
        }
        frames(5, "shown");
        {
            Immediate immediate;
            shelf.badge->removeFromSuperlayer();
        }
        frames(4 + round, "removed");
        {
            Immediate immediate;
            shelf.group->addSublayer(shelf.badge);
            shelf.badge->setPosition({ 90.0 + 4 * round, 70 });
        }
        frames(5, "back");
    }
}

// Layers inside a subtree the walk passes over count the frames they keep their drawing as if they
// were visited: under a layer too large to keep a picture of, they come to be drawn from kept pictures
// while something moves over them.
TEST_F(LayerCompositorPassOver, LayersInsideAPassedOverSubtreeComeToBeKeptAsPictures)
{
    auto root = test::makeRoot(kSize.width, kSize.height);
    auto wall = kit::Layer::create();
    auto ticker = disc({ 40, 40, 30, 30 }, Color::fromHex(0x9FE0C4));
    {
        Immediate immediate;
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        // More than half the window: never kept as a picture of its own.
        wall->setFrame({ 0, 0, 230, 150 });
        wall->setBackgroundColor(Color::fromHex(0x2E2E3C));
        root->addSublayer(wall);
        auto shelfRow = kit::Layer::create();
        shelfRow->setFrame({ 10, 10, 210, 130 });
        wall->addSublayer(shelfRow);
        for (int i = 0; i < 3; ++i) {
            auto head = disc({ 10.0 + 66 * i, 30, 56, 56 }, Color::fromHex(0xF6C9A8));
            head->addSublayer(disc({ 12, 20, 30, 20 }, Color::fromHex(0x4C8DFF)));
            shelfRow->addSublayer(head);
        }
        root->addSublayer(ticker);
    }
    LayerCompositor compositor;
    for (int index = 0; index < 12; ++index) {
        {
            Immediate immediate;
            // Across all three heads and back, so that each is repainted under it.
            ticker->setPosition({ 30 + 15.0 * (index % 12), 70 });
        }
        compositor.update(*root, kViewport, 2);
        test::expectSamePicture(
            test::reference(*root, kSize, 2), compositor.image(), "frame " + std::to_string(index));
    }
    // The three heads (and the ticker, which moves as a whole) are drawn from kept pictures.
    EXPECT_GE(compositor.keptPictureCount(), 3u);
}

} // namespace layer_compositor_pass_over_test
