// Layers with a rounded clip whose sublayers are laid through the coverage of their outline one by one:
// kept pictures as they are, and what changed drawn apart first, in their order.

#include "RenderSupport.h"
#include "kit/GradientLayer.h"
#include "kit/LayerCompositor.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace {

using kit::Color;
using kit::LayerCompositor;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::Size;
using kit::Transform3D;

using test::Immediate;

std::shared_ptr<kit::ShapeLayer> shape(const Path& path, Color fill, std::optional<Color> stroke = {})
{
    auto layer = kit::ShapeLayer::create();
    layer->setPath(path);
    layer->setFillColor(fill);
    layer->setStrokeColor(stroke);
    layer->setLineWidth(2);
    return layer;
}

// A rig root with rounded corners and its parts in their drawing order: a backdrop, a body, a head and
// a prop in front. Each crosses the outline and overlaps the parts beside it, in opaque colours of its
// own, so that a part drawn out of its turn or not cut by the outline shows. The parts named in
// `changing` are drawn afresh at every frame (a shape of theirs across the outline changes), the others
// keep their drawings.
struct MixedRig {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::Layer> frame;
    std::vector<std::shared_ptr<kit::Layer>> parts;
    std::vector<std::shared_ptr<kit::ShapeLayer>> wobbles;
    std::vector<size_t> changing;
    Point at;
    bool breathes { false };
    static constexpr Size kSize { 300, 240 };
    static constexpr Rect kBounds { 0, 0, 130, 120 };

    MixedRig(Point at, double rootScale, kit::CornerCurve curve, std::vector<size_t> changing, bool breathes,
        bool shadowed)
        : changing(std::move(changing))
        , at(at)
        , breathes(breathes)
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        // A holder whose shadow follows what it draws draws it off screen first, all of its parts
        // together.
        auto holder = test::makeRoot(kSize.width, kSize.height);
        if (shadowed) {
            holder->setShadowOpacity(0.5);
            holder->setShadowRadius(6);
            holder->setShadowOffset({ 3, -4 });
        }
        root->addSublayer(holder);
        frame = kit::Layer::create();
        frame->setAnchorPoint({ 0, 0 });
        frame->setBounds(kBounds);
        frame->setPosition(at);
        frame->setTransform(Transform3D::makeScale(rootScale, rootScale, 1));
        frame->setCornerRadius(24);
        frame->setCornerCurve(curve);
        frame->setMasksToBounds(true);
        holder->addSublayer(frame);

        auto part = [&](std::vector<std::shared_ptr<kit::ShapeLayer>> shapes) {
            auto layer = kit::Layer::create();
            layer->setFrame(kBounds);
            for (const auto& s : shapes)
                layer->addSublayer(s);
            wobbles.push_back(shapes.back());
            parts.push_back(layer);
            frame->addSublayer(layer);
        };
        // Across the bottom edge, both bottom corners and both sides.
        part({ shape(Path::rect({ -10, -10, 150, 70 }), Color::fromHex(0x2E5E8C)),
            shape(Path::ellipse({ 90, 40, 60, 40 }), Color::fromHex(0x6A3D9A)) });
        // Across the bottom left corner, over the backdrop.
        part(
            { shape(Path::ellipse({ -20, -25, 110, 80 }), Color::fromHex(0x4C8DFF), Color::fromHex(0x0B0B10)),
                shape(Path::roundedRect({ 20, -5, 40, 30 }, 6), Color::fromHex(0x30A060)) });
        // A face over the body, a lid, and hair across the top corners.
        part({ shape(Path::ellipse({ 25, 30, 80, 80 }), Color::fromHex(0xF6C9A8), Color::fromHex(0x0B0B10)),
            shape(Path::ellipse({ 45, 70, 16, 6 }), Color::fromHex(0xE0A98A)),
            shape(Path::roundedRect({ -10, 95, 150, 40 }, 12), Color::fromHex(0x3A2A20)) });
        // A prop across the bottom right corner, over the face, the body and the backdrop.
        part({ shape(Path::rect({ 50, 20, 40, 30 }), Color::fromHex(0xF2C879)),
            shape(Path::rect({ 60, -10, 90, 45 }), Color::fromHex(0xEF4E5F)) });
    }

    void step(int frameIndex)
    {
        Immediate immediate;
        const double t = frameIndex;
        for (size_t index : changing) {
            const double grow = 3 + 2.5 * std::sin(0.9 * t + static_cast<double>(index));
            switch (index) {
            case 0:
                wobbles[0]->setPath(Path::ellipse({ 90 - grow, 40, 60 + 2 * grow, 40 }));
                break;
            case 1:
                wobbles[1]->setPath(Path::roundedRect({ 20, -5, 40 + grow, 30 + grow }, 6));
                break;
            case 2:
                wobbles[2]->setPath(Path::roundedRect({ -10, 100 - 2 * grow, 150, 40 }, 12));
                break;
            default:
                wobbles[3]->setPath(Path::rect({ 60 - grow, -10, 90, 45 + grow }));
                break;
            }
        }
        if (breathes) {
            const double breath = std::sin(2 * std::numbers::pi * t / 20);
            frame->setPosition({ at.x + 0.31 * breath, at.y + 0.57 * breath });
        }
    }
};

struct MixedCase {
    const char* what;
    double scale;
    Point at;
    double rootScale;
    kit::CornerCurve curve;
    std::vector<size_t> changing;
    bool breathes;
    bool shadowed { false };
};

TEST(LayerCompositorOutline, ARoundedRootWithPartsThatChangeAndPartsThatStayMatchesTheExactDrawing)
{
    const MixedCase cases[] = {
        { "scale 2, the head between the body and the prop changes", 2, { 20.3, 18.55 }, 1,
            kit::CornerCurve::continuous, { 2 }, false },
        { "scale 1, the backdrop beneath everything changes", 1, { 20, 18 }, 1, kit::CornerCurve::circular,
            { 0 }, false },
        { "scale 1.5, the prop over everything changes", 1.5, { 20.1, 17.7 }, 0.97,
            kit::CornerCurve::continuous, { 3 }, false },
        { "scale 2.25, the body and the head change together", 2.25, { 19.6, 18.2 }, 1.03,
            kit::CornerCurve::circular, { 1, 2 }, false },
        { "scale 2, the backdrop and the prop change around kept parts", 2, { 20.45, 18.1 }, 1,
            kit::CornerCurve::continuous, { 0, 3 }, false },
        { "scale 2, breathing, the head changes", 2, { 20.3, 18.55 }, 1, kit::CornerCurve::continuous, { 2 },
            true },
        { "scale 2, drawn off screen for a shadow, the head changes between kept parts", 2, { 20.3, 18.55 },
            1, kit::CornerCurve::continuous, { 2 }, false, true },
        { "scale 1.5, drawn off screen for a shadow, the body and the prop change", 1.5, { 20.1, 17.7 }, 1,
            kit::CornerCurve::circular, { 1, 3 }, false, true },
    };
    for (const MixedCase& c : cases) {
        SCOPED_TRACE(c.what);
        MixedRig rig(c.at, c.rootScale, c.curve, c.changing, c.breathes, c.shadowed);
        LayerCompositor compositor;
        size_t coverages = 0;
        size_t kept = 0;
        for (int frame = 0; frame < 16; ++frame) {
            rig.step(frame);
            compositor.update(*rig.root, { {}, MixedRig::kSize }, c.scale);
            coverages += compositor.outlineCoveragesDrawnInLastUpdate();
            if (frame >= 4)
                kept = std::max(kept, compositor.keptPictureCount());
            const kit::Image exact = test::reference(*rig.root, MixedRig::kSize, c.scale);
            const std::string what = "frame " + std::to_string(frame);
            if (c.breathes) {
                // A breathing root's kept parts are resampled where it moves, which shifts their edges.
                test::expectSamePicture(exact, compositor.image(), what, 0.03);
                continue;
            }
            // Where two shapes meet on the outline, the exact drawing clips each of them and lets what
            // lies beneath show through the seam; parts laid as a whole do not. No pixel differs by more
            // than about a quarter of full coverage (a little more where two edges meet in one pixel).
            test::expectSamePicture(exact, compositor.image(), what, 0.01);
            EXPECT_LE(test::compare(exact, compositor.image()).largest, 76) << what;
        }
        // The parts that stay are drawn from their pictures through the outline's coverage.
        EXPECT_GE(kept, 4 - c.changing.size());
        // Made once and kept while the root stays where it is; made again where it breathes.
        if (c.breathes)
            EXPECT_GE(coverages, 6u);
        else
            EXPECT_EQ(coverages, 1u);
    }
}

// A card with a gradient face, rounded corners that clip and a border, holding a rig root of its own (as
// the owner's card holds the owner's head) whose hair, across its top corners, changes at every frame,
// and a badge across the card's edge. `moves` moves the card by whole device pixels (0), by fractions of one
// (1) or not (-1).
struct BorderedCard {
    std::shared_ptr<kit::Layer> root;
    std::shared_ptr<kit::GradientLayer> card;
    std::shared_ptr<kit::Layer> rig;
    std::shared_ptr<kit::ShapeLayer> hair;
    Point at;
    static constexpr Size kSize { 260, 260 };
    static constexpr Rect kBounds { 0, 0, 120, 140 };

    // The rig lies `inset` points inside the card's edges, with corners of `radius`.
    BorderedCard(Point at, double inset, double radius)
        : at(at)
    {
        Immediate immediate;
        root = test::makeRoot(kSize.width, kSize.height);
        root->setBackgroundColor(Color::fromHex(0x1B1B24));
        card = kit::GradientLayer::create();
        card->setAnchorPoint({ 0, 0 });
        card->setBounds(kBounds);
        card->setPosition(at);
        card->setColors({ Color::fromHex(0x7AC6F0), Color::fromHex(0x2E2E3C) });
        card->setStartPoint({ 0.5, 1 });
        card->setEndPoint({ 0.5, 0 });
        card->setCornerRadius(24);
        card->setCornerCurve(kit::CornerCurve::continuous);
        card->setMasksToBounds(true);
        card->setBorderWidth(2);
        card->setBorderColor(Color::white(0.8));
        root->addSublayer(card);

        rig = kit::Layer::create();
        rig->setFrame(kBounds.insetBy(inset, inset));
        rig->setCornerRadius(radius);
        rig->setCornerCurve(kit::CornerCurve::continuous);
        rig->setMasksToBounds(true);
        card->addSublayer(rig);
        auto body = kit::Layer::create();
        body->setFrame({ 0, 0, 108, 128 });
        body->addSublayer(
            shape(Path::ellipse({ -15, -30, 138, 70 }), Color::fromHex(0x4C8DFF), Color::fromHex(0x0B0B10)));
        rig->addSublayer(body);
        auto head = kit::Layer::create();
        head->setFrame({ 0, 0, 108, 128 });
        head->addSublayer(
            shape(Path::ellipse({ 14, 30, 80, 84 }), Color::fromHex(0xF6C9A8), Color::fromHex(0x0B0B10)));
        head->addSublayer(shape(Path::ellipse({ 36, 70, 16, 6 }), Color::fromHex(0xE0A98A)));
        hair = shape(Path::roundedRect({ -10, 100, 128, 40 }, 12), Color::fromHex(0x3A2A20));
        head->addSublayer(hair);
        rig->addSublayer(head);
        auto front = kit::Layer::create();
        front->setFrame({ 0, 0, 108, 128 });
        front->addSublayer(shape(Path::rect({ 60, -10, 60, 40 }), Color::fromHex(0xEF4E5F)));
        rig->addSublayer(front);

        // Across the card's straight right edge, over the rig.
        auto badge = shape(Path::ellipse({ 0, 0, 20, 20 }), Color::fromHex(0x30A060), Color::white());
        badge->setFrame({ 108, 60, 20, 20 });
        card->addSublayer(badge);
    }

    void step(int frame, int moves, double scale)
    {
        Immediate immediate;
        const double grow = 3 + 2.5 * std::sin(0.9 * frame);
        hair->setPath(Path::roundedRect({ -10, 100 - 2 * grow, 128, 40 }, 12));
        if (moves == 0)
            card->setPosition({ at.x + (frame % 3) / scale, at.y - (frame % 2) / scale });
        else if (moves == 1)
            card->setPosition({ at.x + 0.13 * (frame % 3), at.y - 0.21 * (frame % 2) });
    }
};

TEST(LayerCompositorOutline, ARoundedLayerWithABorderWhoseSublayerChangesMatchesTheExactDrawing)
{
    struct Case {
        const char* what;
        double scale;
        Point at;
        int moves;
        double inset { 6 };
        double radius { 18 };
    };
    const Case cases[] = {
        { "scale 2, in place", 2, { 30.3, 40.55 }, -1 },
        { "scale 1.5, moved by whole pixels", 1.5, { 30.1, 39.7 }, 0 },
        { "scale 2, moved by fractions of a pixel", 2, { 30.3, 40.55 }, 1 },
        { "scale 1, in place", 1, { 30, 40 }, -1 },
        // The rig's corners reach past the card's, which cut them.
        { "scale 2, a rig across the card's corners", 2, { 30.3, 40.55 }, -1, 1, 8 },
        { "scale 1.5, a rig across the card's corners, moved by whole pixels", 1.5, { 30.1, 39.7 }, 0, 2,
            12 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BorderedCard scene(c.at, c.inset, c.radius);
        LayerCompositor compositor;
        for (int frame = 0; frame < 24; ++frame) {
            if (frame == 12) {
                // The face and the border change while the hair goes on changing: what is kept of them
                // follows.
                Immediate immediate;
                scene.card->setBorderColor(Color::fromHex(0xF2C879));
                scene.card->setColors({ Color::fromHex(0xB0485A), Color::fromHex(0x203040) });
            }
            scene.step(frame, c.moves, c.scale);
            compositor.update(*scene.root, { {}, BorderedCard::kSize }, c.scale);
            const kit::Image exact = test::reference(*scene.root, BorderedCard::kSize, c.scale);
            const std::string what = "frame " + std::to_string(frame);
            test::expectSamePicture(exact, compositor.image(), what, c.moves == 1 ? 0.03 : 0.01);
            if (c.moves != 1) {
                EXPECT_LE(test::compare(exact, compositor.image()).largest, 76) << what;
            }
        }
    }
}

// A card whose border pulses at every frame (a glow) keeps the face beneath it and the border's shape,
// and follows when the face itself changes: it keeps all that a card with a steady border keeps (the
// border's picture only coloured afresh), where stroking the border at every frame kept one picture
// less, and the face's picture less again.
TEST(LayerCompositorOutline, ABorderThatChangesAtEveryFrameKeepsTheFaceBeneathItAndItsShape)
{
    struct Case {
        const char* what;
        double scale;
        Point at;
        int moves;
    };
    const Case cases[] = {
        { "scale 2, in place", 2, { 30.3, 40.55 }, -1 },
        { "scale 2, moved by fractions of a pixel", 2, { 30.3, 40.55 }, 1 },
        { "scale 1.5, moved by whole pixels", 1.5, { 30.1, 39.7 }, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BorderedCard pulsing(c.at, 6, 18);
        BorderedCard steady(c.at, 6, 18);
        LayerCompositor compositor;
        LayerCompositor reference;
        for (int frame = 0; frame < 20; ++frame) {
            const std::string what = "frame " + std::to_string(frame);
            {
                Immediate immediate;
                const double pulse = (std::sin(0.7 * frame) + 1) / 2;
                pulsing.card->setBorderColor(Color::white(0.8).blended(pulse, Color::fromHex(0xF2C879)));
                if (frame == 10) {
                    for (BorderedCard* scene : { &pulsing, &steady })
                        scene->card->setColors({ Color::fromHex(0xB0485A), Color::fromHex(0x203040) });
                }
            }
            pulsing.step(frame, c.moves, c.scale);
            steady.step(frame, c.moves, c.scale);
            compositor.update(*pulsing.root, { {}, BorderedCard::kSize }, c.scale);
            reference.update(*steady.root, { {}, BorderedCard::kSize }, c.scale);
            const kit::Image exact = test::reference(*pulsing.root, BorderedCard::kSize, c.scale);
            test::expectSamePicture(exact, compositor.image(), what, c.moves == 1 ? 0.03 : 0.01);
            if (c.moves != 1) {
                EXPECT_LE(test::compare(exact, compositor.image()).largest, 76) << what;
            }
            // Its own pictures are kept once met a second time, some frames after the face changed.
            if (frame >= 14) {
                EXPECT_EQ(compositor.keptBytes(), reference.keptBytes()) << what;
            }
        }
    }
}

} // namespace
