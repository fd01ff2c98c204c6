#include "kit/gtk/HeapReturn.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr size_t kMiB = size_t { 1 } << 20;

} // namespace

TEST(HeapReturn, GivesPagesBackWhenTheSlackStaysTheThresholdAboveItsFloor)
{
    struct Step {
        size_t slackMiB;
        bool returns;
        size_t afterMiB; // the slack once pages were given back
        bool now { false }; // given back when asked, without a look
    };
    // The first look trims and sets the floor. After that, the slack must stand the threshold above the
    // floor at three looks in a row: a peak that falls back is not given back. The floor follows the
    // slack down between trims and is read afresh after each, so a slack that rose for good (not the
    // heap's) does not trim every time.
    const std::vector<Step> steps {
        { 9, true, 2 },
        { 5, false, 0 },
        { 6, false, 0 },
        { 7, false, 0 },
        { 6, true, 3 },
        { 3, false, 0 },
        { 1, false, 0 },
        { 9, false, 0 },
        { 9, false, 0 },
        { 4, false, 0 },
        { 5, false, 0 },
        { 5, false, 0 },
        { 6, true, 6 },
        { 9, false, 0 },
        { 10, false, 0 },
        { 10, false, 0 },
        { 11, true, 6 },
        { 10, false, 0 },
        { 10, false, 0 },
        { 10, true, 7, true },
        { 11, false, 0 },
        { 11, false, 0 },
        { 7, false, 0 },
    };
    size_t slack = 0;
    size_t afterTrim = 0;
    kit::HeapReturn heap(4 * kMiB,
        kit::HeapReturn::Heap {
            .residentSlack = [&] { return slack; },
            .giveBack = [&] { slack = afterTrim; },
        });
    size_t returns = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + ": " + std::to_string(steps[i].slackMiB) + " MiB");
        slack = steps[i].slackMiB * kMiB;
        afterTrim = steps[i].afterMiB * kMiB;
        if (steps[i].now)
            heap.giveBack();
        else
            EXPECT_EQ(heap.look(), steps[i].returns);
        returns += steps[i].returns ? 1 : 0;
        EXPECT_EQ(heap.returnCount(), returns);
    }
}

// The process's own heap: blocks freed below a live one stay resident until given back. The sanitizer's
// allocator is not the C heap, so there is nothing to read under it.
TEST(HeapReturn, ReadsAndTrimsThisProcesssHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator replaces the C heap";
#else
    kit::HeapReturn heap(4 * kMiB);
    heap.look();
    const kit::HeapReturn::Heap process = kit::HeapReturn::processHeap();
    // Every other block stays, so that the freed ones cannot join the heap's top and go back by
    // themselves.
    std::vector<char*> blocks;
    for (int i = 0; i < 96; ++i) {
        blocks.push_back(static_cast<char*>(std::malloc(256 * 1024)));
        std::memset(blocks.back(), 1, 256 * 1024);
    }
    const size_t before = process.residentSlack();
    for (size_t i = 0; i < blocks.size(); i += 2)
        std::free(blocks[i]);
    const size_t freed = process.residentSlack();
    EXPECT_GE(freed, before + 8 * kMiB);
    // It stays freed: the third look in a row gives it back.
    EXPECT_FALSE(heap.look());
    EXPECT_FALSE(heap.look());
    EXPECT_TRUE(heap.look());
    EXPECT_LE(process.residentSlack(), freed - 8 * kMiB);
    EXPECT_FALSE(heap.look());
    for (size_t i = 1; i < blocks.size(); i += 2)
        std::free(blocks[i]);
#endif
}

TEST(HeapReturn, LooksAtMostOnceASecondWhileDrawingAndOnceInTenWhileStill)
{
    using Pace = kit::HeapReturn::Pace;
    struct Case {
        int64_t now;
        Pace pace;
        bool due;
    };
    // Monotonic microseconds; the first look is always due, whatever the clock reads.
    const std::vector<Case> cases {
        { 5'000, Pace::drawing, true },
        { 5'001, Pace::drawing, false },
        { 1'004'999, Pace::drawing, false },
        { 1'005'000, Pace::drawing, true },
        { 1'900'000, Pace::drawing, false },
        { 9'000'000, Pace::drawing, true },
        // Nothing drawn: ten seconds after the last look, however often it is asked.
        { 10'500'000, Pace::still, false },
        { 18'999'999, Pace::still, false },
        { 19'000'000, Pace::still, true },
        // Drawing again: the second's pace at once.
        { 20'000'000, Pace::drawing, true },
    };
    kit::HeapReturn heap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(heap.isDue(c.now, c.pace), c.due);
    }
}
