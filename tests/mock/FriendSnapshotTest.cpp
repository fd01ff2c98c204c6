/*
 * Checks that each activity converts to its raw string and back, and that snapshots stop being
 * equal once a single field differs.
 */
#include "mock/FriendSnapshot.h"

#include <gtest/gtest.h>

namespace {

using Activity = vidar::FriendSnapshot::Activity;

TEST(FriendSnapshot, ActivityRawValuesAreTheCaseNamesInOrder)
{
    const std::pair<Activity, const char*> cases[] = {
        { Activity::active, "active" },
        { Activity::idle, "idle" },
        { Activity::away, "away" },
        { Activity::night, "night" },
    };
    // The size is asserted, not expected, because the loop below indexes the list up to 3.
    ASSERT_EQ(Activity::allCases().size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].second);
        EXPECT_EQ(Activity::allCases()[i], cases[i].first);
        EXPECT_EQ(cases[i].first.rawValue(), cases[i].second);
        EXPECT_EQ(Activity::fromRawValue(cases[i].second), cases[i].first);
    }
    // Parsing is exact: a capital letter or an unknown word gives nullopt, not a default activity.
    for (const char* wrong : { "Active", "sleeping", "" }) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(Activity::fromRawValue(wrong), std::nullopt);
    }
}

TEST(FriendSnapshot, ComparesEveryField)
{
    const vidar::FriendSnapshot base { .name = "Аня", .status = "в потоке", .statusAgeMinutes = 3 };
    EXPECT_EQ(base, base);
    auto other = base;
    other.statusAgeMinutes = 4;
    EXPECT_NE(other, base);
    // Starting again from base leaves the next inequality to one field alone.
    other = base;
    other.now = vidar::AppCategory::drawing;
    EXPECT_NE(other, base);
    other = base;
    other.appeared = true;
    EXPECT_NE(other, base);
}

} // namespace
