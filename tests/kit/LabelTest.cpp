/*
 * Checks how a label measures, wraps, truncates and draws its text, mostly by comparing it with
 * direct text measurement or with rendered pixels. A label draws through a text sublayer in one of
 * two ways: text of one style is handed over as a string with its attributes, while attributed
 * runs are drawn into an image placed in the same sublayer. That image depends on the scale of the
 * window, so it is made again when the label moves to a window of another scale.
 */
#include "kit/Label.h"

#include "kit/Layer.h"
#include "kit/TextLayer.h"
#include "kit/TextLayout.h"
#include "kit/headless/HeadlessWindowHost.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kit::Color;
using kit::Font;
using kit::FontWeight;
using kit::Label;
using kit::LineBreakMode;

const std::string kLongName = "Александр Петрович Переверзев-Оглы";

// Columns of the rendered window that hold ink, between rows y0 and y1 (in pixels from the top).
std::vector<bool> inkColumns(const kit::Image& image, int y0, int y1)
{
    std::vector<bool> columns(image.width(), false);
    // Clamping the rows lets a caller name a band that reaches past the image without reading
    // outside it.
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The threshold keeps faint smoothed edges of letters from counting as ink.
            if (image.colorAt(x, y).alpha > 0.3)
                columns[x] = true;
        }
    }
    return columns;
}

// Finds the first sublayer of the text kind, or null. The kind check is what makes the static cast
// valid. The pointer is borrowed, so it must not be used once the layer is gone.
const kit::TextLayer* textLayerOf(const Label& label)
{
    for (const auto& sublayer : label.layer()->sublayers()) {
        if (sublayer->kind() == kit::Layer::Kind::text)
            return static_cast<const kit::TextLayer*>(sublayer.get());
    }
    return nullptr;
}

TEST(Label, SizesToFitItsText)
{
    struct Case {
        std::string text;
        Font font;
    };
    const Case cases[] = {
        { "сообщение", Font::rounded(12, FontWeight::semibold) },
        { kLongName, Font::system(13) },
        { "01:07", Font { 10, FontWeight::semibold, kit::FontDesign::rounded, true } },
        { "", Font::system(11) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto label = Label::create(c.text);
        label->setFont(c.font);
        label->sizeToFit();
        kit::TextStyle style;
        style.font = c.font;
        // Measuring the same string and font directly must give the same size, for the empty
        // string too.
        EXPECT_EQ(label->frame().size, kit::measureText(c.text, style));
        EXPECT_EQ(label->fittingSize(), label->frame().size);
    }
}

TEST(Label, TruncatesRussianTextAtTheTail)
{
    // At scale 1 a pixel is a point, so label coordinates can be compared with image columns
    // directly.
    kit::HeadlessWindowHost host({ 200, 40 }, 1);
    auto truncated = Label::create(kLongName);
    truncated->setFont(Font::system(13));
    truncated->setLineBreakMode(LineBreakMode::truncatingTail);
    // Y counts upwards, so this label fills the upper half, image rows 0 to 20, and the clipped
    // one below it fills rows 20 to 40.
    truncated->setFrame({ 0, 20, 120, 20 });
    auto clipped = Label::create(kLongName);
    clipped->setFont(Font::system(13));
    clipped->setFrame({ 0, 0, 120, 20 });
    host.contentView().addSubview(truncated);
    host.contentView().addSubview(clipped);
    ASSERT_GT(truncated->fittingSize().width, 200); // far too long for its 120 points

    auto image = host.render();
    ASSERT_TRUE(image);
    const auto top = inkColumns(*image, 0, 20);
    const auto bottom = inkColumns(*image, 20, 40);
    // Nothing is drawn outside either label.
    for (int x = 121; x < 200; ++x) {
        EXPECT_FALSE(top[x]) << x;
        EXPECT_FALSE(bottom[x]) << x;
    }
    // Both start with the same letters...
    for (int x = 0; x < 40; ++x)
        EXPECT_EQ(top[x], bottom[x]) << x;
    // ...the clipped text runs into the edge, while the truncated one ends in its ellipsis a little
    // before it, after a gap where the cut-off word would continue.
    EXPECT_TRUE(bottom[118] || bottom[119]);
    int lastInk = 0;
    // The scan takes in column 120, the first one past the label, so ink spilling over the edge
    // would fail the check below.
    for (int x = 0; x < 121; ++x) {
        if (top[x])
            lastInk = x;
    }
    EXPECT_LT(lastInk, 120);
    EXPECT_GT(lastInk, 100);
    const kit::Size fits = truncated->sizeThatFits({ 120, 400 });
    EXPECT_LE(fits.width, 120);
}

TEST(Label, WrapsToAtMostItsLineLimit)
{
    auto label = Label::create("Переносится по словам на несколько строк, а всё, что не влезло, обрезается");
    label->setFont(Font::system(11));
    label->setLineBreakMode(LineBreakMode::truncatingTail);
    label->setMaximumNumberOfLines(2);
    kit::TextStyle one;
    one.font = Font::system(11);
    // One short word gives the height of a single line to count the wrapped lines with.
    const double line = kit::measureText("Жук", one).height;
    const auto fitted = label->sizeThatFits({ 90, 400 });
    EXPECT_NEAR(fitted.height, 2 * line, 0.05);
    EXPECT_LE(fitted.width, 90);
    // A limit of 0 means no limit, so the same text now takes more than three lines.
    label->setMaximumNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::wordWrapping);
    EXPECT_GT(label->sizeThatFits({ 90, 400 }).height, 3 * line);
    // A height of 2.5 lines holds two whole lines, and the half line left over is not filled with
    // a cut one.
    EXPECT_NEAR(label->sizeThatFits({ 90, 2.5 * line }).height, 2 * line, 0.05);
}

TEST(Label, OneStyleDrawsAsTextAndRunsAsAnImage)
{
    kit::HeadlessWindowHost host({ 200, 40 }, 1);
    auto label = Label::create("Маша");
    label->setFont(Font::system(12));
    label->setTextColor(Color::white(0.95));
    label->setOutline(kit::TextOutline { Color::black(0.6), 3, false });
    label->setShadow(kit::TextShadow { Color::black(0.45), { 0, -1 }, 2 });
    label->setFrame({ 0, 0, 150, 20 });
    host.contentView().addSubview(label);
    const auto* text = textLayerOf(*label);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->string(), "Маша");
    EXPECT_EQ(text->foregroundColor(), std::nullopt); // an outline only
    EXPECT_EQ(text->strokeColor(), Color::black(0.6));
    EXPECT_EQ(text->strokeWidth(), 3);
    // The shadow's strength is the alpha of its colour, handed to the layer as the opacity.
    EXPECT_EQ(text->shadowOpacity(), 0.45);
    EXPECT_EQ(text->shadowOffset(), (kit::Size { 0, -1 }));
    EXPECT_EQ(text->bounds().size, (kit::Size { 150, 20 }));

    kit::AttributedText runs;
    runs.append("Маша", Font::system(12, FontWeight::semibold))
        .append(" · помахала", std::nullopt, Color::white(0.5));
    label->setOutline(std::nullopt);
    label->setAttributedText(runs);
    EXPECT_EQ(label->text(), "Маша · помахала");
    // Runs of several styles do not fit the layer's one set of attributes, so the string is
    // emptied and the picture takes its place. With both set, the text would be given twice.
    EXPECT_EQ(text->string(), "");
    ASSERT_NE(text->contents(), nullptr);
    // Drawn at the window's scale.
    EXPECT_EQ(text->contents()->width(), 150);
    EXPECT_EQ(text->contentsScale(), 1);
    auto image = host.render();
    ASSERT_TRUE(image);
    int ink = 0;
    for (int x = 0; x < 150; ++x)
        ink += image->colorAt(x, 28).alpha > 0.3; // the label fills rows 20...40
    EXPECT_GT(ink, 5);

    // Moved to a window of another scale, the image is drawn again for it.
    kit::HeadlessWindowHost sharp({ 200, 40 }, 2);
    sharp.contentView().addSubview(label);
    // The label is 150 points wide, so scale 2 needs 300 pixels. Adding it to the new window is
    // enough; the text is not set again.
    EXPECT_EQ(text->contents()->width(), 300);
    EXPECT_EQ(text->contentsScale(), 2);

    // Back to one style: the text layer draws it again.
    label->setText("Маша");
    // The pointer taken at the start still serves, because the label switches modes within one
    // text layer. The picture must go, or the old runs would stay in the layer.
    EXPECT_EQ(text->string(), "Маша");
    EXPECT_EQ(text->contents(), nullptr);
}

TEST(Label, ResizingMovesTheText)
{
    auto label = Label::create("жук");
    label->setFrame({ 10, 10, 40, 16 });
    label->setFrameSize({ 80, 30 });
    const auto* text = textLayerOf(*label);
    ASSERT_NE(text, nullptr);
    // The text layer's frame is in the label's own coordinates: it starts at 0, 0 although the
    // label sits at 10, 10, and it follows the new size.
    EXPECT_EQ(text->frame(), (kit::Rect { 0, 0, 80, 30 }));
}

} // namespace
