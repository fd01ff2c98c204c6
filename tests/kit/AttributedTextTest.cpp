/*
 * Checks attributed text by measuring and drawing it through kit and comparing the results with
 * plain text measurement or with counted pixels. Expected sizes come from kit::measureText at run
 * time, so no font metrics are written down here. The measuring tests cover a single run, mixed
 * fonts and a bounding box. The drawing tests first measure the text, then pass that size to the
 * draw call and scan the resulting image.
 */
#include "kit/AttributedText.h"

#include "kit/TextLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kit::AttributedText;
using kit::Color;
using kit::Font;
using kit::FontWeight;
using kit::TextStyle;

// The defaults give unwrapped, untruncated text with a line count of 0, so each case spells out
// only what it varies.
TextStyle styleWith(Font font, bool wrapped = false,
    kit::TruncationMode truncation = kit::TruncationMode::none, int lines = 0)
{
    TextStyle style;
    style.font = font;
    style.wrapped = wrapped;
    style.truncation = truncation;
    style.maximumLines = lines;
    return style;
}

TEST(AttributedText, OneRunMeasuresLikeATextLayer)
{
    struct Case {
        std::string text;
        TextStyle style;
        // Goes unchanged to both measuring calls; the wrapped and truncated cases set a width, the
        // others leave it empty.
        std::optional<double> width;
    };
    const Case cases[] = {
        { "Привет, как дела?", styleWith(Font::system(12)), std::nullopt },
        { "Александр Петрович Переверзев",
            styleWith(Font::system(11, FontWeight::semibold), false, kit::TruncationMode::end), 80.0 },
        { "слово за словом переносится на следующие строки", styleWith(Font::rounded(13), true), 90.0 },
        { "по словам, но не больше двух строк, остальное многоточием",
            styleWith(Font::system(11), true, kit::TruncationMode::end, 2), 100.0 },
        { "01:23:45", styleWith(Font { 10, FontWeight::semibold, kit::FontDesign::rounded, true }),
            std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Exact equality, with no tolerance: a single run without its own font must take the same
        // measurements as plain text in that style.
        EXPECT_EQ(kit::measureAttributedText(AttributedText::plain(c.text), c.style, c.width),
            kit::measureText(c.text, c.style, c.width));
    }
}

TEST(AttributedText, RunsCarryTheirOwnFonts)
{
    const TextStyle style = styleWith(Font::system(12));
    AttributedText mixed;
    // Only the first run names a font; the second has none and so falls back to the style's
    // regular 12.
    mixed.append("Маша", Font::system(12, FontWeight::bold)).append(" · помахала");
    const auto plainWidth = kit::measureText("Маша · помахала", style).width;
    // Each part is measured alone in its own font and the widths added; the comparison below
    // allows 0.5 for differences from measuring the runs together.
    const auto boldWidth = kit::measureText("Маша", styleWith(Font::system(12, FontWeight::bold))).width
        + kit::measureText(" · помахала", style).width;
    const auto measured = kit::measureAttributedText(mixed, style);
    EXPECT_GT(measured.width, plainWidth);
    EXPECT_NEAR(measured.width, boldWidth, 0.5);
    EXPECT_EQ(mixed.string(), "Маша · помахала");
    EXPECT_FALSE(mixed.isUniform(Font::system(12), Color::black()));
    EXPECT_TRUE(AttributedText::plain("x").isUniform(Font::system(12), Color::black()));
}

TEST(AttributedText, BoxedMeasureKeepsWholeLinesThatFit)
{
    const TextStyle style = styleWith(Font::system(11), true);
    const std::string text = "один два три четыре пять шесть семь восемь девять десять одиннадцать";
    const double line = kit::measureText("один", style).height;
    // The box is 1.5 lines high, so one whole line fits and the half line must not count towards
    // the height. Likewise 3.2 lines below gives 3. The text has to wrap to at least three lines
    // at width 60 for that check to hold.
    const auto oneLine
        = kit::measureAttributedText(AttributedText::plain(text), style, kit::Size { 60, line * 1.5 });
    EXPECT_NEAR(oneLine.height, line, 0.01);
    EXPECT_LE(oneLine.width, 60);
    const auto three
        = kit::measureAttributedText(AttributedText::plain(text), style, kit::Size { 60, line * 3.2 });
    EXPECT_NEAR(three.height, 3 * line, 0.05);
    // Even a box lower than one line reports one line.
    const auto squeezed = kit::measureAttributedText(AttributedText::plain(text), style, kit::Size { 60, 2 });
    EXPECT_NEAR(squeezed.height, line, 0.01);
}

TEST(AttributedText, DrawsEachRunInItsColour)
{
    AttributedText text;
    // Equal strings in one font take equal widths, so the colour boundary falls at the middle of
    // the image.
    text.append("ЖЖЖЖ", std::nullopt, Color { 1, 0, 0, 1 })
        .append("ЖЖЖЖ", std::nullopt, Color { 0, 0, 1, 1 });
    const TextStyle style = styleWith(Font::system(20, FontWeight::black));
    const auto size = kit::measureAttributedText(text, style);
    const auto image = kit::drawAttributedText(text, style, Color::black(), std::nullopt, size, 2);
    // Drawing at scale 2 doubles the measured width in pixels, rounded up to a whole pixel.
    ASSERT_EQ(image.width(), static_cast<int>(std::ceil(size.width * 2)));
    int red = 0, blue = 0, strayLeft = 0, strayRight = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const auto c = image.colorAt(x, y);
            // Skips the background and the soft glyph edges, whose partial coverage would blur the
            // colour thresholds.
            if (c.alpha < 0.9)
                continue;
            const bool left = x < image.width() / 2;
            if (c.red > 0.9 && c.blue < 0.1)
                (left ? red : strayRight) += 1;
            // The choice is mirrored here: blue belongs on the right, so blue on the left is the
            // stray count.
            if (c.blue > 0.9 && c.red < 0.1)
                (left ? strayLeft : blue) += 1;
        }
    }
    EXPECT_GT(red, 100);
    EXPECT_GT(blue, 100);
    EXPECT_EQ(strayLeft, 0);
    EXPECT_EQ(strayRight, 0);
}

TEST(AttributedText, AnOutlineWithoutFillLeavesTheInsideOfGlyphsEmpty)
{
    const TextStyle style = styleWith(Font::system(40, FontWeight::black));
    const auto text = AttributedText::plain("■■");
    const auto size = kit::measureAttributedText(text, style);
    const auto filled = kit::drawAttributedText(text, style, Color::white(), std::nullopt, size, 1);
    // Same size and scale as the filled image, so one pair of loops can index both.
    const auto outlined = kit::drawAttributedText(
        text, style, Color::white(), kit::TextOutline { Color::black(), 2, false }, size, 1);
    int filledInk = 0, outlinedInk = 0;
    for (int y = 0; y < filled.height(); ++y) {
        for (int x = 0; x < filled.width(); ++x) {
            // Adds 1 for each pixel more than half opaque; only alpha counts, so white fill and
            // black outline compare equally.
            filledInk += filled.colorAt(x, y).alpha > 0.5;
            outlinedInk += outlined.colorAt(x, y).alpha > 0.5;
        }
    }
    EXPECT_GT(filledInk, 0);
    EXPECT_GT(outlinedInk, 0);
    // A square glyph's outline covers far less than its fill.
    EXPECT_LT(outlinedInk, filledInk / 2);
}

} // namespace
