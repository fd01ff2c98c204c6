/*
 * Turns UTF-8 text into a sorted list of byte offsets where a caret may stand, and answers caret
 * questions by binary search in it. Past their early returns, the three lookups rebuild the whole
 * list, so each costs a pass over the text. Building it borrows the thread's shared break
 * iterator, which must let go of the caller's bytes before the function returns.
 */
#include "core/TextBoundaries.h"

#include "core/CharacterBreaks.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <limits>
#include <memory>

namespace core {

namespace {

// Without ICU every byte that starts a UTF-8 sequence is a boundary: still never inside a scalar.
std::vector<size_t> scalarBoundaries(std::string_view text)
{
    std::vector<size_t> result;
    for (size_t offset = 0; offset < text.size(); ++offset) {
        if ((static_cast<unsigned char>(text[offset]) & 0xC0) != 0x80)
            result.push_back(offset);
    }
    if (result.empty() || result.front() != 0)
        result.insert(result.begin(), 0);
    result.push_back(text.size());
    return result;
}

} // namespace

std::vector<size_t> graphemeBoundaries(std::string_view text)
{
    if (text.empty())
        return { 0 };
    auto* breaks = characterBreaks();
    // ICU reports boundaries as int32_t, so a longer text falls back to scalar steps.
    if (!breaks || text.size() >= static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        return scalarBoundaries(text);
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    if (U_SUCCESS(status))
        breaks->setText(utext, status);
    if (U_FAILURE(status)) {
        utext_close(utext);
        return scalarBoundaries(text);
    }
    std::vector<size_t> result;
    for (int32_t boundary = breaks->first(); boundary != icu::BreakIterator::DONE; boundary = breaks->next())
        result.push_back(static_cast<size_t>(boundary));
    // Detach the iterator from the caller's buffer before it goes away.
    static const icu::UnicodeString kNoText;
    breaks->setText(kNoText);
    utext_close(utext);
    if (result.empty() || result.back() != text.size())
        result.push_back(text.size());
    return result;
}

size_t previousGraphemeBoundary(std::string_view text, size_t offset)
{
    if (offset == 0)
        return 0;
    auto boundaries = graphemeBoundaries(text);
    // The first boundary not below the offset has a strictly smaller one before it: with
    // boundaries 0, 1, 9, offsets 9 and 5 both give 1.
    auto it = std::lower_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.begin() ? 0 : *(it - 1);
}

size_t nextGraphemeBoundary(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    auto boundaries = graphemeBoundaries(text);
    // A boundary equal to the offset is skipped, so a caret on one still moves: with 0, 1, 9,
    // offset 1 gives 9.
    auto it = std::upper_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.end() ? text.size() : *it;
}

size_t graphemeBoundaryAtOrBefore(std::string_view text, size_t offset)
{
    if (offset >= text.size())
        return text.size();
    auto boundaries = graphemeBoundaries(text);
    // Stepping back from the first larger boundary keeps an offset that is itself a boundary: with
    // 0, 1, 9, offsets 1 and 5 both give 1.
    auto it = std::upper_bound(boundaries.begin(), boundaries.end(), offset);
    return it == boundaries.begin() ? 0 : *(it - 1);
}

} // namespace core
