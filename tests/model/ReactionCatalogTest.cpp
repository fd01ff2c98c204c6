/*
 * Checks the fixed base list of reactions and the extra ones offered for a friend's current
 * activity. Night is decided before the category, so it overrides whatever the friend is doing.
 */
#include "model/ReactionCatalog.h"

#include <gtest/gtest.h>

namespace {

using vidar::AppCategory;
using vidar::Reaction;
using vidar::ReactionCatalog;

TEST(ReactionCatalog, BaseHoldsSixteenReactionsInOrder)
{
    // Comparing whole vectors fixes the order as well as the emoji and their words, so moving one
    // entry breaks the test.
    const std::vector<Reaction> expected {
        { "\u2764\uFE0F", "люблю" },
        { "\U0001F602", "ха-ха" },
        { "\U0001F525", "огонь" },
        { "\U0001F44D", "да" },
        { "\U0001F64C", "ура" },
        { "\U0001FAF6", "обнимаю" },
        { "\U0001F389", "поздравляю" },
        { "\U0001F4AA", "держись" },
        { "\U0001F64F", "спасибо" },
        { "\U0001F62E", "ого" },
        { "\U0001F92F", "вынос мозга" },
        { "\U0001F979", "трогает" },
        { "\U0001F605", "неловко" },
        { "\U0001F914", "хм" },
        { "\U0001F31E", "доброе утро" },
        { "\U0001F48C", "скучаю" },
    };
    EXPECT_EQ(ReactionCatalog::base(), expected);
}

TEST(ReactionCatalog, ContextualFollowsNightThenCategory)
{
    const Reaction moon { "\U0001F319", "до завтра" };
    struct Case {
        const char* name;
        std::optional<AppCategory> now;
        bool night;
        std::vector<Reaction> reactions;
    };
    // At night the moon is the single extra, with or without a category. By day a category brings
    // two reactions of its own, except that neutral gives an empty list, the same as having no
    // category.
    const Case cases[] = {
        { "night wins over coding", AppCategory::coding, true, { moon } },
        { "night without category", std::nullopt, true, { moon } },
        { "coding", AppCategory::coding, false, { { "\U0001F680", "шипни!" }, { "\u2615\uFE0F", "кофе?" } } },
        { "drawing", AppCategory::drawing, false, { { "\U0001F3A8", "красота" }, { "\u2728", "магия" } } },
        { "gaming", AppCategory::gaming, false, { { "\U0001F3AE", "катку?" }, { "\U0001F3C6", "gg!" } } },
        { "listening", AppCategory::listening, false,
            { { "\U0001F3A7", "трек?" }, { "\U0001F3B5", "вайб" } } },
        { "neutral", AppCategory::neutral, false, {} },
        { "no category", std::nullopt, false, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReactionCatalog::contextual(c.now, c.night), c.reactions);
    }
}

} // namespace
