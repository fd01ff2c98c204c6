#pragma once

#include "kit/Font.h"

namespace kit {

// The vertical measures of a font, in points, as text is laid out with it.
struct FontMetrics {
    // Height above the baseline; positive.
    double ascender { 0 };
    // Depth below the baseline; negative, as the measure is usually given (a line is
    // ascender − descender tall).
    double descender { 0 };
    // Extra space the font asks for between lines; 0 or more.
    double leading { 0 };

    bool operator==(const FontMetrics&) const = default;
    double lineHeight() const { return ascender - descender + leading; }
};

// The metrics of the face that draws Latin and Cyrillic text in `font`.
FontMetrics fontMetrics(const Font& font);

} // namespace kit
