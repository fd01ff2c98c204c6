/*
 * Pins down the text rules of onboarding with tables of typed input and expected answers. The
 * isValid functions judge a string exactly as given, while resultName, resultHandle and ownWords
 * trim it first, so a trailing newline fails the former and disappears in the latter. Name and
 * password lengths are counted in characters as a reader sees them, not in bytes or code points.
 */
#include "panels/OnboardingRules.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace onboarding_rules_test {

namespace Rules = vidar::OnboardingRules;

// The count is of pieces, not bytes: 24 times an e with a combining acute is 48 code points and 72
// bytes of UTF-8, yet a name of 24 letters.
std::string repeat(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

TEST(OnboardingRules, NamesAreLettersOfAnyScriptWithInnerSpacesApostrophesAndHyphens)
{
    struct Case {
        std::string name;
        bool valid;
    };
    // A name has 1 to 24 letters and starts with one, so a leading hyphen, apostrophe or space
    // fails. Digits, emoji, control characters and a trailing zero-width joiner are refused too.
    const Case cases[] = {
        { "В", true },
        { "Вика", true },
        { "Anna-Maria", true },
        { "D'Arcy", true },
        { "Мария Луиза", true },
        { "Zoë", true },
        // A letter written with a combining mark is one letter.
        { "Zoe\u0308", true },
        { "Ἀλέξανδρος", true },
        { "さくら", true },
        // Vowel signs are marks that belong to their letter.
        { "विका", true },
        { "محمد", true },
        { "민준", true },
        // Hangul written in jamo: one letter each syllable.
        { "\u1106\u1175\u11AB\u110C\u116E\u11AB", true },
        { repeat("я", 24), true },
        { repeat("я", 25), false },
        { repeat("e\u0301", 24), true },
        { repeat("e\u0301", 25), false },
        { "", false },
        { "-Вика", false },
        { "'Вика", false },
        { " Вика", false },
        { "1Вика", false },
        { "Вика2", false },
        { "Вика!", false },
        { "Вика 😀", false },
        { "😀", false },
        { "Вика\u200D", false },
        { "Ви\tка", false },
        { "Вика\n", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Rules::isValidName(c.name), c.valid);
    }
}

TEST(OnboardingRules, HandlesAreThreeToTwentyLatinLettersDigitsOrUnderscores)
{
    struct Case {
        std::string handle;
        bool valid;
    };
    // Only basic Latin letters count: Cyrillic, full-width forms and a combining accent on the
    // last letter all fail. The at sign fails as well, as it is not part of the body.
    const Case cases[] = {
        { "vika", true },
        { "v_1", true },
        { "ABC", true },
        { "ab", false },
        { repeat("a", 20), true },
        { repeat("a", 21), false },
        { "вика", false },
        { "vika!", false },
        { "vi ka", false },
        { "@vika", false },
        { "vika\n", false },
        { "vika\u0301", false },
        { "ｖｉｋａ", false },
        { "", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.handle);
        EXPECT_EQ(Rules::isValidHandle(c.handle), c.valid);
    }
}

TEST(OnboardingRules, AHandleTravelsTrimmedWithExactlyOneAtSign)
{
    struct Case {
        std::string typed;
        std::string body;
        std::optional<std::string> result;
    };
    // handleBody trims and then drops a single leading at sign; resultHandle puts one back only if
    // the rest is valid. So @@vika leaves @vika, whose remaining sign makes the result nullopt. An
    // invalid body such as вика is still returned by handleBody.
    const Case cases[] = {
        { "vika", "vika", "@vika" },
        { "  vika \n", "vika", "@vika" },
        { "@vika", "vika", "@vika" },
        { " @vika ", "vika", "@vika" },
        { "@@vika", "@vika", std::nullopt },
        { "", "", std::nullopt },
        { "   ", "", std::nullopt },
        { "@", "", std::nullopt },
        { "вика", "вика", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Rules::handleBody(c.typed), c.body);
        EXPECT_EQ(Rules::resultHandle(c.typed), c.result);
    }
}

TEST(OnboardingRules, ANameTravelsTrimmedAndOnlyWhenItIsOne)
{
    // Trimming comes before the check, as isValidName alone would refuse the outer spaces.
    EXPECT_EQ(Rules::resultName("  Вика \n"), std::optional<std::string>("Вика"));
    EXPECT_EQ(Rules::resultName(""), std::nullopt);
    EXPECT_EQ(Rules::resultName("  "), std::nullopt);
    EXPECT_EQ(Rules::resultName("Вика2"), std::nullopt);
}

TEST(OnboardingRules, EmailsAndPasswordsCountCharacters)
{
    // Five characters are enough here; abcdef is longer but has neither an at sign nor a dot.
    EXPECT_TRUE(Rules::isPlausibleEmail("a@b.c"));
    EXPECT_FALSE(Rules::isPlausibleEmail("a@bc"));
    EXPECT_FALSE(Rules::isPlausibleEmail("abcdef"));
    // Five characters, though many more bytes.
    EXPECT_TRUE(Rules::isPlausibleEmail("я@я.я"));
    EXPECT_FALSE(Rules::isPlausibleEmail("я@яя"));

    EXPECT_FALSE(Rules::isLongEnoughPassword("1234567"));
    EXPECT_TRUE(Rules::isLongEnoughPassword("12345678"));
    // Passwords are not trimmed: eight spaces are eight characters.
    EXPECT_TRUE(Rules::isLongEnoughPassword("        "));
    EXPECT_TRUE(Rules::isLongEnoughPassword("пароль12"));
    // Seven thumbs with skin tones are fourteen code points and seven characters.
    EXPECT_FALSE(Rules::isLongEnoughPassword(repeat("👍🏽", 7)));
    EXPECT_TRUE(Rules::isLongEnoughPassword(repeat("👍🏽", 8)));
}

TEST(OnboardingRules, OwnWordsAreTrimmedAndBeginUpperCased)
{
    struct Case {
        std::string typed;
        std::string words;
    };
    // Apart from trimming, only the first character can change, and just when it has an upper
    // case: after the headphones the word stays lower-cased. The digraph ǆ is a single code point
    // and becomes the upper-case Ǆ, not the title-case ǅ.
    const Case cases[] = {
        { "  пилю питч \n", "Пилю питч" },
        { "coding", "Coding" },
        { "Уже с большой", "Уже с большой" },
        { "ёлка", "Ёлка" },
        { "ǆungla", "Ǆungla" },
        { "🎧 музыка", "🎧 музыка" },
        { "   ", "" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(Rules::ownWords(c.typed), c.words);
    }
}

} // namespace onboarding_rules_test
