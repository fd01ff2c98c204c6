#pragma once

namespace kit {

// How the lines of a label or text field end when the text does not fit.
enum class LineBreakMode {
    // Lines break between words (inside a word too long for a line); what does not fit is cut off.
    wordWrapping,
    // Text runs past the edge and is cut off there.
    clipping,
    // An ellipsis marks where text was left out: at the start, the end (tail) or the middle of the
    // line, or, with several lines, at the end of the last line shown.
    truncatingHead,
    truncatingTail,
    truncatingMiddle,
};

} // namespace kit
