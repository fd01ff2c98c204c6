/*
 * Checks the direct fill of a one-colour layer against cairo's own drawing. flatFillOf reduces a
 * layer to a single premultiplied pixel value, or to nothing if the layer has more to draw, and
 * the fill lays that value through the coverage of an outline. Both ways of drawing start from
 * identical noise, so a difference in the result can only come from the fill. Other tests compare
 * the kernels with each other and check that a refused target stays as it was.
 */
#include "kit/FlatFill.h"

#include "PixelSupport.h"
#include "kit/CairoHandles.h"
#include "kit/Image.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using kit::Color;
using kit::cairo::ContextHandle;
using kit::cairo::SurfaceHandle;
using kit::detail::PixelBox;

// The coverage of a rounded rectangle as cairo fills it, over the box a pixel around it.
kit::detail::OutlineCoverage coverageOfRoundedRectangle(double x, double y, double w, double h, double r)
{
    // A pixel of margin on each side keeps every partly covered edge pixel inside. With x = 10.3
    // and w = 90.4 the box runs from 9 to 102.
    const PixelBox box { static_cast<int>(std::floor(x)) - 1, static_cast<int>(std::floor(y)) - 1,
        static_cast<int>(std::ceil(x + w)) + 1, static_cast<int>(std::ceil(y + h)) + 1 };
    // An A8 surface stores alpha alone, so filling with cairo's default opaque source leaves
    // exactly the coverage of each pixel.
    SurfaceHandle alpha(cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height()));
    // Moves the box's corner to the surface's first pixel, so the outline can be drawn at its real
    // coordinates.
    cairo_surface_set_device_offset(alpha.get(), -box.x0, -box.y0);
    {
        ContextHandle cr(cairo_create(alpha.get()));
        test::roundedRectangle(cr.get(), x, y, w, h, r);
        cairo_fill(cr.get());
    }
    // Pending drawing has to reach memory before the pixels are read directly.
    cairo_surface_flush(alpha.get());
    return kit::detail::coverageOf(
        cairo_image_surface_get_data(alpha.get()), cairo_image_surface_get_stride(alpha.get()), box);
}

std::shared_ptr<kit::Layer> plainLayer(Color background)
{
    auto layer = kit::Layer::create();
    layer->setFrame({ 0, 0, 40, 30 });
    layer->setBackgroundColor(background);
    layer->setCornerRadius(8);
    return layer;
}

TEST(FlatFill, LaysAColourAsCairoFillsItsOutline)
{
    struct Case {
        std::string what;
        Color colour;
        double opacity;
        double x, y, width, height, radius;
        // Where the clip lies (target pixels of a 120 x 90 target), and the target's device offset.
        std::vector<PixelBox> clip;
        // Shifts the drawing's coordinates against the target's pixels, as on a surface that
        // stands for part of a larger one.
        double offsetX { 0 }, offsetY { 0 };
    };
    const std::vector<PixelBox> all { { 0, 0, 120, 90 } };
    const Case cases[] = {
        { "a translucent veil", Color::fromRGB255(10, 12, 30, 0.3), 1, 10.3, 8.6, 90.4, 70.2, 18, all },
        { "opaque", Color::fromHex(0x4C8DFF), 1, 10.3, 8.6, 90.4, 70.2, 18, all },
        { "faded by its opacity", Color::fromHex(0xEF4E5F), 0.45, 10.3, 8.6, 90.4, 70.2, 18, all },
        { "on whole pixels", Color::white(0.6), 1, 10, 9, 90, 70, 12, all },
        { "round", Color::fromRGB255(200, 40, 90, 0.8), 1, 30.25, 20.75, 41, 41, 20.5, all },
        { "a clip in parts", Color::fromRGB255(10, 12, 30, 0.3), 1, 10.3, 8.6, 90.4, 70.2, 18,
            { { 0, 0, 50, 30 }, { 60, 20, 120, 70 }, { 5, 75, 100, 90 } } },
        { "partly off the target", Color::fromRGB255(20, 200, 90, 0.7), 1, -15.5, 60.2, 80, 50, 16, all },
        { "onto an offset target", Color::fromRGB255(10, 12, 30, 0.3), 1, 10.3, 8.6, 90.4, 70.2, 18, all, -12,
            7 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto coverage = coverageOfRoundedRectangle(c.x, c.y, c.width, c.height, c.radius);
        // Supplies the colour only: its own 40 x 30 frame plays no part, as the shape comes from
        // the coverage.
        auto layer = plainLayer(c.colour);
        const std::optional<uint32_t> colour = kit::detail::flatFillOf(*layer, c.opacity);
        ASSERT_TRUE(colour);
        SurfaceHandle results[2];
        // Round 0 is cairo's drawing, the reference; round 1 is the direct fill.
        for (int ours = 0; ours < 2; ++ours) {
            // The same seed in both rounds gives the same background to blend onto.
            results[ours] = test::noisePixels(120, 90, 7);
            cairo_surface_set_device_offset(results[ours].get(), c.offsetX, c.offsetY);
            ContextHandle cr(cairo_create(results[ours].get()));
            // The boxes are in target pixels while cairo adds the device offset, so it is taken
            // off first: with an offset of -12, pixel 0 is drawn at 12.
            for (const PixelBox& box : c.clip)
                cairo_rectangle(cr.get(), box.x0 - c.offsetX, box.y0 - c.offsetY, box.width(), box.height());
            // Also clears the current path; otherwise the clip's rectangles would be filled along
            // with the outline.
            cairo_clip(cr.get());
            if (ours) {
                ASSERT_TRUE(kit::detail::fillOnto(cr.get(), *colour, coverage));
            } else {
                test::roundedRectangle(cr.get(), c.x, c.y, c.width, c.height, c.radius);
                cairo_set_source_rgba(
                    cr.get(), c.colour.red, c.colour.green, c.colour.blue, c.colour.alpha * c.opacity);
                cairo_fill(cr.get());
            }
            cr.reset();
            cairo_surface_set_device_offset(results[ours].get(), 0, 0);
        }
        // One step of 255 per channel is allowed for rounding.
        EXPECT_LE(test::maxChannelDifference(results[0].get(), results[1].get()), 1);
    }
}

TEST(FlatFill, EveryKernelLaysTheSamePixels)
{
    using kit::detail::ResampleKernel;
    const auto coverage = coverageOfRoundedRectangle(3.4, 2.7, 101.3, 61.1, 17);
    // The three boxes tile 97 x 70 pixels without overlapping; where two overlapped, a translucent
    // colour would be laid twice.
    const std::vector<PixelBox> boxes { { 0, 0, 60, 40 }, { 60, 0, 97, 70 }, { 0, 40, 60, 70 } };
    for (uint32_t colour : { 0x4D0A0C1Eu, 0xFF4C8DFFu, 0x80402010u, 0x01010101u }) {
        SCOPED_TRACE(colour);
        SurfaceHandle portable;
        for (ResampleKernel kernel :
            { ResampleKernel::portable, ResampleKernel::sse2, ResampleKernel::avx2 }) {
            // The processor may lack a kernel's instructions, so that kernel is skipped and not
            // counted as a failure.
            if (!kit::detail::isResampleKernelAvailable(kernel))
                continue;
            SurfaceHandle target = test::noisePixels(110, 70, 3);
            cairo_surface_flush(target.get());
            const kit::detail::TargetPixels pixels { .data = cairo_image_surface_get_data(target.get()),
                .width = 110,
                .height = 70,
                .stride = cairo_image_surface_get_stride(target.get()) };
            kit::detail::fillOver(
                pixels, colour, boxes, { .coverage = &coverage, .shiftX = 2, .shiftY = 1 }, kernel);
            // The pixels were written behind cairo's back, so it has to be told before the surface
            // is used through it again.
            cairo_surface_mark_dirty(target.get());
            // The first kernel to run becomes the reference for the others, and here no difference
            // at all is allowed.
            if (!portable)
                portable = std::move(target);
            else
                EXPECT_EQ(test::maxChannelDifference(portable.get(), target.get()), 0)
                    << static_cast<int>(kernel);
        }
    }
}

TEST(FlatFill, OnlyALayerOfOneColourIsFlat)
{
    struct Case {
        std::string what;
        std::function<void(kit::Layer&)> change;
        bool flat;
    };
    const Case cases[] = {
        { "a rounded plate", [](kit::Layer&) {}, true },
        { "with a visible border",
            [](kit::Layer& l) { l.setBorderWidth(1), l.setBorderColor(Color::white()); }, false },
        { "with a transparent border",
            [](kit::Layer& l) { l.setBorderWidth(1), l.setBorderColor(Color::white(0)); }, true },
        { "with a shadow", [](kit::Layer& l) { l.setShadowOpacity(0.4), l.setShadowRadius(4); }, false },
        { "with a sublayer", [](kit::Layer& l) { l.addSublayer(kit::Layer::create()); }, false },
        { "with a mask", [](kit::Layer& l) { l.setMask(kit::Layer::create()); }, false },
        { "with contents", [](kit::Layer& l) { l.setContents(std::make_shared<kit::Image>(4, 4)); }, false },
        { "without a background", [](kit::Layer& l) { l.setBackgroundColor(std::nullopt); }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto layer = plainLayer(Color::fromRGB255(10, 12, 30, 0.3));
        c.change(*layer);
        EXPECT_EQ(kit::detail::flatFillOf(*layer, 1).has_value(), c.flat);
    }
    auto shape = kit::ShapeLayer::create();
    // Even with nothing but a background set, a shape layer is not taken as flat.
    shape->setBackgroundColor(Color::white());
    EXPECT_FALSE(kit::detail::flatFillOf(*shape, 1));
    // Premultiplied, and faded by the opacity it is drawn at.
    auto layer = plainLayer(Color::fromRGB255(200, 100, 50, 0.5));
    // Alpha 0.5 becomes 0x80, and the channels 200, 100 and 50 are halved to 100, 50 and 25: 0x64,
    // 0x32 and 0x19.
    EXPECT_EQ(kit::detail::flatFillOf(*layer, 1), 0x80643219u);
    // Half the opacity halves every byte again: 128 to 64, 100 to 50, 50 to 25 and 25 to 12.
    EXPECT_EQ(kit::detail::flatFillOf(*layer, 0.5), 0x4032190Cu);
}

TEST(FlatFill, LeavesToCairoATargetItCannotDrawOnStraight)
{
    const auto coverage = coverageOfRoundedRectangle(10, 10, 40, 30, 8);
    SurfaceHandle target = test::noisePixels(80, 60, 5);
    SurfaceHandle untouched = test::noisePixels(80, 60, 5);
    ContextHandle cr(cairo_create(target.get()));
    // A scaled context no longer matches the coverage pixel for pixel, so the fill has to refuse.
    cairo_scale(cr.get(), 2, 2);
    EXPECT_FALSE(kit::detail::fillOnto(cr.get(), 0xFF4C8DFFu, coverage));
    cairo_identity_matrix(cr.get());
    // The angle 6.3 is just over a full turn, so this clip is a whole circle, which cannot be
    // expressed as a few pixel boxes.
    cairo_arc(cr.get(), 30, 30, 20, 0, 6.3);
    cairo_clip(cr.get());
    EXPECT_FALSE(kit::detail::fillOnto(cr.get(), 0xFF4C8DFFu, coverage));
    cr.reset();
    // A refusal must come before the first pixel is written; a caller that then draws with cairo
    // would otherwise lay part of the colour twice.
    EXPECT_EQ(test::maxChannelDifference(target.get(), untouched.get()), 0);
}

} // namespace
