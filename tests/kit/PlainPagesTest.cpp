#include "kit/PlainPages.h"

#include "RenderSupport.h"
#include "kit/LayerCompositor.h"
#include "support/CompositorSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// A back buffer's pages that hold only its backdrop are freed while they do, and hold the same pixels
// whenever a part of them is written or read again. The buffer here is memory shared the way a panel's
// buffer is shared with the X server, so pages given back are truly freed and read as zero until
// filled in.

namespace plain_pages_test {

using kit::DeviceRect;
using kit::PlainPages;

constexpr int kWidth = 333; // rows of 1332 bytes: pages start and end in the middle of rows
constexpr int kHeight = 100;
constexpr int kStride = kWidth * 4;

class SharedBuffer {
public:
    SharedBuffer()
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        m_bytes = (static_cast<size_t>(kStride) * kHeight + page - 1) / page * page;
        void* mapped = mmap(nullptr, m_bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        m_data = mapped == MAP_FAILED ? nullptr : static_cast<unsigned char*>(mapped);
    }
    ~SharedBuffer()
    {
        if (m_data)
            munmap(m_data, m_bytes);
    }
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;

    unsigned char* data() const { return m_data; }
    uint32_t& pixel(int x, int y) { return reinterpret_cast<uint32_t*>(m_data + y * kStride)[x]; }
    void fill(uint32_t value)
    {
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                pixel(x, y) = value;
    }
    std::vector<uint32_t> pixels()
    {
        std::vector<uint32_t> all(static_cast<size_t>(kWidth) * kHeight);
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(all.data() + static_cast<size_t>(y) * kWidth, m_data + y * kStride, kWidth * 4);
        return all;
    }
    // Which pages are in memory, read without touching them.
    std::vector<bool> residentPages() const
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        std::vector<unsigned char> answer(m_bytes / page);
        std::vector<bool> resident(answer.size());
        if (mincore(m_data, m_bytes, answer.data()) == 0)
            for (size_t i = 0; i < answer.size(); ++i)
                resident[i] = answer[i] & 1;
        return resident;
    }
    // Whether any byte of the pixel at (x, y) lies on a page in memory.
    bool isResident(int x, int y) const
    {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        const size_t at = static_cast<size_t>(y) * kStride + static_cast<size_t>(x) * 4;
        return residentPages()[at / page] || residentPages()[(at + 3) / page];
    }
    size_t residentCount() const
    {
        size_t count = 0;
        for (const bool resident : residentPages())
            count += resident;
        return count;
    }

private:
    unsigned char* m_data { nullptr };
    size_t m_bytes { 0 };
};

PlainPages::Release freeing(int& calls)
{
    return [&calls](unsigned char* start, size_t bytes) {
        ++calls;
        return madvise(start, bytes, MADV_REMOVE) == 0;
    };
}

TEST(PlainPages, GivesBackWhatHoldsOnlyTheBackdropAndFillsItInBeforeItIsTouched)
{
    struct Case {
        std::string name;
        uint32_t backdrop;
    };
    const std::vector<Case> cases {
        { "see-through", 0 },
        { "an opaque colour", 0xff204060 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SharedBuffer buffer;
        ASSERT_NE(buffer.data(), nullptr);
        buffer.fill(c.backdrop);
        // A drawing in the middle rows, and one pixel far below it.
        for (int y = 40; y < 50; ++y)
            for (int x = 100; x < 200; ++x)
                buffer.pixel(x, y) = 0xffd04a6a;
        buffer.pixel(300, 90) = 0x80402020;
        const std::vector<uint32_t> drawn = buffer.pixels();
        const size_t pages = buffer.residentCount();

        int calls = 0;
        PlainPages plain;
        plain.reset(buffer.data(), kStride, kHeight, freeing(calls));
        const size_t given = plain.giveBack(c.backdrop);
        EXPECT_GT(given, 0u);
        EXPECT_EQ(plain.givenBackBytes(), given);
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        EXPECT_EQ(buffer.residentCount(), pages - given / page) << "the pages given back are freed";
        EXPECT_TRUE(buffer.isResident(150, 45)) << "a page with the drawing stays";
        EXPECT_TRUE(buffer.isResident(300, 90));
        EXPECT_FALSE(buffer.isResident(10, 2)) << "the empty rows go";
        EXPECT_FALSE(buffer.isResident(10, 70));
        EXPECT_EQ(plain.giveBack(c.backdrop), 0u) << "nothing more to give back";

        // Filled in where a rectangle lies, and there only; a transparent page reads as it was without.
        const size_t before = buffer.residentCount();
        plain.restore({ 20, 70, 4, 2 });
        EXPECT_EQ(buffer.isResident(20, 70), c.backdrop != 0);
        EXPECT_EQ(buffer.isResident(23, 71), c.backdrop != 0);
        EXPECT_LE(buffer.residentCount(), before + 2) << "two rows of four pixels lie on at most two pages";
        EXPECT_EQ(buffer.pixel(20, 70), c.backdrop);
        EXPECT_EQ(buffer.pixel(23, 71), c.backdrop);
        EXPECT_FALSE(buffer.isResident(10, 2));

        plain.restoreAll();
        EXPECT_EQ(plain.givenBackBytes(), 0u);
        EXPECT_EQ(buffer.pixels(), drawn) << "every pixel as it was";
    }
}

TEST(PlainPages, APageDrawnOnOrReadInTheLastFewLooksIsInUseAndStays)
{
    SharedBuffer buffer;
    ASSERT_NE(buffer.data(), nullptr);
    const uint32_t backdrop = 0xff204060;
    buffer.fill(backdrop);
    int calls = 0;
    PlainPages plain;
    plain.reset(buffer.data(), kStride, kHeight, freeing(calls));
    // Repainted with the backdrop now and then (the rim of a breathing card, a caption drawn again):
    // it stays while that goes on, and goes only once it has gone a few looks without.
    const DeviceRect margin { 0, 50, kWidth, 16 };
    for (int look = 0; look < 3 * PlainPages::kIdleLooks; ++look) {
        if (look % (PlainPages::kIdleLooks - 1) == 0)
            plain.restore(margin);
        plain.giveBack(backdrop);
        EXPECT_TRUE(buffer.isResident(0, 51)) << "look " << look;
        EXPECT_FALSE(buffer.isResident(0, 10)) << "look " << look << ": a page nobody touched goes at once";
    }
    const int callsWhileInUse = calls;
    plain.restore(margin);
    for (int look = 1; look < PlainPages::kIdleLooks; ++look) {
        plain.giveBack(backdrop);
        EXPECT_TRUE(buffer.isResident(0, 51)) << "look " << look << " after the last use";
    }
    plain.giveBack(backdrop);
    EXPECT_FALSE(buffer.isResident(0, 51)) << "idle for long enough";
    EXPECT_EQ(calls, callsWhileInUse + 1) << "the margin's pages go in one call";
    plain.restoreAll();
    EXPECT_EQ(buffer.pixels(), std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight, backdrop));
}

TEST(PlainPages, AFewPlainPagesBetweenDrawingsStay)
{
    SharedBuffer buffer;
    ASSERT_NE(buffer.data(), nullptr);
    const uint32_t backdrop = 0xff204060;
    buffer.fill(backdrop);
    // A drawn pixel at the start of every few pages: the plain stretches between are one page short.
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t pages = static_cast<size_t>(kStride) * kHeight / page;
    for (size_t p = 0; p < pages; p += PlainPages::kLeastRun) {
        const size_t at = p * page;
        buffer.pixel(static_cast<int>(at % kStride / 4), static_cast<int>(at / kStride)) = 0xffd04a6a;
    }
    const size_t resident = buffer.residentCount();
    int calls = 0;
    PlainPages plain;
    plain.reset(buffer.data(), kStride, kHeight, freeing(calls));
    EXPECT_EQ(plain.giveBack(backdrop), 0u);
    EXPECT_EQ(calls, 0) << "no call for a stretch too short";
    EXPECT_EQ(buffer.residentCount(), resident);

    // With the drawings gone, the pages go together.
    buffer.fill(backdrop);
    EXPECT_GE(plain.giveBack(backdrop), (pages - 1) * page);
    EXPECT_EQ(calls, 1);
}

TEST(PlainPages, APageGivenBackUnderANewBackdropHoldsItsOwnPixelAgain)
{
    SharedBuffer buffer;
    ASSERT_NE(buffer.data(), nullptr);
    const uint32_t first = 0xff101010;
    const uint32_t second = 0xffe0e0e0;
    buffer.fill(first);
    for (int x = 0; x < kWidth; ++x)
        buffer.pixel(x, 60) = second;
    const std::vector<uint32_t> drawn = buffer.pixels();
    int calls = 0;
    PlainPages plain;
    plain.reset(buffer.data(), kStride, kHeight, freeing(calls));
    ASSERT_GT(plain.giveBack(first), 0u);
    // The backdrop changes: what was given back under the first colour must not come back in the
    // second.
    EXPECT_EQ(plain.giveBack(second), 0u) << "no page holds only the second colour";
    plain.restoreAll();
    EXPECT_EQ(buffer.pixels(), drawn);
}

TEST(PlainPages, MemoryThatCannotBeFreedKeepsItsPagesAndIsNotAskedAgain)
{
    SharedBuffer buffer;
    ASSERT_NE(buffer.data(), nullptr);
    buffer.fill(0);
    int calls = 0;
    PlainPages plain;
    plain.reset(buffer.data(), kStride, kHeight, [&calls](unsigned char*, size_t) {
        ++calls;
        return false;
    });
    const size_t pages = buffer.residentCount();
    EXPECT_EQ(plain.giveBack(0), 0u);
    EXPECT_EQ(plain.giveBack(0), 0u);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(buffer.residentCount(), pages);
    plain.restore({ 0, 0, kWidth, kHeight });
    EXPECT_EQ(buffer.pixels(), std::vector<uint32_t>(static_cast<size_t>(kWidth) * kHeight, 0u));

    // Without any way to free pages nothing is even read.
    PlainPages none;
    none.reset(buffer.data(), kStride, kHeight, nullptr);
    EXPECT_EQ(none.giveBack(0), 0u);

    // A buffer within one page (a small panel's) holds no whole page to give back.
    PlainPages small;
    small.reset(buffer.data(), 40, 20, freeing(calls));
    small.restore({ 0, 0, 10, 20 });
    EXPECT_EQ(small.giveBack(0), 0u);
    small.restore({ 0, 0, 10, 20 });
    EXPECT_EQ(calls, 1);
}

void expectExactDrawingOverPagesGivenBack(const std::optional<kit::Color>& backdrop)
{
    SCOPED_TRACE(backdrop ? "opaque" : "see-through");
    constexpr kit::Size kSize { 300, 200 };
    constexpr double kScale = 2;
    kit::LayerCompositor compositor;
    compositor.setBackdrop(backdrop);
    // Memory shared as the X server's is, freed as a panel frees it.
    compositor.setSurfaceFactory([](int width, int height) {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
        const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
        void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return kit::cairo::SurfaceHandle();
        kit::cairo::SurfaceHandle surface(cairo_image_surface_create_for_data(
            static_cast<unsigned char*>(mapped), CAIRO_FORMAT_ARGB32, width, height, stride));
        static const cairo_user_data_key_t key {};
        struct Mapping {
            void* start;
            size_t bytes;
        };
        cairo_surface_set_user_data(surface.get(), &key, new Mapping { mapped, bytes }, [](void* data) {
            auto* mapping = static_cast<Mapping*>(data);
            munmap(mapping->start, mapping->bytes);
            delete mapping;
        });
        return surface;
    });
    int calls = 0;
    compositor.setPageRelease(freeing(calls));

    auto root = test::makeRoot(kSize.width, kSize.height);
    auto card = kit::Layer::create();
    {
        test::Immediate immediate;
        // The reference is drawn on nothing: the root's own colour stands for the backdrop.
        if (backdrop)
            root->setBackgroundColor(*backdrop);
        card->setFrame({ 10, 150, 60, 40 });
        card->setBackgroundColor(kit::Color::fromHex(0xf4e2c8));
        card->setCornerRadius(8);
        root->addSublayer(card);
    }
    const kit::Rect viewport { {}, kSize };
    compositor.update(*root, viewport, kScale);
    for (int look = 1; look < PlainPages::kIdleLooks; ++look)
        EXPECT_EQ(compositor.giveBackPlainPages(), 0u) << "every page was painted lately: in use";
    ASSERT_GT(compositor.giveBackPlainPages(), size_t { 100'000 }) << "most of the window is empty";

    // Raw pixels of the buffer, as the server reads them: nothing filled in on the way.
    auto buffered = [&](const kit::DeviceRect& rect) {
        cairo_surface_t* surface = compositor.surface();
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        kit::Image pixels(rect.width, rect.height);
        for (int y = 0; y < rect.height; ++y)
            std::memcpy(pixels.pixels() + y * rect.width, data + (rect.y + y) * stride + rect.x * 4,
                static_cast<size_t>(rect.width) * 4);
        return pixels;
    };
    auto part = [&](const kit::Image& image, const kit::DeviceRect& rect) {
        kit::Image pixels(rect.width, rect.height);
        for (int y = 0; y < rect.height; ++y)
            std::memcpy(pixels.pixels() + y * rect.width,
                image.pixels() + (rect.y + y) * image.width() + rect.x, static_cast<size_t>(rect.width) * 4);
        return pixels;
    };
    // Moved into the empty rows and back, and over rows half given back: each frame's repainted
    // rectangles hold the exact drawing, pixel for pixel, straight after the update.
    const std::vector<kit::Rect> frames { { 200, 20, 60, 40 }, { 120, 90, 70, 50 }, { 10, 150, 60, 40 } };
    for (const kit::Rect& frame : frames) {
        {
            test::Immediate immediate;
            card->setFrame(frame);
        }
        const std::vector<kit::DeviceRect> damage = compositor.update(*root, viewport, kScale);
        ASSERT_FALSE(damage.empty());
        const kit::Image reference = test::reference(*root, kSize, kScale);
        for (const kit::DeviceRect& rect : damage)
            test::expectSamePicture(part(reference, rect), buffered(rect),
                "repainted " + std::to_string(rect.x) + ", " + std::to_string(rect.y) + ", "
                    + std::to_string(rect.width) + " × " + std::to_string(rect.height));
        test::expectSamePicture(reference, compositor.image(), "read whole");
        compositor.giveBackPlainPages();
    }
    // What a reader prepares holds the drawing too.
    const kit::Image reference = test::reference(*root, kSize, kScale);
    const kit::DeviceRect top { 0, 0, reference.width(), 40 };
    compositor.prepareToRead(top);
    test::expectSamePicture(part(reference, top), buffered(top), "prepared");
}

// The compositor gives back the pages of its back buffer that show only the backdrop, and whatever it
// draws there later, and whatever is read, holds the exact drawing.
TEST(PlainPages, TheCompositorsBufferHoldsTheExactDrawingWhereverPagesWereGivenBack)
{
    // A window that shows what lies under it, and one on an opaque colour.
    for (const std::optional<kit::Color> backdrop :
        { std::optional<kit::Color>(), std::optional<kit::Color>(kit::Color::fromHex(0x204060)) })
        expectExactDrawingOverPagesGivenBack(backdrop);
}

} // namespace plain_pages_test
