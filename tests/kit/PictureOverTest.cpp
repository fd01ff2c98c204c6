// Pictures moved by whole pixels are laid OVER as they are, through an outline's coverage or not, by
// every kernel alike and as pixman lays them.

#include "kit/PictureOver.h"

#include "PixelSupport.h"
#include "kit/CairoHandles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace picture_over_test {

using kit::cairo::ContextHandle;
using kit::cairo::SurfaceHandle;
using kit::detail::PixelBox;
using kit::detail::ResampleKernel;
using test::roundedRectangle;

// Premultiplied pixels of every alpha, with an opaque block and a transparent hole.
SurfaceHandle noise(int width, int height, uint32_t seed)
{
    test::RandomBytes random(seed);
    return test::pixelsMadeBy(width, height, [&](int x, int y) {
        uint32_t a = random.next();
        if (x >= width / 4 && x < width / 2 && y >= height / 4 && y < height / 2)
            a = 255;
        else if (x >= width / 2 && x < 3 * width / 4 && y >= height / 2)
            a = 0;
        const uint32_t r = random.next() * a / 255, g = random.next() * a / 255, b = random.next() * a / 255;
        return (a << 24) | (r << 16) | (g << 8) | b;
    });
}

std::vector<uint8_t> pixelsOf(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return { data,
        data
            + static_cast<size_t>(cairo_image_surface_get_stride(surface))
                * cairo_image_surface_get_height(surface) };
}

int largestDifference(const std::vector<uint8_t>& one, const std::vector<uint8_t>& other)
{
    int largest = 0;
    for (size_t i = 0; i < one.size() && i < other.size(); ++i)
        largest = std::max(largest, std::abs(int(one[i]) - int(other[i])));
    return largest;
}

constexpr int kWidth = 120, kHeight = 90;

struct Case {
    std::string what;
    int pictureWidth, pictureHeight;
    // Where the picture's top-left pixel lands.
    int x, y;
    double opacity;
    std::vector<PixelBox> boxes;
    // A rounded outline to lay through (device pixels), or none when `radius` is 0.
    double outlineX { 0 }, outlineY { 0 }, outlineWidth { 0 }, outlineHeight { 0 }, radius { 0 };
};

TEST(PictureOver, LaysWholePixelMovesAsPixmanDoesWithEveryKernel)
{
    const PixelBox all { 0, 0, kWidth, kHeight };
    const Case cases[] = {
        { "in place", 60, 50, 20, 30, 1, { all } },
        { "faded", 61, 47, 13, 9, 0.37, { all } },
        { "partly outside the target", 70, 60, -30, 50, 1, { all } },
        { "past the far edges", 70, 60, 90, 70, 0.8, { all } },
        // Boxes of every width modulo the kernels' groups, so that each one's tail is laid.
        { "narrow boxes", 53, 37, 20, 30, 1,
            { { 20, 30, 21, 60 }, { 22, 31, 25, 40 }, { 26, 41, 33, 50 }, { 34, 51, 43, 60 },
                { 44, 30, 53, 33 }, { 54, 34, 72, 40 } } },
        { "through an outline", 100, 80, 8, 4, 1, { all }, 20.3, 15.6, 80.4, 60.2, 18 },
        { "faded through an outline on whole pixels", 100, 80, 8, 4, 0.55, { all }, 20, 16, 80, 60, 24 },
        { "a picture over one corner of an outline", 30, 30, 10, 8, 1, { all }, 20.3, 15.6, 80.4, 60.2, 18 },
        { "one pixel", 1, 1, 40, 40, 0.6, { all } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SurfaceHandle picture = noise(c.pictureWidth, c.pictureHeight, 7);
        const kit::detail::PicturePixels pixels { .data = cairo_image_surface_get_data(picture.get()),
            .width = c.pictureWidth,
            .height = c.pictureHeight,
            .stride = cairo_image_surface_get_stride(picture.get()) };
        // The coverage of the painter's box around the outline, a pixel wider, filled as it is.
        kit::detail::OutlineCoverage coverage;
        SurfaceHandle alpha;
        const PixelBox box { static_cast<int>(std::floor(c.outlineX)) - 1,
            static_cast<int>(std::floor(c.outlineY)) - 1,
            static_cast<int>(std::ceil(c.outlineX + c.outlineWidth)) + 1,
            static_cast<int>(std::ceil(c.outlineY + c.outlineHeight)) + 1 };
        if (c.radius > 0) {
            alpha.reset(cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height()));
            cairo_surface_set_device_offset(alpha.get(), -box.x0, -box.y0);
            {
                ContextHandle cr(cairo_create(alpha.get()));
                roundedRectangle(cr.get(), c.outlineX, c.outlineY, c.outlineWidth, c.outlineHeight, c.radius);
                cairo_fill(cr.get());
            }
            cairo_surface_flush(alpha.get());
            coverage = kit::detail::coverageOf(
                cairo_image_surface_get_data(alpha.get()), cairo_image_surface_get_stride(alpha.get()), box);
        }

        // Pixman's: the picture at a whole-pixel place, faded, through the coverage as a mask.
        SurfaceHandle expected = noise(kWidth, kHeight, 99);
        {
            ContextHandle cr(cairo_create(expected.get()));
            for (const PixelBox& b : c.boxes)
                cairo_rectangle(cr.get(), b.x0, b.y0, b.width(), b.height());
            cairo_clip(cr.get());
            cairo_set_source_surface(cr.get(), picture.get(), c.x, c.y);
            if (c.radius > 0) {
                cairo_push_group(cr.get());
                cairo_paint_with_alpha(cr.get(), c.opacity);
                cairo_pop_group_to_source(cr.get());
                cairo_surface_set_device_offset(alpha.get(), 0, 0);
                cairo_mask_surface(cr.get(), alpha.get(), box.x0, box.y0);
            } else {
                cairo_paint_with_alpha(cr.get(), c.opacity);
            }
        }
        const std::vector<uint8_t> want = pixelsOf(expected.get());
        std::vector<std::vector<uint8_t>> laid;

        for (ResampleKernel kernel :
            { ResampleKernel::portable, ResampleKernel::sse2, ResampleKernel::avx2 }) {
            if (!kit::detail::isResampleKernelAvailable(kernel))
                continue;
            SCOPED_TRACE(static_cast<int>(kernel));
            SurfaceHandle target = noise(kWidth, kHeight, 99);
            const kit::detail::TargetPixels out { .data = cairo_image_surface_get_data(target.get()),
                .width = kWidth,
                .height = kHeight,
                .stride = cairo_image_surface_get_stride(target.get()) };
            kit::detail::resampleOver(pixels, out, { 1, 1, double(c.x), double(c.y) }, c.opacity, c.boxes,
                kernel, { .coverage = c.radius > 0 ? &coverage : nullptr });
            cairo_surface_mark_dirty(target.get());
            laid.push_back(pixelsOf(target.get()));
            // Alone, exactly pixman's OVER; through an outline, the fade and the coverage are multiplied
            // before the picture, where pixman multiplies them into it one after the other.
            EXPECT_LE(largestDifference(laid.back(), want), c.radius > 0 ? 2 : 0);
        }
        ASSERT_GE(laid.size(), 2u);
        for (size_t i = 1; i < laid.size(); ++i)
            EXPECT_TRUE(laid[i] == laid[0]) << "kernel " << i << " differs from the portable one";
    }
}

} // namespace picture_over_test
