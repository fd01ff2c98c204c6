/*
 * Checks that clamping a string counts Unicode scalars but cuts only between whole characters as a
 * reader sees them. One table of texts, limits and expected results runs through a single loop.
 */
#include "model/TextClamp.h"

#include <gtest/gtest.h>

namespace text_clamp_test {

using vidar::TextClamp;

std::string repeat(std::string_view piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(TextClamp, LimitsByScalarsKeepingWholeCharacters)
{
    // Two scalars, the cup and a variation selector: after 59 letters it would reach 61, past the
    // limit of 60, so the result stops at 59.
    const std::string cup = "\u2615\uFE0F";
    // Five scalars, three people and two joiners, so an "a" before them makes six and the whole
    // family is dropped.
    const std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467";
    struct Case {
        const char* name;
        std::string text;
        int limit;
        std::string out;
    };
    const Case cases[] = {
        { "exactly the limit, trailing spaces kept", repeat("a", 58) + "  ", 60, repeat("a", 58) + "  " },
        { "one over", repeat("a", 61), 60, repeat("a", 60) },
        { "cup at the limit dropped whole", repeat("a", 59) + cup, 60, repeat("a", 59) },
        { "cup counts two", "ж" + cup, 3, "ж" + cup },
        { "family is five scalars", family + "b", 5, family },
        { "family dropped whole with what follows", "a" + family + "b", 5, "a" },
        { "limit 0", "anything", 0, "" },
        { "negative limit", "anything", -1, "" },
        { "cyrillic by letters", repeat("ж", 70), 60, repeat("ж", 60) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextClamp::toScalars(c.text, c.limit), c.out);
    }
}

} // namespace text_clamp_test
