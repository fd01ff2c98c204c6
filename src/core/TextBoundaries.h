#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace core {

// Where a caret may stand in a text: between extended grapheme clusters as ICU breaks them, so that
// moving or deleting by one step never splits an emoji with its skin-tone modifier, a flag or a
// letter with its combining marks. Offsets are UTF-8 byte offsets into well-formed text (text fields
// keep their text well-formed); an ill-formed sequence counts as one step per byte. Pure.

// Every boundary in order, 0 and text.size() included (just 0 for an empty text).
std::vector<size_t> graphemeBoundaries(std::string_view text);

// The nearest boundary before `offset`, or 0.
size_t previousGraphemeBoundary(std::string_view text, size_t offset);

// The nearest boundary after `offset`, or text.size().
size_t nextGraphemeBoundary(std::string_view text, size_t offset);

// The boundary at `offset`, or the nearest one before it when `offset` falls inside a cluster;
// offsets past the end give text.size().
size_t graphemeBoundaryAtOrBefore(std::string_view text, size_t offset);

} // namespace core
