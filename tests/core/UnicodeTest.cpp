/*
 * Checks the core UTF-8 helpers: validating, repairing, counting, cutting, trimming and choosing
 * the emoji form. The tests are mainly tables, where a loop sends each row through a helper and a
 * trace carrying the row's name tells which row failed. The shared samples hold several scalars in
 * one visible character, so a helper that counted bytes or split a cluster would give a different
 * result. Broken input is treated alike by the repairing, counting and clamping helpers: it turns
 * into U+FFFD and counts as that character.
 */
#include "core/Unicode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds long inputs for the clamp tests; a count of 0 gives an empty string, and the piece may be
// longer than one byte, as with "ж".
std::string repeat(std::string_view piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// Sample texts with their scalar and cluster counts.
const std::string kCup = "\u2615\uFE0F"; // ☕️: a base and the emoji variation selector
// Five scalars in one cluster: three people and the two U+200D joiners between them, 18 bytes in
// UTF-8.
const std::string kFamily
    = "\U0001F468\u200D\U0001F469\u200D\U0001F467"; // 👨‍👩‍👧: three people joined
const std::string kFlag = "\U0001F1F7\U0001F1FA"; // 🇷🇺: two regional indicators
const std::string kThumbTone = "\U0001F44D\U0001F3FD"; // 👍🏽: a base and a skin tone
const std::string kAccentedE = "e\u0301"; // e and a combining acute accent

TEST(Unicode, RecognisesWellFormedUtf8)
{
    struct Case {
        const char* name;
        std::string text;
        bool valid;
    };
    // The rows sit on the edges of the encoding. F4 8F BF BF is U+10FFFF, the last scalar, while
    // F4 90 80 80 would be U+110000. C0 AF and E0 80 AF both spell "/" in more bytes than it
    // needs, and E2 82 opens a three-byte sequence that lacks its last byte.
    const Case cases[] = {
        { "empty", "", true },
        { "ascii", "hello", true },
        { "cyrillic", "привет", true },
        { "emoji", kFamily + kFlag, true },
        { "highest scalar", "\xF4\x8F\xBF\xBF", true },
        { "lone continuation byte", "a\x80", false },
        { "overlong slash", "\xC0\xAF", false },
        { "overlong three bytes", "\xE0\x80\xAF", false },
        { "encoded surrogate", "\xED\xA0\x80", false },
        { "above U+10FFFF", "\xF4\x90\x80\x80", false },
        { "truncated at the end", "ok\xE2\x82", false },
        { "invalid byte", "a\xFF", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::isValidUtf8(c.text), c.valid);
    }
}

TEST(Unicode, ReplacesIllFormedSequencesWithTheReplacementCharacter)
{
    struct Case {
        const char* name;
        std::string in, out;
    };
    // The literals with \xFF are split because "b" is a hex digit and would otherwise be read as
    // part of the escape. One broken sequence does not mean one replacement: E2 82 is a good start
    // cut short and gives a single U+FFFD, while ED A0 80 can start nothing valid and gives three.
    const Case cases[] = {
        { "valid text unchanged", "ж" + kCup, "ж" + kCup },
        { "invalid byte",
            "a\xFF"
            "b",
            "a\uFFFD"
            "b" },
        { "truncated sequence at the end", "ok\xE2\x82", "ok\uFFFD" },
        { "surrogate, one per ill-formed byte", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::sanitizedUtf8(c.in), c.out);
        // Checked apart from the expected text, so a wrong expectation in the table could not hide
        // output that is still ill-formed.
        EXPECT_TRUE(core::isValidUtf8(core::sanitizedUtf8(c.in)));
    }
}

TEST(Unicode, CountsScalarsAndGraphemeClusters)
{
    struct Case {
        const char* name;
        std::string text;
        size_t scalars, graphemes;
    };
    // The two counts part wherever scalars join: two flags are four regional indicators, paired
    // from the left into two clusters. CR LF is also a single cluster although it is two control
    // characters.
    const Case cases[] = {
        { "empty", "", 0, 0 },
        { "latin", "abc", 3, 3 },
        { "cyrillic letters count one each", "привет", 6, 6 },
        { "cup with variation selector", kCup, 2, 1 },
        { "joined family", kFamily, 5, 1 },
        { "flag", kFlag, 2, 1 },
        { "two flags", kFlag + kFlag, 4, 2 },
        { "skin tone", kThumbTone, 2, 1 },
        { "combining accent", kAccentedE, 2, 1 },
        { "CR LF is one character", "\r\n", 2, 1 },
        { "invalid byte counts as one replacement", "a\xFF", 2, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::scalarCount(c.text), c.scalars);
        EXPECT_EQ(core::graphemeCount(c.text), c.graphemes);
    }
}

TEST(Unicode, GraphemePrefixTakesWholeCharacters)
{
    struct Case {
        const char* name;
        std::string text;
        size_t count;
        std::string prefix;
    };
    // The count is in clusters, so "a", cup, "b" cut to 2 keeps three scalars. A count beyond the
    // end returns the whole text and does not fail.
    const Case cases[] = {
        { "none", "abc", 0, "" },
        { "emoji kept whole", "a" + kCup + "b", 2, "a" + kCup },
        { "first of two flags", kFlag + kFlag, 1, kFlag },
        { "family is one", kFamily + "x", 1, kFamily },
        { "more than there is", "ж" + kCup, 10, "ж" + kCup },
        { "empty text", "", 3, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::graphemePrefix(c.text, c.count), c.prefix);
    }
}

TEST(Unicode, ClampsToScalarsWithoutCuttingACharacter)
{
    struct Case {
        const char* name;
        std::string text;
        size_t limit;
        std::string out;
    };
    // The limit is in scalars but the cut falls between clusters, so the result may be shorter
    // than the limit. With 59 letters and the two-scalar cup the total is 61, and dropping the cup
    // whole leaves 59, not 60. The result stays a prefix: in "a", flag, "b" with limit 2 the flag
    // would end at scalar 3, so it goes, and "b" does not move up into the free place.
    const Case cases[] = {
        { "61 letters keep 60", repeat("a", 61), 60, repeat("a", 60) },
        { "cup would cross the limit", repeat("a", 59) + kCup, 60, repeat("a", 59) },
        { "cup fits exactly", repeat("a", 58) + kCup, 60, repeat("a", 58) + kCup },
        { "exactly the limit keeps trailing spaces", repeat("ж", 58) + "  ", 60, repeat("ж", 58) + "  " },
        { "under the limit unchanged", "кофе", 60, "кофе" },
        { "limit 0", "abc", 0, "" },
        { "limit 0 of empty", "", 0, "" },
        { "family dropped whole", "ab" + kFamily, 4, "ab" },
        { "everything after the crossing character goes", "a" + kFlag + "b", 2, "a" },
        { "combining accent not split", "x" + kAccentedE, 2, "x" },
        { "cyrillic counts one each", repeat("ж", 70), 60, repeat("ж", 60) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::clampToScalars(c.text, c.limit), c.out);
    }
}

TEST(Unicode, ClampNeverReturnsInvalidUtf8)
{
    // A cut inside a UTF-8 character: the clamp counts the broken byte as one replacement character.
    const std::string text = "abc\xE2\x82";
    // Repaired, the text has four scalars: three letters and one U+FFFD for the cut sequence.
    // Limit 10 keeps them, limit 3 stops before the replacement.
    EXPECT_EQ(core::clampToScalars(text, 10), "abc\uFFFD");
    EXPECT_EQ(core::clampToScalars(text, 3), "abc");
}

TEST(Unicode, TrimsWhiteSpaceAndLineBreaksAtBothEnds)
{
    struct Case {
        const char* name;
        std::string in, out;
    };
    // Only the ends are touched, and text made up of white space alone becomes empty. In the last
    // row the final scalar is U+0301, which is not white space, so trimming from the right stops
    // there and the space before it stays.
    const Case cases[] = {
        { "spaces and a line break", "  слово\n", "слово" },
        { "inner spaces kept", " a  b ", "a  b" },
        { "only spaces", "   ", "" },
        { "empty", "", "" },
        { "tab, CR, LF, VT, FF", "\t\r\n\v\fx\t", "x" },
        { "no-break space", "\u00A0x\u00A0", "x" },
        { "ideographic space", "\u3000x\u3000", "x" },
        { "line and paragraph separators", "\u2028x\u2029", "x" },
        { "next line", "\u0085x\u0085", "x" },
        { "zero-width space is not white space", "\u200Bx", "\u200Bx" },
        { "emoji untouched", " " + kCup + " ", kCup },
        { "combining accent after a trailing space is kept", "x \u0301", "x \u0301" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::trimWhitespaceAndNewlines(c.in), c.out);
    }
}

TEST(Unicode, ClassifiesWhiteSpace)
{
    for (char32_t scalar : { U' ', U'\t', U'\n', U'\r', U'\u000B', U'\u000C', U'\u0085', U'\u00A0', U'\u2003',
             U'\u2028', U'\u2029', U'\u3000' }) {
        // Cast to a number so that a failure prints the code point, since some of these scalars
        // have no visible form.
        SCOPED_TRACE(static_cast<uint32_t>(scalar));
        EXPECT_TRUE(core::isWhitespaceOrNewline(scalar));
    }
    // U+200B and U+FEFF have no width but do not count as white space, which agrees with the trim
    // test that keeps U+200B. U+0000 is not white space either.
    for (char32_t scalar : { U'a', U'ж', U'\u200B', U'\uFEFF', U'\u0000', U'\U0001F600' }) {
        SCOPED_TRACE(static_cast<uint32_t>(scalar));
        EXPECT_FALSE(core::isWhitespaceOrNewline(scalar));
    }
}

TEST(Unicode, EmojiDrawnAsTextByDefaultAreAskedForInTheirEmojiForm)
{
    struct Case {
        const char* name;
        std::string in;
        std::string out;
    };
    const std::string vs16 = "\uFE0F";
    // U+FE0F is added after an emoji that would be drawn as text, unless something after it
    // already settles the form: U+FE0F, U+FE0E or a skin tone. A joiner does not settle it, so
    // both halves of the joined pair get their own selector. Symbols such as ©, ™ and ↔ and the
    // keycap come back unchanged.
    const Case cases[] = {
        { "a plate and cutlery", "🍽 Eating", "🍽" + vs16 + " Eating" },
        { "a heart between words", "я ❤ тебя", "я ❤" + vs16 + " тебя" },
        { "already in emoji form", "❤️", "❤️" },
        { "asked for as text", "❤\uFE0E", "❤\uFE0E" },
        { "emoji by default", "☕ 👋 🔥", "☕ 👋 🔥" },
        { "a skin tone follows", "☝🏽", "☝🏽" },
        { "at the very end", "солнце ☀", "солнце ☀" + vs16 },
        { "two in a row", "☀☁", "☀" + vs16 + "☁" + vs16 },
        { "joined by a zero-width joiner", "👁\u200D🗨", "👁" + vs16 + "\u200D🗨" + vs16 },
        { "plain symbols stay text", "#1 © ™ ↔ 5", "#1 © ™ ↔ 5" },
        { "a keycap", "1\u20E3", "1\u20E3" },
        { "no emoji at all", "просто текст", "просто текст" },
        { "broken UTF-8 comes back repaired", "☀\xD0", "☀" + vs16 + "\uFFFD" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::withEmojiPresentation(c.in), c.out);
    }
}

} // namespace
