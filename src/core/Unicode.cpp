/*
 * Checks, repairs, counts, cuts, trims and re-cases UTF-8 text. Most functions first make a
 * repaired copy with sanitizedUtf8, and the helpers behind them depend on that: counting scalars
 * by their lead bytes and stepping backwards over continuation bytes are right only for
 * well-formed input. Cuts are made by walking grapheme clusters, remembering the end of the last
 * one that fits and shrinking the copy afterwards. The walks share one break iterator per thread,
 * which is also handed out to other code through characterBreaks.
 */
#include "core/Unicode.h"

#include "core/CharacterBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <limits>
#include <memory>

namespace core {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

// Decodes the scalar starting at `offset`; ill-formed input yields a negative value. `offset`
// moves past the scalar or past the maximal ill-formed subsequence.
UChar32 nextScalar(std::string_view text, size_t& offset)
{
    // U8_NEXT works on int32_t indices; texts longer than that are walked in windows.
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data()) + offset;
    // The window starts at the current offset and one call reads a single scalar, so the cap never
    // cuts a sequence in two. Callers must pass an offset inside the text.
    const auto available = static_cast<int32_t>(
        std::min<size_t>(text.size() - offset, static_cast<size_t>(std::numeric_limits<int32_t>::max())));
    int32_t index = 0;
    UChar32 scalar;
    // U8_NEXT moves the index by at least one byte even on ill-formed input, which is what lets
    // the loops built on this function end.
    U8_NEXT(bytes, index, available, scalar);
    offset += static_cast<size_t>(index);
    return scalar;
}

bool isContinuationByte(char byte)
{
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// Scalars of a well-formed span: every byte that does not continue a sequence starts a scalar.
size_t scalarCountOfValid(std::string_view text)
{
    size_t count = 0;
    for (char byte : text)
        count += isContinuationByte(byte) ? 0 : 1;
    return count;
}

// Calls `visit(start, end)` with the byte range of every grapheme cluster of well-formed UTF-8 in
// order, until it returns false.
template <typename Visit> void forEachGrapheme(std::string_view text, Visit visit)
{
    if (text.empty())
        return;
    // This is the thread's only iterator, so visit must not start another grapheme walk: that
    // would point it at a different text in mid-loop.
    auto* breaks = characterBreaks();
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = nullptr;
    if (breaks && text.size() < static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (utext && U_SUCCESS(status))
        breaks->setText(utext, status);
    if (!utext || U_FAILURE(status)) {
        if (utext)
            utext_close(utext);
        // Without ICU's rules every scalar stands alone; still never a cut inside a scalar.
        size_t offset = 0;
        while (offset < text.size()) {
            const size_t start = offset;
            nextScalar(text, offset);
            if (!visit(start, offset))
                return;
        }
        return;
    }
    // The first boundary is 0, and each later one closes the cluster opened by the one before, so
    // the ranges cover the text without gaps.
    int32_t start = breaks->first();
    for (int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next()) {
        if (!visit(static_cast<size_t>(start), static_cast<size_t>(end)))
            break;
    }
    // Detach the iterator from the caller's buffer before it goes away.
    static const icu::UnicodeString kNoText;
    breaks->setText(kNoText);
    utext_close(utext);
}

} // namespace

icu::BreakIterator* characterBreaks()
{
    // An iterator carries its current text and position, so each thread owns a separate one, and
    // callers must not delete the pointer. If creation fails, the null is kept for the life of the
    // thread and callers take their scalar fallback.
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status))
            created.reset();
        return created;
    }();
    return iterator.get();
}

bool isValidUtf8(std::string_view text)
{
    size_t offset = 0;
    while (offset < text.size()) {
        // An ASCII byte is a complete scalar, so it needs no decoding.
        if (static_cast<unsigned char>(text[offset]) < 0x80) {
            ++offset;
            continue;
        }
        if (nextScalar(text, offset) < 0)
            return false;
    }
    return true;
}

std::string sanitizedUtf8(std::string_view text)
{
    if (isValidUtf8(text))
        return std::string(text);
    std::string result;
    // The result can outgrow the input, since one bad byte becomes the three bytes of U+FFFD: "a",
    // 0xFF, "b" goes from 3 bytes to 5. The reserve only saves reallocations.
    result.reserve(text.size() + 8);
    size_t offset = 0;
    while (offset < text.size()) {
        const size_t start = offset;
        if (nextScalar(text, offset) < 0)
            result += kReplacementCharacter;
        else
            result.append(text.substr(start, offset - start));
    }
    return result;
}

size_t scalarCount(std::string_view text)
{
    if (isValidUtf8(text))
        return scalarCountOfValid(text);
    // Repairing first makes each ill-formed sequence count as one scalar, where a stray
    // continuation byte would otherwise count as none.
    return scalarCountOfValid(sanitizedUtf8(text));
}

size_t graphemeCount(std::string_view text)
{
    const std::string valid = sanitizedUtf8(text);
    size_t count = 0;
    forEachGrapheme(valid, [&](size_t, size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string graphemePrefix(std::string_view text, size_t count)
{
    std::string valid = sanitizedUtf8(text);
    size_t taken = 0;
    size_t cut = 0;
    forEachGrapheme(valid, [&](size_t, size_t end) {
        // Testing before taking makes a count of 0 give an empty string. With fewer clusters than
        // count, the cut reaches the end and the resize changes nothing.
        if (taken == count)
            return false;
        ++taken;
        cut = end;
        return true;
    });
    valid.resize(cut);
    return valid;
}

std::string clampToScalars(std::string_view text, size_t limit)
{
    std::string valid = sanitizedUtf8(text);
    if (scalarCountOfValid(valid) <= limit)
        return valid;
    size_t total = 0;
    size_t cut = 0;
    forEachGrapheme(valid, [&](size_t start, size_t end) {
        // With limit 3, "ab" followed by U+2615 U+FE0F brings the total to 1, 2, then 4, so the
        // cut stays at 2 and "ab" is returned.
        total += scalarCountOfValid(std::string_view(valid).substr(start, end - start));
        if (total > limit)
            return false;
        cut = end;
        return true;
    });
    valid.resize(cut);
    return valid;
}

bool isWhitespaceOrNewline(char32_t scalar)
{
    // These are control characters in Unicode's categories, so the separator test below would miss
    // them.
    switch (scalar) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x85:
        return true;
    default:
        break;
    }
    const auto type = u_charType(static_cast<UChar32>(scalar));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

std::string trimWhitespaceAndNewlines(std::string_view text)
{
    const std::string valid = sanitizedUtf8(text);
    std::string_view view(valid);
    size_t offset = 0;
    // If no other character is found, begin stays at the end, the backward loop does not run and
    // the result is empty.
    size_t begin = view.size();
    while (offset < view.size()) {
        const size_t start = offset;
        if (!isWhitespaceOrNewline(static_cast<char32_t>(nextScalar(view, offset)))) {
            begin = start;
            break;
        }
    }
    size_t end = view.size();
    while (end > begin) {
        size_t start = end - 1;
        // Walks back to the byte that starts the last scalar. For "a" followed by U+00A0 (bytes 61
        // C2 A0), start goes from 2 to 1, the space is dropped and end becomes 1.
        while (start > begin && isContinuationByte(view[start]))
            --start;
        size_t probe = start;
        if (!isWhitespaceOrNewline(static_cast<char32_t>(nextScalar(view, probe))))
            break;
        end = start;
    }
    return std::string(view.substr(begin, end - begin));
}

std::string unicodeLowercased(std::string_view text)
{
    auto unicode
        = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
    // The root locale turns "I" into "i" whatever the system language. The byte length may change:
    // U+0130 becomes "i" plus U+0307, 3 bytes instead of 2.
    unicode.toLower(icu::Locale::getRoot());
    std::string out;
    unicode.toUTF8String(out);
    return out;
}

namespace {

constexpr char32_t kTextPresentation = 0xFE0E;
constexpr char32_t kEmojiPresentation = 0xFE0F;
constexpr char32_t kCombiningKeycap = 0x20E3;
// Below this every emoji-capable character is also an everyday text symbol.
constexpr char32_t kFirstPictograph = 0x2300;

bool isSkinTone(UChar32 scalar)
{
    return scalar >= 0x1F3FB && scalar <= 0x1F3FF;
}

// An emoji that fonts draw as text unless asked for the emoji form.
bool drawnAsTextByDefault(UChar32 scalar)
{
    // U+2600 passes all three tests; U+00A9 is below the first pictograph, and U+1F600 already has
    // emoji presentation.
    return scalar >= static_cast<UChar32>(kFirstPictograph) && u_hasBinaryProperty(scalar, UCHAR_EMOJI)
        && !u_hasBinaryProperty(scalar, UCHAR_EMOJI_PRESENTATION);
}

} // namespace

std::string withEmojiPresentation(std::string_view input)
{
    const std::string text = sanitizedUtf8(input);
    std::string result;
    result.reserve(text.size() + 8);
    size_t offset = 0;
    while (offset < text.size()) {
        const size_t start = offset;
        const UChar32 scalar = nextScalar(text, offset);
        result.append(text, start, offset - start);
        if (!drawnAsTextByDefault(scalar))
            continue;
        // At the end of the text this stays -1, which matches none of the exceptions below, so a
        // final symbol still gets its selector.
        UChar32 next = -1;
        if (offset < text.size()) {
            // Looks ahead with a copy of the offset, so the following scalar is still copied and
            // tested in its own turn.
            size_t peek = offset;
            next = nextScalar(text, peek);
        }
        if (next == static_cast<UChar32>(kTextPresentation)
            || next == static_cast<UChar32>(kEmojiPresentation)
            || next == static_cast<UChar32>(kCombiningKeycap) || isSkinTone(next))
            continue;
        result += "\uFE0F";
    }
    return result;
}

} // namespace core
