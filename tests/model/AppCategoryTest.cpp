/*
 * Checks the categories' text names, their order and their use as map keys. Names must survive the
 * trip to text and back, and unknown text must give nullopt instead of a fallback category.
 */
#include "model/AppCategory.h"

#include <gtest/gtest.h>

#include <unordered_map>

namespace {

using vidar::AppCategory;

TEST(AppCategory, RawValuesAreTheCaseNames)
{
    const std::pair<AppCategory, const char*> cases[] = {
        { AppCategory::coding, "coding" },
        { AppCategory::drawing, "drawing" },
        { AppCategory::gaming, "gaming" },
        { AppCategory::listening, "listening" },
        { AppCategory::neutral, "neutral" },
    };
    // Stops the test on a wrong count, because the loop indexes allCases up to 4.
    ASSERT_EQ(AppCategory::allCases().size(), 5u);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(cases[i].second);
        EXPECT_EQ(AppCategory::allCases()[i], cases[i].first);
        EXPECT_EQ(cases[i].first.rawValue(), cases[i].second);
        EXPECT_EQ(AppCategory::fromRawValue(cases[i].second), cases[i].first);
    }
    for (const char* wrong : { "Coding", "music", "", " gaming" }) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(AppCategory::fromRawValue(wrong), std::nullopt);
    }
}

TEST(AppCategory, ServesAsADictionaryKey)
{
    // The map needs a hash and equality that agree: two equal keys must land in one entry, which
    // goes from 0 to 2.
    std::unordered_map<AppCategory, int> counts;
    ++counts[AppCategory::gaming];
    ++counts[AppCategory::gaming];
    ++counts[AppCategory::coding];
    EXPECT_EQ(counts.size(), 2u);
    EXPECT_EQ(counts[AppCategory::gaming], 2);
}

} // namespace
