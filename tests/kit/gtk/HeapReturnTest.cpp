#include "kit/gtk/HeapReturn.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr size_t kMiB = size_t { 1 } << 20;

} // namespace

TEST(HeapReturn, GivesPagesBackOnlyAfterADropOfTheThresholdFromThePeakSinceTheLastTime)
{
    struct Step {
        size_t keptMiB;
        bool returns;
    };
    // Growth never returns anything; a drop counts from the most kept since the last return, so slow
    // drops add up and a return starts the count afresh.
    const std::vector<Step> steps {
        { 10, false },
        { 12, false },
        { 9, false },
        { 8, true },
        { 6, false },
        { 5, false },
        { 4, true },
        { 20, false },
        { 17, false },
        { 16, true },
        { 16, false },
        { 0, true },
        { 0, false },
    };
    kit::HeapReturn heap(4 * kMiB);
    size_t returns = 0;
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("step " + std::to_string(i) + ": " + std::to_string(steps[i].keptMiB) + " MiB");
        EXPECT_EQ(heap.noteKept(steps[i].keptMiB * kMiB), steps[i].returns);
        returns += steps[i].returns ? 1 : 0;
        EXPECT_EQ(heap.returnCount(), returns);
    }
}

TEST(HeapReturn, CountsTheKeptBytesAtMostOnceASecond)
{
    struct Case {
        int64_t now;
        bool due;
    };
    // Monotonic microseconds; the first look is always due, whatever the clock reads.
    const std::vector<Case> cases {
        { 5'000, true },
        { 5'001, false },
        { 1'004'999, false },
        { 1'005'000, true },
        { 1'900'000, false },
        { 9'000'000, true },
    };
    kit::HeapReturn heap;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now);
        EXPECT_EQ(heap.isDue(c.now), c.due);
    }
}
