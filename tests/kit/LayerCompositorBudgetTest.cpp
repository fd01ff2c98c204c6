#include "RenderSupport.h"
#include "kit/LayerCompositor.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/Transform3D.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

// What the compositor keeps follows what is on screen and what was drawn lately: pictures of layers
// that left the window, or were not composited for a while, or were composited least recently while
// the pictures hold more than the budget's cap, are let go, and drawn again exactly when needed.

namespace layer_compositor_budget_test {

using kit::Color;
using kit::LayerCompositor;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::Size;

using test::Immediate;

constexpr Size kSize { 400, 240 };
constexpr double kScale = 2;
const Rect kViewport { {}, kSize };

std::shared_ptr<kit::Layer> card(const Rect& frame, Color color)
{
    auto layer = kit::Layer::create();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    layer->setCornerRadius(12);
    layer->setBorderWidth(2);
    layer->setBorderColor(Color::fromHex(0xF6C9A8));
    return layer;
}

// A root with three cards of one size side by side (and, if asked, a small dot below them),
// composited on a clock the test turns. Together the cards cover more than half the window, so each
// is kept in a picture of its own and none in a run with the others.
struct Shelf {
    std::shared_ptr<kit::Layer> root = test::makeRoot(kSize.width, kSize.height);
    std::vector<std::shared_ptr<kit::Layer>> cards;
    std::shared_ptr<kit::ShapeLayer> dot = kit::ShapeLayer::create();
    LayerCompositor compositor;
    double now { 0 };

    explicit Shelf(bool withDot = false)
    {
        Immediate immediate;
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        const Color colors[]
            = { Color::fromHex(0x2E2E3C), Color::fromHex(0x4C8DFF), Color::fromHex(0x7AC6F0) };
        for (int i = 0; i < 3; ++i) {
            cards.push_back(card({ 20.0 + 130 * i, 80, 100, 150 }, colors[i]));
            root->addSublayer(cards.back());
        }
        dot->setPath(Path::ellipse({ 0, 0, 10, 10 }));
        dot->setFillColor(Color::fromHex(0x9FE0C4));
        dot->setBounds({ 0, 0, 10, 10 });
        dot->setPosition({ 30, 30 });
        if (withDot)
            root->addSublayer(dot);
        compositor.pictureBudget().setClock([this] { return now; });
    }

    // Frames `seconds` apart, each repainting everything, so that every card is composited.
    void repaintAll(int frames, double seconds = 0.04)
    {
        for (int i = 0; i < frames; ++i) {
            now += seconds;
            compositor.setNeedsFullRepaint();
            compositor.update(*root, kViewport, kScale);
        }
    }
    void update(double seconds = 0.04)
    {
        now += seconds;
        compositor.update(*root, kViewport, kScale);
    }
    void expectExact(const std::string& what)
    {
        test::expectSamePicture(test::reference(*root, kSize, kScale), compositor.image(), what);
    }
};

TEST(LayerCompositorBudget, ALayerThatLeavesTheWindowLetsGoOfItsPicturesAndIsDrawnExactlyOnItsReturn)
{
    struct Case {
        const char* name;
        std::function<void(Shelf&, bool back)> move;
    };
    const Case cases[] = {
        { "past the right edge",
            [](Shelf& s, bool back) {
                s.cards[2]->setPosition({ back ? 330.0 : 520.0, 155 });
            } },
        { "below the bottom edge",
            [](Shelf& s, bool back) {
                s.cards[2]->setPosition({ 330, back ? 155.0 : -90.0 });
            } },
        { "removed",
            [](Shelf& s, bool back) {
                if (back)
                    s.root->insertSublayer(s.cards[2], 2);
                else
                    s.cards[2]->removeFromSuperlayer();
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Shelf shelf;
        shelf.repaintAll(4);
        ASSERT_EQ(shelf.compositor.keptPictureCount(), 3u);
        const size_t threeCards = shelf.compositor.keptBytes();

        {
            Immediate immediate;
            c.move(shelf, false);
        }
        shelf.update();
        EXPECT_EQ(shelf.compositor.keptPictureCount(), 2u);
        EXPECT_LE(shelf.compositor.keptBytes(), threeCards * 2 / 3 + 1);
        EXPECT_EQ(shelf.compositor.pictureBudget().bytes(), shelf.compositor.keptBytes());
        shelf.expectExact("gone");

        {
            Immediate immediate;
            c.move(shelf, true);
        }
        for (int frame = 0; frame < 4; ++frame) {
            shelf.repaintAll(1);
            shelf.expectExact("back, frame " + std::to_string(frame));
        }
        EXPECT_EQ(shelf.compositor.keptPictureCount(), 3u);
        EXPECT_EQ(shelf.compositor.keptBytes(), threeCards);
    }
}

// The cards are composited, then only the dot moves (far from them) for a while: once the cards'
// pictures have not been composited for both the idle frames and the idle time they go, and the next
// repaint draws them afresh exactly; before, it needs none. At a low frame rate the idle time passes
// within a few frames, and the pictures stay for the idle frames.
TEST(LayerCompositorBudget, PicturesNotCompositedForAWhileGoAndAreDrawnAgainExactly)
{
    const auto limits = LayerCompositor().pictureBudget().limits();
    ASSERT_GT(limits.idleSeconds, 1);
    ASSERT_GT(limits.idleFrames, 10u);
    const auto idleFrames = static_cast<int>(limits.idleFrames);
    // Frames at 24 a second past the idle time and the idle frames.
    const int past = std::max(idleFrames, static_cast<int>(std::ceil(limits.idleSeconds * 24))) + 1;
    struct Case {
        const char* name;
        double frameSeconds;
        int frames;
        size_t keptAfter;
        size_t drawnAgain;
    };
    const Case cases[] = {
        { "within the idle time", 0.25, static_cast<int>((limits.idleSeconds - 0.5) / 0.25), 3, 0 },
        { "three frames a second, within the idle frames", 1.0 / 3, idleFrames - 1, 3, 0 },
        { "three frames a second, past the idle frames", 1.0 / 3, idleFrames + 1, 0, 3 },
        { "24 frames a second, past both", 1.0 / 24, past, 0, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shelf shelf(true);
        shelf.repaintAll(4);
        ASSERT_EQ(shelf.compositor.keptPictureCount(), 4u);
        ASSERT_EQ(shelf.compositor.keptSublayerRunCount(), 0u);
        const size_t threeCards = shelf.compositor.keptBytes() * 3 / 4;
        for (int frame = 0; frame < c.frames; ++frame) {
            {
                Immediate immediate;
                shelf.dot->setPosition({ 30 + 2.0 * (frame % 150), 30 });
            }
            shelf.update(c.frameSeconds);
        }
        // The moving dot is kept too, and composited at every frame.
        EXPECT_EQ(shelf.compositor.keptPictureCount(), c.keptAfter + 1);
        EXPECT_EQ(shelf.compositor.keptBytes() >= threeCards, c.keptAfter == 3);
        shelf.expectExact("quiet");
        shelf.repaintAll(1);
        EXPECT_EQ(shelf.compositor.picturesDrawnInLastUpdate(), c.drawnAgain);
        shelf.expectExact("repainted");
        EXPECT_GE(shelf.compositor.keptBytes(), threeCards);
    }
}

// A card stretched a little is laid down from its picture resampled, close to the exact drawing. It is
// drawn again exactly only once it has stayed at its new place for a while (about a second), not after
// two walks: at three frames a second a layer that rests for two walks often moves again soon, and
// drawing it afresh each time cost more than the rest of those frames.
TEST(LayerCompositorBudget, APictureResampledForAMoveIsDrawnAgainExactlyOnlyOnceItsLayerHasRestedAWhile)
{
    struct Case {
        const char* name;
        double frameSeconds;
    };
    for (const Case& c :
        { Case { "three frames a second", 1.0 / 3 }, Case { "60 frames a second", 1.0 / 60 } }) {
        SCOPED_TRACE(c.name);
        Shelf shelf;
        shelf.repaintAll(4);
        ASSERT_EQ(shelf.compositor.keptPictureCount(), 3u);
        {
            Immediate immediate;
            shelf.cards[1]->setTransform(kit::Transform3D::makeScale(1.02, 1.02, 1));
        }
        shelf.repaintAll(1, c.frameSeconds);
        ASSERT_EQ(shelf.compositor.picturesDrawnInLastUpdate(), 0u) << "resampled";
        const auto resampled
            = test::compare(test::reference(*shelf.root, kSize, kScale), shelf.compositor.image());
        ASSERT_GT(resampled.beyondTolerance, 0) << "a resampled picture differs on its edges";

        // Every frame repaints the card: it is drawn again once, at rest, and exactly.
        double rested = 0;
        double drawnAt = -1;
        while (rested < 3 && drawnAt < 0) {
            shelf.repaintAll(1, c.frameSeconds);
            rested += c.frameSeconds;
            shelf.expectExact("at rest for " + std::to_string(rested) + " s");
            if (shelf.compositor.picturesDrawnInLastUpdate() > 0) {
                EXPECT_EQ(shelf.compositor.picturesDrawnInLastUpdate(), 1u);
                drawnAt = rested;
            }
        }
        EXPECT_GE(drawnAt, 0.9) << "drawn again before its layer rested a while";
        EXPECT_LE(drawnAt, 1.5) << "left resampled long after its layer came to rest";
        EXPECT_EQ(test::compare(test::reference(*shelf.root, kSize, kScale), shelf.compositor.image())
                      .beyondTolerance,
            0);
        shelf.repaintAll(3, c.frameSeconds);
        EXPECT_EQ(shelf.compositor.picturesDrawnInLastUpdate(), 0u);
    }
}

// Cards faded in turn are composited without being drawn again; with a cap that holds two cards'
// pictures, the card composited least recently is the one that goes, and it alone is drawn again.
TEST(LayerCompositorBudget, OverTheCapThePictureCompositedLeastRecentlyGoes)
{
    Shelf shelf;
    shelf.repaintAll(4);
    ASSERT_EQ(shelf.compositor.keptPictureCount(), 3u);
    ASSERT_EQ(shelf.compositor.keptSublayerRunCount(), 0u);
    const size_t oneCard = shelf.compositor.keptBytes() / 3;
    auto limits = shelf.compositor.pictureBudget().limits();
    limits.capBytes = 2 * oneCard + oneCard / 2;
    shelf.compositor.pictureBudget().setLimits(limits);

    double opacity = 1;
    auto fade = [&](std::initializer_list<int> which) {
        opacity = opacity == 1 ? 0.8 : 1;
        {
            Immediate immediate;
            for (int i : which)
                shelf.cards[static_cast<size_t>(i)]->setOpacity(opacity);
        }
        shelf.update();
        EXPECT_LE(shelf.compositor.pictureBudget().bytes(), limits.capBytes);
        shelf.expectExact("faded");
        return shelf.compositor.picturesDrawnInLastUpdate();
    };
    // The first and second composited: the third goes.
    EXPECT_EQ(fade({ 0, 1 }), 0u);
    EXPECT_EQ(shelf.compositor.keptPictureCount(), 2u);
    EXPECT_EQ(fade({ 0, 1 }), 0u);
    // The third is drawn again, and the first (composited before the second) goes.
    EXPECT_EQ(fade({ 2, 1 }), 1u);
    EXPECT_EQ(fade({ 2, 1 }), 0u);
    EXPECT_EQ(fade({ 0 }), 1u);
    EXPECT_EQ(shelf.compositor.keptPictureCount(), 2u);
}

} // namespace layer_compositor_budget_test
