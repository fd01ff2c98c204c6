/*
 * Builds cartoon rigs from a look (Preset) and a drawing style, then reads the finished layer tree
 * back and compares layer names, order, paths, colours and transforms with numbers written out by
 * hand. Many cases start from plain(), change one option and look the affected part up by its
 * layer name, so names and sibling order are part of what is checked. Later cases keep one rig
 * alive and drive it through apply(), setScene(), set() and advance(), checking what survives a
 * restyle and what waits for the next step. Coordinates are those of an 80 by 100 canvas whose y
 * grows upwards, so a smaller y is lower on the figure.
 */
#include "rig/KawaiiRig.h"

#include "RigTestSupport.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "rig/RigPaths.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace kawaii_rig_test {

using kit::Color;
using vidar::Animate;
using vidar::KawaiiRig;
using vidar::Mood;
using vidar::RigPaths;
using vidar::SceneFamily;
using Preset = KawaiiRig::Preset;
using Style = KawaiiRig::Style;
using Names = std::vector<std::string>;

// The tests that loop over the styles take them from this list, so a style added to the rig has to
// be added here by hand to be covered.
const Style kStyles[] = { Style::kawaii, Style::sticker, Style::hybrid };

// A look with nothing on it but a bald head: every option off.
Preset plain()
{
    // Designated initialisers have to follow the order in which Preset declares its fields. Skin 1
    // is the colour later cases expect as 0xF6C8A7 in the kawaii style and 0xF59B4C in the sticker
    // style; hair 0 still matters on a bald head, because brows and beards take their colour from
    // it.
    return { .skinIndex = 1,
        .hairStyle = Preset::HairStyle::bald,
        .hairIndex = 0,
        .hoodieIndex = 0,
        .blush = Preset::Blush::none,
        .earring = Preset::Earring::none,
        .tattoo = Preset::Tattoo::none,
        .glassesIndex = std::nullopt,
        .facialHair = Preset::FacialHair::none,
        .eyeSymbol = Preset::EyeSymbol::plus,
        .chestIcon = Preset::ChestIcon::none,
        .browWeight = 0,
        .jaw = 0,
        .eyeScale = 0,
        .noseSize = 0 };
}

// The reference points into the rig's own tree, so the rig has to outlive it. apply() keeps this
// group and replaces the layers inside it, so a reference to the head stays good after a restyle
// while one to a pupil does not.
const kit::Layer& head(const KawaiiRig& rig)
{
    // The lookup is dereferenced straight away, which relies on the head group being built for
    // every look, however bare.
    return *test::findLayer(*rig.rootLayer(), "head");
}

const kit::Layer& chest(const KawaiiRig& rig)
{
    // The chest group exists even when the look has no icon; it is then simply empty, so this
    // lookup still finds a layer.
    return *test::findLayer(*rig.rootLayer(), "chest");
}

// Everything a tree draws, layer by layer, as text: the same text means the same drawing.
void describe(const kit::Layer& layer, int depth, std::ostringstream& out)
{
    // The leading spaces make the nesting depth part of the text. Numbers are written with the
    // stream's default of six significant digits, so two trees that differ only by rounding in the
    // last bits still read the same.
    out << std::string(depth, ' ') << layer.name() << " b" << layer.bounds().minX() << ','
        << layer.bounds().minY() << ',' << layer.bounds().width() << ',' << layer.bounds().height() << " p"
        << layer.position().x << ',' << layer.position().y << " a" << layer.anchorPoint().x << ','
        << layer.anchorPoint().y << " o" << layer.opacity() << " t" << layer.transform().m11 << ','
        << layer.transform().m12 << ',' << layer.transform().m22 << ',' << layer.transform().m41 << ','
        << layer.transform().m42;
    // Plain group layers fail this cast and contribute just the common values above; fill, line
    // width and path exist on shape layers alone.
    if (auto* shape = dynamic_cast<const kit::ShapeLayer*>(&layer)) {
        if (shape->fillColor())
            out << " f" << shape->fillColor()->red << ',' << shape->fillColor()->green << ','
                << shape->fillColor()->blue << ',' << shape->fillColor()->alpha;
        if (shape->strokeColor())
            out << " s" << shape->lineWidth();
        if (shape->path()) {
            for (const auto& element : shape->path()->elements()) {
                out << ' ' << int(element.kind);
                // pointCount() bounds the loop, so just the points that this kind of element uses
                // are read and printed.
                for (int i = 0; i < element.pointCount(); ++i)
                    out << ':' << element.points[i].x << ',' << element.points[i].y;
            }
        }
    }
    out << '\n';
    // Sublayers are walked in their drawing order, so two trees with the same parts stacked
    // differently give different text.
    for (const auto& sublayer : layer.sublayers())
        describe(*sublayer, depth + 1, out);
}

// Starts the recursive overload at depth 0 and returns the collected text, so two whole trees can
// be compared with a single EXPECT_EQ and a failure prints both.
std::string describe(const kit::Layer& layer)
{
    std::ostringstream out;
    describe(layer, 0, out);
    return out.str();
}

// Sublayers are listed from back to front: a later name is drawn over an earlier one. Repeated
// names are pairs, left before right, so the two drawstrings are told apart by position and not by
// name.
TEST(KawaiiRig, BuildsTheWholeTreeInZOrder)
{
    auto rig = KawaiiRig::create(Preset::owner(), Style::kawaii);
    const kit::Layer& root = *rig->rootLayer();
    EXPECT_EQ(test::sublayerNames(root), (Names { "scene.back", "body", "arm", "head", "scene.front" }));
    // Two meanings of front meet here: the first element of the vector is the rearmost layer, so
    // it has to be the scene's back group, and the last element has to be the scene's front group.
    EXPECT_EQ(root.sublayers().front(), rig->scene().back());
    EXPECT_EQ(root.sublayers().back(), rig->scene().front());
    EXPECT_EQ(test::sublayerNames(*test::findLayer(root, "body")),
        (Names { "torso", "collar", "drawstring", "drawstringTip", "drawstring", "drawstringTip", "chest" }));
    EXPECT_EQ(test::sublayerNames(*test::findLayer(root, "arm")), (Names { "sleeve", "hand" }));
    // The owner's look has hair, blush and a tattoo but no earrings, glasses or facial hair, which
    // is why those names are missing. Each eye is a white, a pupil and a clipped lid in that
    // order, so a closing lid covers the pupil.
    EXPECT_EQ(test::sublayerNames(head(*rig)),
        (Names { "ear", "ear", "face", "hair", "blush", "blush", "eyeWhite", "pupilL", "lidClipL", "eyeWhite",
            "pupilR", "lidClipR", "browL", "browR", "mouth", "nose", "tattoo", "headphones" }));
    EXPECT_EQ(test::sublayerNames(chest(*rig)), (Names { "chestIcon" }));
    EXPECT_EQ(test::sublayerNames(*test::findLayer(root, "headphones")),
        (Names { "headphoneBand", "headphoneCup", "headphoneCup" }));
    EXPECT_TRUE(test::allPathsFinite(root));
}

// Adds the three options the owner's look lacks and checks where they slot in: studs between ears
// and face, beard and mustache before the eyes, glasses right after the nose. The style has to be
// one that draws blush, and sticker does not.
TEST(KawaiiRig, EveryOptionInItsPlace)
{
    Preset all = Preset::owner();
    all.earring = Preset::Earring::stud;
    all.glassesIndex = 0;
    all.facialHair = Preset::FacialHair::full;
    auto rig = KawaiiRig::create(all, Style::hybrid);
    EXPECT_EQ(test::sublayerNames(head(*rig)),
        (Names { "ear", "ear", "stud", "stud", "face", "hair", "blush", "blush", "beard", "mustache",
            "eyeWhite", "pupilL", "lidClipL", "eyeWhite", "pupilR", "lidClipR", "browL", "browR", "mouth",
            "nose", "glasses", "tattoo", "headphones" }));
}

TEST(KawaiiRig, RootAndGroupGeometry)
{
    auto rig = KawaiiRig::create(plain(), Style::kawaii);
    const kit::Layer& root = *rig->rootLayer();
    EXPECT_TRUE(root.masksToBounds());
    EXPECT_EQ(root.cornerRadius(), 18);
    EXPECT_EQ(root.cornerCurve(), kit::CornerCurve::continuous);

    const kit::Layer& body = *test::findLayer(root, "body");
    EXPECT_EQ(body.bounds(), kit::Rect(0, 0, 80, 100));
    // The anchor is a fraction of the bounds, so (0.5, 0) is the middle of the bottom edge. With
    // the position at (40, 0) the body still covers exactly 0 to 80 across, but scaling it keeps
    // its base in place.
    EXPECT_EQ(body.anchorPoint(), kit::Point(0.5, 0));
    EXPECT_EQ(body.position(), kit::Point(40, 0));
    EXPECT_EQ(head(*rig).bounds(), kit::Rect(0, 0, 80, 100));
    // An anchor of (0.5, 0.3) on 80 by 100 bounds is the point (40, 30), and the position is that
    // same point. At rest, head coordinates therefore equal root coordinates, while a tilt turns
    // around (40, 30).
    EXPECT_EQ(head(*rig).anchorPoint(), kit::Point(0.5, 0.3));
    EXPECT_EQ(head(*rig).position(), kit::Point(40, 30));
    EXPECT_EQ(chest(*rig).anchorPoint(), kit::Point(0, 0));
    EXPECT_EQ(chest(*rig).bounds(), kit::Rect(0, 0, 80, 100));

    // The arm is parked below the bottom edge: it spans y −46 to 0.
    const kit::Layer& arm = *test::findLayer(root, "arm");
    // Bounds that start at x -12 put x 0 on the arm's centre line, so the hand and sleeve can be
    // given coordinates on both sides of it.
    EXPECT_EQ(arm.bounds(), kit::Rect(-12, 0, 24, 46));
    EXPECT_EQ(arm.anchorPoint(), kit::Point(0.5, 0));
    EXPECT_EQ(arm.position(), kit::Point(64, 12));
    // The position lifts the arm's base to y 12 and the translation takes 58 off: the base lands
    // at 12 - 58 = -46 and the top, 46 higher, at 0. The root clips to its bounds, so a parked arm
    // cannot be seen.
    EXPECT_EQ(arm.transform(), kit::Transform3D::makeTranslation(0, -58, 0));
    // The conversion gives an optional, so it is asserted before its y is read. It goes through
    // position, anchor and transform together, which checks the parked place as a whole and not
    // value by value.
    auto top = arm.convertPoint({ 0, 46 }, &root);
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->y, 0, 1e-9);

    // No headphones until they fade in.
    EXPECT_EQ(test::findLayer(root, "headphones")->opacity(), 0);

    // The hand casts a soft shadow one point down.
    const kit::Layer& hand = *test::findLayer(root, "hand");
    EXPECT_EQ(hand.shadowColor(), Color::black());
    EXPECT_EQ(hand.shadowOpacity(), 0.25);
    EXPECT_EQ(hand.shadowRadius(), 1.5);
    EXPECT_EQ(hand.shadowOffset(), kit::Size(0, -1));
}

TEST(KawaiiRig, BodyShapes)
{
    auto rig = KawaiiRig::create(plain(), Style::kawaii);
    const kit::Layer& root = *rig->rootLayer();
    Color hoodie = Color::fromHex(0x4A4458);
    auto* torso = test::findShape(root, "torso");
    ASSERT_TRUE(torso);
    // The torso runs from y -18 to 28, so its lower part hangs below the canvas and is cut off by
    // the root's clipping.
    EXPECT_EQ(torso->path(), kit::Path::roundedRect({ 8, -18, 64, 46 }, 21));
    EXPECT_EQ(torso->fillColor(), hoodie);
    auto* collar = test::findShape(root, "collar");
    ASSERT_TRUE(collar);
    EXPECT_EQ(collar->path(), kit::Path::roundedRect({ 26, 18, 28, 9 }, 4.5));
    EXPECT_EQ(collar->fillColor(), hoodie.shaded(0.8));
    // Parts that share a name come back in tree order: index 0 is the left string, starting at x
    // 35, and index 1 the right one, whose tip is centred on x 45.
    auto strings = test::findAll(root, "drawstring");
    ASSERT_EQ(strings.size(), 2u);
    auto* left = dynamic_cast<const kit::ShapeLayer*>(strings[0]);
    EXPECT_EQ(left->strokeColor(), Color::fromHex(0x9FE0C4));
    EXPECT_EQ(left->lineWidth(), 1.6);
    EXPECT_EQ(left->lineCap(), kit::LineCap::round);
    EXPECT_EQ(left->fillColor(), std::nullopt);
    EXPECT_EQ(left->path()->elements()[0].points[0], kit::Point(35, 19));

    // Outlined styles draw the other drawstring colour, and never outline the strings.
    auto sticker = KawaiiRig::create(plain(), Style::sticker);
    auto* stickerString = test::findAll(*sticker->rootLayer(), "drawstring")[1];
    EXPECT_EQ(dynamic_cast<const kit::ShapeLayer*>(stickerString)->strokeColor(), Color::fromHex(0xE7E2D6));
    auto* tip
        = dynamic_cast<const kit::ShapeLayer*>(test::findAll(*sticker->rootLayer(), "drawstringTip")[1]);
    EXPECT_EQ(tip->strokeColor(), std::nullopt);
    // The tip is a circle of radius 1.7 around (45, 9.3): 45 - 1.7 is its left edge, 7.6 its
    // bottom and 3.4 its diameter.
    EXPECT_EQ(tip->path(), kit::Path::ellipse({ 45 - 1.7, 7.6, 3.4, 3.4 }));
}

// The same parts are checked in all three styles: kawaii leaves the stroke colour unset, while
// sticker and hybrid share one dark outline with round joins and caps, its width depending on the
// part.
TEST(KawaiiRig, OutlineRuleOfTheThreeStyles)
{
    for (Style style : kStyles) {
        SCOPED_TRACE(style.rawValue());
        // The owner's look is used because plain() has neither hair nor a chest icon, and the
        // lookups below need both layers.
        auto rig = KawaiiRig::create(Preset::owner(), style);
        const kit::Layer& root = *rig->rootLayer();
        struct Part {
            const char* name;
            double width;
        };
        for (Part part : { Part { "torso", 2.2 }, Part { "collar", 1.6 }, Part { "face", 2.2 },
                 Part { "hair", 2.2 }, Part { "sleeve", 2.2 }, Part { "chestIcon", 1.6 },
                 Part { "browL", 1.5 }, Part { "palm", 2.2 } }) {
            SCOPED_TRACE(part.name);
            auto* shape = test::findShape(root, part.name);
            ASSERT_TRUE(shape);
            if (style == Style::kawaii) {
                EXPECT_EQ(shape->strokeColor(), std::nullopt);
            } else {
                EXPECT_EQ(shape->strokeColor(), Color::fromHex(0x0B0B10));
                EXPECT_EQ(shape->lineWidth(), part.width);
                EXPECT_EQ(shape->lineJoin(), kit::LineJoin::round);
                EXPECT_EQ(shape->lineCap(), kit::LineCap::round);
            }
        }
        // The ears follow the rule too, the nose and the blush never.
        auto* ear = dynamic_cast<const kit::ShapeLayer*>(test::findAll(root, "ear")[0]);
        // Comparing the presence of a stroke with the style covers both directions at once: an
        // outline has to exist in sticker and hybrid, and has to be absent in kawaii.
        EXPECT_EQ(ear->strokeColor().has_value(), style != Style::kawaii);
        EXPECT_EQ(test::findShape(root, "nose")->strokeColor(), std::nullopt);
    }
}

// The same palette indices mean different colours depending on the style. Sticker and hybrid read
// one set of tables and kawaii another, so hybrid combines the colours of one style with the round
// face of the other.
TEST(KawaiiRig, PalettesByStyle)
{
    Preset preset = plain();
    preset.skinIndex = 3;
    // The bare look is bald, so a hair style has to be chosen for a "hair" layer to exist and show
    // the hair colour.
    preset.hairStyle = Preset::HairStyle::buns;
    preset.hairIndex = 4;
    preset.hoodieIndex = 2;
    struct Case {
        Style style;
        uint32_t skin, hair, hoodie;
    };
    const Case cases[] = {
        { Style::kawaii, 0xC98E62, 0x93C5FD, 0x54405E },
        { Style::sticker, 0xCC7A3E, 0x4C8DFF, 0x39264A },
        { Style::hybrid, 0xCC7A3E, 0x4C8DFF, 0x39264A },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style.rawValue());
        auto rig = KawaiiRig::create(preset, c.style);
        const kit::Layer& root = *rig->rootLayer();
        EXPECT_EQ(test::findShape(root, "face")->fillColor(), Color::fromHex(c.skin));
        EXPECT_EQ(test::findShape(root, "hair")->fillColor(), Color::fromHex(c.hair));
        EXPECT_EQ(test::findShape(root, "torso")->fillColor(), Color::fromHex(c.hoodie));
        // The lid is filled with the skin colour, so a closed eye blends into the face around it.
        EXPECT_EQ(test::findShape(root, "lidL")->fillColor(), Color::fromHex(c.skin));
        EXPECT_EQ(test::findShape(root, "nose")->fillColor(), Color::fromHex(c.skin).shaded(0.78));
        // The hand and the scene's hands are drawn in the skin colour.
        EXPECT_EQ(test::findShape(root, "palm")->fillColor(), Color::fromHex(c.skin));
    }
}

// An index below a table takes its first entry and one beyond it takes its last. Skin 99 gives
// 0xA96F47, the colour another case gets from skin 4, and hair -7 gives 0x9F7BF5, the colour of
// hair 0.
TEST(KawaiiRig, PaletteIndicesOutsideTheTablesTakeTheNearestEntry)
{
    Preset preset = plain();
    preset.hairStyle = Preset::HairStyle::mohawk;
    preset.skinIndex = 99;
    preset.hairIndex = -7;
    // The largest 64-bit value also catches a narrowing before the clamp: cut to 32 bits it would
    // become -1 and pick the first hoodie in place of the last.
    preset.hoodieIndex = std::numeric_limits<int64_t>::max();
    auto rig = KawaiiRig::create(preset, Style::kawaii);
    const kit::Layer& root = *rig->rootLayer();
    EXPECT_EQ(test::findShape(root, "face")->fillColor(), Color::fromHex(0xA96F47));
    EXPECT_EQ(test::findShape(root, "hair")->fillColor(), Color::fromHex(0x9F7BF5));
    EXPECT_EQ(test::findShape(root, "torso")->fillColor(), Color::fromHex(0x37474A));
}

// The jaw level shapes the round face that kawaii and hybrid share. The sticker face has one
// outline of its own, so it has to come out the same for all three levels.
TEST(KawaiiRig, FaceOutlines)
{
    for (int64_t jaw : { 0, 1, 2 }) {
        SCOPED_TRACE(jaw);
        Preset preset = plain();
        preset.jaw = jaw;
        auto sticker = KawaiiRig::create(preset, Style::sticker);
        EXPECT_EQ(test::findShape(*sticker->rootLayer(), "face")->path(), RigPaths::stickerFacePath());
        for (Style style : { Style::kawaii, Style::hybrid }) {
            auto rig = KawaiiRig::create(preset, style);
            EXPECT_EQ(test::findShape(*rig->rootLayer(), "face")->path(), RigPaths::roundFacePath(jaw));
        }
    }
    // The comparisons above take their expected path from RigPaths itself and would follow any
    // change to it. This fixed start point ties the sticker outline to real coordinates.
    EXPECT_EQ(RigPaths::stickerFacePath().elements()[0].points[0], kit::Point(19, 72));
}

// Checks both the number of layers a hair style adds and the number of closed pieces inside the
// one hair path. Most of the drawing is merged into a single "hair" shape; the beanie adds its
// band as a second layer because that has its own colour.
TEST(KawaiiRig, HairLayersPerStyle)
{
    struct Case {
        Preset::HairStyle hair;
        Names layers;
        int pieces;
    };
    const Case cases[] = {
        { Preset::HairStyle::mohawk, { "hair" }, 6 },
        { Preset::HairStyle::buns, { "hair" }, 3 },
        { Preset::HairStyle::beanie, { "hair", "beanieBand" }, 2 },
        { Preset::HairStyle::dreads, { "hair" }, 5 },
        { Preset::HairStyle::long_, { "hair" }, 3 },
        { Preset::HairStyle::bald, {}, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.hair));
        Preset preset = plain();
        preset.hairStyle = c.hair;
        auto rig = KawaiiRig::create(preset, Style::kawaii);
        Names names = test::sublayerNames(head(*rig));
        Names hair;
        for (const auto& name : names) {
            // Both names are collected in tree order, so the beanie passes only when its band lies
            // above the hair.
            if (name == "hair" || name == "beanieBand")
                hair.push_back(name);
        }
        EXPECT_EQ(hair, c.layers);
        // Right above the face.
        if (!c.layers.empty()) {
            // Index 2 is the face because the two ears come first and the bare look has no
            // earrings in between.
            EXPECT_EQ(names[2], "face");
            EXPECT_EQ(names[3], "hair");
            EXPECT_EQ(test::subpathCount(*test::findShape(*rig->rootLayer(), "hair")->path()), c.pieces);
        }
    }
    // The sticker mohawk is a band and five spikes, the tallest reaching the top edge.
    Preset preset = plain();
    preset.hairStyle = Preset::HairStyle::mohawk;
    auto sticker = KawaiiRig::create(preset, Style::sticker);
    const auto& spiky = *test::findShape(*sticker->rootLayer(), "hair")->path();
    EXPECT_EQ(test::subpathCount(spiky), 6);
    // 100 is the height of the canvas, so the tallest spike touches the top edge without being
    // clipped.
    EXPECT_EQ(spiky.bounds().maxY(), 100);
    // The spikes merge with the band where they overlap it.
    EXPECT_TRUE(spiky.contains({ 40, 82 }));
    // Both points lie where a spike and the band overlap. Pieces wound in opposite directions
    // would cancel there under the nonzero rule and leave a hole in the hair.
    EXPECT_TRUE(spiky.contains({ 26, 81 }));

    preset.hairStyle = Preset::HairStyle::beanie;
    auto beanie = KawaiiRig::create(preset, Style::kawaii);
    auto* band = test::findShape(*beanie->rootLayer(), "beanieBand");
    ASSERT_TRUE(band);
    EXPECT_EQ(band->path(), kit::Path::roundedRect({ 15, 72, 50, 6.5 }, 3.2));
    EXPECT_EQ(band->fillColor(), Color::fromHex(0x9F7BF5).shaded(0.78));
}

// The eye level scales the white and the symbol together by 1, 0.85 or 0.72. A white of radius 9
// at level 2 becomes 9 * 0.72 = 6.48, and the sticker style, starting from 7, gets 5.04. Levels
// outside 0 to 2 are pulled to the nearest one, so -1 equals 0 and 9 equals 2.
TEST(KawaiiRig, EyesByScaleAndStyle)
{
    struct Case {
        Style style;
        int64_t scale;
        double radius;
        double symbol;
    };
    const Case cases[] = {
        { Style::kawaii, 0, 9, 12 },
        { Style::kawaii, 1, 9 * 0.85, 12 * 0.85 },
        { Style::kawaii, 2, 9 * 0.72, 12 * 0.72 },
        { Style::hybrid, 2, 6.48, 12 * 0.72 },
        { Style::sticker, 2, 5.04, 9 * 0.72 },
        { Style::sticker, 0, 7, 9 },
        { Style::kawaii, -1, 9, 12 },
        { Style::kawaii, 9, 6.48, 8.64 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style.rawValue() << " " << c.scale);
        Preset preset = plain();
        preset.eyeScale = c.scale;
        auto rig = KawaiiRig::create(preset, c.style);
        const kit::Layer& root = *rig->rootLayer();
        auto whites = test::findAll(root, "eyeWhite");
        ASSERT_EQ(whites.size(), 2u);
        auto* white = dynamic_cast<const kit::ShapeLayer*>(whites[1]);
        // The second white belongs to the right eye, centred on (52, 60); the left eye's centre is
        // (28, 60), which is also where its pupil sits below.
        test::expectRectNear(
            white->path()->bounds(), { 52 - c.radius, 60 - c.radius, 2 * c.radius, 2 * c.radius });
        EXPECT_EQ(white->fillColor(), Color::fromHex(0xFFFDF7));

        auto* pupil = test::findShape(root, "pupilL");
        EXPECT_NEAR(pupil->bounds().width(), c.symbol, 1e-9);
        EXPECT_EQ(pupil->position(), kit::Point(28, 60));
        EXPECT_EQ(pupil->fillColor(), Color::fromHex(c.style == Style::kawaii ? 0x4C3D8F : 0x2C1E5A));

        auto* lid = test::findShape(root, "lidR");
        // The lid is one point wider than the white on each side. For radius 9 it is 20 wide and
        // its top edge hangs at y 70, so at full height it covers the white completely.
        EXPECT_NEAR(lid->bounds().width(), 2 * c.radius + 2, 1e-9);
        // The anchor is the middle of the top edge, so changing the vertical scale draws the lid
        // downwards from above like a blind.
        EXPECT_EQ(lid->anchorPoint(), kit::Point(0.5, 1));
        EXPECT_NEAR(lid->position().y, 60 + c.radius + 1, 1e-9);
        // An open eye is a lid squeezed to a thousandth of its height. A scale of exactly zero
        // would have no inverse, while this one is flat enough not to show.
        EXPECT_EQ(lid->transform(), kit::Transform3D::makeScale(1, 0.001, 1));

        // The lid is clipped to a circle on the eye: just past the white, or a little into the
        // outline of the outlined styles. In head coordinates, like the lid itself.
        const kit::Layer* clip = test::findLayer(root, "lidClipR");
        ASSERT_EQ(clip->sublayers().size(), 1u);
        EXPECT_EQ(clip->sublayers()[0].get(), lid);
        // For kawaii at level 0 the clip radius is 9.3, a little past the white. With an outline
        // it stays half a point inside the white's edge, 5.98 for the hybrid case, so the closed
        // lid leaves most of the outline visible.
        double clipRadius = c.style == Style::kawaii ? c.radius + 0.3 : c.radius - 0.5;
        test::expectRectNear(
            clip->frame(), { 52 - clipRadius, 60 - clipRadius, 2 * clipRadius, 2 * clipRadius });
        // The clip's own bounds start at the same x as its frame in the head, so no shift lies
        // between the two coordinate systems and the lid's position can be written in head
        // coordinates.
        EXPECT_NEAR(clip->bounds().minX(), 52 - clipRadius, 1e-9);
        // A corner radius of half the side turns the square clip into a circle, and it takes
        // effect on the lid because the layer masks to its bounds.
        EXPECT_NEAR(clip->cornerRadius(), clipRadius, 1e-9);
        EXPECT_TRUE(clip->masksToBounds());
        // The clip itself stays untransformed: closing the eye scales the lid inside it, not the
        // circle that cuts it.
        EXPECT_EQ(clip->transform(), kit::Transform3D());
    }
}

// Walks all the symbols the preset can name. 12 is the symbol size of the kawaii style at eye
// level 0, the level that plain() sets.
TEST(KawaiiRig, EverySymbolInBothEyes)
{
    for (auto symbol : Preset::EyeSymbol::allCases()) {
        SCOPED_TRACE(int(symbol));
        Preset preset = plain();
        preset.eyeSymbol = symbol;
        auto rig = KawaiiRig::create(preset, Style::kawaii);
        for (const char* name : { "pupilL", "pupilR" })
            EXPECT_EQ(test::findShape(*rig->rootLayer(), name)->path(), RigPaths::eyeSymbolPath(symbol, 12));
    }
}

// Brow size depends on weight and style: the outlined styles start two points wider than kawaii,
// 15 against 13. A hybrid brow goes from 15 by 4.0 at weight 0 to 17 by 6.4 at weight 2, and a
// weight of -4 is treated as 0.
TEST(KawaiiRig, BrowsByWeightAndStyle)
{
    struct Case {
        Style style;
        int64_t weight;
        double width, height;
    };
    const Case cases[] = {
        { Style::kawaii, 0, 13, 2.8 },
        { Style::kawaii, 2, 15, 5.6 },
        { Style::sticker, 1, 16, 5.2 },
        { Style::hybrid, 2, 17, 6.4 },
        { Style::hybrid, -4, 15, 4.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style.rawValue() << " " << c.weight);
        Preset preset = plain();
        preset.browWeight = c.weight;
        // Hair 2 is neither the default of the bare look nor the end of a clamp below zero, so the
        // brow colour checked below has to come from the preset.
        preset.hairIndex = 2;
        auto rig = KawaiiRig::create(preset, c.style);
        auto* left = test::findShape(*rig->rootLayer(), "browL");
        auto* right = test::findShape(*rig->rootLayer(), "browR");
        EXPECT_EQ(left->bounds(), kit::Rect(0, 0, c.width, c.height));
        // The corner radius is half the height until that exceeds 1.6. A height of 2.8 gives fully
        // round ends with 1.4, while 5.6 would give 2.8 and is held at 1.6.
        EXPECT_EQ(
            left->path(), kit::Path::roundedRect({ 0, 0, c.width, c.height }, std::min(c.height / 2, 1.6)));
        EXPECT_EQ(left->position(), kit::Point(28, 74));
        EXPECT_EQ(right->position(), kit::Point(52, 74));
        // The two brows carry equal and opposite angles, which makes them mirror images about the
        // middle of the face, x 40.
        EXPECT_EQ(left->transform(), kit::Transform3D::makeRotation(-0.12, 0, 0, 1));
        EXPECT_EQ(right->transform(), kit::Transform3D::makeRotation(0.12, 0, 0, 1));
        Color hair = Color::fromHex(c.style == Style::kawaii ? 0x7FD8BE : 0x24C4A0);
        // Kawaii brows are a darker shade of the hair, since no outline sets them off from the
        // face; the outlined styles use the hair colour as it is.
        EXPECT_EQ(left->fillColor(), c.style == Style::kawaii ? hair.shaded(0.62) : hair);
    }
}

TEST(KawaiiRig, MouthAndNose)
{
    for (Style style : kStyles) {
        SCOPED_TRACE(style.rawValue());
        auto rig = KawaiiRig::create(plain(), style);
        auto* mouth = test::findShape(*rig->rootLayer(), "mouth");
        kit::Path expected;
        expected.moveTo({ 35.5, 46.5 });
        // The control point pulls the curve halfway to itself: at the middle it reaches (46.5 +
        // 44.3) / 2 = 45.4, so the resting mouth dips 1.1 points into a faint smile.
        expected.addQuadCurveTo({ 44.5, 46.5 }, { 40, 44.3 });
        EXPECT_EQ(mouth->path(), expected);
        EXPECT_EQ(mouth->fillColor(), std::nullopt);
        EXPECT_EQ(mouth->strokeColor(), Color::fromHex(style == Style::kawaii ? 0x9A5B66 : 0x0B0B10));
        EXPECT_EQ(mouth->lineWidth(), style == Style::kawaii ? 1.8 : 2.4);
        EXPECT_EQ(mouth->lineCap(), kit::LineCap::round);
    }

    struct Case {
        int64_t size;
        double w, h;
    };
    // Each size level has its own width and height around the fixed centre (40.1, 53.4). Size 5
    // falls back to level 2 and size -3 to level 0.
    for (Case c : { Case { 0, 2.6, 2.0 }, Case { 1, 3.5, 2.7 }, Case { 2, 4.5, 3.4 }, Case { 5, 4.5, 3.4 },
             Case { -3, 2.6, 2.0 } }) {
        SCOPED_TRACE(c.size);
        Preset preset = plain();
        preset.noseSize = c.size;
        auto rig = KawaiiRig::create(preset, Style::kawaii);
        test::expectRectNear(test::findShape(*rig->rootLayer(), "nose")->path()->bounds(),
            { 40.1 - c.w / 2, 53.4 - c.h / 2, c.w, c.h });
    }
}

// One rig is reused for all shapes, so the exact layer lists also prove that buildHand() removes
// the previous fingers before adding new ones.
TEST(KawaiiRig, HandShapes)
{
    struct Case {
        KawaiiRig::HandShape shape;
        Names layers;
    };
    const Case cases[] = {
        { KawaiiRig::HandShape::fist, { "palm", "knuckle", "knuckle", "knuckle", "thumb" } },
        { KawaiiRig::HandShape::koza, { "palm", "thumb", "finger", "finger", "folded", "folded" } },
        { KawaiiRig::HandShape::open, { "palm", "finger", "finger", "finger", "finger", "thumb" } },
        { KawaiiRig::HandShape::peace, { "palm", "thumb", "finger", "finger", "folded" } },
    };
    auto rig = KawaiiRig::create(plain(), Style::sticker);
    // A new rig already holds this shape before any call to buildHand().
    EXPECT_EQ(rig->currentHand(), KawaiiRig::HandShape::koza);
    const kit::Layer& hand = *test::findLayer(*rig->rootLayer(), "hand");
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.shape));
        rig->buildHand(c.shape);
        EXPECT_EQ(rig->currentHand(), c.shape);
        EXPECT_EQ(test::sublayerNames(hand), c.layers);
        for (const auto& layer : hand.sublayers()) {
            auto* shape = dynamic_cast<const kit::ShapeLayer*>(layer.get());
            ASSERT_TRUE(shape);
            EXPECT_EQ(shape->strokeColor(), Color::fromHex(0x0B0B10));
        }
    }
    // A finger stands on its base at y 30.5 and leans by its angle.
    rig->buildHand(KawaiiRig::HandShape::peace);
    // For the peace hand index 2 is the first finger, after the palm and the thumb.
    auto* finger = hand.sublayers()[2].get();
    EXPECT_EQ(finger->bounds(), kit::Rect(0, 0, 3.8, 12));
    // The finger turns around the middle of its lower edge, so its base stays on the palm at any
    // angle. With 0.24 radians and a length of 12, the tip ends up near (-5.3, 42.2) in the hand's
    // coordinates.
    EXPECT_EQ(finger->anchorPoint(), kit::Point(0.5, 0));
    EXPECT_EQ(finger->position(), kit::Point(-2.4, 30.5));
    EXPECT_EQ(finger->transform(), kit::Transform3D::makeRotation(0.24, 0, 0, 1));
    auto* folded = dynamic_cast<const kit::ShapeLayer*>(hand.sublayers()[4].get());
    // A folded finger is a slightly darker skin tone, which separates it from the palm behind it.
    // This is skin 1 of the palette used by the sticker style.
    EXPECT_EQ(folded->fillColor(), Color::fromHex(0xF59B4C).shaded(0.9));
}

// A restyle has to rebuild the hand, since its layers carry the skin colour, but the shape belongs
// to the rig and not to the preset. A fist is used because it differs from the shape a new rig
// starts with, so a reset would show.
TEST(KawaiiRig, ANewLookKeepsTheHandShape)
{
    auto rig = KawaiiRig::create(plain(), Style::kawaii);
    rig->buildHand(KawaiiRig::HandShape::fist);
    Preset other = plain();
    other.skinIndex = 4;
    rig->apply(other, Animate::no);
    EXPECT_EQ(rig->currentHand(), KawaiiRig::HandShape::fist);
    const kit::Layer& hand = *test::findLayer(*rig->rootLayer(), "hand");
    EXPECT_EQ(test::sublayerNames(hand), (Names { "palm", "knuckle", "knuckle", "knuckle", "thumb" }));
    EXPECT_EQ(test::findShape(hand, "palm")->fillColor(), Color::fromHex(0xA96F47));
}

// Most icons are a single shape whose colour belongs to the icon and not to the hoodie. The smile
// needs several layers of its own. Zero subpaths in the table marks the cases that have no
// "chestIcon" layer, so the colour and position checks are skipped for them.
TEST(KawaiiRig, ChestIcons)
{
    struct Case {
        Preset::ChestIcon icon;
        Names layers;
        uint32_t color;
        int subpaths;
    };
    const Case cases[] = {
        { Preset::ChestIcon::heart, { "chestIcon" }, 0xEF4E5F, 1 },
        { Preset::ChestIcon::none, {}, 0, 0 },
        { Preset::ChestIcon::star, { "chestIcon" }, 0xF2C879, 1 },
        { Preset::ChestIcon::bolt, { "chestIcon" }, 0xF5C24B, 1 },
        { Preset::ChestIcon::note, { "chestIcon" }, 0xE7E2D6, 3 },
        { Preset::ChestIcon::paw, { "chestIcon" }, 0xF2A4B0, 5 },
        { Preset::ChestIcon::smile, { "smileFace", "smileEye", "smileEye", "smile" }, 0, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.icon));
        Preset preset = plain();
        preset.chestIcon = c.icon;
        auto rig = KawaiiRig::create(preset, Style::kawaii);
        // The group is always in the body, above the drawstrings, even when empty.
        EXPECT_EQ(test::sublayerNames(*test::findLayer(*rig->rootLayer(), "body")).back(), "chest");
        EXPECT_EQ(test::sublayerNames(chest(*rig)), c.layers);
        if (c.subpaths > 0) {
            auto* icon = test::findShape(chest(*rig), "chestIcon");
            EXPECT_EQ(icon->fillColor(), Color::fromHex(c.color));
            // One count covers the whole picture because all parts of an icon share one path: the
            // paw, for example, is five closed pieces in a single layer.
            EXPECT_EQ(test::subpathCount(*icon->path()), c.subpaths);
            // On the hoodie's front, below the collar.
            kit::Rect bounds = icon->path()->bounds();
            EXPECT_GT(bounds.minY(), 1);
            // The collar's lower edge is at y 18, so an icon that reached higher would run into
            // it.
            EXPECT_LT(bounds.maxY(), 18);
            EXPECT_NEAR(bounds.midX(), 40, 2);
        }
    }
}

// Checks position in the stack, place on the ear and outline rule for both kinds of earring. Hoops
// are stroked rings and keep their gold stroke in all styles; a stud is a filled dot that gets a
// dark outline in sticker and hybrid.
TEST(KawaiiRig, Earrings)
{
    struct Case {
        Preset::Earring earring;
        Names layers;
    };
    for (Style style : kStyles) {
        SCOPED_TRACE(style.rawValue());
        for (Case c :
            { Case { Preset::Earring::none, {} }, Case { Preset::Earring::hoops, { "hoop", "hoop" } },
                Case { Preset::Earring::stud, { "stud", "stud" } } }) {
            SCOPED_TRACE(int(c.earring));
            Preset preset = plain();
            preset.earring = c.earring;
            auto rig = KawaiiRig::create(preset, style);
            Names names = test::sublayerNames(head(*rig));
            // Between the ears and the face.
            Names between(names.begin() + 2, names.begin() + 2 + c.layers.size());
            EXPECT_EQ(between, c.layers);
            EXPECT_EQ(names[2 + c.layers.size()], "face");
        }
        Preset preset = plain();
        preset.earring = Preset::Earring::hoops;
        auto rig = KawaiiRig::create(preset, style);
        auto hoops = test::findAll(*rig->rootLayer(), "hoop");
        auto* big = dynamic_cast<const kit::ShapeLayer*>(hoops[0]);
        auto* small = dynamic_cast<const kit::ShapeLayer*>(hoops[1]);
        // Both on the left ear, gold, never a dark outline. The sticker face's ears sit 5 points
        // further in, and so does what hangs on them.
        double inset = style == Style::sticker ? 5 : 0;
        // The big hoop has radius 2.6 around (11, 51), or (16, 51) on the sticker face. The small
        // one has radius 2 around (14, 48) before the same shift.
        test::expectRectNear(big->path()->bounds(), { 11 - 2.6 + inset, 51 - 2.6, 5.2, 5.2 });
        test::expectRectNear(small->path()->bounds(), { 12 + inset, 46, 4, 4 });
        EXPECT_EQ(big->strokeColor(), Color::fromHex(0xF2C879));
        EXPECT_EQ(big->lineWidth(), style == Style::kawaii ? 1.6 : 2.0);
        EXPECT_EQ(big->fillColor(), std::nullopt);

        preset.earring = Preset::Earring::stud;
        // big and small point into the first rig's layers, so they have to be read before this
        // assignment replaces that rig.
        rig = KawaiiRig::create(preset, style);
        auto studs = test::findAll(*rig->rootLayer(), "stud");
        auto* right = dynamic_cast<const kit::ShapeLayer*>(studs[1]);
        // The inset is subtracted on the right side because inwards is to the left there: the
        // stud's centre moves from x 67.5 to 62.5 on the sticker face.
        test::expectRectNear(right->path()->bounds(), { 67.5 - 1.9 - inset, 53.5, 3.8, 3.8 });
        EXPECT_EQ(right->strokeColor().has_value(), style != Style::kawaii);
        if (style != Style::kawaii) {
            EXPECT_EQ(right->lineWidth(), 1.2);
        }
    }
}

// Runs each blush option in each style. In kawaii and hybrid, soft and warm blush are two layers,
// one per cheek, while freckles are a single layer; in sticker the option stays in the preset but
// adds nothing to the tree.
TEST(KawaiiRig, BlushIsNeverDrawnInTheStickerStyle)
{
    struct Case {
        Preset::Blush blush;
        Names layers;
    };
    const Case cases[] = {
        { Preset::Blush::none, {} },
        { Preset::Blush::soft, { "blush", "blush" } },
        { Preset::Blush::warm, { "blush", "blush" } },
        { Preset::Blush::freckles, { "freckles" } },
    };
    for (Style style : kStyles) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << style.rawValue() << " " << int(c.blush));
            Preset preset = plain();
            preset.blush = c.blush;
            auto rig = KawaiiRig::create(preset, style);
            Names names = test::sublayerNames(head(*rig));
            Names found;
            for (const auto& name : names) {
                if (name == "blush" || name == "freckles")
                    found.push_back(name);
            }
            EXPECT_EQ(found, style == Style::sticker ? Names {} : c.layers);
        }
    }
    Preset preset = plain();
    preset.blush = Preset::Blush::freckles;
    auto rig = KawaiiRig::create(preset, Style::kawaii);
    auto* freckles = test::findShape(*rig->rootLayer(), "freckles");
    // All freckles on both cheeks share one path, so they are counted as closed pieces and not as
    // layers.
    EXPECT_EQ(test::subpathCount(*freckles->path()), 14);
    // Freckles are derived from the skin colour, here skin 1, darkened and slightly transparent,
    // so they follow the skin without a palette of their own.
    EXPECT_EQ(freckles->fillColor(), Color::fromHex(0xF6C8A7).shaded(0.66).withAlpha(0.85));
    preset.blush = Preset::Blush::warm;
    rig = KawaiiRig::create(preset, Style::hybrid);
    auto* warm = dynamic_cast<const kit::ShapeLayer*>(test::findAll(*rig->rootLayer(), "blush")[0]);
    EXPECT_EQ(warm->fillColor(), Color::fromHex(0xF6906E, 0.7));
    EXPECT_EQ(warm->strokeColor(), std::nullopt);
}

// Goatee and full beard each bring a mustache along as a separate layer on top, while stubble and
// mustache are one layer.
TEST(KawaiiRig, FacialHair)
{
    struct Case {
        Preset::FacialHair facialHair;
        Names layers;
    };
    const Case cases[] = {
        { Preset::FacialHair::none, {} },
        { Preset::FacialHair::stubble, { "stubble" } },
        { Preset::FacialHair::mustache, { "mustache" } },
        { Preset::FacialHair::goatee, { "goatee", "mustache" } },
        { Preset::FacialHair::full, { "beard", "mustache" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.facialHair));
        Preset preset = plain();
        preset.facialHair = c.facialHair;
        preset.hairIndex = 3;
        auto rig = KawaiiRig::create(preset, Style::kawaii);
        Names names = test::sublayerNames(head(*rig));
        // Right after the face (bald, no blush), before the eyes.
        Names after(names.begin() + 3, names.begin() + 3 + c.layers.size());
        EXPECT_EQ(after, c.layers);
        EXPECT_EQ(names[3 + c.layers.size()], "eyeWhite");
        // Facial hair takes the colour of the head's hair, here entry 3, and darkens it by 0.7. It
        // has that colour even on a bald head.
        Color color = Color::fromHex(0xF5C97B).shaded(0.7);
        for (const auto& name : c.layers) {
            auto* shape = test::findShape(head(*rig), name);
            // Stubble uses the same shade with an alpha of 0.55, so the skin shows through the
            // dots.
            EXPECT_EQ(shape->fillColor(), name == "stubble" ? color.withAlpha(0.55) : color);
        }
    }
    Preset preset = plain();
    preset.facialHair = Preset::FacialHair::full;
    preset.jaw = 2;
    auto rig = KawaiiRig::create(preset, Style::hybrid);
    // The beard is built for the same jaw level as the round face, so its lower edge has to match
    // the outline of that face.
    EXPECT_EQ(test::findShape(head(*rig), "beard")->path(), RigPaths::fullBeardPath(2));
    EXPECT_EQ(test::findShape(head(*rig), "beard")->lineWidth(), 1.6);
}

// Stubble is a fixed set of dots of which only those inside the face are kept, so the number of
// closed pieces shows which face outline was used for the test.
TEST(KawaiiRig, StubbleDotsInsideTheFace)
{
    struct Case {
        int64_t jaw;
        int dots;
    };
    // Every jaw a preset delivers keeps all 29 dots; a pinched face keeps fewer, and a jaw that
    // would break the face shape draws the round face's dots.
    for (Case c : { Case { 0, 29 }, Case { 1, 29 }, Case { 2, 29 }, Case { -4, 29 }, Case { -1000, 29 } }) {
        SCOPED_TRACE(c.jaw);
        Preset preset = plain();
        preset.facialHair = Preset::FacialHair::stubble;
        preset.jaw = c.jaw;
        auto rig = KawaiiRig::create(preset, Style::kawaii);
        auto* stubble = test::findShape(head(*rig), "stubble");
        ASSERT_TRUE(stubble);
        EXPECT_EQ(test::subpathCount(*stubble->path()), c.dots);
        EXPECT_EQ(stubble->strokeColor(), std::nullopt);
    }
    Preset preset = plain();
    preset.facialHair = Preset::FacialHair::stubble;
    // A jaw of -3 still counts as a usable face and is not pulled up to 0: if it were, all 29 dots
    // would remain and the check below would fail.
    preset.jaw = -3;
    auto rig = KawaiiRig::create(preset, Style::kawaii);
    int pinched = test::subpathCount(*test::findShape(head(*rig), "stubble")->path());
    EXPECT_LT(pinched, 29);
    EXPECT_TRUE(test::allPathsFinite(*rig->rootLayer()));
}

// The glasses are one stroked path around lens centres at y 60, so the whole frame is checked
// through the path's bounds and its number of pieces.
TEST(KawaiiRig, Glasses)
{
    struct Case {
        Style style;
        int64_t index;
        kit::Rect leftLens;
        uint32_t frame;
    };
    // Index 0 gives circular lenses and the other indices tried here give flatter ones, 0.85 as
    // high as wide. Out-of-range values are not pulled to the nearest end: -2 gives a lens 1.7 *
    // 11 = 18.7 high and not the circle of height 22.
    const Case cases[] = {
        { Style::kawaii, 0, { 17, 49, 22, 22 }, 0x35353F },
        { Style::kawaii, 1, { 17, 60 - 0.85 * 11, 22, 1.7 * 11 }, 0x35353F },
        { Style::sticker, 0, { 19, 51, 18, 18 }, 0x0B0B10 },
        { Style::sticker, 7, { 19, 60 - 0.85 * 9, 18, 1.7 * 9 }, 0x0B0B10 },
        { Style::hybrid, -2, { 17, 60 - 0.85 * 11, 22, 1.7 * 11 }, 0x0B0B10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style.rawValue() << " " << c.index);
        Preset preset = plain();
        preset.glassesIndex = c.index;
        auto rig = KawaiiRig::create(preset, c.style);
        auto* glasses = test::findShape(head(*rig), "glasses");
        ASSERT_TRUE(glasses);
        const kit::Path& path = *glasses->path();
        // Two lenses, the bridge and two temples.
        EXPECT_EQ(test::subpathCount(path), 5);
        EXPECT_EQ(glasses->strokeColor(), Color::fromHex(c.frame));
        EXPECT_EQ(glasses->lineWidth(), 2);
        EXPECT_EQ(glasses->lineJoin(), kit::LineJoin::round);
        EXPECT_EQ(glasses->fillColor(), std::nullopt);
        // The whole frame spans from the left temple (16) to the right temple (64).
        EXPECT_NEAR(path.bounds().minX(), 16, 1e-9);
        EXPECT_NEAR(path.bounds().maxX(), 64, 1e-9);
        EXPECT_NEAR(path.bounds().minY(), c.leftLens.minY(), 1e-9);
        EXPECT_NEAR(path.bounds().maxY(), c.leftLens.maxY(), 1e-9);
        // Above the nose.
        Names names = test::sublayerNames(head(*rig));
        auto nose = std::find(names.begin(), names.end(), "nose");
        ASSERT_NE(nose, names.end());
        // Stepping one past the nose stays inside the list, because the headphones group follows
        // at the end of the head in any case.
        EXPECT_EQ(*(nose + 1), "glasses");
    }
    auto rig = KawaiiRig::create(plain(), Style::kawaii);
    EXPECT_TRUE(test::findAll(*rig->rootLayer(), "glasses").empty());
}

// Each tattoo is one filled shape without an outline, and its colour depends on the style alone,
// not on skin or hair.
TEST(KawaiiRig, Tattoos)
{
    struct Case {
        Preset::Tattoo tattoo;
        int subpaths;
    };
    for (Style style : kStyles) {
        for (Case c : { Case { Preset::Tattoo::cross, 2 }, Case { Preset::Tattoo::underEye, 1 },
                 Case { Preset::Tattoo::teardrop, 1 }, Case { Preset::Tattoo::dots, 3 } }) {
            SCOPED_TRACE(testing::Message() << style.rawValue() << " " << int(c.tattoo));
            Preset preset = plain();
            preset.tattoo = c.tattoo;
            auto rig = KawaiiRig::create(preset, style);
            auto* tattoo = test::findShape(head(*rig), "tattoo");
            ASSERT_TRUE(tattoo);
            EXPECT_EQ(test::subpathCount(*tattoo->path()), c.subpaths);
            EXPECT_EQ(tattoo->fillColor(), Color::fromHex(style == Style::kawaii ? 0xB49DF0 : 0x7C4DD6));
            EXPECT_EQ(tattoo->strokeColor(), std::nullopt);
            // On the right cheek.
            EXPECT_GT(tattoo->path()->bounds().minX(), 48);
            EXPECT_LT(tattoo->path()->bounds().maxY(), 54);
        }
    }
    // The teardrop's point is at the bottom.
    Preset preset = plain();
    preset.tattoo = Preset::Tattoo::teardrop;
    auto rig = KawaiiRig::create(preset, Style::kawaii);
    // The drop covers x 50.3 to 53.7 and y 47.4 to 51.9. The tolerance is wider than elsewhere
    // because its bounds come from curves.
    test::expectRectNear(
        test::findShape(head(*rig), "tattoo")->path()->bounds(), { 50.3, 47.4, 3.4, 4.5 }, 1e-3);
    EXPECT_TRUE(test::findAll(*KawaiiRig::create(plain(), Style::kawaii)->rootLayer(), "tattoo").empty());
}

// The group is present, with an opacity of 0, on a new rig, so its geometry can be checked before
// the headphones have ever been shown.
TEST(KawaiiRig, Headphones)
{
    for (Style style : kStyles) {
        SCOPED_TRACE(style.rawValue());
        auto rig = KawaiiRig::create(plain(), style);
        const kit::Layer& group = *test::findLayer(head(*rig), "headphones");
        // The topmost layer of the head.
        EXPECT_EQ(head(*rig).sublayers().back().get(), &group);
        auto* band = dynamic_cast<const kit::ShapeLayer*>(group.sublayers()[0].get());
        EXPECT_EQ(band->strokeColor(), Color::fromHex(0x2A2A34));
        EXPECT_EQ(band->lineWidth(), 3);
        // The band's arc peaks 28.5 above y 61, at 89.5. It is made of curves that approximate a
        // circle, hence the loose tolerance.
        EXPECT_NEAR(band->path()->bounds().maxY(), 61 + 28.5, 1e-3);
        auto* cup = dynamic_cast<const kit::ShapeLayer*>(group.sublayers()[2].get());
        double inset = style == Style::sticker ? 5 : 0;
        // The right cup is centred on x 67, the middle of the round face's right ear. The sticker
        // face has its ears five points further in, so the cup moves to 62 with them.
        test::expectRectNear(cup->path()->bounds(), { 63 - inset, 53, 8, 14 });
        // The band's ends come down over the cups' middles.
        auto* leftCup = dynamic_cast<const kit::ShapeLayer*>(group.sublayers()[1].get());
        EXPECT_NEAR(band->path()->bounds().maxX(), cup->path()->bounds().midX(), 0.15);
        EXPECT_NEAR(band->path()->bounds().minX(), leftCup->path()->bounds().midX(), 0.15);
        EXPECT_EQ(cup->strokeColor().has_value(), style != Style::kawaii);
    }
}

// Compares a rig that was restyled with one built directly in the same look. Any part that apply()
// forgets to remove, adds twice or leaves in the old look shows up as a different layer count or a
// different description.
TEST(KawaiiRig, ApplyTwiceLeavesOneCopyOfEachPart)
{
    for (Style style : kStyles) {
        SCOPED_TRACE(style.rawValue());
        Preset busy = Preset::slot(2);
        busy.chestIcon = Preset::ChestIcon::smile;
        busy.glassesIndex = 1;
        busy.blush = Preset::Blush::freckles;
        busy.tattoo = Preset::Tattoo::dots;

        auto fresh = KawaiiRig::create(busy, style);
        auto restyled = KawaiiRig::create(Preset::slot(0), style);
        restyled->apply(busy, Animate::no);
        // The second call with an identical preset is the one that would double parts if the first
        // set were not removed.
        restyled->apply(busy, Animate::no);
        EXPECT_EQ(test::countLayers(*restyled->rootLayer()), test::countLayers(*fresh->rootLayer()));
        EXPECT_EQ(describe(*restyled->rootLayer()), describe(*fresh->rootLayer()));
        EXPECT_EQ(test::findAll(*restyled->rootLayer(), "head").size(), 1u);
        EXPECT_EQ(test::findAll(*restyled->rootLayer(), "scene.front").size(), 1u);
        EXPECT_EQ(restyled->preset(), busy);
    }
}

// A restyle replaces the drawn parts inside the groups but not the groups themselves, so
// transforms and opacity set on a group carry over. The scene's props are redrawn only when the
// skin changes, because the hands among them show it.
TEST(KawaiiRig, ApplyKeepsTheGroupsAndTheScene)
{
    auto rig = KawaiiRig::create(Preset::slot(1), Style::hybrid);
    const kit::Layer* headGroup = &head(*rig);
    const kit::Layer* pupil = test::findLayer(*rig->rootLayer(), "pupilL");
    rig->setScene(SceneFamily::deskWork, Animate::no);
    // The copied pointer keeps the first prop alive, so a prop drawn later cannot end up at the
    // same address and pass for the old one.
    auto laptop = rig->scene().front()->sublayers()[0];

    // Same skin: the scene's props stay as they are.
    Preset sameSkin = Preset::slot(1);
    sameSkin.hairStyle = Preset::HairStyle::long_;
    rig->apply(sameSkin, Animate::no);
    EXPECT_EQ(&head(*rig), headGroup);
    EXPECT_NE(test::findLayer(*rig->rootLayer(), "pupilL"), pupil);
    EXPECT_EQ(rig->scene().front()->sublayers()[0], laptop);
    EXPECT_EQ(rig->currentScene(), SceneFamily::deskWork);
    EXPECT_EQ(rig->style(), Style::hybrid);

    // Another skin: the hands are redrawn in it at once.
    Preset otherSkin = sameSkin;
    otherSkin.skinIndex = 0;
    rig->apply(otherSkin, Animate::no);
    EXPECT_NE(rig->scene().front()->sublayers()[0], laptop);
    // The sixth child of the desk's front props is a group whose first shape is filled in the skin
    // colour; it stands here for the hands.
    auto* fingers
        = dynamic_cast<const kit::ShapeLayer*>(rig->scene().front()->sublayers()[5]->sublayers()[0].get());
    ASSERT_TRUE(fingers);
    EXPECT_EQ(fingers->fillColor(), Color::fromHex(0xFFB163));
    // Redrawing in a new skin is not a change of scene, so no fade may start and the transition
    // stays complete.
    EXPECT_EQ(rig->scene().transition(), 1.0);
}

TEST(KawaiiRig, ApplyShowsTheMouthOfTheCurrentMood)
{
    auto rig = KawaiiRig::create(plain(), Style::kawaii);
    // The mood is set before the restyle, so the mouth that apply() builds has to take its curve
    // from the rig's state and not start out neutral again.
    rig->set(Mood::sunny);
    rig->apply(Preset::slot(3), Animate::no);
    kit::Path smile;
    smile.moveTo({ 34, 46.5 });
    // Wider and deeper than the resting mouth: the middle reaches (46.5 + 42.3) / 2 = 44.4, a dip
    // of 2.1 points against 1.1.
    smile.addQuadCurveTo({ 46, 46.5 }, { 40, 42.3 });
    EXPECT_EQ(test::findShape(*rig->rootLayer(), "mouth")->path(), smile);
    EXPECT_EQ(rig->currentMood(), Mood::sunny);
}

// Records the state before any setter or step has run, which the other cases rely on as their
// starting point.
TEST(KawaiiRig, ANewRigIsAwakeAndCalm)
{
    auto rig = KawaiiRig::create(Preset::owner(), Style::kawaii);
    EXPECT_EQ(rig->mode(), vidar::VitalMode::awake(1.0));
    EXPECT_EQ(rig->currentMood(), Mood::neutral);
    EXPECT_EQ(rig->lookTarget(), std::nullopt);
    EXPECT_EQ(rig->now(), std::nullopt);
    EXPECT_EQ(rig->currentScene(), std::nullopt);
    EXPECT_EQ(rig->preset(), Preset::owner());
    EXPECT_EQ(rig->style(), Style::kawaii);
}

// Follows one rig through an immediate change, a repeated one, an animated one and mirroring. The
// order matters, since each part starts from the scene the previous one left behind.
TEST(KawaiiRig, SceneHandOff)
{
    auto rig = KawaiiRig::create(Preset::owner(), Style::sticker);
    // Not animated: the props are there at once, outlined in this style, in the skin colour.
    rig->setScene(SceneFamily::ambient, Animate::no);
    // With Animate::no the props are in place when the call returns, before any advance().
    EXPECT_EQ(rig->scene().shown(), SceneFamily::ambient);
    ASSERT_EQ(rig->scene().front()->sublayers().size(), 3u);
    auto* forearm = dynamic_cast<const kit::ShapeLayer*>(rig->scene().front()->sublayers()[1].get());
    EXPECT_EQ(forearm->fillColor(), Color::fromHex(0xE68A44));
    EXPECT_EQ(forearm->strokeColor(), Color::fromHex(0x0B0B10));

    // The same family again changes nothing.
    auto before = rig->scene().front()->sublayers();
    // Asking for a fade to the scene already shown must not start one. The step afterwards gives
    // such a fade the chance to appear before the layers are compared.
    rig->setScene(SceneFamily::ambient, Animate::yes);
    rig->advance(0.05);
    EXPECT_EQ(rig->scene().front()->sublayers(), before);
    EXPECT_EQ(rig->scene().transition(), 1.0);

    // Animated: the change is picked up by the next step.
    rig->setScene(SceneFamily::food, Animate::yes);
    // currentScene() answers with what was asked for, shown() with what is drawn. They differ from
    // the animated request until the step that swaps the props.
    EXPECT_EQ(rig->currentScene(), SceneFamily::food);
    EXPECT_EQ(rig->scene().shown(), SceneFamily::ambient);
    // This step just picks up the change; its 0.05 seconds do not count towards the fade.
    rig->advance(0.05);
    rig->advance(0.1);
    // The fade lasts 0.3 seconds, so one step of 0.1 after the pick-up leaves 1 - 1/3, about
    // 0.667. Counting the pick-up step as well would give 0.5.
    EXPECT_NEAR(rig->scene().transition(), 1 - 0.1 / 0.3, 1e-9);

    rig->setSceneMirrored(true);
    EXPECT_TRUE(rig->scene().isMirrored());
    rig->advance(0.01);
    // Mirroring flips around the middle of the canvas, so x becomes 80 - x and 10 lands on 70.
    auto v = rig->scene().front()->transform().apply(10, 0);
    EXPECT_NEAR(v.x, 70, 1e-9);
}

// Props in front of the body would collide with the chest icon, so three scene families hide the
// chest group. The table also holds families that leave it visible and the state without a scene.
TEST(KawaiiRig, ChestHidesBehindDeskGamingAndMediaProps)
{
    struct Case {
        std::optional<SceneFamily> family;
        bool hidden;
    };
    const Case cases[] = {
        { SceneFamily::deskWork, true },
        { SceneFamily::gaming, true },
        { SceneFamily::media, true },
        { SceneFamily::food, false },
        { SceneFamily::ambient, false },
        { std::nullopt, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.family ? std::string(c.family->rawValue()) : "none");
        auto rig = KawaiiRig::create(Preset::owner(), Style::kawaii);
        rig->setScene(c.family, Animate::no);
        // Visibility is read after a short step, because the rig brings its layers up to date with
        // the scene in advance().
        rig->advance(0.02);
        EXPECT_EQ(chest(*rig).isHidden(), c.hidden);
    }
    // It shows again once the desk has left.
    auto rig = KawaiiRig::create(Preset::owner(), Style::kawaii);
    rig->setScene(SceneFamily::deskWork, Animate::no);
    rig->advance(0.02);
    rig->setScene(SceneFamily::vibing, Animate::yes);
    rig->advance(0.02);
    EXPECT_TRUE(chest(*rig).isHidden());
    // Together with the step before, this runs past the 0.3 second fade. While the desk is still
    // fading out the chest stays hidden, so the icon does not show through it.
    rig->advance(0.35);
    EXPECT_FALSE(chest(*rig).isHidden());
}

TEST(KawaiiRig, ScenePoseMovesTheHeadAndLids)
{
    // Breathing starts where the first step of 0.02 s brings it to the middle of its swing.
    test::FixedRandom random;
    // The breathing cycle lasts 3.6 seconds, so the queued phase lies 0.02 / 3.6 of a turn before
    // a full circle. The first step closes that gap, the sine is zero, and the head's height comes
    // from the scene's pose alone.
    random.answers.push_back({ 0, 2 * std::numbers::pi, 2 * std::numbers::pi * (1 - 0.02 / 3.6) });
    auto rig = KawaiiRig::create(Preset::owner(), Style::kawaii, random);
    rig->setScene(SceneFamily::sleep, Animate::no);
    rig->advance(0.02);
    // The head sinks 3.2 points and tilts by −0.1 (no sway in this family); the lids close to 0.92.
    auto pivot = head(*rig).convertPoint({ 40, 30 }, rig->rootLayer().get());
    ASSERT_TRUE(pivot);
    EXPECT_NEAR(pivot->y, 30 - 3.2, 1e-9);
    // For a turn around the z axis the m12 entry is the sine of the angle, which lets the tilt be
    // read without the translation getting in the way.
    EXPECT_NEAR(head(*rig).transform().m12, std::sin(-0.1), 1e-9);
    // The scale is the part of the lid's height that is drawn: 0.001 is open, 0.92 nearly shut.
    EXPECT_EQ(test::findLayer(head(*rig), "lidL")->transform(), kit::Transform3D::makeScale(1, 0.92, 1));
    EXPECT_EQ(test::findLayer(head(*rig), "lidR")->transform(), kit::Transform3D::makeScale(1, 0.92, 1));

    // Dozing dims the props.
    rig->setScene(SceneFamily::food, Animate::no);
    rig->set(vidar::VitalMode::dozing());
    // The dimming approaches its value gradually. Ten seconds of steps bring it within the
    // tolerance of 0.4 checked below.
    for (int i = 0; i < 100; ++i)
        rig->advance(0.1);
    EXPECT_NEAR(rig->scene().front()->opacity(), 0.4, 0.004);
}

// Checks plain storage of the setters and the length of a glance, which is counted in the time
// passed to advance().
TEST(KawaiiRig, ContractSettersStoreWhatTheyAreGiven)
{
    test::AnimationTime time;
    auto rig = KawaiiRig::create(Preset::owner(), Style::kawaii);
    rig->setNow(vidar::AppCategory::coding);
    EXPECT_EQ(rig->now(), vidar::AppCategory::coding);
    rig->set(vidar::VitalMode::night());
    EXPECT_EQ(rig->mode(), vidar::VitalMode::night());

    // A glance is held for the rig's own steps, whatever the media clock does.
    rig->glance({ 70, 80 }, 1.5);
    EXPECT_EQ(rig->lookTarget(), kit::Point(70, 80));
    EXPECT_TRUE(rig->isGlancing());
    time.advance(10);
    EXPECT_TRUE(rig->isGlancing());
    // 1.4 seconds are still inside the glance of 1.5; the 0.2 that follow make 1.6 and end it.
    rig->advance(1.4);
    EXPECT_TRUE(rig->isGlancing());
    rig->advance(0.2);
    EXPECT_FALSE(rig->isGlancing());
    // The end of a glance does not clear the point looked at. It stays until setLookTarget()
    // changes it.
    EXPECT_EQ(rig->lookTarget(), kit::Point(70, 80));
    rig->setLookTarget(std::nullopt);
    EXPECT_EQ(rig->lookTarget(), std::nullopt);
}

// Extreme 64-bit levels would overflow in any arithmetic done before they are brought into range,
// and could put infinite or undefined coordinates into the paths. A full beard is chosen so that
// the jaw goes into that shape as well as the face.
TEST(KawaiiRig, SurvivesWildLevels)
{
    Preset wild = Preset::owner();
    wild.jaw = std::numeric_limits<int64_t>::min();
    wild.eyeScale = std::numeric_limits<int64_t>::max();
    wild.browWeight = std::numeric_limits<int64_t>::min();
    wild.noseSize = std::numeric_limits<int64_t>::max();
    wild.glassesIndex = std::numeric_limits<int64_t>::min();
    wild.facialHair = Preset::FacialHair::full;
    for (Style style : kStyles) {
        SCOPED_TRACE(style.rawValue());
        auto rig = KawaiiRig::create(wild, style);
        EXPECT_TRUE(test::allPathsFinite(*rig->rootLayer()));
        // The largest jaw goes in through apply(), so both ways of building the parts meet an
        // extreme value.
        wild.jaw = std::numeric_limits<int64_t>::max();
        rig->apply(wild, Animate::no);
        EXPECT_TRUE(test::allPathsFinite(*rig->rootLayer()));
        // Puts the smallest jaw back, because the next style's rig is created from this same
        // preset.
        wild.jaw = std::numeric_limits<int64_t>::min();
    }
}

} // namespace kawaii_rig_test

namespace kawaii_rig_test {

TEST(KawaiiRig, AnimatedRestyleAddsOnePop)
{
    test::AnimationTime time;
    auto rig = vidar::KawaiiRig::create(Preset::owner(), Style::kawaii);
    // As after the rig's first frame on screen, so that changes could animate implicitly.
    kit::Transaction::flush();
    rig->apply(Preset::slot(1), Animate::no);
    EXPECT_TRUE(rig->rootLayer()->animationKeys().empty());

    rig->apply(Preset::slot(2), Animate::yes);
    EXPECT_EQ(rig->rootLayer()->animationKeys(), std::vector<std::string> { "restyle" });
    auto* pop = dynamic_cast<const kit::KeyframeAnimation*>(rig->rootLayer()->animation("restyle"));
    ASSERT_TRUE(pop);
    EXPECT_EQ(pop->keyPath, "transform.scale");
    EXPECT_EQ(pop->values, (std::vector<kit::AnimatableValue> { 1.0, 1.05, 1.0 }));
    // The scale peaks at 0.4 of the duration, 0.4 * 0.28 = 0.112 seconds in, and takes the
    // remaining 0.168 to settle.
    EXPECT_EQ(pop->keyTimes, (std::vector<double> { 0, 0.4, 1 }));
    EXPECT_EQ(pop->duration, 0.28);
    EXPECT_EQ(pop->timingFunction, kit::TimingFunction::easeOut());
    // The model value is left alone.
    EXPECT_EQ(rig->rootLayer()->transform(), kit::Transform3D());

    // Another animated restyle replaces the pop rather than stacking a second one.
    rig->apply(Preset::slot(3), Animate::yes);
    // Adding an animation under a key already in use replaces the earlier one, so quick restyles
    // in a row do not add up to a larger pop.
    EXPECT_EQ(rig->rootLayer()->animationKeys().size(), 1u);
}

TEST(KawaiiRig, ANewMoodMovesTheMouth)
{
    test::AnimationTime time;
    auto rig = vidar::KawaiiRig::create(Preset::owner(), Style::kawaii);
    auto* mouth = test::findShape(*rig->rootLayer(), "mouth");
    kit::Transaction::flush();
    // The rig starts out neutral, so this sets the mood it already has and must not start a move.
    rig->set(Mood::neutral);
    EXPECT_FALSE(mouth->hasAnimations());

    rig->set(Mood::down);
    auto* move = dynamic_cast<const kit::BasicAnimation*>(mouth->animation("mood"));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->duration, 0.35);
    EXPECT_EQ(move->timingFunction, kit::TimingFunction::easeInEaseOut());
    kit::Path frown;
    frown.moveTo({ 35.5, 46.5 });
    // The control point now lies above the ends, and the middle rises to (46.5 + 48.9) / 2 = 47.7,
    // which turns the corners down.
    frown.addQuadCurveTo({ 44.5, 46.5 }, { 40, 48.9 });
    EXPECT_EQ(mouth->path(), frown);
    // The animation ends at the path the layer already holds, so the mouth does not jump when the
    // animation is removed.
    EXPECT_EQ(move->toValue, kit::AnimatableValue(frown));
    // Only the explicit move: no implicit animation of the path besides it.
    EXPECT_EQ(mouth->animationKeys(), std::vector<std::string> { "mood" });

    // After a restyle the new mouth shows the mood's curve at once.
    rig->apply(Preset::slot(0), Animate::no);
    // apply() builds a new mouth layer, so it has to be looked up again; the pointer from before
    // the restyle no longer leads to the mouth on screen.
    auto* newMouth = test::findShape(*rig->rootLayer(), "mouth");
    EXPECT_NE(newMouth, mouth);
    EXPECT_EQ(newMouth->path(), frown);
    EXPECT_FALSE(newMouth->hasAnimations());
}

} // namespace kawaii_rig_test

namespace kawaii_rig_test {

// Searches the layer and everything below it, stopping at the first animation found, so one call
// on the root covers the whole rig.
bool anyAnimations(const kit::Layer& layer)
{
    if (layer.hasAnimations())
        return true;
    for (const auto& sublayer : layer.sublayers()) {
        if (anyAnimations(*sublayer))
            return true;
    }
    return false;
}

// The rig works out each frame itself in advance(), so the property changes made there must not
// trigger implicit animations, which would lag behind the computed values. Scene changes,
// mirroring and dozing are mixed in because each of them touches layers too.
TEST(KawaiiRig, FramesAndSceneChangesNeverAnimateBehindTheRigsBack)
{
    test::AnimationTime time;
    auto rig = vidar::KawaiiRig::create(Preset::slot(2), Style::sticker);
    kit::Transaction::flush();
    rig->setScene(SceneFamily::motion, Animate::yes);
    rig->setSceneMirrored(true);
    // 40 steps at 24 per second are about 1.67 seconds, long enough for the scene's fade to run
    // from start to end. The flush after each step commits the layers, as a frame on screen would,
    // so that later changes could animate.
    for (int i = 0; i < 40; ++i) {
        rig->advance(1.0 / 24);
        kit::Transaction::flush();
    }
    rig->setScene(SceneFamily::altered, Animate::no);
    rig->set(vidar::VitalMode::dozing());
    for (int i = 0; i < 10; ++i)
        rig->advance(1.0 / 24);
    EXPECT_FALSE(anyAnimations(*rig->rootLayer()));
}

} // namespace kawaii_rig_test

namespace kawaii_rig_test {

// The x where the sticker face's fill begins (left) or ends (right) at height y.
double stickerFaceEdge(double y, bool left)
{
    // Walks from the middle line in steps of 0.001 and returns the last x still inside the fill,
    // so the result falls short of the true edge by less than one step. The height has to cross
    // the face at x 40; otherwise the walk ends at once and 40 comes back.
    kit::Path face = RigPaths::stickerFacePath();
    double x = 40;
    double step = left ? -0.001 : 0.001;
    while (face.contains({ x + step, y }))
        x += step;
    return x;
}

// Every point of a path's outline, finely.
std::vector<kit::Point> outlinePoints(const kit::Path& path)
{
    // Curves are broken into short lines that stay within 0.01 of them. The points of all pieces
    // go into one list, which is enough because callers test them one at a time.
    std::vector<kit::Point> points;
    for (const auto& polyline : path.flattened(0.01))
        points.insert(points.end(), polyline.begin(), polyline.end());
    return points;
}

// The sticker face is shaped differently from the round ones, so tattoo, beard and ears are
// checked against its actual fill by geometry and not by fixed coordinates alone.
TEST(KawaiiRig, TheStickerFaceHoldsWhatSitsOnIt)
{
    kit::Path face = RigPaths::stickerFacePath();
    // Half the face's outline: what lies on the face clears it.
    const double outline = 1.1;

    for (auto tattoo : { Preset::Tattoo::cross, Preset::Tattoo::dots }) {
        SCOPED_TRACE(int(tattoo));
        Preset preset = plain();
        preset.tattoo = tattoo;
        auto rig = KawaiiRig::create(preset, Style::sticker);
        for (kit::Point p : outlinePoints(*test::findShape(head(*rig), "tattoo")->path())) {
            // Shifting each point by 1.1 to all four sides asks for a margin and not just for a
            // point on the face: a tattoo that touched the face's outline would fail.
            for (kit::Point d :
                { kit::Point { outline, 0 }, { -outline, 0 }, { 0, outline }, { 0, -outline } })
                ASSERT_TRUE(face.contains({ p.x + d.x, p.y + d.y })) << p.x << "," << p.y;
        }
        // Still on the right cheek, below the eye.
        EXPECT_GT(test::findShape(head(*rig), "tattoo")->path()->bounds().minX(), 48);
    }

    // The full beard follows the sticker face's own jaw line: out to the face's edge at the jaw
    // line's height, down to its chin, never beyond it.
    Preset bearded = plain();
    bearded.facialHair = Preset::FacialHair::full;
    auto rig = KawaiiRig::create(bearded, Style::sticker);
    const kit::Path& beard = *test::findShape(head(*rig), "beard")->path();
    EXPECT_EQ(beard, RigPaths::stickerBeardPath());
    kit::Rect bounds = beard.bounds();
    // The beard is widest where it meets the face at y 55. The edge found by walking is off by at
    // most 0.001, well inside the tolerance.
    EXPECT_NEAR(bounds.minX(), stickerFaceEdge(55, true), 0.01);
    EXPECT_NEAR(bounds.maxX(), stickerFaceEdge(55, false), 0.01);
    EXPECT_NEAR(bounds.minY(), 35, 0.01);
    for (kit::Point p : outlinePoints(beard)) {
        // A hair's breadth towards the middle of the band is on the face.
        double dx = 40 - p.x, dy = 48 - p.y;
        // Turns the offset into a direction, so the point moves by the same 0.02 towards (40, 48)
        // however far away it is.
        double length = std::hypot(dx, dy);
        // Beard and face share part of their edge, where whether a point counts as inside is a
        // matter of rounding. The nudge of 0.02 is larger than the 0.01 allowed when the curves
        // were flattened, so a beard that follows the edge passes.
        ASSERT_TRUE(face.contains({ p.x + 0.02 * dx / length, p.y + 0.02 * dy / length }))
            << p.x << "," << p.y;
    }

    // The ears tuck under the face's outline as they do under the round face, and still show.
    auto ears = test::findAll(head(*rig), "ear");
    ASSERT_EQ(ears.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        kit::Rect ear = dynamic_cast<const kit::ShapeLayer*>(ears[i])->path()->bounds();
        double inner = i == 0 ? ear.maxX() : ear.minX();
        double outer = i == 0 ? ear.minX() : ear.maxX();
        // The sign leads from the ear's inner edge into the ear itself: -1, to the left, for the
        // left ear and 1 for the right one.
        double inward = i == 0 ? -1 : 1;
        // A point 1.1 into the ear from its inner edge is still on the face, so the face's outline
        // covers the join and no gap opens.
        EXPECT_TRUE(face.contains({ inner + inward * outline, 58 }));
        // 2.2 in from the outer edge the ear is already clear of the face, so at least that much
        // of it stays visible.
        EXPECT_FALSE(face.contains({ outer - inward * 2 * outline, 58 }));
        // 18 and 62 are the round face's ear centres, 13 and 67, each moved five points inwards.
        EXPECT_NEAR(ear.midX(), i == 0 ? 18 : 62, 1e-9);
    }
}

// The counterpart to the sticker case: on the round faces the ears stay centred on 13 and 67, and
// the beard still follows the jaw level.
TEST(KawaiiRig, TheRoundFacesKeepTheirEarsAndBeards)
{
    for (Style style : { Style::kawaii, Style::hybrid }) {
        SCOPED_TRACE(style.rawValue());
        Preset bearded = plain();
        bearded.facialHair = Preset::FacialHair::full;
        bearded.jaw = 1;
        auto rig = KawaiiRig::create(bearded, style);
        EXPECT_EQ(test::findShape(head(*rig), "beard")->path(), RigPaths::fullBeardPath(1));
        auto ears = test::findAll(head(*rig), "ear");
        ASSERT_EQ(ears.size(), 2u);
        EXPECT_NEAR(dynamic_cast<const kit::ShapeLayer*>(ears[0])->path()->bounds().midX(), 13, 1e-9);
        EXPECT_NEAR(dynamic_cast<const kit::ShapeLayer*>(ears[1])->path()->bounds().midX(), 67, 1e-9);
    }
}

} // namespace kawaii_rig_test
