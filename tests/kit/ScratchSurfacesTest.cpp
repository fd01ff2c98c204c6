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
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width * 4; ++x) {
            if (data[static_cast<size_t>(y) * stride + x] != 0)
                return false;
        }
    }
    return true;
}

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
    std::memcpy(
        &pixel, cairo_image_surface_get_data(outer) + 17 * cairo_image_surface_get_stride(outer) + 9 * 4, 4);
    EXPECT_EQ(pixel >> 24, 255u);
    scratch.giveBack(outer);
}

// Pixels are let go at the end of a while that needed less than half of them; within a while, and while
// they are lent out, they stay.
TEST(ScratchSurfaces, PixelsAWhileNeededLessThanHalfOfGo)
{
    constexpr double kWhile = ScratchSurfaces::kWhile;
    constexpr size_t kOuter = 100 * 80 * 4, kInner = 30 * 20 * 4;
    struct Case {
        std::string what;
        // Borrows in the next while: the outer one's size and the inner one's (0: none).
        int outerWidth, outerHeight, innerWidth, innerHeight;
        size_t bytesAfter;
    };
    const Case cases[] = {
        { "the same again", 100, 80, 30, 20, kOuter + kInner },
        { "half of each, and a little more", 50, 81, 15, 21, kOuter + kInner },
        { "under half of the outer, no inner", 49, 80, 0, 0, 0 },
        { "the outer only", 100, 80, 0, 0, kOuter },
        { "nothing", 0, 0, 0, 0, 0 },
        { "an inner only half again as large: grown to it", 100, 80, 45, 20, kOuter + kInner * 3 / 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchSurfaces scratch;
        scratch.releaseUnused(0);
        cairo_surface_t* outer = scratch.borrow(100, 80);
        scratch.giveBack(scratch.borrow(30, 20));
        scratch.giveBack(outer);
        EXPECT_EQ(scratch.bytes(), kOuter + kInner);
        scratch.releaseUnused(kWhile);
        EXPECT_EQ(scratch.bytes(), kOuter + kInner);

        if (c.outerWidth > 0) {
            outer = scratch.borrow(c.outerWidth, c.outerHeight);
            if (c.innerWidth > 0)
                scratch.giveBack(scratch.borrow(c.innerWidth, c.innerHeight));
            scratch.giveBack(outer);
        }
        // Not before the while is over.
        const size_t during = scratch.bytes();
        scratch.releaseUnused(kWhile * 1.9);
        EXPECT_EQ(scratch.bytes(), during);
        scratch.releaseUnused(kWhile * 2);
        EXPECT_EQ(scratch.bytes(), c.bytesAfter);
    }
}

TEST(ScratchSurfaces, PixelsLentOutStayAtTheEndOfAWhile)
{
    ScratchSurfaces scratch;
    scratch.releaseUnused(0);
    cairo_surface_t* outer = scratch.borrow(60, 40);
    paintOpaque(outer);
    scratch.releaseUnused(10);
    EXPECT_EQ(scratch.bytes(), size_t { 60 * 40 * 4 });
    cairo_surface_flush(outer);
    uint32_t pixel;
    std::memcpy(&pixel, cairo_image_surface_get_data(outer) + 30 * cairo_image_surface_get_stride(outer), 4);
    EXPECT_EQ(pixel >> 24, 255u);
    scratch.giveBack(outer);
}

// Pixels are counted, not sides: a wide borrow and a tall one share what the larger needs.
TEST(ScratchSurfaces, AWideBorrowAndATallOneNeedNoMoreThanTheLarger)
{
    ScratchSurfaces scratch;
    scratch.giveBack(scratch.borrow(400, 10));
    cairo_surface_t* tall = scratch.borrow(10, 300);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(cairo_image_surface_get_stride(tall), 40);
    EXPECT_TRUE(isClear(tall));
    scratch.giveBack(tall);
    EXPECT_EQ(scratch.bytes(), size_t { 400 * 10 * 4 });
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
