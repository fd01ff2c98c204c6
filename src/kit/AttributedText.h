#pragma once

#include "kit/Color.h"
#include "kit/Font.h"
#include "kit/Geometry.h"
#include "kit/Image.h"
#include "kit/TextStyle.h"

#include <optional>
#include <string>
#include <vector>

namespace kit {

// One stretch of an attributed text. A run without a font or colour of its own takes the base font and
// colour of whoever lays the text out (a label's font and text colour).
struct TextRun {
    std::string text;
    std::optional<Font> font;
    std::optional<Color> color;

    bool operator==(const TextRun&) const = default;
};

// A text made of runs that may differ in font and colour, such as a history line with a semibold name
// and a regular detail. Always plain text, never markup.
struct AttributedText {
    std::vector<TextRun> runs;

    bool operator==(const AttributedText&) const = default;

    static AttributedText plain(std::string text) { return { { TextRun { std::move(text), {}, {} } } }; }
    AttributedText& append(std::string text, std::optional<Font> font = {}, std::optional<Color> color = {})
    {
        runs.push_back({ std::move(text), font, color });
        return *this;
    }
    // The runs' texts joined.
    std::string string() const;
    bool isEmpty() const;
    // Whether every run draws in the base font and colour given (so one plain style can draw it all).
    bool isUniform(const Font& baseFont, const Color& baseColor) const;
};

// An outline along the glyph edges, `width` points wide and centred on them; without `filled` only the
// outline is drawn.
struct TextOutline {
    Color color { Color::black() };
    double width { 1 };
    bool filled { true };

    bool operator==(const TextOutline&) const = default;
};

// The size the text takes laid out with `style` (its font is the base font) no wider than `maxWidth`
// (none: no limit; only wrapped or truncated text uses it): the widest line and the height of the lines
// shown, in points. Measures exactly as drawAttributedText() and text layers lay text out.
Size measureAttributedText(
    const AttributedText& text, const TextStyle& style, std::optional<double> maxWidth = std::nullopt);

// The same, bounded in both directions, as a box the text is drawn into: the width is at most
// box.width and the height at most box.height rounded down to whole lines (at least one line).
Size measureAttributedText(const AttributedText& text, const TextStyle& style, Size box);

// Draws the text into a new transparent image of size × scale pixels (rounded up), from the top of the
// box, exactly as a text layer of that size with the same style would place it. Runs without a colour
// are drawn in `baseColor`.
Image drawAttributedText(const AttributedText& text, const TextStyle& style, const Color& baseColor,
    const std::optional<TextOutline>& outline, Size size, double scale);

} // namespace kit
