#include "kit/Layer.h"
#include "kit/PictureResample.h"
#include "kit/PictureResampleAffine.h"
#include "kit/Renderer.h"
#include "kit/ShapeLayer.h"
#include "kit/Snapshot.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <cstring>
#include <vector>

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

// A kept card picture as the breathing shelf lays it at every frame: 242 x 282 px (a card's shadows and
// body, cut to their ink) onto the 1984 x 840 window at scale 2, 1.2 % larger than drawn and moved by
// fractions of a pixel, clipped to where it lands. Argument 0: 0 pixman through cairo, 1 our own (the
// widest kernel the processor runs), 2 our own SSE2 kernel;
// argument 1: 0 a card (soft shadow, opaque body), 1 noise of every alpha (nothing to skip); argument 2:
// the opacity in percent. Reports the time a composited pixel.
cairo_surface_t* makeCardPicture(bool noise, int width = 242, int height = 282)
{
    cairo_surface_t* picture = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (noise) {
        cairo_surface_flush(picture);
        unsigned char* data = cairo_image_surface_get_data(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        uint32_t state = 1;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                state = state * 1664525u + 1013904223u;
                const uint32_t a = state >> 24, v = (state >> 16 & 0xff) * a / 255;
                const uint32_t pixel = (a << 24) | (v << 16) | (v << 8) | v;
                std::memcpy(data + y * stride + x * 4, &pixel, 4);
            }
        cairo_surface_mark_dirty(picture);
        return picture;
    }
    cairo_t* cr = cairo_create(picture);
    // A shadow that fades over 20 px all round, then the body.
    for (int i = 0; i < 20; ++i) {
        cairo_rectangle(cr, i, i, width - 2 * i, height - 2 * i);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.02);
        cairo_fill(cr);
    }
    cairo_new_sub_path(cr);
    cairo_arc(cr, 44, 44, 24, M_PI, 1.5 * M_PI);
    cairo_arc(cr, width - 44, 44, 24, 1.5 * M_PI, 2 * M_PI);
    cairo_arc(cr, width - 44, height - 44, 24, 0, 0.5 * M_PI);
    cairo_arc(cr, 44, height - 44, 24, 0.5 * M_PI, M_PI);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 0.95, 0.93, 0.9);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(picture);
    return picture;
}

// The device pixels a picture of `picture` lands on under `relative`, a pixel wider on every side.
kit::detail::PixelBox landedBox(const kit::AffineTransform& relative, const kit::Rect& picture)
{
    const kit::Rect landed = relative.apply(picture);
    return { static_cast<int>(std::floor(landed.minX())) - 1, static_cast<int>(std::floor(landed.minY())) - 1,
        static_cast<int>(std::ceil(landed.maxX())) + 1, static_cast<int>(std::ceil(landed.maxY())) + 1 };
}

void BM_ResampleCardPicture(benchmark::State& state)
{
    const bool ours = state.range(0) >= 1;
    cairo_surface_t* picture = makeCardPicture(state.range(1) == 1);
    const double opacity = static_cast<double>(state.range(2)) / 100;
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1984, 840);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
    cairo_paint(cr);
    const int originX = 600, originY = 300;
    int64_t pixels = 0;
    int frame = 0;
    for (auto _ : state) {
        // The card breathes about its bottom edge: its scale and place change at every frame.
        const double scale = 1.006 + 0.006 * std::sin(frame * 0.26);
        const double bottom = originY + 282;
        const kit::AffineTransform relative { scale, 0, 0, scale, originX * (1 - scale) + 0.37 * (frame % 3),
            bottom * (1 - scale) };
        ++frame;
        const auto [x0, y0, x1, y1] = landedBox(relative, kit::Rect(originX, originY, 242, 282));
        pixels += int64_t(x1 - x0) * (y1 - y0);
        cairo_save(cr);
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
        if (state.range(0) == 2) {
            // The SSE2 kernel, which every x86-64 runs, straight onto the surface's pixels.
            cairo_surface_flush(target);
            const kit::detail::PixelBox clip { x0, y0, x1, y1 };
            kit::detail::resampleOver({ .data = cairo_image_surface_get_data(picture),
                                          .width = cairo_image_surface_get_width(picture),
                                          .height = cairo_image_surface_get_height(picture),
                                          .stride = cairo_image_surface_get_stride(picture) },
                { .data = cairo_image_surface_get_data(target),
                    .width = 1984,
                    .height = 840,
                    .stride = cairo_image_surface_get_stride(target) },
                { .scaleX = relative.a,
                    .scaleY = relative.d,
                    .x = relative.a * originX + relative.tx,
                    .y = relative.d * originY + relative.ty },
                opacity, { &clip, 1 }, kit::detail::ResampleKernel::sse2);
            cairo_surface_mark_dirty(target);
        } else if (!ours || !kit::detail::resampleOnto(cr, picture, originX, originY, relative, opacity)) {
            cairo_matrix_t m;
            cairo_matrix_init(&m, relative.a, 0, 0, relative.d, relative.tx, relative.ty);
            cairo_transform(cr, &m);
            cairo_set_source_surface(cr, picture, originX, originY);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_paint_with_alpha(cr, opacity);
        }
        cairo_restore(cr);
    }
    state.counters["time/px"] = benchmark::Counter(
        static_cast<double>(pixels), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(picture);
}
BENCHMARK(BM_ResampleCardPicture)
    ->ArgNames({ "ours", "noise", "opacity" })
    ->Args({ 0, 0, 100 })
    ->Args({ 1, 0, 100 })
    ->Args({ 2, 0, 100 })
    ->Args({ 0, 1, 100 })
    ->Args({ 1, 1, 100 })
    ->Args({ 2, 1, 100 })
    ->Args({ 0, 0, 70 })
    ->Args({ 1, 0, 70 })
    ->Args({ 2, 0, 70 })
    ->Unit(benchmark::kMicrosecond);

// The card's run as the shelf lays it at ambient: a 238 x 276 picture (soft shadow, flat opaque body)
// rescaled by 1.013 and moved by 0.37 px, opacity 1, clipped to where it lands, straight through
// resampleOver() with one kernel. Argument 0: 0 the plain portable kernel, 1 SSE2, 2 AVX2; argument 1: 0
// with the picture and the target in the caches, 1 with 64 MB written between frames (untimed), as in the
// program, where a card's picture is laid again a fifth of a second later, after the rest of the shelf and
// the X server went through the caches. Reports the time a laid pixel.
void BM_ResampleCardRun(benchmark::State& state)
{
    using kit::detail::ResampleKernel;
    const ResampleKernel kernels[] = { ResampleKernel::portable, ResampleKernel::sse2, ResampleKernel::avx2 };
    const ResampleKernel kernel = kernels[state.range(0)];
    if (!kit::detail::isResampleKernelAvailable(kernel)) {
        state.SkipWithError("kernel not available");
        return;
    }
    cairo_surface_t* picture = makeCardPicture(false, 238, 276);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1984, 840);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(target);
    const double scale = 1.013;
    const double x = 600.37, y = 300.37;
    const kit::detail::PixelBox clip { 599, 299, static_cast<int>(std::ceil(x + 238 * scale)) + 1,
        static_cast<int>(std::ceil(y + 276 * scale)) + 1 };
    std::vector<char> elsewhere(state.range(1) ? size_t { 64 } << 20 : 0);
    for (auto _ : state) {
        if (!elsewhere.empty()) {
            state.PauseTiming();
            for (size_t i = 0; i < elsewhere.size(); i += 64)
                ++elsewhere[i];
            benchmark::DoNotOptimize(elsewhere.data());
            state.ResumeTiming();
        }
        kit::detail::resampleOver({ .data = cairo_image_surface_get_data(picture),
                                      .width = 238,
                                      .height = 276,
                                      .stride = cairo_image_surface_get_stride(picture) },
            { .data = cairo_image_surface_get_data(target),
                .width = 1984,
                .height = 840,
                .stride = cairo_image_surface_get_stride(target) },
            { .scaleX = scale, .scaleY = scale, .x = x, .y = y }, 1, { &clip, 1 }, kernel);
        benchmark::DoNotOptimize(cairo_image_surface_get_data(target));
    }
    state.counters["time/px"]
        = benchmark::Counter(static_cast<double>(state.iterations()) * clip.width() * clip.height(),
            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    cairo_surface_destroy(target);
    cairo_surface_destroy(picture);
}
BENCHMARK(BM_ResampleCardRun)
    ->ArgNames({ "kernel", "cold" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 2, 1 })
    ->Unit(benchmark::kMicrosecond);

// A kept picture that sways as a rig's head group does: turned by up to two degrees about its bottom centre
// and moved by fractions of a pixel at every frame, clipped to where it lands. Argument 0: 0 pixman through
// cairo, 1 our own through resampleOnto() (the widest kernel the processor runs), 2 our own portable kernel;
// argument 1: 0 a card-like picture (soft edge, opaque body), 1 noise of every alpha. Reports the time a
// pixel of the clip.
void BM_ResampleTurnedPicture(benchmark::State& state)
{
    constexpr int kWidth = 242, kHeight = 282;
    cairo_surface_t* picture = makeCardPicture(state.range(1) == 1, kWidth, kHeight);
    cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1984, 840);
    cairo_t* cr = cairo_create(target);
    cairo_set_source_rgb(cr, 0.2, 0.3, 0.4);
    cairo_paint(cr);
    const int originX = 600, originY = 300;
    int64_t pixels = 0;
    int frame = 0;
    for (auto _ : state) {
        const double angle = 0.035 * std::sin(frame * 0.26);
        const double cx = originX + kWidth / 2.0, cy = originY + kHeight;
        const double cosine = std::cos(angle), sine = std::sin(angle);
        const kit::AffineTransform relative { cosine, sine, -sine, cosine,
            cx - (cosine * cx - sine * cy) + 0.37 * (frame % 3), cy - (sine * cx + cosine * cy) };
        ++frame;
        const auto [x0, y0, x1, y1] = landedBox(relative, kit::Rect(originX, originY, kWidth, kHeight));
        pixels += int64_t(x1 - x0) * (y1 - y0);
        cairo_save(cr);
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
        if (state.range(0) == 2) {
            cairo_surface_flush(target);
            const kit::detail::PixelBox clip { x0, y0, x1, y1 };
            kit::detail::resampleTurnedOver({ .data = cairo_image_surface_get_data(picture),
                                                .width = kWidth,
                                                .height = kHeight,
                                                .stride = cairo_image_surface_get_stride(picture) },
                { .data = cairo_image_surface_get_data(target),
                    .width = 1984,
                    .height = 840,
                    .stride = cairo_image_surface_get_stride(target) },
                { relative.a, relative.b, relative.c, relative.d,
                    relative.a * originX + relative.c * originY + relative.tx,
                    relative.b * originX + relative.d * originY + relative.ty },
                1, { &clip, 1 }, kit::detail::ResampleKernel::portable);
            cairo_surface_mark_dirty(target);
        } else if (state.range(0) == 0
            || !kit::detail::resampleOnto(cr, picture, originX, originY, relative, 1)) {
            cairo_matrix_t m;
            cairo_matrix_init(&m, relative.a, relative.b, relative.c, relative.d, relative.tx, relative.ty);
            cairo_transform(cr, &m);
            cairo_set_source_surface(cr, picture, originX, originY);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
            cairo_paint(cr);
        }
        cairo_restore(cr);
    }
    state.counters["time/px"] = benchmark::Counter(
        static_cast<double>(pixels), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    cairo_surface_destroy(picture);
}
BENCHMARK(BM_ResampleTurnedPicture)
    ->ArgNames({ "ours", "noise" })
    ->Args({ 0, 0 })
    ->Args({ 1, 0 })
    ->Args({ 2, 0 })
    ->Args({ 0, 1 })
    ->Args({ 1, 1 })
    ->Unit(benchmark::kMicrosecond);

} // namespace
