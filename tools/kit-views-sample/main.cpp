/*
 * Lays out one card of views in a headless window, sends it a scroll, a click and typed text, and
 * saves the outcome as a PNG. The order matters: the input is aimed at window points worked out
 * from the frames, so the views must be in place first, and the picture comes last to show what
 * the input did. Frames are measured from the parent's bottom left corner, except in the flipped
 * list document, where y grows downwards. Most positions are plain numbers that depend on each
 * other, so moving a view can mean changing its neighbours and the input points.
 */
#include "kit/ClipView.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ScrollView.h"
#include "kit/SymbolImageView.h"
#include "kit/TextField.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessWindowHost.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

using kit::Color;
using kit::Font;
using kit::FontWeight;
using kit::Rect;

const Color kPanel = Color::fromRGB255(20, 20, 25);
const Color kWarm = Color::fromRGB255(255, 179, 122);

// Fitting comes last because the size depends on the text and font. Callers count on the fitted
// frame: the title and the rows read its height to place themselves, and the caption's outline
// copies it whole.
std::shared_ptr<kit::Label> label(std::string text, Font font, Color color)
{
    auto result = kit::Label::create(std::move(text));
    result->setFont(font);
    result->setTextColor(color);
    result->sizeToFit();
    return result;
}

std::shared_ptr<kit::View> box(const Rect& frame, double radius, Color fill)
{
    auto view = kit::View::create(frame);
    view->layer()->setBackgroundColor(fill);
    view->layer()->setCornerRadius(radius);
    view->layer()->setCornerCurve(kit::CornerCurve::continuous);
    return view;
}

// The window: a dark card with labels on the left, fields below them, a scrolled list on the right
// and the symbols along the bottom.
void build(kit::HeadlessWindowHost& host)
{
    auto& content = host.contentView();
    // Leaves a margin of 10 on each side of the 560 by 400 window; the input points at the end of
    // build add this offset back in.
    auto card = box({ 10, 10, 540, 380 }, 18, kPanel);
    card->layer()->setBorderColor(Color::white(0.1));
    card->layer()->setBorderWidth(1);
    content.addSubview(card);

    auto title = label("сообщение", Font::rounded(17, FontWeight::semibold), Color::white(0.92));
    // Keeps the top edge 16 below the card's top whatever the font's height: a label 20 high would
    // get y = 380 - 16 - 20 = 344.
    title->setFrameOrigin({ 16, 380 - 16 - title->frame().size.height });
    card->addSubview(title);

    // Two runs in one line: a semibold name and a regular detail, as a history row shows them.
    auto history = kit::Label::create();
    kit::AttributedText line;
    line.append("Маша", Font::rounded(12, FontWeight::semibold), Color::white(0.95));
    line.append(" · помахала тебе рукой", Font::rounded(12), Color::white(0.55));
    history->setAttributedText(line);
    history->setFrame({ 16, 320, 250, 18 });
    history->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    card->addSubview(history);

    auto truncated = kit::Label::create("Александр Петрович Переверзев-Оглы пишет длинное сообщение");
    truncated->setFont(Font::system(12, FontWeight::medium));
    truncated->setTextColor(Color::white(0.8));
    truncated->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    // A fixed width instead of sizeToFit, which would widen the label to its text and leave
    // nothing to truncate.
    truncated->setFrame({ 16, 296, 250, 18 });
    card->addSubview(truncated);

    auto wrapped = kit::Label::create(
        "Переносится по словам на две строки, а всё, что не влезло, обрезается многоточием");
    wrapped->setFont(Font::system(11));
    wrapped->setTextColor(Color::white(0.7));
    wrapped->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    wrapped->setMaximumNumberOfLines(2);
    wrapped->setAlignment(kit::TextAlignment::center);
    // Measured after the font, line break mode and line limit are set, since all of them affect
    // the height. The top edge stays at 290 and the label grows downwards: a height of 28 gives y
    // = 262.
    const auto wrappedSize = wrapped->sizeThatFits({ 250, 400 });
    wrapped->setFrame({ 16, 290 - wrappedSize.height, 250, wrappedSize.height });
    card->addSubview(wrapped);

    // A caption: a stroked and shadowed copy beneath a white fill.
    auto captionFill = label("в фокусе · 12:05", Font::rounded(13, FontWeight::medium), Color::white(0.97));
    captionFill->setFrameOrigin({ 20, 222 });
    // Text, font and frame are all taken from the fill, so that the two copies line up glyph for
    // glyph.
    auto captionOutline = label(captionFill->text(), captionFill->font(), Color::white());
    captionOutline->setFrame(captionFill->frame());
    captionOutline->setOutline(kit::TextOutline { Color::black(0.65), 2.5, false });
    captionOutline->setShadow(kit::TextShadow { Color::black(0.45), { 0, -1 }, 2 });
    // Later siblings are drawn over earlier ones, so the outline has to be added before the fill.
    card->addSubview(captionOutline);
    card->addSubview(captionFill);

    auto digits = label("01:07:42", Font { 13, FontWeight::semibold, kit::FontDesign::rounded, true }, kWarm);
    digits->setFrameOrigin({ 180, 222 });
    card->addSubview(digits);

    // The text field being edited, inside its rounded box.
    auto fieldBox = box({ 16, 170, 250, 26 }, 8, Color::white(0.08));
    card->addSubview(fieldBox);
    // Centred in its 250 by 26 box: (26 - 17) / 2 = 4.5 above and below, and 8 on either side
    // leaves 234.
    auto field = kit::TextField::create({ 8, 4.5, 234, 17 });
    field->setFont(Font::system(12));
    field->setTextColor(Color::white(0.92));
    field->setPlaceholder("своя реплика…");
    field->setLineBreakMode(kit::LineBreakMode::truncatingTail);
    fieldBox->addSubview(field);

    auto emptyBox = box({ 16, 134, 250, 26 }, 8, Color::white(0.08));
    card->addSubview(emptyBox);
    // Gets neither text nor a click, so its placeholder stays in the picture.
    auto empty = kit::TextField::create({ 8, 4.5, 234, 17 });
    empty->setFont(Font::system(12));
    empty->setTextColor(Color::white(0.92));
    empty->setPlaceholder("имя или @ник");
    emptyBox->addSubview(empty);

    auto secureBox = box({ 16, 98, 250, 26 }, 8, Color::white(0.08));
    card->addSubview(secureBox);
    auto secure = kit::TextField::createSecure({ 8, 4.5, 234, 17 });
    secure->setFont(Font::system(12));
    secure->setTextColor(Color::white(0.92));
    secure->setText("пароль123");
    secureBox->addSubview(secure);

    // A scrolled list of rows in a flipped document.
    auto scroll = kit::ScrollView::create({ 290, 60, 240, 300 });
    scroll->setKnobStyle(kit::ScrollView::KnobStyle::light);
    card->addSubview(scroll);
    // Forty rows of 30 make 1200, against 300 visible, which leaves 900 to scroll. The 40 must
    // match the loop's count.
    auto document = kit::View::create({ 0, 0, 240, 30 * 40 });
    document->setFlipped(true);
    for (int row = 0; row < 40; ++row) {
        // Each 26-high box sits 2 below the top of its 30-high slot, so neighbours are 4 apart:
        // row 0 covers 2 to 28 and row 1 starts at 32. Alternating fills set the rows off from
        // each other.
        auto rowView = box({ 4, row * 30.0 + 2, 224, 26 }, 9, Color::white(row % 2 ? 0.04 : 0.08));
        auto rowLabel = label("строка " + std::to_string(row + 1) + " · кофе?",
            Font::rounded(11, FontWeight::medium), Color::white(0.85));
        rowLabel->setFrameOrigin({ 10, (26 - rowLabel->frame().size.height) / 2 });
        rowView->addSubview(rowLabel);
        document->addSubview(rowView);
    }
    scroll->setDocumentView(document);

    // The symbols along the bottom.
    double x = 20;
    for (auto name : kit::Symbol::names()) {
        auto symbol = kit::SymbolImageView::create(name, 22, FontWeight::regular);
        symbol->setTintColor(kWarm);
        symbol->setFrame({ x, 30, 36, 30 });
        card->addSubview(symbol);
        // A step of 52 leaves 16 between symbols 36 wide. Ten fit the 540-wide card, the tenth
        // ending at 20 + 9 * 52 + 36 = 524; an eleventh would run past the edge.
        x += 52;
    }

    // Pointer and keys as the owner gives them: scroll the list, then click into the field and type.
    host.scrollWheel({ 400, 200 }, -3);
    // Sums the nested offsets: across, box 16, card 10, field 8 and 4 more to land within the
    // field; up, card 10, box 170 and half the box's height, 13. The point is (38, 193). The click
    // must precede the typing, as it gives the field the focus.
    host.click({ 16 + 10 + 8 + 4, 10 + 170 + 13 });
    // The emoji is two code points, a hand and a skin tone, that should appear as one character.
    host.typeText("Привет, как дела? 👋🏽");
}

} // namespace

// Writes the PNG to the path given as the only argument (default out/kit-views.png).
int main(int argc, char** argv)
{
    if (argc > 2) {
        std::fprintf(stderr, "usage: kit-views-sample [output.png]\n");
        return 2;
    }
    std::filesystem::path output = argc == 2 ? argv[1] : "out/kit-views.png";
    if (output.has_parent_path()) {
        std::error_code error;
        std::filesystem::create_directories(output.parent_path(), error);
        if (error) {
            std::fprintf(
                stderr, "kit-views-sample: %s: %s\n", output.parent_path().c_str(), error.message().c_str());
            return 1;
        }
    }
    kit::HeadlessWindowHost host({ 560, 400 });
    // The views outlive build's local pointers because the tree under the host's content view
    // holds them, so the host must stay alive until the picture is written.
    build(host);
    auto written = host.renderToPNG(output);
    if (!written) {
        std::fprintf(stderr, "kit-views-sample: %s\n", written.error().message.c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
