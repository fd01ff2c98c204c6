#include "kit/LayerPainter.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <cmath>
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
        stroked->setFrame({ {}, kSize });
        stroked->setPath(c.path);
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
                x0 = std::min(x0, x / kScale);
                x1 = std::max(x1, (x + 1) / kScale);
                y0 = std::min(y0, kSize.height - (y + 1) / kScale);
                y1 = std::max(y1, kSize.height - y / kScale);
            }
        }
        ASSERT_LT(x0, x1);
        EXPECT_LE(extent->minX(), x0);
        EXPECT_LE(extent->minY(), y0);
        EXPECT_GE(extent->maxX(), x1);
        EXPECT_GE(extent->maxY(), y1);
        EXPECT_LE(x0 - extent->minX(), c.slack);
        EXPECT_LE(y0 - extent->minY(), c.slack);
        EXPECT_LE(extent->maxX() - x1, c.slack);
        EXPECT_LE(extent->maxY() - y1, c.slack);
    }
}

} // namespace
