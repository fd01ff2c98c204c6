/*
 * Pins down the shared activities: their order, raw texts, emoji, Russian labels and lock flag,
 * and which of them a set of unlocked texts makes available. The raw text links the parts:
 * fromRawValue turns it into an activity, and the same spelling among the unlocks opens the locked
 * one. Near misses in spelling must have no effect in either place.
 */
#include "model/TogetherActivity.h"

#include <gtest/gtest.h>

namespace {

using vidar::TogetherActivity;

TEST(TogetherActivity, CasesWithEmojiAndLabels)
{
    struct Case {
        TogetherActivity activity;
        const char* raw;
        std::string emoji;
        const char *pair, *button, *withOwner;
        bool locked;
    };
    const Case cases[] = {
        { TogetherActivity::idle, "idle", "\U0001F6CB", "бездельничают", "бездельничать", "бездельничаете",
            false },
        { TogetherActivity::study, "study", "\U0001F4D6", "учатся", "учиться", "учитесь", false },
        { TogetherActivity::work, "work", "\U0001F4BB", "работают", "работать", "работаете", false },
        { TogetherActivity::coffee, "coffee", "\u2615\uFE0F", "пьют кофе", "кофе", "пьёте кофе", false },
        { TogetherActivity::lofi, "lofi", "\U0001F3A7", "слушают lo-fi", "lo-fi", "слушаете lo-fi", false },
        { TogetherActivity::coffeeBreak, "coffee_break", "\u2615\uFE0F", "на Coffee Break", "Coffee Break",
            "на Coffee Break", true },
    };
    // Stops the test on a wrong count, since the loop below indexes allCases() by table position
    // and would read past a shorter list.
    ASSERT_EQ(TogetherActivity::allCases().size(), 6u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(TogetherActivity::allCases()[i], c.activity);
        EXPECT_EQ(c.activity.rawValue(), c.raw);
        EXPECT_EQ(TogetherActivity::fromRawValue(c.raw), c.activity);
        EXPECT_EQ(c.activity.emoji(), c.emoji);
        EXPECT_EQ(c.activity.labelPair(), c.pair);
        EXPECT_EQ(c.activity.labelButton(), c.button);
        EXPECT_EQ(c.activity.labelWithOwner(), c.withOwner);
        EXPECT_EQ(c.activity.isLocked(), c.locked);
    }
}

TEST(TogetherActivity, CaseNameOfTheCoffeeBreakIsNotARawValue)
{
    // Matching is exact: the identifier, another letter case, a label, a leading space and the
    // empty text all miss.
    for (const char* wrong : { "coffeeBreak", "Coffee_break", "lo-fi", " idle", "" }) {
        SCOPED_TRACE(wrong);
        EXPECT_EQ(TogetherActivity::fromRawValue(wrong), std::nullopt);
    }
}

TEST(TogetherActivity, AvailableDependsOnUnlocks)
{
    using Unlocks = std::set<std::string, std::less<>>;
    const std::vector<TogetherActivity> firstFive { TogetherActivity::idle, TogetherActivity::study,
        TogetherActivity::work, TogetherActivity::coffee, TogetherActivity::lofi };
    auto all = firstFive;
    all.push_back(TogetherActivity::coffeeBreak);
    struct Case {
        const char* name;
        Unlocks unlocks;
        std::vector<TogetherActivity> available;
    };
    // Study is already among the first five, so unlocking it together with the coffee break gives
    // six activities, not seven.
    const Case cases[] = {
        { "nothing unlocked", {}, firstFive },
        { "coffee break unlocked", { "coffee_break", "study" }, all },
        { "other texts do nothing", { "coffeeBreak", "party" }, firstFive },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TogetherActivity::available(c.unlocks), c.available);
    }
}

} // namespace
