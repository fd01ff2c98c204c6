/*
 * Draws small layer trees with test::reference and checks the extents computed for a layer against
 * the pixels that came out. The checks run both ways: inked pixels must lie inside the extent, and
 * the extent must not be so generous that it would hold them trivially. Each case builds a new
 * root with its anchor at the origin and the size of the image, so root points turn into device
 * pixels by a scale and a flip of y. The first two tests use localExtent, a plain box, for strokes
 * and shadows. The last uses the sharp part of localExtents, a box whose corners can also be cut
 * diagonally.
 */
#include "kit/GradientLayer.h"
#include "kit/Homography.h"
#include "kit/LayerPainter.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using kit::Color;
using kit::Path;
using kit::Point;
using kit::Size;

// Every pixel a stroked shape inks lies within its extent; a smooth outline's extent does not reach a
// mitre's length past it.
TEST(LayerExtent, AStrokedShapesExtentHoldsItsInkAndNoMitreItNeverMakes)
{
    constexpr Size kSize { 160, 160 };
    constexpr double kScale = 2;
    // Its tip mitres 8 half widths out.
    const Path wedge = Path::polygon(std::vector<Point> { { 20, 20 }, { 100, 30 }, { 20, 40 } });
    // Left open, unlike the closed shapes, so its two ends take caps; square ones reach a further
    // half width, 3 points, past (30, 30) and (120, 120).
    Path corner;
    corner.addLines(std::vector<Point> { { 30, 30 }, { 120, 30 }, { 120, 120 } });
    struct Case {
        std::string what;
        Path path;
        kit::LineJoin join;
        kit::LineCap cap;
        double miterLimit;
        // How far past the ink the extent may reach, in points (a mitre's reach counts the whole way
        // round).
        double slack;
    };
    // The two wedge cases differ only in the limit: the tip needs a mitre of about 8 half widths,
    // so a limit of 10 lets it form and 5 turns it into a bevel. For the other shapes, allowing
    // the full limit all round would add 10 * 3 = 30 points, far over their slack of 3.
    const Case cases[] {
        { "a rounded rectangle", Path::roundedRect({ 30, 20, 92, 112 }, 24), kit::LineJoin::miter,
            kit::LineCap::butt, 10, 3 },
        { "an ellipse", Path::ellipse({ 20, 40, 120, 60 }), kit::LineJoin::miter, kit::LineCap::butt, 10, 3 },
        { "a rectangle", Path::rect({ 30, 30, 90, 90 }), kit::LineJoin::miter, kit::LineCap::butt, 10, 3 },
        { "a wedge mitred to its tip", wedge, kit::LineJoin::miter, kit::LineCap::butt, 10, INFINITY },
        { "a wedge bevelled at its tip", wedge, kit::LineJoin::miter, kit::LineCap::butt, 5, INFINITY },
        { "an open corner with square caps", corner, kit::LineJoin::miter, kit::LineCap::square, 10, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto root = kit::Layer::create();
        root->setBounds({ {}, kSize });
        root->setAnchorPoint({ 0, 0 });
        auto stroked = kit::ShapeLayer::create();
        // The frame covers the root from its origin, so the layer's own coordinates are the
        // root's, and the extent can be compared with pixel positions without mapping it.
        stroked->setFrame({ {}, kSize });
        stroked->setPath(c.path);
        // With no fill, the stroke alone inks. At width 6 it reaches 3 points past the path, so
        // the rectangle from 30 to 120 inks 27 to 123.
        stroked->setFillColor(std::nullopt);
        stroked->setStrokeColor(Color::white());
        stroked->setLineWidth(6);
        stroked->setLineJoin(c.join);
        stroked->setLineCap(c.cap);
        stroked->setMiterLimit(c.miterLimit);
        root->addSublayer(stroked);
        const auto image = test::reference(*root, kSize, kScale);
        const auto extent = kit::detail::localExtent(*stroked);
        ASSERT_TRUE(extent);
        // The inked device pixels, as points with y up.
        double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixels()[y * image.width() + x] == 0)
                    continue;
                // A pixel counts as its whole square, however little of it is covered. At scale 2,
                // column 54 spans 27 to 27.5 points, and row 0 spans 159.5 to 160 because rows run
                // down while points run up.
                x0 = std::min(x0, x / kScale);
                x1 = std::max(x1, (x + 1) / kScale);
                y0 = std::min(y0, kSize.height - (y + 1) / kScale);
                y1 = std::max(y1, kSize.height - y / kScale);
            }
        }
        // A blank image would leave x0 at infinity and x1 at minus infinity. The four containment
        // checks below would then pass without testing anything, as would the slack checks of the
        // wedges.
        ASSERT_LT(x0, x1);
        EXPECT_LE(extent->minX(), x0);
        EXPECT_LE(extent->minY(), y0);
        EXPECT_GE(extent->maxX(), x1);
        EXPECT_GE(extent->maxY(), y1);
        // The infinite slack of the wedges switches these four checks off, leaving them tested for
        // containment only.
        EXPECT_LE(x0 - extent->minX(), c.slack);
        EXPECT_LE(y0 - extent->minY(), c.slack);
        EXPECT_LE(extent->maxX() - x1, c.slack);
        EXPECT_LE(extent->maxY() - y1, c.slack);
    }
}

// Every pixel a shadow changes lies within the device box of its layer's extent, at any blur, opacity,
// shape, turn and scale; and the extent reaches past the shadow's ink by little more than its margin,
// since every repaint of a moving card covers it.
TEST(LayerExtent, AShadowsExtentHoldsEveryPixelItChangesAndLittleMore)
{
    constexpr Size kSize { 320, 320 };
    struct Case {
        double scale;
        double radius;
        double opacity;
        double colorAlpha;
        int shape; // 0 a rectangle, 1 a rounded rectangle, 2 an ellipse, 3 the layer's own drawing
        double turn;
    };
    std::vector<Case> cases;
    // The loops make 2 * 3 * 3 * 4 * 2 = 144 cases. The three added after them cover what the grid
    // lacks: a translucent shadow colour, a blur far below a pixel, and a scale under 1.
    for (double scale : { 1.0, 2.0 })
        for (double radius : { 3.0, 12.0, 40.0 })
            for (double opacity : { 1.0, 0.32, 0.03 })
                for (int shape = 0; shape < 4; ++shape)
                    for (double turn : { 0.0, 0.6 })
                        cases.push_back({ scale, radius, opacity, 1, shape, turn });
    cases.push_back({ 2, 12, 1, 0.3, 1, 0 });
    cases.push_back({ 2, 0.2, 1, 1, 1, 0 });
    cases.push_back({ 0.5, 12, 1, 1, 1, 0.6 });
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
            << "scale " << c.scale << ", radius " << c.radius << ", opacity " << c.opacity
            << ", colour alpha " << c.colorAlpha << ", shape " << c.shape << ", turn " << c.turn);
        auto root = kit::Layer::create();
        root->setBounds({ {}, kSize });
        root->setAnchorPoint({ 0, 0 });
        auto caster = kit::Layer::create();
        caster->setFrame({ 110, 120, 100, 80 });
        caster->setAffineTransform(kit::AffineTransform::makeRotation(c.turn));
        const kit::Rect local { 0, 0, 100, 80 };
        // Only shape 3 gives the caster something of its own to draw, and its white pixels then
        // count as ink along with the shadow's. The other shapes set just a shadow path, so what
        // inks there is the shadow.
        if (c.shape == 3)
            caster->setBackgroundColor(Color::white());
        else
            caster->setShadowPath(c.shape == 0 ? Path::rect(local)
                    : c.shape == 1             ? Path::roundedRect(local, 20)
                                               : Path::ellipse(local));
        caster->setShadowColor(Color::black().withAlpha(c.colorAlpha));
        caster->setShadowOpacity(c.opacity);
        caster->setShadowRadius(c.radius);
        caster->setShadowOffset({ 3, -5 });
        root->addSublayer(caster);
        const auto image = test::reference(*root, kSize, c.scale);
        const auto extent = kit::detail::localExtent(*caster);
        ASSERT_TRUE(extent);

        // The extent on the device, as the compositor damages it: the box of its mapped corners.
        const auto plane = kit::Homography::fromTransform(caster->presentedTransformToSuperlayer());
        double bx0 = INFINITY, by0 = INFINITY, bx1 = -INFINITY, by1 = -INFINITY;
        // All four corners are needed, since after a turn the leftmost or topmost point can be any
        // of them, not just the ones built from the two minima or the two maxima.
        for (Point corner :
            { Point { extent->minX(), extent->minY() }, Point { extent->maxX(), extent->minY() },
                Point { extent->minX(), extent->maxY() }, Point { extent->maxX(), extent->maxY() } }) {
            const auto p = plane.apply(corner);
            ASSERT_TRUE(p);
            bx0 = std::min(bx0, p->x * c.scale);
            bx1 = std::max(bx1, p->x * c.scale);
            // The flip swaps the ends: the extent's highest y gives the smallest device row, so
            // both by0 and by1 are searched for over all the corners.
            by0 = std::min(by0, (kSize.height - p->y) * c.scale);
            by1 = std::max(by1, (kSize.height - p->y) * c.scale);
        }
        // Rounds outwards to whole pixels, with x0 and y0 inside the box and x1 and y1 just past
        // it. The ink box below is half open in the same way, so their edges can be subtracted
        // directly.
        const int x0 = static_cast<int>(std::floor(bx0)), x1 = static_cast<int>(std::ceil(bx1));
        const int y0 = static_cast<int>(std::floor(by0)), y1 = static_cast<int>(std::ceil(by1));
        // The box has to lie strictly inside the image. If it ran off an edge, ink beyond it would
        // be cropped away and the count of outside pixels could stay 0 unearned. A larger radius
        // or offset may therefore need a larger kSize.
        ASSERT_GT(x0, 0);
        ASSERT_GT(y0, 0);
        ASSERT_LT(x1, image.width());
        ASSERT_LT(y1, image.height());
        int outside = 0;
        // Starts as an inverted box, so ix0 < ix1 holds only once a pixel has been inked.
        int ix0 = image.width(), iy0 = image.height(), ix1 = 0, iy1 = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixels()[y * image.width() + x] == 0)
                    continue;
                outside += x < x0 || x >= x1 || y < y0 || y >= y1;
                ix0 = std::min(ix0, x);
                iy0 = std::min(iy0, y);
                ix1 = std::max(ix1, x + 1);
                iy1 = std::max(iy1, y + 1);
            }
        }
        EXPECT_EQ(outside, 0);
        // Tightness is checked only without a turn, because the upright box round a turned extent
        // leaves empty corners that no shadow fills. A shadow too faint to ink a pixel is skipped
        // as well.
        if (c.turn == 0 && ix0 < ix1) {
            // Half a deviation and a point and a half, and the pixel the box rounds out to: what the
            // extent may leave past the ink.
            const double slack = (c.radius / 2 * 0.5 + 1.5) * c.scale + 1;
            // At radius 12 and scale 2 the slack is (12 / 2 * 0.5 + 1.5) * 2 + 1 = 10 device
            // pixels a side. It does not grow as opacity falls, so a faint shadow that inks a
            // smaller area needs a smaller extent too.
            EXPECT_LE(ix0 - x0, slack);
            EXPECT_LE(iy0 - y0, slack);
            EXPECT_LE(x1 - ix1, slack);
            EXPECT_LE(y1 - iy1, slack);
        }
    }
}

} // namespace

// Every pixel a layer and its sublayers ink lies within the sharp outline of their extents (the pixels'
// antialiasing apart), and that outline's corners are cut where the drawing is rounded: a layer held by
// the corners of its outline is held by where it draws.
TEST(LayerExtent, TheSharpOutlineHoldsEveryPixelDrawnAndCutsRoundedCorners)
{
    constexpr Size kSize { 240, 240 };
    constexpr double kScale = 2;
    const kit::Rect card { 0, 0, 92, 112 };
    struct Case {
        std::string name;
        // Runs after the layer has its frame and before it joins the root. The lambdas hold card
        // by reference, so card must be declared before the cases and outlive them.
        std::function<void(kit::Layer&)> dress;
        // Whether the outline must exclude all four corners of card.
        bool rounded;
    };
    const std::vector<Case> cases {
        { "rounded background",
            [&](kit::Layer& layer) {
                layer.setBackgroundColor(Color::white());
                layer.setCornerRadius(24);
                layer.setCornerCurve(kit::CornerCurve::continuous);
            },
            true },
        { "rounded border",
            [&](kit::Layer& layer) {
                layer.setBorderColor(Color::white());
                layer.setBorderWidth(3);
                layer.setCornerRadius(24);
            },
            true },
        { "masked to rounded bounds, a square sublayer past them",
            [&](kit::Layer& layer) {
                layer.setMasksToBounds(true);
                layer.setCornerRadius(24);
                auto inside = kit::Layer::create();
                // The negative inset grows the square to 112 by 132, starting at (-10, -10), so
                // only the parent's rounded mask keeps the ink off the corners.
                inside->setFrame(card.insetBy(-10, -10));
                inside->setBackgroundColor(Color::white());
                layer.addSublayer(inside);
            },
            true },
        { "stroked rounded path, mitred",
            [&](kit::Layer& layer) {
                auto shape = kit::ShapeLayer::create();
                shape->setFrame(card);
                // The path runs half a point outside card and the stroke adds 2 more, giving an
                // outer corner of radius 26.5 centred on (24, 24). Its lowest x + y is 48 - 26.5 *
                // sqrt(2), about 10.5, so the corner (0, 0) is still cut.
                shape->setPath(Path::roundedRect(card.insetBy(-0.5, -0.5), 24.5));
                shape->setFillColor(std::nullopt);
                shape->setStrokeColor(Color::white());
                shape->setLineWidth(4);
                layer.addSublayer(shape);
            },
            true },
        { "rounded corners over contents that fill the bounds",
            [&](kit::Layer& layer) {
                auto gradient = kit::GradientLayer::create();
                gradient->setFrame(card);
                gradient->setColors({ Color::white(), Color::white(0.5) });
                // The radius is set without masking to bounds, and the expected result is false:
                // an outline that trimmed all four corners for the radius alone would fail.
                gradient->setCornerRadius(24);
                layer.addSublayer(gradient);
            },
            false },
        { "a turned rounded sublayer",
            [&](kit::Layer& layer) {
                auto turned = kit::Layer::create();
                turned->setFrame(card.insetBy(10, 10));
                turned->setBackgroundColor(Color::white());
                turned->setCornerRadius(20);
                // Limits on x, y, x + y and x - y along the sublayer's axes are not limits along
                // its parent's once it is turned, so this case tests carrying the outline across.
                turned->setAffineTransform(kit::AffineTransform::makeRotation(0.4));
                layer.addSublayer(turned);
            },
            true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = kit::Layer::create();
        root->setBounds({ {}, kSize });
        root->setAnchorPoint({ 0, 0 });
        auto layer = kit::Layer::create();
        layer->setAnchorPoint({ 0, 0 });
        // The origin (70, 60) is subtracted again when pixels are mapped back below, so the two
        // places must change together.
        layer->setFrame({ 70, 60, card.width(), card.height() });
        c.dress(*layer);
        root->addSublayer(layer);
        // In four of the six cases the layer inks nothing itself, so the outline must take in its
        // sublayers.
        const auto extents = kit::detail::localExtents(*layer);
        ASSERT_TRUE(extents.has_value());
        const auto& reach = extents->sharp;
        // A pixel's centre lies within half a pixel's diagonal of what inks it.
        const double slack = 1 / kScale;
        // The outline is an upright box cut by four diagonals, as limits on x + y and x - y. Those
        // get twice the slack because an error in x and one in y can add up in a sum or
        // difference.
        auto holds = [&](Point p) {
            return p.x >= reach.box.minX() - slack && p.x <= reach.box.maxX() + slack
                && p.y >= reach.box.minY() - slack && p.y <= reach.box.maxY() + slack
                && p.x + p.y >= reach.sumLow - 2 * slack && p.x + p.y <= reach.sumHigh + 2 * slack
                && p.x - p.y >= reach.differenceLow - 2 * slack
                && p.x - p.y <= reach.differenceHigh + 2 * slack;
        };
        const auto image = test::reference(*root, kSize, kScale);
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if ((image.pixels()[y * image.width() + x] >> 24) == 0)
                    continue;
                ++inked;
                // Device pixels run down from the top; the layer's points up from its bottom.
                const Point p { (x + 0.5) / kScale - 70, kSize.height - (y + 0.5) / kScale - 60 };
                // For example, pixel 140, 359 has its centre at (0.25, 0.25), just inside the
                // card's lower left corner. The assertion ends the whole test at the first stray
                // pixel instead of reporting thousands.
                ASSERT_TRUE(holds(p)) << "pixel " << x << ", " << y;
            }
        }
        // Guards against a nearly blank drawing, which would pass the loop above; the full card
        // would cover 184 * 224 = 41216 pixels.
        EXPECT_GT(inked, 1000);
        bool cornersCut = true;
        // For a circular corner of radius 24, the lowest x + y on the arc is 48 - 24 * sqrt(2),
        // about 14.1. The corner (0, 0) has sum 0, so it falls outside even with 1 point of slack.
        for (Point corner : { Point { card.minX(), card.minY() }, Point { card.maxX(), card.minY() },
                 Point { card.maxX(), card.maxY() }, Point { card.minX(), card.maxY() } })
            cornersCut = cornersCut && !holds(corner);
        // A single corner still held makes cornersCut false, so true demands that all four are
        // cut, while false only shows that at least one is not.
        EXPECT_EQ(cornersCut, c.rounded);
    }
}
