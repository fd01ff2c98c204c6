/*
 * Checks and tidies typed names, handles, e-mail addresses, passwords and short texts. The result
 * functions trim first, then validate, and return either the value to keep or nullopt. Names and
 * handles must match an ICU pattern as a whole, each pattern being compiled on first use and kept,
 * while minimum lengths count graphemes, so an accented letter or an emoji made of several code
 * points counts once.
 */
#include "panels/OnboardingRules.h"

#include "core/TextBoundaries.h"
#include "core/Unicode.h"

#include <unicode/locid.h>
#include <unicode/regex.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <memory>

namespace vidar::OnboardingRules {

namespace {

// Compiled once; both patterns are fixed and valid, so a failure here is a broken ICU install.
const icu::RegexPattern* compiled(std::string_view pattern)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> made(icu::RegexPattern::compile(
        icu::UnicodeString::fromUTF8(icu::StringPiece(pattern.data(), static_cast<int32_t>(pattern.size()))),
        0, status));
    // Ownership is given up because the callers keep the pointer in a static for the rest of the
    // process. A null result is kept too, and matchesWhole then refuses every text.
    return U_SUCCESS(status) ? made.release() : nullptr;
}

bool matchesWhole(const icu::RegexPattern* pattern, const icu::UnicodeString& text)
{
    if (!pattern)
        return false;
    UErrorCode status = U_ZERO_ERROR;
    // The matcher refers to the text without copying it, so the text must outlive it; the
    // temporaries passed by the callers last until the call returns.
    std::unique_ptr<icu::RegexMatcher> matcher(pattern->matcher(text, status));
    if (U_FAILURE(status))
        return false;
    const bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

icu::UnicodeString unicode(std::string_view text)
{
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

bool isLetter(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_L_MASK) != 0;
}

bool isMark(UChar32 c)
{
    return (U_GET_GC_MASK(c) & U_GC_M_MASK) != 0;
}

// One code point per character: a letter that carries combining marks (or further letters, as
// Hangul jamo do) stands for itself by its first code point; every other character keeps all of its
// code points, so anything but a plain letter, space, apostrophe or hyphen still fails the pattern.
icu::UnicodeString oneCodePointPerCharacter(std::string_view text)
{
    icu::UnicodeString skeleton;
    const auto bounds = core::graphemeBoundaries(text);
    // Each pair of neighbouring boundaries encloses one character. Adding to i rather than
    // subtracting from size() keeps an empty list from wrapping round to a huge count.
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        const icu::UnicodeString character = unicode(text.substr(bounds[i], bounds[i + 1] - bounds[i]));
        const UChar32 first = character.char32At(0);
        bool letterWithMarks = isLetter(first);
        for (int32_t at = character.moveIndex32(0, 1); letterWithMarks && at < character.length();
             at = character.moveIndex32(at, 1)) {
            const UChar32 next = character.char32At(at);
            letterWithMarks = isLetter(next) || isMark(next);
        }
        // An "e" followed by U+0301 adds just "e", whereas "1" followed by U+0301 adds both code
        // points, so the mark stays visible to the pattern.
        if (letterWithMarks)
            skeleton.append(first);
        else
            skeleton.append(character);
    }
    return skeleton;
}

} // namespace

bool isValidName(std::string_view name)
{
    static const icu::RegexPattern* pattern = compiled(namePattern);
    return matchesWhole(pattern, oneCodePointPerCharacter(core::sanitizedUtf8(name)));
}

bool isValidHandle(std::string_view handle)
{
    static const icu::RegexPattern* pattern = compiled(handlePattern);
    return matchesWhole(pattern, unicode(core::sanitizedUtf8(handle)));
}

std::string handleBody(std::string_view typed)
{
    std::string handle = core::trimWhitespaceAndNewlines(typed);
    // Just one "@" is removed: " @ana " becomes "ana", but "@@ana" becomes "@ana" and its second
    // sign is left for the pattern to judge.
    if (handle.starts_with('@'))
        handle.erase(0, 1);
    return handle;
}

std::optional<std::string> resultHandle(std::string_view typed)
{
    const std::string trimmed = core::trimWhitespaceAndNewlines(typed);
    if (trimmed.empty() || !isValidHandle(handleBody(trimmed)))
        return std::nullopt;
    // Validated without the sign but returned with it, so if the pattern accepts "ana", both "ana"
    // and "@ana" give "@ana".
    return trimmed.starts_with('@') ? trimmed : "@" + trimmed;
}

std::optional<std::string> resultName(std::string_view typed)
{
    std::string trimmed = core::trimWhitespaceAndNewlines(typed);
    if (trimmed.empty() || !isValidName(trimmed))
        return std::nullopt;
    return trimmed;
}

bool isPlausibleEmail(std::string_view trimmed)
{
    // The "@" may stand anywhere. Nothing is trimmed here, so the caller must do it or outer
    // spaces count towards the length.
    return trimmed.find('@') != std::string_view::npos && core::graphemeCount(trimmed) >= minimumEmailLength;
}

bool isLongEnoughPassword(std::string_view password)
{
    // Counted as typed, with spaces included.
    return core::graphemeCount(password) >= minimumPasswordLength;
}

std::string ownWords(std::string_view typed)
{
    const std::string words = core::trimWhitespaceAndNewlines(typed);
    if (words.empty())
        return words;
    const size_t firstEnd = core::nextGraphemeBoundary(words, 0);
    icu::UnicodeString first = unicode(std::string_view(words).substr(0, firstEnd));
    // The root locale makes "i" become "I" even where the user's language is Turkish. The upper
    // case may be longer than the original, as "ß" becomes "SS", so it is built separately and
    // joined to the untouched rest: " hello World" gives "Hello World".
    first.toUpper(icu::Locale::getRoot());
    std::string upper;
    first.toUTF8String(upper);
    return upper + words.substr(firstEnd);
}

} // namespace vidar::OnboardingRules
