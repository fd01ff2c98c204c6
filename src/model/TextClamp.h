#pragma once

#include <string>
#include <string_view>

namespace vidar {

// The limit behind the program's text limits (60 scalars for now-status texts, 120 for bubbles).
struct TextClamp {
    TextClamp() = delete;

    // Limits a text to `limit` Unicode scalars without splitting a character (an extended grapheme
    // cluster) and without an ellipsis: a text within the limit comes back unchanged; otherwise
    // whole characters are kept from the start while their running scalar count stays within the
    // limit. So "☕️" (two scalars) is kept whole or not at all. A limit of 0 or less gives "".
    static std::string toScalars(std::string_view text, int limit);
};

} // namespace vidar
