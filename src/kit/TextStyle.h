#pragma once

#include "kit/Font.h"

namespace kit {

enum class TextAlignment {
    natural, // by the writing direction of the text
    left,
    center,
    right,
    justified,
};

enum class TruncationMode {
    none,
    start,
    middle,
    end, // the tail: "Александр Пет…"
};

// How a block of text is laid out: the font, alignment, wrapping and truncation.
struct TextStyle {
    Font font;
    TextAlignment alignment { TextAlignment::natural };
    // Wrapped text breaks at word boundaries (or inside a word too long for a line); unwrapped text stays
    // on one line.
    bool wrapped { false };
    // Text that does not fit (a line wider than the width, or more lines than fit) is cut and marked
    // with an ellipsis at this place.
    TruncationMode truncation { TruncationMode::none };
    // At most this many lines; 0 means no limit.
    int maximumLines { 0 };

    bool operator==(const TextStyle&) const = default;
};

} // namespace kit
