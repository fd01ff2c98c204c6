/*
 * Checks how HeadChoice turns two optional environment values into a head style and a vector-heads
 * flag. The first argument of fromEnvironment decides vectorHeads and the second the style;
 * rigStyle then answers which style a slot index gets. Each table row sends one raw value through
 * env, where a null pointer stands for an unset variable.
 */
#include "shelf/HeadChoice.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace {

using vidar::HeadChoice;
using vidar::RigStyle;

// Keeps unset and empty apart: a null pointer becomes nullopt, while "" becomes a present but
// empty view. The view points into the caller's text and owns nothing.
std::optional<std::string_view> env(const char* value)
{
    return value ? std::optional<std::string_view>(value) : std::nullopt;
}

TEST(HeadChoice, ChoosesTheHeadStylePerSlotFromTheEnvironment)
{
    struct Case {
        const char* value;
        // Indexed by slot 0 to 6 below, so a row needs seven entries.
        std::vector<RigStyle> styles;
    };
    using enum RigStyle::Value;
    // Values match whole and by case, so "Mix" falls back to kawaii just as an unset variable
    // does.
    const Case cases[] = {
        { nullptr, { kawaii, kawaii, kawaii, kawaii, kawaii, kawaii, kawaii } },
        { "sticker", { sticker, sticker, sticker, sticker, sticker, sticker, sticker } },
        { "hybrid", { hybrid, hybrid, hybrid, hybrid, hybrid, hybrid, hybrid } },
        { "mix", { kawaii, kawaii, sticker, sticker, hybrid, hybrid, hybrid } },
        { "Mix", { kawaii, kawaii, kawaii, kawaii, kawaii, kawaii, kawaii } },
        { "STICKER", { kawaii, kawaii, kawaii, kawaii, kawaii, kawaii, kawaii } },
        { "", { kawaii, kawaii, kawaii, kawaii, kawaii, kawaii, kawaii } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        const auto choice = HeadChoice::fromEnvironment(std::nullopt, env(c.value));
        EXPECT_FALSE(choice.vectorHeads);
        for (int64_t slot = 0; slot < 7; ++slot)
            EXPECT_EQ(choice.rigStyle(slot), c.styles[static_cast<size_t>(slot)]) << "slot " << slot;
    }
    // A negative index (no slot) takes the first style of the mix.
    EXPECT_EQ(HeadChoice { .style = HeadChoice::Style::mix }.rigStyle(-3), RigStyle::kawaii);
}

TEST(HeadChoice, VectorHeadsOnlyForExactlyOne)
{
    struct Case {
        const char* value;
        bool rive;
    };
    const Case cases[] = { { nullptr, false }, { "1", true }, { "true", false }, { "yes", false },
        { "01", false }, { "", false }, { "1 ", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "unset");
        // The style stays "sticker" in each row, which shows that a refused vector value leaves
        // the style alone.
        const auto choice = HeadChoice::fromEnvironment(env(c.value), env("sticker"));
        EXPECT_EQ(choice.vectorHeads, c.rive);
        EXPECT_EQ(choice.style, HeadChoice::Style::sticker);
    }
}

} // namespace
