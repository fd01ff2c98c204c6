/*
 * Checks the fixed phrase lists by size and by a few sample positions, and the clamp that trims a
 * phrase and then limits it to 120 Unicode scalars.
 */
#include "model/PhraseLibrary.h"

#include <gtest/gtest.h>

namespace phrase_library_test {

using vidar::PhraseLibrary;

std::string repeat(std::string_view piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(PhraseLibrary, ListsAndLimit)
{
    EXPECT_EQ(PhraseLibrary::maxLength, 120);
    ASSERT_EQ(PhraseLibrary::starters().size(), 20u);
    ASSERT_EQ(PhraseLibrary::replies().size(), 15u);
    EXPECT_EQ(PhraseLibrary::declines(),
        (std::vector<std::string> {
            "не сейчас \U0001F642", "чуть позже?", "занят немного", "минут через 10?", "давай завтра?" }));
    EXPECT_EQ(PhraseLibrary::starters().front(), "Привет!");
    EXPECT_EQ(PhraseLibrary::starters()[16], "Глянешь PR?");
    EXPECT_EQ(PhraseLibrary::starters().back(), "Спс \U0001F64F");
    EXPECT_EQ(PhraseLibrary::replies().front(), "2 мин \U0001F642");
    EXPECT_EQ(PhraseLibrary::replies()[7], "\U0001F44C");
    // The cup of this reply is bare, without the variation selector.
    EXPECT_EQ(PhraseLibrary::replies().back(), "Мм, кофе \u2615");
}

TEST(PhraseLibrary, ClampTrimsThenLimitsByScalars)
{
    struct Case {
        const char* name;
        std::string in, out;
    };
    // The heart is two scalars, so 119 letters plus it make 121. Cutting at 120 would leave half
    // an emoji, so the result stops at 119. In the last case, clamping before trimming would count
    // the leading space and lose a letter.
    const Case cases[] = {
        { "surrounded by spaces and a line break", "  Кофе?\n", "Кофе?" },
        { "spaces only give the empty text", "   ", "" },
        { "121 letters keep 120", repeat("a", 121), repeat("a", 120) },
        { "emoji crossing the limit is dropped whole", repeat("a", 119) + "\u2764\uFE0F", repeat("a", 119) },
        { "trim happens before the clamp", " " + repeat("a", 120) + " ", repeat("a", 120) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PhraseLibrary::clamp(c.in), c.out);
    }
}

} // namespace phrase_library_test
