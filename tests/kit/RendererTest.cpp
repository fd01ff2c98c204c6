/*
 * Builds small layer trees, draws them and checks single pixels against values worked out from the
 * geometry. Apart from the last two tests, each one puts layers under a root from makeRoot, draws
 * it with test::render and samples the result at points in the root's coordinates, y up; Rendered
 * turns a point into a pixel. The tests share only constants and small builders, so each can run
 * alone. Samples sit away from antialiased edges unless the edge itself is measured, which is why
 * empty places can be compared with exactly zero.
 */
#include "kit/Renderer.h"

#include "RenderSupport.h"
#include "kit/GradientLayer.h"
#include "kit/ShapeLayer.h"
#include "support/TestOutput.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace renderer_test {

using kit::Color;
using kit::Path;
using kit::Point;
using kit::Rect;
using kit::ShapeLayer;
using test::makeRoot;
using test::render;

constexpr double pi = std::numbers::pi;
const Color red { 1, 0, 0, 1 };
const Color blue { 0, 0, 1, 1 };
const Color green { 0, 1, 0, 1 };

// The default tolerance lets a channel be two 8-bit steps off but not three. An exact match would
// fail for values such as 0.5, whose nearest 8-bit neighbours are 127/255 (0.498) and 128/255
// (0.502).
void expectColor(const Color& actual, const Color& expected, double tolerance = 2.5 / 255)
{
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

// Sets neither bounds nor position, so the path's coordinates act as coordinates of the parent
// layer until a caller moves the shape.
std::shared_ptr<ShapeLayer> filled(const Path& path, const Color& color)
{
    auto shape = ShapeLayer::create();
    shape->setPath(path);
    shape->setFillColor(color);
    return shape;
}

// The frame is given in the parent's coordinates, so a box nested in another box starts from that
// box's lower left corner, not from the root's.
std::shared_ptr<kit::Layer> box(const Rect& frame, const Color& color)
{
    auto layer = kit::Layer::create();
    layer->setFrame(frame);
    layer->setBackgroundColor(color);
    return layer;
}

TEST(Renderer, FilledCircleHasItsColourInsideAndNothingOutside)
{
    for (double scale : { 1.0, 2.0 }) {
        SCOPED_TRACE(scale);
        auto root = makeRoot(100, 100);
        root->addSublayer(filled(Path::ellipse({ 25, 25, 50, 50 }), red));
        auto out = render(*root, { 100, 100 }, scale);
        // Stops here if the size is wrong, since the samples below would then read the wrong
        // pixels. At scale 2 the image is 200 wide and point (50, 50) is pixel (100, 100).
        ASSERT_EQ(out.image.width(), static_cast<int>(100 * scale));
        expectColor(out.at({ 50, 50 }), red);
        expectColor(out.at({ 30, 50 }), red);
        EXPECT_EQ(out.alpha({ 10, 10 }), 0);
        EXPECT_EQ(out.alpha({ 90, 50 }), 0);
        // (27, 27) is 23 points from the centre on both axes, about 32.5 away, while the radius is
        // 25.
        EXPECT_EQ(out.alpha({ 27, 27 }), 0); // inside the square, outside the circle
    }
}

TEST(Renderer, YGrowsUpwardsInPointsAndDownwardsInPixels)
{
    // A root that isn't square keeps a mix-up of width and height from going unnoticed. At scale 2
    // the image has 100 rows, and the box, 10 points high at y = 0, fills rows 80 to 99; the point
    // (50, 5) falls in row (50 - 5) × 2 = 90.
    auto root = makeRoot(100, 50);
    root->addSublayer(box({ 0, 0, 100, 10 }, blue));
    auto out = render(*root, { 100, 50 }, 2);
    expectColor(out.image.colorAt(10, 99), blue); // bottom pixel row
    EXPECT_EQ(out.image.colorAt(10, 0).alpha, 0); // top pixel row
    expectColor(out.at({ 50, 5 }), blue);
}

TEST(Renderer, ShapeWithoutBoundsDrawsInItsParentsCoordinatesAtItsPosition)
{
    auto root = makeRoot(100, 100);
    auto wisp = filled(Path::rect({ 0, 0, 4, 10 }), green);
    // The path spans 0...4 by 0...10, so the position moves it to 40...44 by 11...21. The samples
    // at x = 38 and y = 9 each lie two points outside it.
    wisp->setPosition({ 40, 11 }); // steam wisp placed by position only
    root->addSublayer(wisp);
    auto out = render(*root, { 100, 100 });
    expectColor(out.at({ 42, 15 }), green);
    EXPECT_EQ(out.alpha({ 38, 15 }), 0);
    EXPECT_EQ(out.alpha({ 42, 9 }), 0);
}

TEST(Renderer, ChildDoesNotLeakPastARoundedClippingParent)
{
    auto make = [](bool masks) {
        auto root = makeRoot(200, 200);
        auto card = box({ 50, 50, 100, 100 }, blue);
        card->setCornerRadius(30);
        card->setMasksToBounds(masks);
        // In root coordinates this child covers the whole 200 × 200 area, so whatever is missing
        // from the picture was cut by the card and not by the child's own edge.
        card->addSublayer(box({ -50, -50, 200, 200 }, green));
        root->addSublayer(card);
        return render(*root, { 200, 200 });
    };
    auto clipped = make(true);
    expectColor(clipped.at({ 100, 100 }), green);
    expectColor(clipped.at({ 55, 100 }), green);
    // The corner's arc is centred at (80, 80) with radius 30. The sample is 28 away on both axes,
    // about 39.6 in all, so it is inside the square bounds but outside the rounded ones.
    EXPECT_EQ(clipped.alpha({ 52, 52 }), 0); // cut corner
    EXPECT_EQ(clipped.alpha({ 148, 148 }), 0);
    EXPECT_EQ(clipped.alpha({ 20, 100 }), 0); // outside the card
    EXPECT_EQ(clipped.alpha({ 100, 170 }), 0);

    // The same tree without clipping must show green at two of the points that were empty above,
    // which proves the clip emptied them.
    auto unclipped = make(false);
    expectColor(unclipped.at({ 52, 52 }), green);
    expectColor(unclipped.at({ 20, 100 }), green);
}

TEST(Renderer, BackgroundIsRoundedWithoutClippingSublayers)
{
    auto root = makeRoot(100, 100);
    auto card = box({ 0, 0, 100, 100 }, blue);
    // With radius 40 only x = 40...60 of the bottom edge stays straight. (50, 2) is on that
    // stretch, while (2, 2) is about 53.7 from the arc's centre at (40, 40) and so is cut away.
    card->setCornerRadius(40);
    root->addSublayer(card);
    auto out = render(*root, { 100, 100 });
    EXPECT_EQ(out.alpha({ 2, 2 }), 0);
    expectColor(out.at({ 50, 2 }), blue);
}

TEST(Renderer, GroupOpacityCompositesTheSubtreeOnce)
{
    auto root = makeRoot(100, 100);
    auto group = kit::Layer::create();
    group->setFrame({ 0, 0, 100, 100 });
    // The opacity belongs to the group, not to the boxes. Fading each box by itself would give the
    // overlap, 40...60 on both axes, an alpha of 1 - 0.5 × 0.5 = 0.75 with red showing through.
    group->setOpacity(0.5);
    group->addSublayer(box({ 10, 10, 50, 50 }, red));
    group->addSublayer(box({ 40, 40, 50, 50 }, blue));
    root->addSublayer(group);
    auto out = render(*root, { 100, 100 });
    // Alone, each child is at half alpha; where they overlap the top child covers the other before
    // the fade, so the overlap is at half alpha too, in the top child's colour.
    expectColor(out.at({ 20, 20 }), red.withAlpha(0.5));
    expectColor(out.at({ 80, 80 }), blue.withAlpha(0.5));
    expectColor(out.at({ 50, 50 }), blue.withAlpha(0.5));
}

TEST(Renderer, HiddenAndTransparentLayersDrawNothing)
{
    auto root = makeRoot(100, 100);
    auto hidden = box({ 0, 0, 50, 50 }, red);
    hidden->setHidden(true);
    // This child is neither hidden nor transparent itself, so it can only be missing because
    // hiding a layer takes its whole subtree with it.
    hidden->addSublayer(box({ 0, 0, 10, 10 }, green));
    auto invisible = box({ 50, 50, 50, 50 }, red);
    invisible->setOpacity(0);
    root->addSublayer(hidden);
    root->addSublayer(invisible);
    auto out = render(*root, { 100, 100 });
    // The low threshold counts a pixel from an alpha of 3/255 up, so even a faint trace fails the
    // test.
    EXPECT_EQ(test::ink(out.image, 0.01).count, 0);
}

TEST(Renderer, PresentedValuesAreDrawnInsteadOfModelValues)
{
    auto root = makeRoot(100, 100);
    auto layer = box({ 0, 0, 20, 20 }, red);
    // The model keeps the layer centred at (10, 10). The presented position moves its centre to
    // (70, 70), so the 20 × 20 square must appear at 60...80 and leave nothing at the old place.
    layer->setPresentedValue(kit::LayerKey::position, Point { 70, 70 });
    layer->setPresentedValue(kit::LayerKey::backgroundColor, blue);
    root->addSublayer(layer);
    auto out = render(*root, { 100, 100 });
    EXPECT_EQ(out.alpha({ 10, 10 }), 0);
    expectColor(out.at({ 70, 70 }), blue);
}

TEST(Renderer, SiblingsStackByZPositionThenInsertion)
{
    auto root = makeRoot(100, 100);
    auto lifted = box({ 0, 0, 60, 60 }, red);
    // Red is inserted first and would lie at the bottom by insertion order alone. At (55, 55) all
    // three boxes overlap and the z position must still bring red to the front.
    lifted->setZPosition(100);
    root->addSublayer(lifted);
    root->addSublayer(box({ 30, 30, 60, 60 }, blue));
    root->addSublayer(box({ 50, 50, 10, 10 }, green));
    auto out = render(*root, { 100, 100 });
    expectColor(out.at({ 45, 45 }), red);
    expectColor(out.at({ 70, 70 }), blue);
    expectColor(out.at({ 55, 55 }), red);
}

TEST(Renderer, TransformTurnsAboutTheAnchorPoint)
{
    auto root = makeRoot(100, 100);
    // A bar 40 × 10 centred at (50, 50), turned a quarter: it becomes upright.
    auto bar = box({ 30, 45, 40, 10 }, red);
    // The turn keeps the centre and swaps the extents: 30...70 by 45...55 becomes 45...55 by
    // 30...70. The samples at y = 65 and y = 35 are covered only after the turn, those at x = 35
    // and x = 65 only before it.
    bar->setTransform(kit::Transform3D::makeRotation(pi / 2, 0, 0, 1));
    root->addSublayer(bar);
    auto out = render(*root, { 100, 100 });
    expectColor(out.at({ 50, 65 }), red);
    expectColor(out.at({ 50, 35 }), red);
    EXPECT_EQ(out.alpha({ 35, 50 }), 0);
    EXPECT_EQ(out.alpha({ 65, 50 }), 0);
}

TEST(Renderer, FillRulesDecideTheHole)
{
    Path ring = Path::ellipse({ 10, 10, 80, 80 });
    // Both ellipses wind the same way, so the centre has winding number 2. That is not zero, so
    // nonZero fills it; it is even, so evenOdd leaves it empty.
    ring.addEllipse({ 35, 35, 30, 30 });
    for (auto rule : { kit::FillRule::nonZero, kit::FillRule::evenOdd }) {
        auto root = makeRoot(100, 100);
        auto shape = filled(ring, red);
        shape->setFillRule(rule);
        root->addSublayer(shape);
        auto out = render(*root, { 100, 100 });
        expectColor(out.at({ 20, 50 }), red);
        EXPECT_EQ(out.alpha({ 50, 50 }), rule == kit::FillRule::nonZero ? 1 : 0);
    }
}

TEST(Renderer, StrokesHonourCapsAndDashes)
{
    auto root = makeRoot(120, 60);
    Path line;
    line.moveTo({ 10, 40 });
    line.addLineTo({ 110, 40 });
    auto dashed = ShapeLayer::create();
    dashed->setPath(line);
    dashed->setFillColor(std::nullopt);
    dashed->setStrokeColor(blue);
    dashed->setLineWidth(4);
    // Five points on and four off repeat every 9 points from the line's start at x = 10, so dashes
    // begin at 10, 19, 28 and so on. The samples take the middle of the first two dashes and of
    // the gap between them.
    dashed->setLineDashPattern({ 5, 4 });
    root->addSublayer(dashed);

    Path stub;
    stub.moveTo({ 20, 15 });
    stub.addLineTo({ 30, 15 });
    // The fill colour is left alone here, as a path of a single straight segment encloses no area
    // to fill. With width 6 the cap has radius 3 and ends at x = 17, between the samples at 18 and
    // 16.
    auto rounded = ShapeLayer::create();
    rounded->setPath(stub);
    rounded->setStrokeColor(red);
    rounded->setLineWidth(6);
    rounded->setLineCap(kit::LineCap::round);
    root->addSublayer(rounded);

    auto out = render(*root, { 120, 60 }, 2);
    expectColor(out.at({ 12.5, 40 }), blue); // first dash: 10...15
    EXPECT_LT(out.alpha({ 17, 40 }), 0.05); // gap: 15...19
    expectColor(out.at({ 21.5, 40 }), blue); // second dash: 19...24
    EXPECT_LT(out.alpha({ 12.5, 43 }), 0.05); // 2 points wide on each side
    expectColor(out.at({ 18, 15 }), red); // the round cap reaches 3 points past the end
    EXPECT_LT(out.alpha({ 16, 15 }), 0.05);
}

TEST(Renderer, InvalidDashPatternsDrawSolidInsteadOfStoppingTheRender)
{
    auto root = makeRoot(100, 20);
    Path line;
    line.moveTo({ 0, 10 });
    line.addLineTo({ 100, 10 });
    auto shape = ShapeLayer::create();
    shape->setPath(line);
    shape->setStrokeColor(red);
    shape->setLineWidth(4);
    // Cairo refuses a dash pattern whose lengths are all zero and puts the context into an error
    // state that lasts, after which further drawing is ignored. The pattern must therefore be
    // caught before it reaches cairo.
    shape->setLineDashPattern({ 0, 0 });
    root->addSublayer(shape);
    root->addSublayer(box({ 90, 0, 10, 5 }, blue)); // drawn after: the context must still work
    auto out = render(*root, { 100, 20 });
    expectColor(out.at({ 50, 10 }), red);
    expectColor(out.at({ 95, 2 }), blue);
}

TEST(Renderer, BordersLieInsideTheBoundsAboveSublayers)
{
    auto root = makeRoot(100, 100);
    auto card = box({ 0, 0, 100, 100 }, blue);
    card->setBorderWidth(4);
    card->setBorderColor(red);
    // The child covers the card completely, so red at the rim can only come from a border drawn
    // after the sublayers. The border takes the outer 4 points, hence red at x = 1 and green at x
    // = 5.
    card->addSublayer(box({ 0, 0, 100, 100 }, green));
    root->addSublayer(card);
    auto out = render(*root, { 100, 100 });
    expectColor(out.at({ 1, 50 }), red);
    expectColor(out.at({ 50, 98.5 }), red);
    expectColor(out.at({ 50, 50 }), green);
    expectColor(out.at({ 5, 50 }), green);
}

TEST(Renderer, AxialGradientRunsFromStartPointToEndPoint)
{
    auto root = makeRoot(100, 100);
    auto surface = kit::GradientLayer::create();
    surface->setFrame({ 0, 0, 100, 100 });
    surface->setColors({ red, blue });
    // Start and end points are fractions of the bounds, with y up, so (0.5, 1) is the middle of
    // the top edge.
    surface->setStartPoint({ 0.5, 1 }); // top
    surface->setEndPoint({ 0.5, 0 }); // bottom
    root->addSublayer(surface);
    auto out = render(*root, { 100, 100 });
    // The sampled pixel is the second row, whose centre is 1.5 points below the top. That is 1.5%
    // of the way to blue, so red is about 0.985 and the limit has to stay below 1.
    EXPECT_GT(out.at({ 50, 99 }).red, 0.97);
    EXPECT_GT(out.at({ 50, 1 }).blue, 0.97);
    auto middle = out.at({ 50, 50 });
    EXPECT_NEAR(middle.red, 0.5, 0.03);
    EXPECT_NEAR(middle.blue, 0.5, 0.03);
    EXPECT_NEAR(middle.alpha, 1, 0.01);
}

TEST(Renderer, RadialGradientSpreadsFromTheStartPoint)
{
    auto root = makeRoot(100, 100);
    auto glow = kit::GradientLayer::create();
    glow->setFrame({ 0, 0, 100, 100 });
    glow->setType(kit::GradientType::radial);
    // Both stops have the same red and differ only in alpha, so the samples can read the
    // gradient's progress from alpha alone.
    glow->setColors({ red, red.withAlpha(0) });
    glow->setLocations({ 0, 1 });
    glow->setStartPoint({ 0.5, 0.5 });
    glow->setEndPoint({ 1, 1 }); // radius: half the width and half the height
    root->addSublayer(glow);
    auto out = render(*root, { 100, 100 });
    EXPECT_GT(out.alpha({ 50, 50 }), 0.97);
    // The radius is 50 on both axes, so 25 points from the centre is half-way and gives alpha 0.5.
    // (95, 95) is about 63.6 away, past the last stop, and stays transparent.
    EXPECT_NEAR(out.alpha({ 75, 50 }), 0.5, 0.04);
    EXPECT_NEAR(out.alpha({ 50, 25 }), 0.5, 0.04);
    EXPECT_LT(out.alpha({ 99, 50 }), 0.03);
    EXPECT_LT(out.alpha({ 95, 95 }), 0.01);
}

TEST(Renderer, ShadowFollowsTheLayersAlphaBlurredAndOffset)
{
    auto root = makeRoot(200, 200);
    auto hand = kit::Layer::create();
    // In root coordinates the red square covers 75...125 by 105...155. Its shadow, moved down 30,
    // covers 75...125 by 75...125, so the strip y = 75...105 shows the shadow alone. The samples
    // at y = 95 lie in that strip.
    hand->setFrame({ 50, 80, 100, 100 });
    hand->setShadowOpacity(1);
    hand->setShadowRadius(6);
    hand->setShadowOffset({ 0, -30 });
    hand->addSublayer(filled(Path::rect({ 25, 25, 50, 50 }), red));
    root->addSublayer(hand);
    auto out = render(*root, { 200, 200 });
    expectColor(out.at({ 100, 130 }), red); // the shape itself, on top
    // Below the shape, in the middle of the shadow 30 points down.
    auto shadow = out.at({ 100, 95 });
    // This layer has no background, so the shadow has to be taken from its sublayer's alpha. It
    // must not take the sublayer's colour, which is why red is checked to be near zero.
    EXPECT_NEAR(shadow.alpha, 1, 0.03);
    EXPECT_LT(shadow.red, 0.05);
    // The blur makes a soft edge: half-way at the edge, fading out a few sigmas away.
    EXPECT_NEAR(out.alpha({ 125, 95 }), 0.5, 0.08);
    // The limits fit a Gaussian edge with the radius, 6, as its sigma: half a sigma inside the
    // edge at x = 125 gives about 0.69, half a sigma outside about 0.31, and 2.5 sigmas outside
    // less than 0.01.
    double inside = out.alpha({ 122, 95 });
    double outside = out.alpha({ 128, 95 });
    EXPECT_GT(inside, 0.6);
    EXPECT_LT(outside, 0.4);
    EXPECT_GT(outside, 0.05);
    EXPECT_LT(out.alpha({ 140, 95 }), 0.01);
}

TEST(Renderer, ShadowPathCastsAShadowForALayerThatDrawsNothing)
{
    // The card's far shadow: a layer with nothing but a shadow path.
    auto root = makeRoot(200, 200);
    auto shadow = kit::Layer::create();
    // With the offset the shadow covers 50...142 by 42...154. The sample at (96, 96) is more than
    // three radii from each edge, so it shows the full shadow opacity with no loss to the blur.
    shadow->setFrame({ 50, 50, 92, 112 });
    shadow->setShadowPath(Path::roundedRect({ 0, 0, 92, 112 }, 24));
    shadow->setShadowOpacity(0.32);
    shadow->setShadowOffset({ 0, -8 });
    shadow->setShadowRadius(12);
    root->addSublayer(shadow);
    auto out = render(*root, { 200, 200 }, 2);
    EXPECT_NEAR(out.alpha({ 96, 96 }), 0.32, 0.02);
    EXPECT_LT(out.alpha({ 96, 150 + 40 }), 0.01);
    // Both points are 5 points outside the frame, one below y = 50 and one above y = 162. Without
    // the offset they would be equally dark; moved down 8, the shadow is stronger below.
    EXPECT_GT(out.alpha({ 96, 45 }), out.alpha({ 96, 167 }));
}

TEST(Renderer, MasksToBoundsClipsTheLayersOwnShadow)
{
    auto root = makeRoot(200, 200);
    auto layer = box({ 50, 50, 100, 100 }, red);
    layer->setShadowOpacity(1);
    // The shadow reaches down to y = 30 and the layer ends at y = 50, so (100, 40) sees only
    // shadow, five radii inside its edge.
    layer->setShadowOffset({ 0, -20 });
    layer->setShadowRadius(2);
    root->addSublayer(layer);
    EXPECT_GT(render(*root, { 200, 200 }).alpha({ 100, 40 }), 0.9);
    // The same tree is drawn again after the change, so the second picture must follow the new
    // setting and keep nothing from the first.
    layer->setMasksToBounds(true);
    EXPECT_EQ(render(*root, { 200, 200 }).alpha({ 100, 40 }), 0);
}

TEST(Renderer, MaskLayerKeepsOnlyWhatItCovers)
{
    auto root = makeRoot(100, 100);
    auto tile = box({ 0, 0, 100, 100 }, red);
    // The mask counts by its alpha only: its black must not show up in the red and blue samples
    // below. Its path lies in the tile's coordinates, and (3, 3) is about 66.5 from the centre of
    // a circle of radius 50.
    auto mask = filled(Path::ellipse({ 0, 0, 100, 100 }), Color::black());
    tile->setMask(mask);
    tile->addSublayer(box({ 0, 0, 50, 100 }, blue));
    root->addSublayer(tile);
    auto out = render(*root, { 100, 100 });
    expectColor(out.at({ 75, 50 }), red);
    expectColor(out.at({ 25, 50 }), blue); // sublayers are masked too
    EXPECT_EQ(out.alpha({ 3, 3 }), 0);
    EXPECT_EQ(out.alpha({ 97, 97 }), 0);
}

TEST(Renderer, HalfTransparentMaskFadesTheContent)
{
    auto root = makeRoot(100, 100);
    auto tile = box({ 0, 0, 100, 100 }, red);
    tile->setOpacity(0.5);
    tile->setMask(box({ 0, 0, 100, 100 }, Color::black(0.5)));
    root->addSublayer(tile);
    auto out = render(*root, { 100, 100 });
    // The mask's alpha and the layer's opacity multiply: 0.5 × 0.5 = 0.25.
    EXPECT_NEAR(out.alpha({ 50, 50 }), 0.25, 0.01);
}

// A layer that only fills its bounds, masked by one filled shape (a scrim with a hole, a disc), draws what
// the general way draws (the layer and its mask drawn into groups and combined; taken here for a layer
// that also holds an empty sublayer), wherever the shape or the bounds end.
TEST(Renderer, AFillMaskedByAShapeIsTheFillThroughTheShape)
{
    // One layer with its mask. The path and maskAt are in the layer's own coordinates, not the
    // root's, and a radius above zero also selects the looser comparison at the end.
    struct Case {
        const char* what;
        Rect frame;
        double radius;
        double opacity;
        Path path;
        kit::FillRule rule;
        double maskAlpha;
        Point maskAt;
        double scale;
    };
    // The outer rectangle reaches 10 points past the 120 × 90 frames on each side, so even a
    // slightly moved mask leaves the hole as the only mask edge in view. The hole's fractional
    // origin makes its straight edges cover pixels partly.
    Path holed = Path::rect({ -10, -10, 140, 110 });
    holed.addRoundedRect({ 30.3, 20.7, 46, 52 }, 12, kit::CornerCurve::continuous);
    const Case cases[] = {
        { "a scrim with a hole", { 10, 10, 120, 90 }, 0, 1, holed, kit::FillRule::evenOdd, 1, { 0, 0 }, 2 },
        { "the hole, faded, the mask moved by a fraction", { 10.25, 10.5, 120, 90 }, 0, 0.6, holed,
            kit::FillRule::evenOdd, 1, { 0.37, -0.61 }, 1.5 },
        { "non-zero fills the hole", { 10, 10, 120, 90 }, 0, 1, holed, kit::FillRule::nonZero, 1, { 0, 0 },
            1 },
        { "a half-transparent disc past rounded bounds", { 20, 15, 100, 80 }, 18, 0.8,
            Path::ellipse({ -20, -10, 110, 90 }), kit::FillRule::nonZero, 0.5, { 3.5, 2.25 }, 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Draws one case. The two variants differ only in the empty sublayer, which adds no ink
        // but sends the layer down the general way, so a difference between the images comes from
        // the way of drawing.
        auto drawn = [&](bool general) {
            auto root = makeRoot(140, 110);
            root->setBackgroundColor(Color::fromHex(0xE8E4D8));
            auto scrim = box(c.frame, Color::fromHex(0x101018).withAlpha(0.45));
            scrim->setCornerRadius(c.radius);
            scrim->setOpacity(c.opacity);
            auto hole = filled(c.path, Color::black(c.maskAlpha));
            // With the anchor at the lower left, the mask's position is its frame's origin, so
            // maskAt shifts the path directly, without half the size coming into it.
            hole->setAnchorPoint({ 0, 0 });
            hole->setFrame({ c.maskAt, c.frame.size });
            hole->setFillRule(c.rule);
            scrim->setMask(hole);
            if (general)
                scrim->addSublayer(kit::Layer::create());
            root->addSublayer(scrim);
            return render(*root, { 140, 110 }, c.scale).image;
        };
        const kit::Image through = drawn(false);
        const kit::Image general = drawn(true);
        // The loop below reads both images at the same indices, so their sizes must agree first.
        ASSERT_EQ(through.width(), general.width());
        // Only where the shape's edge crosses rounded bounds is a pixel's cover the two edges' overlap
        // instead of the product of their covers.
        int largest = 0;
        // Counts pixels more than 2 steps off, which rounding doesn't explain. Where two edges
        // each cover half a pixel, the product is 0.25, but the true overlap can be anything from
        // 0 to 0.5, so a few larger differences are allowed there.
        int beyondRounding = 0;
        for (int y = 0; y < through.height(); ++y) {
            for (int x = 0; x < through.width(); ++x) {
                const Color a = through.colorAt(x, y), b = general.colorAt(x, y);
                int pixel = 0;
                // A pixel's difference is that of its worst channel, in 8-bit steps, so errors in
                // several channels don't add up.
                for (double d : { a.red - b.red, a.green - b.green, a.blue - b.blue, a.alpha - b.alpha })
                    pixel = std::max(pixel, static_cast<int>(std::lround(std::abs(d) * 255)));
                largest = std::max(largest, pixel);
                beyondRounding += pixel > 2;
            }
        }
        EXPECT_LE(largest, 12);
        // For square bounds this is the stricter check, since no pixel may be more than 2 steps
        // off. With rounded bounds up to 16 pixels may be, and the limit of 12 above still holds
        // for them.
        EXPECT_LE(beyondRounding, c.radius > 0 ? 16 : 0);
        // Something was drawn: within the frame, off the hole, the backdrop is darkened.
        const Point inside { c.frame.minX() + 20, c.frame.minY() + 6 };
        // Two blank images would pass the comparison, so this makes sure the layer is there. The
        // backdrop's red is 232/255, about 0.91; the faintest case covers it with 0.45 × 0.8 × 0.5
        // = 0.18 and still brings it down to about 0.76.
        const Color at = general.colorAt(
            static_cast<int>(inside.x * c.scale), static_cast<int>((110 - inside.y) * c.scale));
        EXPECT_LT(at.red, 0.85);
    }
}

// A card face: red on the left half, blue on the right.
std::shared_ptr<kit::Layer> cardFace()
{
    // The position is the card's centre, so in a 200 × 200 root it covers 50...150 and turns about
    // the vertical line x = 100, where its two colours meet.
    auto card = kit::Layer::create();
    card->setBounds({ 0, 0, 100, 100 });
    card->setPosition({ 100, 100 });
    card->addSublayer(box({ 0, 0, 50, 100 }, red));
    card->addSublayer(box({ 50, 0, 50, 100 }, blue));
    return card;
}

TEST(Renderer, PerspectiveFlipNarrowsAndSkewsTheCard)
{
    auto root = makeRoot(200, 200);
    auto card = cardFace();
    root->addSublayer(card);
    // Measures the card without a transform first, so that the later widths and heights have a
    // known 100 × 100 to be compared with.
    auto flat = test::ink(render(*root, { 200, 200 }).image);
    EXPECT_EQ(flat.width(), 100);
    EXPECT_EQ(flat.height(), 100);

    // The rotation comes first and the projection second, because the projection needs the depth
    // that the turn creates. With the eye 300 away, the left edge comes 43.3 nearer and grows to
    // about 117 high, the right edge goes as far back and shrinks to about 87, and the width is
    // about 51.
    card->setTransform(kit::Transform3D::makeRotation(pi / 3, 0, 1, 0)
                           .concatenating(kit::Transform3D::makePerspective(300)));
    auto out = render(*root, { 200, 200 });
    auto turned = test::ink(out.image);
    // cos 60° = 0.5: about half as wide, and the edge nearer the eye is taller than the far one.
    EXPECT_GT(turned.width(), 40);
    EXPECT_LT(turned.width(), 62);
    auto columnHeight = [&](int x) {
        int count = 0;
        for (int y = 0; y < out.image.height(); ++y)
            count += out.image.colorAt(x, y).alpha > 0.5 ? 1 : 0;
        return count;
    };
    // Measured two columns in from each end, because the outermost columns may be only partly
    // covered and would fall under the 0.5 limit.
    int left = columnHeight(turned.x0 + 2);
    int right = columnHeight(turned.x1 - 2);
    EXPECT_GT(left, right + 10); // rotating by +60° about y brings the left edge towards the eye
    EXPECT_GT(left, 100);
    EXPECT_LT(right, 100);
    // Still red on the left and blue on the right.
    EXPECT_GT(out.image.colorAt(turned.x0 + 4, 100).red, 0.9);
    EXPECT_GT(out.image.colorAt(turned.x1 - 4, 100).blue, 0.9);
}

TEST(Renderer, HalfTurnShowsTheMirroredBack)
{
    auto root = makeRoot(200, 200);
    auto card = cardFace();
    // The turn stops 0.18° short of a half turn, so the card keeps practically its full width.
    // Left and right change places: the red half lands at x > 100 and the blue half at x < 100,
    // and the back is drawn, not left out.
    card->setTransform(kit::Transform3D::makeRotation(pi * 0.999, 0, 1, 0)
                           .concatenating(kit::Transform3D::makePerspective(500)));
    root->addSublayer(card);
    auto out = render(*root, { 200, 200 });
    EXPECT_GT(out.at({ 70, 100 }).blue, 0.9);
    EXPECT_GT(out.at({ 130, 100 }).red, 0.9);
}

TEST(Renderer, EdgeOnCardDrawsNothing)
{
    auto root = makeRoot(200, 200);
    auto card = cardFace();
    // In doubles the cosine of pi / 2 is about 6e-17, not zero, so the transform is only almost
    // singular. A check for an exact zero width would miss it, yet no pixel may be marked.
    card->setTransform(kit::Transform3D::makeRotation(pi / 2, 0, 1, 0));
    root->addSublayer(card);
    EXPECT_EQ(test::ink(render(*root, { 200, 200 }).image, 0.01).count, 0);
}

TEST(Renderer, ContentsImageFollowsItsGravity)
{
    // 20 × 10 pixels: red on the left half, blue on the right.
    auto image = std::make_shared<kit::Image>(20, 10);
    // Pixels are 32-bit words with alpha in the top byte, then red, green and blue. Rows follow
    // each other without padding, so the index is y × 20 + x.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            image->pixels()[y * 20 + x] = x < 10 ? 0xFFFF0000 : 0xFF0000FF;
    auto root = makeRoot(100, 100);
    auto stretched = kit::Layer::create();
    stretched->setFrame({ 0, 0, 100, 50 });
    stretched->setContents(image);
    root->addSublayer(stretched);
    auto disc = kit::Layer::create();
    disc->setFrame({ 0, 50, 100, 50 });
    disc->setContents(image);
    disc->setContentsGravity(kit::ContentsGravity::resizeAspect);
    root->addSublayer(disc);
    auto out = render(*root, { 100, 100 });
    expectColor(out.at({ 10, 25 }), red);
    expectColor(out.at({ 90, 25 }), blue);
    // Fitted: 100 × 50 holds the 2:1 image exactly, so it fills the frame as well.
    expectColor(out.at({ 10, 75 }), red);

    // Changes the layer already in the tree. Filling a 50 × 50 frame takes a scale of 5 on the
    // height, giving a 100 × 50 image centred at x = 25; it spans -25...75 and its colours meet at
    // x = 25, between the two samples.
    disc->setFrame({ 0, 50, 50, 50 });
    disc->setMasksToBounds(true);
    disc->setContentsGravity(kit::ContentsGravity::resizeAspectFill);
    auto filledOut = render(*root, { 100, 100 });
    // Filled into a square: the image is scaled to 100 × 50 and centred, so only its middle shows.
    expectColor(filledOut.at({ 20, 75 }), red);
    expectColor(filledOut.at({ 30, 75 }), blue);
    EXPECT_EQ(filledOut.alpha({ 75, 75 }), 0);
}

TEST(Renderer, RendersIntoAnyCairoContextAtAViewport)
{
    auto root = makeRoot(100, 100);
    root->addSublayer(box({ 60, 60, 10, 10 }, red));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
    cairo_t* cr = cairo_create(surface);
    // The viewport is in root points with its origin at the lower left, so it spans 55...75 and
    // its top edge, y = 75, becomes row 0. The box at 60...70 fills columns and rows 5 to 14.
    kit::renderLayerTree(cr, *root, { 55, 55, 20, 20 }, 1);
    cairo_destroy(cr);
    // Cairo asks for a flush before the pixel memory is read directly, as drawing may still be
    // pending.
    cairo_surface_flush(surface);
    auto* pixels = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface));
    // Cairo gives the stride in bytes and may pad the rows, so it is divided by 4 to step through
    // 32-bit pixels.
    int stride = cairo_image_surface_get_stride(surface) / 4;
    // Point (65, 65) is 10 right of the viewport's left edge and 10 below its top edge.
    EXPECT_EQ(pixels[10 * stride + 10], 0xFFFF0000u);
    EXPECT_EQ(pixels[2 * stride + 2], 0u);
    cairo_surface_destroy(surface);
}

TEST(Snapshot, WritesAReadablePNGAndReportsFailures)
{
    // The directory has to outlive the reading back below, so it is held for the whole test.
    test::TempDir dir;
    auto root = makeRoot(30, 20);
    root->setBackgroundColor(red);
    auto path = dir / "sheet.png";
    auto written = kit::renderToPNG(*root, { 30, 20 }, 2, path);
    ASSERT_TRUE(written) << written.error().message;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // Cairo reports a failed load through the status of the surface it returns, not through a null
    // pointer, so the status is checked before the size is read.
    ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(surface), 60);
    EXPECT_EQ(cairo_image_surface_get_height(surface), 40);
    cairo_surface_destroy(surface);

    // Three ways to fail, each of which must come back as a false result: a folder that doesn't
    // exist, a scale of 0 that leaves no pixels, and a width far beyond the 32767 pixels a cairo
    // image surface can have.
    EXPECT_FALSE(kit::renderToPNG(*root, { 30, 20 }, 2, dir / "missing" / "sheet.png"));
    EXPECT_FALSE(kit::renderToImage(*root, { 30, 20 }, 0));
    EXPECT_FALSE(kit::renderToImage(*root, { 1e9, 20 }, 1));
}

} // namespace renderer_test
