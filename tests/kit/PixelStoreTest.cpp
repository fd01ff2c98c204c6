/*
 * Checks a store that keeps freed pixel memory and hands it out again, both as plain blocks and as
 * cairo images. Dropping or resetting a block or image sends its memory back to the store as a
 * spare, and the tests follow that through the spare count, the spare bytes and the data pointers.
 * A pointer seen again proves reuse. Spares leave by being taken, by exceeding the byte bound or
 * by staying idle, with the time passed in by the caller so that no test has to wait.
 */
#include "kit/PixelStore.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using kit::detail::PixelBlock;
using kit::detail::PixelStore;

// The bound of 1,048,576 bytes exceeds the largest set of spares made under it (436,000 bytes
// asked for), so a missing spare there is not due to the bound.
constexpr PixelStore::Limits kRoomy { .spareBytes = size_t { 1 } << 20, .idleSeconds = 2 };

size_t imageBytes(int width, int height)
{
    // For 120 by 90 this is a stride of 480 times 90, or 43,200 bytes.
    return static_cast<size_t>(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width))
        * static_cast<size_t>(height);
}

bool isClear(cairo_surface_t* surface)
{
    // Cairo must finish pending drawing before the bytes are read directly.
    cairo_surface_flush(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    for (size_t i = 0; i < static_cast<size_t>(stride) * static_cast<size_t>(height); ++i) {
        if (data[i] != 0)
            return false;
    }
    return true;
}

// The source has full alpha, so every pixel ends up non-zero and isClear() would notice any that
// remained.
void paintOpaque(cairo_surface_t* surface)
{
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 0.2, 0.4, 0.6);
    cairo_paint(cr);
    cairo_destroy(cr);
}

TEST(PixelStore, ATakeReusesTheSmallestSpareThatFitsWithoutMuchToSpare)
{
    struct Case {
        std::string name;
        std::vector<size_t> spares;
        size_t take;
        // The capacity of the spare taken; 0 when the take has to allocate.
        size_t reused;
    };
    const Case cases[] = {
        { "same size", { 100'000 }, 100'000, 100'000 },
        { "a little smaller", { 100'000 }, 95'000, 100'000 },
        { "larger than every spare", { 100'000, 60'000 }, 110'000, 0 },
        { "far smaller than the spare", { 400'000 }, 100'000, 0 },
        { "the smallest that fits", { 130'000, 104'000, 112'000, 90'000 }, 100'000, 104'000 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PixelStore store(kRoomy);
        std::vector<unsigned char*> given;
        {
            // All blocks are held until the scope ends. Were each dropped at once, a later take
            // could reuse it and there would be fewer spares than listed.
            std::vector<PixelBlock> blocks;
            for (size_t bytes : c.spares) {
                blocks.push_back(store.take(bytes));
                given.push_back(blocks.back().data());
            }
        }
        ASSERT_EQ(store.spareCount(), c.spares.size());
        const size_t sparesBefore = store.spareBytes();
        PixelBlock block = store.take(c.take);
        ASSERT_TRUE(block);
        EXPECT_GE(block.capacity(), c.take);
        if (c.reused == 0) {
            EXPECT_EQ(store.spareCount(), c.spares.size());
            // The spares are still allocated, so a fresh block cannot share an address with one of
            // them.
            EXPECT_EQ(std::count(given.begin(), given.end(), block.data()), 0);
        } else {
            EXPECT_EQ(store.spareCount(), c.spares.size() - 1);
            // The spare leaves whole: the total falls by its capacity, not by the smaller size
            // asked for.
            EXPECT_EQ(sparesBefore - store.spareBytes(), block.capacity());
            // Positions in `spares` and `given` match: 104,000 is at index 1, so given[1] is the
            // expected pointer.
            const size_t index = static_cast<size_t>(
                std::find(c.spares.begin(), c.spares.end(), c.reused) - c.spares.begin());
            ASSERT_LT(index, given.size());
            EXPECT_EQ(block.data(), given[index]);
        }
    }
}

TEST(PixelStore, SparesStayWithinTheBoundOldestGoingFirst)
{
    PixelStore store({ .spareBytes = 300'000, .idleSeconds = 2 });
    std::vector<PixelBlock> blocks;
    for (size_t bytes : { 100'000, 110'000, 120'000, 130'000 })
        blocks.push_back(store.take(bytes));
    unsigned char* newest = blocks.back().data();
    unsigned char* third = blocks[2].data();
    // The expected survivors depend on blocks going back front to back: 100,000 and 110,000 fit,
    // 120,000 pushes out the first, and 130,000 pushes out the second, leaving about 250,000.
    blocks.clear();
    EXPECT_LE(store.spareBytes(), 300'000u);
    // The two last given back are kept; the first two made room.
    EXPECT_EQ(store.spareCount(), 2u);
    PixelBlock first = store.take(130'000);
    PixelBlock second = store.take(120'000);
    EXPECT_EQ(first.data(), newest);
    EXPECT_EQ(second.data(), third);
    EXPECT_EQ(store.spareCount(), 0u);

    // A block larger than the whole bound is not kept at all, and makes no room.
    PixelBlock small = store.take(100'000);
    small.reset();
    store.take(400'000).reset();
    EXPECT_EQ(store.spareCount(), 1u);
}

TEST(PixelStore, SparesGoAfterTheIdleTime)
{
    PixelStore store(kRoomy);
    // Giving a block back carries no time, so this call sets the time from which the next spare
    // counts.
    store.releaseIdle(10);
    store.take(100'000).reset();
    store.releaseIdle(11);
    // Larger than the spare already there, so it gets its own block and two spares remain.
    store.take(200'000).reset();
    struct Case {
        double now;
        size_t left;
    };
    // The first counts from 10, the second from 11.
    for (const Case c : { Case { 11.9, 2 }, Case { 12, 1 }, Case { 12.9, 1 }, Case { 13, 0 } }) {
        SCOPED_TRACE(c.now);
        store.releaseIdle(c.now);
        EXPECT_EQ(store.spareCount(), c.left);
    }
    EXPECT_EQ(store.spareBytes(), 0u);
}

TEST(PixelStore, AnImageGivesItsPixelsBackOnlyWhenCairoLetsGoOfIt)
{
    PixelStore store(kRoomy);
    kit::cairo::SurfaceHandle image = store.image(120, 90, PixelStore::Clear::yes);
    ASSERT_TRUE(image);
    // Kept only for comparing addresses once the image is gone.
    unsigned char* pixels = cairo_image_surface_get_data(image.get());
    // A pattern still holds the surface after its owner dropped it.
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(image.get());
    image.reset();
    EXPECT_EQ(store.spareCount(), 0u);
    // Drops the last reference, which is when cairo destroys the surface and the pixels return.
    cairo_pattern_destroy(pattern);
    ASSERT_EQ(store.spareCount(), 1u);
    EXPECT_GE(store.spareBytes(), imageBytes(120, 90));
    // The next image of about that size is drawn on the same pixels.
    kit::cairo::SurfaceHandle next = store.image(118, 90, PixelStore::Clear::no);
    // 118 by 90 needs 42,480 bytes, close enough to the spare's size to be given it.
    EXPECT_EQ(cairo_image_surface_get_data(next.get()), pixels);
    EXPECT_EQ(store.spareCount(), 0u);
}

TEST(PixelStore, AClearedImageIsTransparentWhateverItsPixelsHeldBefore)
{
    PixelStore store(kRoomy);
    // Each image is dropped at the end of its round, so the next round can receive the pixels just
    // painted.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        kit::cairo::SurfaceHandle image = store.image(64, 48, PixelStore::Clear::yes);
        ASSERT_TRUE(image);
        EXPECT_TRUE(isClear(image.get()));
        paintOpaque(image.get());
    }
}

TEST(PixelStore, BlocksAndImagesMayOutliveTheStore)
{
    // Declared outside the inner scope so that both are still alive when the store is destroyed.
    PixelBlock block;
    kit::cairo::SurfaceHandle image;
    {
        PixelStore store(kRoomy);
        block = store.take(50'000);
        image = store.image(40, 40, PixelStore::Clear::yes);
        // Leaves a spare inside the store, so its destructor has one to free while other memory is
        // still in use.
        store.take(60'000).reset();
    }
    // Freed, not given back to the store that is gone (AddressSanitizer would see a use after free).
    std::memset(block.data(), 1, 50'000);
    paintOpaque(image.get());
    block.reset();
    image.reset();
}

} // namespace
