#include "kit/PictureCopy.h"

#include "PixelSupport.h"
#include "kit/CairoHandles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kit::cairo::ContextHandle;
using kit::cairo::SurfaceHandle;
using kit::detail::PixelBox;

// Premultiplied pixels of every alpha, with opaque and transparent runs of four and more (where the
// kernel takes its shortcuts) and single odd pixels between them.
SurfaceHandle noise(int width, int height, uint32_t seed)
{
    test::RandomBytes random(seed);
    return test::pixelsMadeBy(width, height, [&](int x, int y) {
        uint32_t a = random.next();
        if ((x / 5 + y) % 4 == 1)
            a = 255;
        else if ((x / 7 + y) % 5 == 2)
            a = 0;
        uint32_t pixel = a << 24;
        for (int c = 0; c < 3; ++c)
            pixel |= (a == 0 ? 0 : random.next() % (a + 1)) << (8 * c);
        return pixel;
    });
}

std::vector<uint32_t> pixelsOf(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
        std::memcpy(pixels.data() + static_cast<size_t>(y) * width,
            cairo_image_surface_get_data(surface) + static_cast<size_t>(y) * stride,
            static_cast<size_t>(width) * 4);
    return pixels;
}

kit::detail::TargetPixels targetOf(cairo_surface_t* surface)
{
    cairo_surface_flush(surface);
    return { .data = cairo_image_surface_get_data(surface),
        .width = cairo_image_surface_get_width(surface),
        .height = cairo_image_surface_get_height(surface),
        .stride = cairo_image_surface_get_stride(surface) };
}

struct Backdrop {
    const char* name;
    bool opaque;
    double red, green, blue;
};

// The pixel cairo fills an opaque colour with.
uint32_t filled(const Backdrop& backdrop)
{
    if (!backdrop.opaque)
        return 0;
    SurfaceHandle one(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1));
    {
        ContextHandle cr(cairo_create(one.get()));
        cairo_set_source_rgb(cr.get(), backdrop.red, backdrop.green, backdrop.blue);
        cairo_paint(cr.get());
    }
    return pixelsOf(one.get())[0];
}

// What layOnFill() stands for, by cairo: the boxes of `target` cleared (or filled with the backdrop),
// then `picture` composited over them at the whole-pixel place (x, y).
void clearAndComposite(cairo_surface_t* target, const std::vector<PixelBox>& boxes, const Backdrop& backdrop,
    cairo_surface_t* picture, int x, int y)
{
    ContextHandle cr(cairo_create(target));
    for (const PixelBox& box : boxes)
        cairo_rectangle(cr.get(), box.x0, box.y0, box.width(), box.height());
    cairo_clip(cr.get());
    if (backdrop.opaque) {
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgb(cr.get(), backdrop.red, backdrop.green, backdrop.blue);
    } else {
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_CLEAR);
    }
    cairo_paint(cr.get());
    cairo_set_operator(cr.get(), CAIRO_OPERATOR_OVER);
    cairo_set_source_surface(cr.get(), picture, x, y);
    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
    cairo_paint(cr.get());
}

// What layOnFill() stands for: the boxes cleared (or filled with the backdrop) by cairo, then the
// picture composited over them at a whole-pixel place.
TEST(PictureCopy, LaysExactlyWhatAClearAndACompositeLay)
{
    constexpr int kWidth = 97;
    constexpr int kHeight = 61;
    SurfaceHandle picture = noise(43, 29, 7);
    struct Case {
        const char* name;
        int x, y;
        std::vector<PixelBox> boxes;
    };
    const std::vector<Case> cases {
        { "the picture inside one box", 20, 10, { { 5, 3, 90, 55 } } },
        { "boxes around and across the picture", 30, 20,
            { { 0, 0, 97, 12 }, { 0, 12, 35, 40 }, { 50, 12, 80, 40 }, { 10, 40, 97, 61 } } },
        { "the picture over the target's corner", -11, -7, { { 0, 0, 40, 30 } } },
        { "the picture past the far corner, boxes past the target", 80, 50, { { 60, 40, 120, 90 } } },
        { "the picture outside every box", 50, 30, { { 0, 0, 40, 25 } } },
        { "boxes within the picture, odd widths", 10, 5,
            { { 12, 6, 13, 30 }, { 14, 8, 21, 9 }, { 22, 10, 47, 33 } } },
    };
    const std::vector<Backdrop> backdrops { { "clear", false, 0, 0, 0 },
        { "dark", true, 28 / 255.0, 28 / 255.0, 32 / 255.0 }, { "light", true, 0.93, 0.6, 0.21 } };
    for (const Backdrop& backdrop : backdrops) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(backdrop.name) + ": " + c.name);
            // What the last frame left: ink everywhere, to be replaced within the boxes only.
            SurfaceHandle expected = noise(kWidth, kHeight, 3);
            SurfaceHandle laid = noise(kWidth, kHeight, 3);
            clearAndComposite(expected.get(), c.boxes, backdrop, picture.get(), c.x, c.y);
            const kit::detail::PicturePixels source { .data = cairo_image_surface_get_data(picture.get()),
                .width = cairo_image_surface_get_width(picture.get()),
                .height = cairo_image_surface_get_height(picture.get()),
                .stride = cairo_image_surface_get_stride(picture.get()) };
            kit::detail::layOnFill(source, c.x, c.y, targetOf(laid.get()), c.boxes, filled(backdrop));
            cairo_surface_mark_dirty(laid.get());
            const auto want = pixelsOf(expected.get());
            const auto got = pixelsOf(laid.get());
            int differing = 0;
            for (size_t i = 0; i < want.size(); ++i)
                differing += want[i] != got[i];
            EXPECT_EQ(differing, 0);
        }
    }
}

// A sparse picture (captions along a strip) laid with the parts where it has ink: the same pixels as a
// clear and a composite of the whole picture, and nothing read outside the parts.
TEST(PictureCopy, ASparsePictureIsReadOnlyWhereItHasInk)
{
    constexpr int kWidth = 97;
    constexpr int kHeight = 61;
    const int x = 12, y = 7;
    // On the target: two parts that overlap, and one apart.
    const std::vector<PixelBox> parts { { 14, 9, 40, 30 }, { 30, 20, 52, 40 }, { 60, 45, 75, 60 } };
    // The picture's ink only within the parts; `poisoned` has ink outside them too, which must not show.
    SurfaceHandle picture = noise(70, 54, 9);
    SurfaceHandle poisoned = noise(70, 54, 9);
    cairo_surface_flush(picture.get());
    for (int row = 0; row < 54; ++row) {
        for (int column = 0; column < 70; ++column) {
            const bool inked = std::any_of(parts.begin(), parts.end(), [&](const PixelBox& part) {
                return column + x >= part.x0 && column + x < part.x1 && row + y >= part.y0
                    && row + y < part.y1;
            });
            if (!inked)
                std::memset(cairo_image_surface_get_data(picture.get())
                        + static_cast<size_t>(row) * cairo_image_surface_get_stride(picture.get())
                        + static_cast<size_t>(column) * 4,
                    0, 4);
        }
    }
    cairo_surface_mark_dirty(picture.get());
    const std::vector<PixelBox> boxes { { 0, 0, 97, 12 }, { 0, 12, 35, 61 }, { 35, 25, 97, 50 } };
    const std::vector<Backdrop> backdrops { { "clear", false, 0, 0, 0 },
        { "dark", true, 28 / 255.0, 28 / 255.0, 32 / 255.0 } };
    for (const Backdrop& backdrop : backdrops) {
        SCOPED_TRACE(backdrop.name);
        SurfaceHandle expected = noise(kWidth, kHeight, 3);
        clearAndComposite(expected.get(), boxes, backdrop, picture.get(), x, y);
        for (cairo_surface_t* laidPicture : { picture.get(), poisoned.get() }) {
            SurfaceHandle laid = noise(kWidth, kHeight, 3);
            cairo_surface_flush(laidPicture);
            const kit::detail::PicturePixels source { .data = cairo_image_surface_get_data(laidPicture),
                .width = cairo_image_surface_get_width(laidPicture),
                .height = cairo_image_surface_get_height(laidPicture),
                .stride = cairo_image_surface_get_stride(laidPicture) };
            kit::detail::layOnFill(source, x, y, targetOf(laid.get()), boxes, filled(backdrop), parts);
            cairo_surface_mark_dirty(laid.get());
            EXPECT_EQ(pixelsOf(expected.get()), pixelsOf(laid.get()))
                << (laidPicture == picture.get() ? "sparse" : "ink outside the parts");
        }
    }
}

// A picture laid on the same backdrop again and again is laid over it once and then copied: the same
// pixels as laying it afresh each time.
TEST(PictureCopy, APictureFlattenedOntoABackdropLaysTheSamePixels)
{
    SurfaceHandle picture = noise(43, 29, 5);
    const uint32_t dark = 0xff1c1c20u;
    const std::vector<PixelBox> boxes { { 0, 0, 60, 12 }, { 3, 12, 60, 40 } };
    const kit::detail::PicturePixels source { .data = cairo_image_surface_get_data(picture.get()),
        .width = 43,
        .height = 29,
        .stride = cairo_image_surface_get_stride(picture.get()) };
    SurfaceHandle direct = noise(60, 40, 9);
    kit::detail::layOnFill(source, 8, 6, targetOf(direct.get()), boxes, dark);
    cairo_surface_mark_dirty(direct.get());

    // Not for a transparent fill (that is a copy already), nor the first time it is asked for.
    EXPECT_EQ(kit::detail::flattenedOnto(picture.get(), 0), nullptr);
    EXPECT_EQ(kit::detail::flattenedOnto(picture.get(), dark), nullptr);
    EXPECT_EQ(kit::detail::flattenedBytes(picture.get()), 0u);
    cairo_surface_t* flattened = kit::detail::flattenedOnto(picture.get(), dark);
    ASSERT_NE(flattened, nullptr);
    EXPECT_EQ(kit::detail::flattenedOnto(picture.get(), dark), flattened);
    EXPECT_GE(kit::detail::flattenedBytes(picture.get()), 43u * 29 * 4);
    const kit::detail::PicturePixels copy { .data = cairo_image_surface_get_data(flattened),
        .width = 43,
        .height = 29,
        .stride = cairo_image_surface_get_stride(flattened) };
    SurfaceHandle viaCopy = noise(60, 40, 9);
    kit::detail::layOnFill(copy, 8, 6, targetOf(viaCopy.get()), boxes, dark);
    cairo_surface_mark_dirty(viaCopy.get());
    EXPECT_EQ(pixelsOf(direct.get()), pixelsOf(viaCopy.get()));
    // All opaque, the copy is copied as it is, as the compositor lays it.
    SurfaceHandle copied = noise(60, 40, 9);
    kit::detail::layOnFill(copy, 8, 6, targetOf(copied.get()), boxes, dark, {}, true);
    cairo_surface_mark_dirty(copied.get());
    EXPECT_EQ(pixelsOf(direct.get()), pixelsOf(copied.get()));

    // Another backdrop starts again.
    EXPECT_EQ(kit::detail::flattenedOnto(picture.get(), 0xffeeeeeeu), nullptr);
    EXPECT_EQ(kit::detail::flattenedBytes(picture.get()), 0u);
}

TEST(PictureCopy, FillsOnlyTheBoxesWithinTheTarget)
{
    SurfaceHandle target = noise(40, 30, 11);
    const auto before = pixelsOf(target.get());
    const std::vector<PixelBox> boxes { { -5, -5, 10, 8 }, { 30, 20, 50, 40 } };
    kit::detail::fillBoxes(targetOf(target.get()), boxes, 0xff1c1c20u);
    cairo_surface_mark_dirty(target.get());
    const auto after = pixelsOf(target.get());
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            const bool inside = (x < 10 && y < 8) || (x >= 30 && y >= 20);
            const size_t i = static_cast<size_t>(y) * 40 + x;
            ASSERT_EQ(after[i], inside ? 0xff1c1c20u : before[i]) << x << ", " << y;
        }
    }
}

} // namespace
