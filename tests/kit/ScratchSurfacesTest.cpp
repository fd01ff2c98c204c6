/*
 * Checks a pool that lends out cairo image surfaces and reuses their memory. A borrowed surface
 * has the size asked for and starts transparent; giving it back makes its pixels available to the
 * next borrow, while a nested borrow gets separate ones. bytes() reports the pixel memory held,
 * and releaseUnused() closes an update by dropping what was not borrowed since the previous call.
 */
#include "kit/ScratchSurfaces.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>

namespace {

using kit::detail::ScratchSurfaces;

// Whether every pixel of the surface is transparent black.
bool isClear(cairo_surface_t* surface)
{
    // Cairo may still hold pending drawing, so the surface is flushed before its memory is read
    // directly.
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
        // Four bytes a pixel; the padding between the row's end and the stride is not looked at.
        for (int x = 0; x < width * 4; ++x) {
            if (data[static_cast<size_t>(y) * stride + x] != 0)
                return false;
        }
    }
    return true;
}

// The source has full alpha, so any pixel left over from here has a nonzero byte and isClear sees
// it.
void paintOpaque(cairo_surface_t* surface)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_paint(cr);
    cairo_destroy(cr);
}

TEST(ScratchSurfaces, EachBorrowIsTransparentWhateverTheLastOneLeft)
{
    ScratchSurfaces scratch;
    cairo_surface_t* first = scratch.borrow(40, 30);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(first), 40);
    EXPECT_EQ(cairo_image_surface_get_height(first), 30);
    paintOpaque(first);
    scratch.giveBack(first);

    // The same pixels again, of other shapes: narrower and taller, then wider than before.
    struct Size {
        int width, height;
    };
    // 25 x 33 is 825 pixels and 64 x 12 is 768, both fewer than the first 1200, though one is
    // taller and the other wider.
    for (Size size : { Size { 25, 33 }, Size { 64, 12 }, Size { 40, 30 } }) {
        SCOPED_TRACE(std::to_string(size.width) + " x " + std::to_string(size.height));
        cairo_surface_t* again = scratch.borrow(size.width, size.height);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(cairo_image_surface_get_width(again), size.width);
        EXPECT_EQ(cairo_image_surface_get_height(again), size.height);
        EXPECT_TRUE(isClear(again));
        paintOpaque(again);
        scratch.giveBack(again);
    }
}

TEST(ScratchSurfaces, OneBorrowedWhileAnotherIsOutHasPixelsOfItsOwn)
{
    ScratchSurfaces scratch;
    cairo_surface_t* outer = scratch.borrow(50, 40);
    paintOpaque(outer);
    cairo_surface_t* inner = scratch.borrow(50, 40);
    ASSERT_NE(inner, nullptr);
    EXPECT_NE(cairo_image_surface_get_data(inner), cairo_image_surface_get_data(outer));
    EXPECT_TRUE(isClear(inner));
    paintOpaque(inner);
    scratch.giveBack(inner);
    // What the outer one holds survives the inner one's use.
    cairo_surface_flush(outer);
    uint32_t pixel;
    // Pixel 9 of row 17. ARGB32 keeps alpha in the top eight bits of a native 32-bit value, hence
    // the shift by 24.
    std::memcpy(
        &pixel, cairo_image_surface_get_data(outer) + 17 * cairo_image_surface_get_stride(outer) + 9 * 4, 4);
    EXPECT_EQ(pixel >> 24, 255u);
    scratch.giveBack(outer);
}

TEST(ScratchSurfaces, WhatNoUpdateBorrowedGoes)
{
    ScratchSurfaces scratch;
    scratch.giveBack(scratch.borrow(100, 80));
    // Kept out during the smaller borrow, which forces a second buffer: 32000 + 2400 bytes.
    cairo_surface_t* outer = scratch.borrow(100, 80);
    scratch.giveBack(scratch.borrow(30, 20));
    scratch.giveBack(outer);
    EXPECT_EQ(scratch.bytes(), size_t { 100 * 80 * 4 + 30 * 20 * 4 });

    // Used in this update: kept for the next.
    scratch.releaseUnused();
    EXPECT_EQ(scratch.bytes(), size_t { 100 * 80 * 4 + 30 * 20 * 4 });

    // Only the first used in the next: the second goes; then neither: nothing stays.
    scratch.giveBack(scratch.borrow(10, 10));
    // The 10 x 10 borrow took the first buffer without shrinking it, so 32000 bytes stay.
    scratch.releaseUnused();
    EXPECT_EQ(scratch.bytes(), size_t { 100 * 80 * 4 });
    scratch.releaseUnused();
    EXPECT_EQ(scratch.bytes(), 0u);
}

TEST(ScratchSurfaces, RefusesWhatNoPictureMayBe)
{
    ScratchSurfaces scratch;
    EXPECT_EQ(scratch.borrow(0, 10), nullptr);
    EXPECT_EQ(scratch.borrow(10, -1), nullptr);
    EXPECT_EQ(scratch.borrow(5000, 10), nullptr);
    EXPECT_EQ(scratch.bytes(), 0u);
}

} // namespace
