/*
 * Pins the raw values and order of the Mood cases, and checks that parsing accepts exact spellings
 * only and that the cases hash as distinct keys.
 */
#include "model/Mood.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

using vidar::Mood;

TEST(Mood, RawValuesAreExact)
{
    const std::pair<Mood, const char*> cases[] = {
        { Mood::sunny, "sunny" },
        { Mood::neutral, "neutral" },
        { Mood::tired, "tired" },
        { Mood::down, "down" },
    };
    // Ends the test on a mismatch, before the loop indexes four entries.
    ASSERT_EQ(Mood::allCases().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].second);
        EXPECT_EQ(Mood::allCases()[i], cases[i].first);
        EXPECT_EQ(cases[i].first.rawValue(), cases[i].second);
        EXPECT_EQ(Mood::fromRawValue(cases[i].second), cases[i].first);
    }
    for (const char* wrong : { "Sunny", " sunny", "", "sunny " }) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(Mood::fromRawValue(wrong), std::nullopt);
    }
}

TEST(Mood, IsHashable)
{
    // The iterators come from two calls, which must refer to the same sequence.
    std::unordered_set<Mood> moods(Mood::allCases().begin(), Mood::allCases().end());
    EXPECT_EQ(moods.size(), 4u);
    EXPECT_TRUE(moods.contains(Mood::tired));
}

} // namespace
