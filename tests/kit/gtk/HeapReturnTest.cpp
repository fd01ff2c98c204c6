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
        // A millisecond apart: well within the minute after which pages go back anyway.
        EXPECT_EQ(heap.noteKept(steps[i].keptMiB * kMiB, static_cast<int64_t>(i) * 1'000), steps[i].returns);
        returns += steps[i].returns ? 1 : 0;
        EXPECT_EQ(heap.returnCount(), returns);
    }
}

TEST(HeapReturn, GivesPagesBackOnceAMinuteWhateverIsKeptAndADropStartsTheMinuteAfresh)
{
    struct Step {
        double seconds;
        size_t keptMiB;
        bool returns;
    };
    const std::vector<Step> steps {
        { 0, 10, false },
        { 59.9, 10, false },
        { 60, 10, true },
        { 61, 11, false },
        { 119.9, 12, false },
        { 120, 12, true },
        { 130, 7, true },
        { 189.9, 7, false },
        { 190, 8, true },
    };
    kit::HeapReturn heap(4 * kMiB);
    for (const auto& step : steps) {
        SCOPED_TRACE(std::to_string(step.seconds) + " s");
        EXPECT_EQ(heap.noteKept(step.keptMiB * kMiB, static_cast<int64_t>(step.seconds * 1e6)), step.returns);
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
