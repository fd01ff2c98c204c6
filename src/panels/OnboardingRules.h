#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// The text rules of the first-run window: what counts as a name, a handle, an e-mail address worth
// sending and a password long enough, and how the owner's own words for a first status are tidied.
// Lengths count user-perceived characters (grapheme clusters), never bytes. Pure; main thread only.
namespace OnboardingRules {

// A letter, then up to 23 letters, spaces, apostrophes or hyphens.
inline constexpr std::string_view namePattern = "^[\\p{L}][\\p{L} '\\-]{0,23}$";
// 3 to 20 Latin letters, digits or underscores.
inline constexpr std::string_view handlePattern = "^[A-Za-z0-9_]{3,20}$";
inline constexpr size_t minimumEmailLength = 5;
inline constexpr size_t minimumPasswordLength = 8;

// Whether the name pattern matches the whole text. The pattern is read over characters: a letter
// with its combining marks (or a Hangul syllable written in jamo) is one letter, so a name of any
// script passes and the 24 counts what a person sees.
bool isValidName(std::string_view name);
// Whether the handle pattern matches the whole text (without any at sign).
bool isValidHandle(std::string_view handle);

// The handle as typed, trimmed, with one leading at sign taken off.
std::string handleBody(std::string_view typed);
// The handle as it travels: trimmed, with exactly the at sign the owner typed or one put in front;
// none when empty or when it fails the handle pattern.
std::optional<std::string> resultHandle(std::string_view typed);
// The name as it travels: trimmed; none when empty or when it fails the name pattern.
std::optional<std::string> resultName(std::string_view typed);

// Whether the trimmed address has an at sign and at least five characters.
bool isPlausibleEmail(std::string_view trimmed);
// Whether the password, as typed, has at least eight characters.
bool isLongEnoughPassword(std::string_view password);

// The own words of a first status: trimmed, the first character upper-cased; empty stays empty.
std::string ownWords(std::string_view typed);

} // namespace OnboardingRules

} // namespace vidar
