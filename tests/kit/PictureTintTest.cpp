#include "kit/PictureTint.h"

#include "kit/CairoHandles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A rounded frame stroked in `rgb` (opaque) onto a transparent picture, placed by fractions of a pixel.
kit::cairo::SurfaceHandle strokedFrame(uint32_t rgb, double scale, double shift, double width)
{
    kit::cairo::SurfaceHandle picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 120, 140));
    kit::cairo::ContextHandle cr(cairo_create(picture.get()));
    cairo_translate(cr.get(), shift, shift / 2);
    cairo_scale(cr.get(), scale, scale);
    const double x = 4 + width / 2, y = 4 + width / 2, w = 40, h = 52, r = 11;
    cairo_new_sub_path(cr.get());
    cairo_arc(cr.get(), x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr.get(), x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr.get(), x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr.get(), x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr.get());
    cairo_set_source_rgb(
        cr.get(), ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
    cairo_set_line_width(cr.get(), width);
    cairo_stroke(cr.get());
    cairo_surface_flush(picture.get());
    return picture;
}

// The largest difference of a colour channel between two pictures of one size whose alphas are the same
// everywhere; -1 when an alpha differs.
int largestColourDifference(cairo_surface_t* a, cairo_surface_t* b)
{
    const auto* pa = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(a));
    const auto* pb = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(b));
    const int count = cairo_image_surface_get_height(a) * cairo_image_surface_get_stride(a) / 4;
    int largest = 0;
    for (int i = 0; i < count; ++i) {
        if ((pa[i] >> 24) != (pb[i] >> 24))
            return -1;
        for (int shift : { 0, 8, 16 }) {
            const int difference
                = static_cast<int>((pa[i] >> shift) & 0xff) - static_cast<int>((pb[i] >> shift) & 0xff);
            largest = std::max(largest, std::abs(difference));
        }
    }
    return largest;
}

} // namespace

// Coloured as pixman colours a solid colour through a mask; cairo's stroke rounds a faint pixel's colour
// a level lower now and then.
TEST(PictureTint, AFrameColouredAfreshIsTheFrameDrawnInThatColour)
{
    struct Case {
        uint32_t from, to;
        double scale, shift, width;
    };
    const Case cases[] = {
        { 0xFFFFFF, 0xF2C879, 2, 0, 2 },
        { 0xF2C879, 0x3A2A20, 2, 0.37, 2 },
        { 0x3A2A20, 0xFFFFFF, 1, 0.5, 1 },
        { 0x7AC6F0, 0x000000, 1.5, 0.13, 3 },
        { 0x000000, 0xE0A98A, 2.25, 0.81, 0.5 },
        { 0x3A2A20, 0x3A2A20, 2, 0.37, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        auto picture = strokedFrame(c.from, c.scale, c.shift, c.width);
        const auto drawn = strokedFrame(c.to, c.scale, c.shift, c.width);
        kit::detail::tintPicture(picture.get(), c.to);
        cairo_surface_flush(picture.get());
        const int difference = largestColourDifference(picture.get(), drawn.get());
        EXPECT_GE(difference, 0) << "an alpha changed";
        EXPECT_LE(difference, 1);
    }
}
