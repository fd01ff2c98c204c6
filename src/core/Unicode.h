#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

// Text helpers for the limits and trims applied to people's texts (names, statuses, bubbles).
// Limits count Unicode scalars or user-perceived characters (extended grapheme clusters, as ICU
// breaks them), never bytes, and a result never ends inside a character.
//
// Every function takes UTF-8. Ill-formed sequences are read as U+FFFD, one per maximal ill-formed
// subsequence, and come back as U+FFFD in any text the functions return, so their results are
// always valid UTF-8. Pure and thread-safe.

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing above U+10FFFF).
bool isValidUtf8(std::string_view text);

// The text with every ill-formed sequence replaced by U+FFFD; valid text comes back unchanged.
std::string sanitizedUtf8(std::string_view text);

// The number of Unicode scalars: "ж" counts 1, "☕️" (U+2615 U+FE0F) counts 2.
size_t scalarCount(std::string_view text);

// The number of extended grapheme clusters: "☕️" and a flag each count 1.
size_t graphemeCount(std::string_view text);

// The first `count` grapheme clusters, or the whole text when it has no more than that.
std::string graphemePrefix(std::string_view text, size_t count);

// Limits the text to `limit` Unicode scalars without splitting a grapheme cluster and without an
// ellipsis. A text within the limit comes back unchanged (trailing spaces included); otherwise the
// clusters are taken from the start while their running scalar count stays within the limit, so a
// cluster that would cross it is dropped whole together with everything after it.
std::string clampToScalars(std::string_view text, size_t limit);

// White space and line breaks: the space separators (Zs), the line and paragraph separators
// (U+2028, U+2029), tab, LF, VT, FF, CR and NEL (U+0085).
bool isWhitespaceOrNewline(char32_t scalar);

// The text without white space and line breaks (as above) at either end.
std::string trimWhitespaceAndNewlines(std::string_view text);

// Unicode default lower-casing, independent of any locale.
std::string unicodeLowercased(std::string_view text);

// The text as it is drawn: every emoji whose default form is a one-colour text glyph ("🍽", "❤",
// "☀") is asked for in its emoji form with U+FE0F, unless a presentation selector, a keycap mark or
// a skin tone follows it already. Symbols that read as plain text (digits, "#", "©", "™", arrows
// below U+2300) are left alone.
std::string withEmojiPresentation(std::string_view text);

} // namespace core
