#include "kit/Layer.h"
#include "kit/Renderer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>

namespace {

constexpr kit::Size kCanvas { 800, 600 };

// 500 shape layers in 25 groups of 20, roughly what a full shelf of heads holds: filled and outlined
// rounded rects, ellipses and curves, some groups turned and scaled.
std::shared_ptr<kit::Layer> makeTree()
{
    auto root = kit::Layer::create();
    root->setAnchorPoint({ 0, 0 });
    root->setBounds({ 0, 0, kCanvas.width, kCanvas.height });
    root->setBackgroundColor(kit::Color::fromHex(0x16161E));
    for (int g = 0; g < 25; ++g) {
        auto group = kit::Layer::create();
        group->setBounds({ 0, 0, 80, 100 });
        group->setPosition({ 80.0 + (g % 5) * 150, 80.0 + (g / 5) * 110 });
        if (g % 3 == 0)
            group->setTransform(kit::Transform3D::makeRotation(0.1 * (g % 7), 0, 0, 1).scaled(1.1, 1.1, 1));
        for (int i = 0; i < 20; ++i) {
            auto shape = kit::ShapeLayer::create();
            double x = (i % 5) * 14, y = (i / 5) * 22;
            kit::Path path;
            switch (i % 4) {
            case 0:
                path = kit::Path::roundedRect({ x, y, 24, 30 }, 8);
                break;
            case 1:
                path = kit::Path::ellipse({ x, y, 20, 20 });
                break;
            case 2:
                path.moveTo({ x, y });
                path.addCurveTo({ x + 30, y }, { x + 10, y + 20 }, { x + 20, y - 20 });
                path.addQuadCurveTo({ x, y }, { x + 15, y + 25 });
                path.closeSubpath();
                break;
            default:
                path.addArc({ x + 10, y + 10 }, 12, 0, std::numbers::pi, kit::ArcDirection::counterClockwise);
                break;
            }
            shape->setPath(path);
            shape->setFillColor(kit::Color::fromHex(0x9F7BF5 + static_cast<uint32_t>(i * 0x0A0503)));
            if (i % 2 == 0) {
                shape->setStrokeColor(kit::Color::fromHex(0x0B0B10));
                shape->setLineWidth(2.2);
                shape->setLineJoin(kit::LineJoin::round);
            }
            group->addSublayer(shape);
        }
        root->addSublayer(group);
    }
    return root;
}

void BM_RenderShapeTree(benchmark::State& state)
{
    auto root = makeTree();
    const double scale = 2;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32,
        static_cast<int>(kCanvas.width * scale), static_cast<int>(kCanvas.height * scale));
    cairo_t* cr = cairo_create(surface);
    for (auto _ : state) {
        kit::renderLayerTree(cr, *root, { 0, 0, kCanvas.width, kCanvas.height }, scale);
        cairo_surface_flush(surface);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_RenderShapeTree)->Unit(benchmark::kMillisecond);

void BM_RenderShapeTreeWithGroupOpacity(benchmark::State& state)
{
    auto root = makeTree();
    for (const auto& group : root->sublayers())
        group->setOpacity(0.8);
    for (auto _ : state) {
        auto image = kit::renderToImage(*root, kCanvas, 2);
        benchmark::DoNotOptimize(image);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_RenderShapeTreeWithGroupOpacity)->Unit(benchmark::kMillisecond);

} // namespace
