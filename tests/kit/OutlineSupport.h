#pragma once

#include "kit/CairoHandles.h"
#include "kit/OutlineCoverageMaker.h"
#include "kit/Path.h"
#include "kit/PictureResample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace test {

// The outline as the painter fills it: its rounded bounds placed on the device by the key's transform.
inline void appendOutline(cairo_t* cr, const kit::detail::PaintCache::OutlineKey& key)
{
    const kit::AffineTransform& t = key.toDevice;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_set_matrix(cr, &m);
    const kit::Rect bounds { key.x, key.y, key.width, key.height };
    const kit::Path path = key.radius > 0
        ? kit::Path::roundedRect(bounds, key.radius, static_cast<kit::CornerCurve>(key.curve))
        : kit::Path::rect(bounds);
    cairo_new_path(cr);
    for (const auto& element : path.elements()) {
        const auto& p = element.points;
        switch (element.kind) {
        case kit::Path::Element::Kind::moveTo:
            cairo_move_to(cr, p[0].x, p[0].y);
            break;
        case kit::Path::Element::Kind::lineTo:
            cairo_line_to(cr, p[0].x, p[0].y);
            break;
        case kit::Path::Element::Kind::curveTo:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            break;
        case kit::Path::Element::Kind::closeSubpath:
            cairo_close_path(cr);
            break;
        case kit::Path::Element::Kind::quadCurveTo:
            ADD_FAILURE() << "a rounded rectangle has no quadratic curves";
        }
    }
    cairo_identity_matrix(cr);
}

// The painter's box around the outline: its device pixels, a pixel wider.
inline kit::detail::PixelBox boxOf(const kit::detail::PaintCache::OutlineKey& key)
{
    const kit::AffineTransform& t = key.toDevice;
    const double xs[] = { t.a * key.x + t.tx, t.a * (key.x + key.width) + t.tx };
    const double ys[] = { t.d * key.y + t.ty, t.d * (key.y + key.height) + t.ty };
    return kit::detail::PixelBox { static_cast<int>(std::floor(std::min(xs[0], xs[1]))),
        static_cast<int>(std::floor(std::min(ys[0], ys[1]))),
        static_cast<int>(std::ceil(std::max(xs[0], xs[1]))),
        static_cast<int>(std::ceil(std::max(ys[0], ys[1]))) }
        .inflated(1);
}

// The coverage of the whole box filled by cairo at once, as it was always made.
inline kit::detail::OutlineCoverage wholeFill(
    const kit::detail::PaintCache::OutlineKey& key, kit::detail::PixelBox box)
{
    kit::cairo::SurfaceHandle alpha(cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height()));
    cairo_surface_set_device_offset(alpha.get(), -box.x0, -box.y0);
    {
        kit::cairo::ContextHandle cr(cairo_create(alpha.get()));
        appendOutline(cr.get(), key);
        cairo_fill(cr.get());
    }
    cairo_surface_flush(alpha.get());
    return kit::detail::coverageOf(
        cairo_image_surface_get_data(alpha.get()), cairo_image_surface_get_stride(alpha.get()), box);
}

inline kit::detail::PaintCache::OutlineKey outline(
    kit::AffineTransform t, kit::Rect bounds, double radius, kit::CornerCurve curve)
{
    return { .toDevice = t,
        .x = bounds.minX(),
        .y = bounds.minY(),
        .width = bounds.width(),
        .height = bounds.height(),
        .radius = std::min(radius, std::min(bounds.width(), bounds.height()) / 2),
        .curve = static_cast<int>(curve) };
}

// How far a coverage lies from cairo's fill of the same outline.
struct CoverageDeviation {
    // The most a pixel differs, and the most a row's coverage in all differs (its covered length, in
    // 1/255 of a pixel).
    int largest { 0 };
    int largestRowSum { 0 };
    // Pixels cairo covers in part, and the pixels that differ by more than rounding.
    int edgePixels { 0 };
    int beyondRounding { 0 };
};

inline CoverageDeviation deviationOf(
    const kit::detail::OutlineCoverage& coverage, const kit::detail::OutlineCoverage& cairo)
{
    CoverageDeviation deviation;
    EXPECT_TRUE(coverage.box == cairo.box);
    EXPECT_EQ(coverage.alpha.size(), cairo.alpha.size());
    if (!(coverage.box == cairo.box) || coverage.alpha.size() != cairo.alpha.size())
        return deviation;
    const size_t width = static_cast<size_t>(cairo.box.width());
    for (size_t y = 0; y < static_cast<size_t>(cairo.box.height()); ++y) {
        int sum = 0;
        for (size_t x = 0; x < width; ++x) {
            const int ours = coverage.alpha[y * width + x], theirs = cairo.alpha[y * width + x];
            sum += ours - theirs;
            deviation.largest = std::max(deviation.largest, std::abs(ours - theirs));
            deviation.edgePixels += theirs != 0 && theirs != 255;
            deviation.beyondRounding += std::abs(ours - theirs) > 2;
        }
        deviation.largestRowSum = std::max(deviation.largestRowSum, std::abs(sum));
    }
    return deviation;
}

// Our rasteriser samples the outline as cairo does but does not step every edge of the flattened
// curves through every sub-row as cairo does: where a sub-row changes edges its span may end a
// sub-row's share of a pixel away from cairo's. So: no pixel more than a tenth of a pixel's area off,
// and no row's covered length more than a quarter of a pixel off.
constexpr int kLargestPixelDeviation = 25;
constexpr int kLargestRowDeviation = 64;

inline void expectCloseToCairo(
    const kit::detail::OutlineCoverage& coverage, const kit::detail::OutlineCoverage& cairo)
{
    const CoverageDeviation deviation = deviationOf(coverage, cairo);
    EXPECT_LE(deviation.largest, kLargestPixelDeviation);
    EXPECT_LE(deviation.largestRowSum, kLargestRowDeviation);
}

} // namespace test
