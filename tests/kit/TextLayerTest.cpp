/*
 * Draws text layers into images and checks the ink found there, often against the sizes
 * kit::measureText gives for the same string. Most tests take a layer from textLayer, adjust it
 * and pass it to renderText, which puts it under a new root and renders it; test::ink then reduces
 * the image to a pixel box and a count. Measured sizes are in points and ink is in pixels, so
 * limits have to be multiplied by the render scale. The last two tests manage their own roots,
 * because they draw one layer several times and compare its state between the draws.
 */
#include "kit/TextLayer.h"

#include "RenderSupport.h"
#include "kit/TextLayout.h"
#include "kit/TextPainter.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using kit::Color;
using kit::Font;
using kit::FontWeight;
using kit::TextLayer;
using kit::TextStyle;
using test::makeRoot;
using test::render;

std::shared_ptr<TextLayer> textLayer(
    const std::string& text, double size, const Color& color = Color::black())
{
    auto layer = TextLayer::create();
    layer->setString(text);
    layer->setFont(Font::system(size));
    layer->setForegroundColor(color);
    // With the anchor in the corner, tests can shrink the bounds later and the text still starts
    // at the left edge.
    layer->setAnchorPoint({ 0, 0 });
    layer->setBounds({ 0, 0, 400, 100 });
    return layer;
}

// The default size matches the bounds that textLayer sets. At the default scale of 2, a layer edge
// at 80 points lands at pixel 160.
test::Rendered renderText(
    const std::shared_ptr<TextLayer>& layer, kit::Size size = { 400, 100 }, double scale = 2)
{
    auto root = makeRoot(size.width, size.height);
    root->addSublayer(layer);
    return render(*root, size, scale);
}

// A missing glyph is drawn as a box: its ink touches all four sides of its own bounding box along
// most of their length. Real letters and words do not.
bool looksLikeMissingGlyphBox(const kit::Image& image)
{
    auto box = test::ink(image, 0.5);
    // A blank image has no sides to walk and counts as "not a box", so callers that expect false
    // must check separately that something was drawn.
    if (box.count == 0)
        return false;
    // Gives the share of one side of the box that is inked. For a vertical side, fixed is its x
    // and i runs over y; for a horizontal side the roles swap. Both ends are included, so total is
    // at least 1 and the division is defined.
    auto coverage = [&](bool vertical, int fixed) {
        int inked = 0, total = 0;
        int from = vertical ? box.y0 : box.x0;
        int to = vertical ? box.y1 : box.x1;
        for (int i = from; i <= to; ++i, ++total) {
            bool hit = false;
            // Allow the edge to wander by a pixel.
            for (int d = -1; d <= 1 && !hit; ++d) {
                int x = vertical ? fixed + d : i;
                int y = vertical ? i : fixed + d;
                hit = image.colorAt(x, y).alpha >= 0.5;
            }
            inked += hit ? 1 : 0;
        }
        return static_cast<double>(inked) / total;
    };
    // All four sides must pass: a shape like "П" fills the left, top and right but leaves the
    // bottom open. The limit is strict, so a side of 20 pixels needs 19 inked, since 18 gives
    // exactly 0.9.
    return coverage(true, box.x0) > 0.9 && coverage(true, box.x1) > 0.9 && coverage(false, box.y0) > 0.9
        && coverage(false, box.y1) > 0.9;
}

int colourfulPixels(const kit::Image& image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            auto c = image.colorAt(x, y);
            // Greys have equal channels and a spread of 0, whatever their brightness, while an
            // orange of 1.0, 0.6, 0.1 has 0.9. Black antialiased text therefore adds nothing to
            // the count.
            double spread = std::max({ c.red, c.green, c.blue }) - std::min({ c.red, c.green, c.blue });
            count += c.alpha > 0.5 && spread > 0.15 ? 1 : 0;
        }
    }
    return count;
}

TEST(TextLayer, CyrillicTextHasRealGlyphs)
{
    // The detector first: a code point no font has comes out as a box.
    auto missing = renderText(textLayer("\U0010FFFD", 40));
    // Stops here if nothing was drawn, because the detector also answers false for a blank image
    // and its failure would then point to the wrong cause.
    ASSERT_GT(test::ink(missing.image).count, 0);
    EXPECT_TRUE(looksLikeMissingGlyphBox(missing.image));

    for (const char* text : { "Привет", "Ж", "ждём друга", "Съешь же ещё этих мягких французских булок" }) {
        SCOPED_TRACE(text);
        auto out = renderText(textLayer(text, 40));
        // Needed beside the next check, which a blank image would pass.
        EXPECT_GT(test::ink(out.image).count, 40);
        EXPECT_FALSE(looksLikeMissingGlyphBox(out.image));
    }
}

// The first check is a baseline: a missing-glyph box and a Cyrillic letter together give no
// colourful pixel, so the counts in the loop can't come from ordinary black drawing.
TEST(TextLayer, EmojiDrawInColour)
{
    // Black text: any colourful pixel comes from a colour emoji face.
    EXPECT_EQ(colourfulPixels(renderText(textLayer("\U0010FFFD Ж", 40)).image), 0);
    for (const char* emoji : { "😀", "☕", "👋", "🔥" }) {
        SCOPED_TRACE(emoji);
        auto out = renderText(textLayer(emoji, 40));
        EXPECT_GT(colourfulPixels(out.image), 150);
        EXPECT_FALSE(looksLikeMissingGlyphBox(out.image));
    }
}

TEST(TextLayer, MarkupInAFriendsNameIsDrawnLiterally)
{
    TextStyle style;
    style.font = Font::system(14);
    double plain = kit::measureText("Маша", style).width;
    double tags = kit::measureText("<b></b>", style).width;
    double name = kit::measureText("<b>Маша</b>", style).width;
    // Without this, a parser that swallowed the tags would pass the next check too: tags would be
    // 0 and name would equal plain.
    EXPECT_GT(tags, 10);
    // Widths add up when the tags are ordinary characters. The tolerance of 1 leaves room for
    // different spacing where a tag meets a letter.
    EXPECT_NEAR(name, plain + tags, 1.0);

    // The renderer lays the text out the same way: the drawn ink is as wide as the tags make it.
    auto plainInk = test::ink(renderText(textLayer("Маша", 14)).image);
    auto nameInk = test::ink(renderText(textLayer("<b>Маша</b>", 14)).image);
    // The factor 2 turns points into pixels at renderText's default scale, and 4 points are
    // allowed for ink being narrower than the measured width. If the tags measured 40 points, the
    // ink would have to grow by more than 72 pixels.
    EXPECT_GT(nameInk.width(), plainInk.width() + 2 * (tags - 4));
    // Entities stay as typed too.
    EXPECT_GT(kit::measureText("&lt;", style).width, kit::measureText("<", style).width * 2);
}

TEST(TextLayer, InvalidUTF8IsDrawnWithReplacementCharacters)
{
    TextStyle style;
    style.font = Font::system(14);
    std::string broken = "Ма\xD0"; // cut inside a two-byte character
    // Strictly wider means the cut byte takes up space instead of being dropped.
    EXPECT_GT(kit::measureText(broken, style).width, kit::measureText("Ма", style).width);
    // Here the lone lead byte 0xD0 is followed by a new character instead of the end of the
    // string, and the text closes with 0xFF, which no UTF-8 sequence contains.
    auto out = renderText(textLayer(broken + "ша\xFF", 20));
    EXPECT_GT(test::ink(out.image).count, 20);
}

TEST(TextLayer, IllFormedBytesAreRepairedByTheProgramsOneRule)
{
    // A cut three-byte sequence is one maximal ill-formed subsequence: one U+FFFD, as every count of the
    // program sees it, not one per byte.
    TextStyle style;
    style.font = Font::system(14);
    struct Case {
        std::string broken;
        std::string repaired;
    };
    // E2 82 lacks its third byte and F0 9F 98 its fourth, so each becomes one U+FFFD, while FF and
    // FE can't start a sequence and become one each. In the last case the explicit length 5
    // carries the NUL and "cd" into the string; without it the constructor would stop at "ab" and
    // the case would compare equal inputs.
    const Case cases[] = {
        { "a\xE2\x82z", "a\uFFFDz" },
        { "a\xF0\x9F\x98z", "a\uFFFDz" },
        { "a\xFF\xFEz", "a\uFFFD\uFFFDz" },
        { std::string("ab\0cd", 5), "ab" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.repaired);
        EXPECT_EQ(kit::measureText(c.broken, style), kit::measureText(c.repaired, style));
    }
}

TEST(TextLayer, WeightsChangeTheInk)
{
    auto regular = test::ink(renderText(textLayer("добавить друга", 20)).image);
    auto boldLayer = textLayer("добавить друга", 20);
    // Only the weight changes, as size and string stay the same, so the extra ink can be put down
    // to thicker strokes.
    boldLayer->setFont(Font::system(20, FontWeight::bold));
    auto bold = test::ink(renderText(boldLayer).image);
    EXPECT_GT(bold.count, regular.count * 1.15);
    // The rounded design falls back to the system face.
    TextStyle system, rounded;
    system.font = Font::system(11, FontWeight::medium);
    rounded.font = Font::rounded(11, FontWeight::medium);
    EXPECT_EQ(kit::measureText("ждём: Маша", system), kit::measureText("ждём: Маша", rounded));
}

TEST(TextLayer, MeasuredSizeMatchesTheDrawnText)
{
    TextStyle style;
    style.font = Font::system(20);
    auto size = kit::measureText("Привет, мир", style);
    EXPECT_GT(size.width, 80);
    EXPECT_LT(size.width, 150);
    EXPECT_GT(size.height, 20);
    EXPECT_LT(size.height, 32);
    // At scale 1 a pixel is a point, so ink and measured width compare directly. The ink may be up
    // to 4 narrower, because glyphs keep some blank space at their sides, but hardly wider.
    auto out = test::ink(renderText(textLayer("Привет, мир", 20), { 400, 100 }, 1).image);
    EXPECT_LE(out.width(), size.width + 1);
    EXPECT_GE(out.width(), size.width - 4);
    // Laid out the same at every scale.
    auto doubled = test::ink(renderText(textLayer("Привет, мир", 20), { 400, 100 }, 2).image);
    // Three pixels cover the rounding of edges at the two scales: an ink width of 100 allows 197
    // to 203.
    EXPECT_NEAR(doubled.width(), 2 * out.width(), 3);
    // Text starts at the top of the bounds.
    EXPECT_LT(out.y0, 8);
}

TEST(TextLayer, AlignmentPlacesTheLineInTheBounds)
{
    auto left = textLayer("ждём", 20);
    auto centred = textLayer("ждём", 20);
    centred->setAlignment(kit::TextAlignment::center);
    auto right = textLayer("ждём", 20);
    right->setAlignment(kit::TextAlignment::right);
    auto l = test::ink(renderText(left, { 400, 100 }, 1).image);
    auto c = test::ink(renderText(centred, { 400, 100 }, 1).image);
    auto r = test::ink(renderText(right, { 400, 100 }, 1).image);
    EXPECT_LT(l.x0, 4);
    // Averaging both ink edges makes the check independent of the word's width; at scale 1 the
    // middle of the 400-point bounds is pixel 200.
    EXPECT_NEAR((c.x0 + c.x1) / 2.0, 200, 4);
    EXPECT_GT(r.x1, 394);
}

TEST(TextLayer, TailTruncationCutsWithAnEllipsis)
{
    TextStyle style;
    style.font = Font::system(12);
    style.truncation = kit::TruncationMode::end;
    const char* longName = "Александра Константиновна Преображенская";
    // Only the font is copied into this style, and no width is passed, so this is the length of
    // the uncut name.
    auto full = kit::measureText(longName, TextStyle { .font = style.font });
    auto cut = kit::measureText(longName, style, 80);
    EXPECT_GT(full.width, 200);
    EXPECT_LE(cut.width, 80);
    // The lower limit shows that the cut keeps as much text as fits; a result shrunk to the
    // ellipsis alone would fail here.
    EXPECT_GT(cut.width, 60);
    EXPECT_NEAR(cut.height, full.height, 0.01);

    // Drawn: the ink stays inside the bounds, and the ellipsis differs from a hard cut.
    auto truncated = textLayer(longName, 12);
    truncated->setBounds({ 0, 0, 80, 16 });
    truncated->setTruncationMode(kit::TruncationMode::end);
    auto clipped = textLayer(longName, 12);
    clipped->setBounds({ 0, 0, 80, 16 });
    // The image is 20 points wider than the bounds, so text running past them would show up
    // between pixels 160 and 200.
    auto a = renderText(truncated, { 100, 20 }, 2);
    auto b = renderText(clipped, { 100, 20 }, 2);
    EXPECT_LE(test::ink(a.image).x1, 160);
    // Both layers have the same string, font and bounds and differ only in truncation mode, so a
    // different amount of ink comes from the mode.
    EXPECT_NE(test::ink(a.image).count, test::ink(b.image).count);
}

TEST(TextLayer, WrappingBreaksAtWordsAndHonoursTheLineLimit)
{
    TextStyle style;
    style.font = Font::system(12);
    style.wrapped = true;
    const char* status = "сижу над отчётом и пью холодный кофе уже третий час подряд";
    auto oneLine = kit::measureText("сижу", style, 90);
    auto wrapped = kit::measureText(status, style, 90);
    EXPECT_LE(wrapped.width, 90);
    // More than 3.5 line heights means at least four lines, so the two-line limit below really has
    // something to cut.
    EXPECT_GT(wrapped.height, oneLine.height * 3.5);

    style.maximumLines = 2;
    auto twoLines = kit::measureText(status, style, 90);
    EXPECT_NEAR(twoLines.height, oneLine.height * 2, 1.5);
    // Tail truncation must work together with wrapping: the height stays at two lines and doesn't
    // fall back to one.
    style.truncation = kit::TruncationMode::end;
    auto truncated = kit::measureText(status, style, 90);
    EXPECT_NEAR(truncated.height, oneLine.height * 2, 1.5);

    // Drawn with the limit: nothing below the second line.
    auto layer = textLayer(status, 12);
    // The bounds are far taller than two lines, so it is the line limit and not the bounds that
    // ends the text.
    layer->setBounds({ 0, 0, 90, 100 });
    layer->setWrapped(true);
    layer->setMaximumLines(2);
    auto out = test::ink(renderText(layer, { 100, 100 }, 1).image);
    EXPECT_LT(out.y1, oneLine.height * 2 + 2);
    // The counterpart of the check above: ink below the first line proves that the second one was
    // drawn.
    EXPECT_GT(out.y1, oneLine.height + 2);
}

TEST(TextLayer, OutlinedTextInksAroundTheGlyphs)
{
    // Passing nullopt leaves out the fill or the stroke. The white given to textLayer is replaced
    // by fill straight away.
    auto make = [](std::optional<Color> fill, std::optional<Color> stroke, double width = 8) {
        auto layer = textLayer("H", 80, Color::white());
        layer->setBounds({ 0, 0, 150, 100 });
        layer->setForegroundColor(fill);
        layer->setStrokeColor(stroke);
        layer->setStrokeWidth(width);
        return renderText(layer, { 150, 100 }, 1);
    };
    auto fillOnly = make(Color::white(), std::nullopt);
    auto outlined = make(Color::white(), Color::black(0.8));
    auto outlineOnly = make(std::nullopt, Color::black(), 2);
    auto a = test::ink(fillOnly.image);
    auto b = test::ink(outlined.image);
    auto c = test::ink(outlineOnly.image);
    // The outline reaches 4 points past the glyph on every side.
    EXPECT_GT(b.count, a.count * 1.2);
    // Four points on each side would add 8 pixels at scale 1; asking for 6 leaves 2 for soft
    // edges.
    EXPECT_GE(b.width(), a.width() + 6);
    // A thin outline alone leaves the insides of the strokes open.
    EXPECT_GT(c.count, 0);
    EXPECT_LT(c.count, a.count * 0.8);
    // The probe lies 5 pixels inside the left stem and 20 above the middle, so that it misses the
    // crossbar of the "H".
    EXPECT_LT(outlineOnly.image.colorAt(a.x0 + 5, (a.y0 + a.y1) / 2 - 20).alpha, 0.1);
    // Outlined: white fill in the middle of the left stem, dark outline at its edge.
    int row = (b.y0 + b.y1) / 2 - 20;
    auto middle = outlined.image.colorAt(a.x0 + 5, row);
    // Two pixels in from the outlined box is still outside the plain glyph, within the 4-pixel
    // ring that only the stroke covers.
    auto edge = outlined.image.colorAt(b.x0 + 2, row);
    EXPECT_GT(middle.red, 0.9);
    EXPECT_LT(edge.red, 0.2);
    // A dark red channel alone could also be an empty pixel, so the alpha shows that the outline
    // was painted there.
    EXPECT_GT(edge.alpha, 0.5);
}

TEST(TextLayer, PreferredSizeUsesTheLayersStyle)
{
    auto layer = TextLayer::create();
    layer->setString("бот");
    layer->setFont(Font::system(8, FontWeight::semibold));
    TextStyle style;
    style.font = Font::system(8, FontWeight::semibold);
    EXPECT_EQ(layer->preferredSize(), kit::measureText("бот", style));
    // Guards the equality above against passing because both sizes are zero.
    EXPECT_GT(layer->preferredSize().width, 8);
    EXPECT_EQ(kit::measureText("", style).width, 0);
}

} // namespace

namespace {

TEST(TextLayer, KeepsItsLayoutUntilTheStringStyleOrBoundsChange)
{
    auto root = test::makeRoot(120, 40);
    auto text = kit::TextLayer::create();
    text->setFrame({ 0, 0, 120, 40 });
    text->setFontSize(14);
    text->setString("привет");
    root->addSublayer(text);
    // Adding the layer to a tree lays nothing out; the layout first exists after a render.
    EXPECT_EQ(kit::keptTextLayout(*text), nullptr);
    test::render(*root, { 120, 40 }, 2);
    // The address serves as the identity of the layout and is only compared, never read through.
    const void* first = kit::keptTextLayout(*text);
    ASSERT_NE(first, nullptr);

    struct Case {
        const char* name;
        std::function<void()> change;
        bool relaid;
    };
    // The cases run in order on the same layer, and each starts from the state the earlier ones
    // left. "nothing" is the control: a second render alone must keep the layout.
    const Case cases[] = {
        { "nothing", [] {}, false },
        { "colour", [&] { text->setForegroundColor(kit::Color::black()); }, false },
        { "position",
            [&] {
                text->setPosition({ 70, 20 });
            },
            false },
        { "string", [&] { text->setString("пока"); }, true },
        { "style", [&] { text->setAlignment(kit::TextAlignment::center); }, true },
        { "font size", [&] { text->setFontSize(16); }, true },
        { "bounds",
            [&] {
                text->setBounds({ 0, 0, 100, 40 });
            },
            true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Taken anew for each case, so that a layout replaced by an earlier change isn't counted
        // again.
        const void* before = kit::keptTextLayout(*text);
        c.change();
        auto rendered = test::render(*root, { 120, 40 }, 2);
        EXPECT_EQ(kit::keptTextLayout(*text) != before, c.relaid);
        EXPECT_GT(test::ink(rendered.image, 0.1).count, 0);
    }
}

} // namespace

namespace {

// A text is laid out once, in the same units, whatever transform it is drawn under: a line given exactly
// its measured width is neither moved nor cut while its layer is squeezed or stretched (a pill rising out
// of its foot, a panel springing open), and text first drawn in motion comes to rest exactly where a
// fresh layer draws it.
TEST(TextLayer, LaysOutTheSameUnderEveryTransform)
{
    struct Transform {
        const char* name;
        kit::AffineTransform transform;
    };
    const Transform transforms[] = {
        { "squeezed to 0.7 of its height", kit::AffineTransform::makeScale(1, 0.7) },
        { "shrunk to 0.82 by 0.7", kit::AffineTransform::makeScale(0.82, 0.7) },
        { "narrowed to 0.82", kit::AffineTransform::makeScale(0.82, 1) },
        { "shrunk to 0.97", kit::AffineTransform::makeScale(0.97, 0.97) },
    };
    struct Line {
        const char* text;
        kit::TextAlignment alignment;
        kit::TruncationMode truncation;
    };
    const Line lines[] = {
        { "постучаться", kit::TextAlignment::center, kit::TruncationMode::none },
        { "Роза", kit::TextAlignment::natural, kit::TruncationMode::end },
        { "@rosa", kit::TextAlignment::natural, kit::TruncationMode::end },
    };
    // Without a width, the layer gets exactly the measured width together with the line's
    // alignment and truncation, which leaves no room for rounding. With a width, it keeps the
    // default alignment and truncation and serves as the uncut reference.
    auto make = [](const Line& line, std::optional<double> width) {
        test::Immediate immediate;
        auto layer = TextLayer::create();
        layer->setString(line.text);
        layer->setFont(Font::rounded(11, FontWeight::medium));
        layer->setForegroundColor(Color::black());
        // Scaling then works from the top-left corner, so the fitted layer and the 400-point one
        // keep the same left edge although their widths differ.
        layer->setAnchorPoint({ 0, 0 });
        layer->setPosition({ 20, 10 });
        const kit::Size size = kit::measureText(line.text, TextStyle { .font = layer->font() });
        layer->setBounds({ 0, 0, width.value_or(size.width), size.height });
        if (!width) {
            layer->setAlignment(line.alignment);
            layer->setTruncationMode(line.truncation);
        }
        return layer;
    };
    auto draw
        = [](const std::shared_ptr<TextLayer>& layer, const kit::AffineTransform& transform, double scale) {
              test::Immediate immediate;
              layer->setAffineTransform(transform);
              auto root = makeRoot(200, 40);
              root->addSublayer(layer);
              auto image = render(*root, { 200, 40 }, scale).image;
              // Takes the layer out of this root, so the same layer, with whatever it has kept,
              // can be drawn again under the next one.
              layer->removeFromSuperlayer();
              return image;
          };
    for (double scale : { 1.0, 2.0 }) {
        for (const auto& line : lines) {
            for (const auto& t : transforms) {
                SCOPED_TRACE(std::string(line.text) + ", " + t.name + ", scale " + std::to_string(scale));
                // The same text in a layer far wider than it, drawn from its left edge: all of it.
                const auto whole = test::ink(draw(make(line, 400), t.transform, scale));
                // Kept in a variable because it is drawn twice: first under the transform, then at
                // rest.
                auto fitted = make(line, std::nullopt);
                const auto moving = test::ink(draw(fitted, t.transform, scale));
                EXPECT_NEAR(moving.x0, whole.x0, 1);
                EXPECT_NEAR(moving.x1, whole.x1, 1);
                // Two per cent of the ink may differ, so 500 inked pixels allow 10; a lost letter
                // or an ellipsis would change more.
                EXPECT_NEAR(moving.count, whole.count, whole.count / 50);

                const auto rested = test::ink(draw(fitted, {}, scale));
                const auto fresh = test::ink(draw(make(line, std::nullopt), {}, scale));
                // No tolerance here: after its first draw in motion, the layer must match one that
                // was never transformed, pixel for pixel in these figures.
                EXPECT_EQ(rested.x0, fresh.x0);
                EXPECT_EQ(rested.x1, fresh.x1);
                EXPECT_EQ(rested.count, fresh.count);
            }
        }
    }
}

} // namespace
