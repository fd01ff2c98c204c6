/*
 * Pins down how a friend's caption sizes and styles itself in its three forms. A call to set takes
 * the text and form, then optionally a time, an available width and a line limit, and from these
 * the caption derives its text box, the pill around it and its own frame. The fresh and aged forms
 * are single outlined lines without padding, while status is a padded pill that wraps. A time adds
 * a badge at the bottom and lifts the text above it. Expected sizes are mostly built from measured
 * text, so they don't depend on one font's widths.
 */
#include "cards/CaptionView.h"

#include "cards/TimeBadgeView.h"
#include "kit/Label.h"
#include "kit/Layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using vidar::CaptionView;
using Form = vidar::CaptionView::Form;

// Long enough to overrun 140 points on one line and to need more than two lines within a status
// pill.
const std::string kLong = "Маргарита Владимировна · слушает музыку в наушниках и пишет код";

TEST(CaptionView, StartsEmptyInvisibleAndInTheStatusForm)
{
    auto caption = CaptionView::create();
    EXPECT_EQ(caption->frame(), (kit::Rect { 0, 0, 10, 16 }));
    EXPECT_EQ(caption->alpha(), 0);
    EXPECT_EQ(caption->form(), Form::status);
    EXPECT_EQ(caption->label()->text(), "");
    // Sublayers are drawn in order, so the pill has to be first to stay behind the text.
    EXPECT_EQ(caption->layer()->sublayers().front(), caption->pill());
    for (const char* key :
        { "position", "bounds", "cornerRadius", "backgroundColor", "borderColor", "borderWidth" })
        EXPECT_TRUE(caption->pill()->isActionDisabled(key)) << key;
    EXPECT_EQ(caption->subviews().size(), 3u);
    // The outline comes before the label, so the label's fill is drawn over the stroke.
    EXPECT_EQ(caption->subviews()[0], caption->outline());
    EXPECT_EQ(caption->subviews()[1], caption->label());
}

TEST(CaptionView, EachFormStylesThePillTheTextAndTheOutline)
{
    // No pill colour means that the pill has no background at all, not a transparent one.
    struct Case {
        Form form;
        std::optional<kit::Color> pill;
        double border;
        kit::Size pad;
        bool outlined;
        double fontSize, textAlpha, strokeAlpha;
    };
    const Case cases[] = {
        { Form::fresh, std::nullopt, 0, { 0, 0 }, true, 11, 0.97, 0.65 },
        { Form::aged, std::nullopt, 0, { 0, 0 }, true, 10, 0.88, 0.60 },
        { Form::status, kit::Color::fromRGB255(16, 16, 20, 0.78), 1, { 9, 3 }, false, 10, 0.85, 0.60 },
    };
    // One caption goes through all the forms, so each set must also undo what the form before it
    // left, such as the outline that status hides.
    auto caption = CaptionView::create();
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.form));
        caption->set("Аня", c.form);
        EXPECT_EQ(caption->form(), c.form);
        EXPECT_EQ(caption->pill()->backgroundColor(), c.pill);
        EXPECT_EQ(caption->pill()->borderWidth(), c.border);
        EXPECT_EQ(caption->pad(), c.pad);
        EXPECT_EQ(caption->outline()->isHidden(), !c.outlined);
        EXPECT_EQ(caption->label()->font(), kit::Font::rounded(c.fontSize, kit::FontWeight::medium));
        EXPECT_EQ(caption->label()->textColor(), kit::Color::white(c.textAlpha));
        ASSERT_TRUE(caption->outline()->outline());
        EXPECT_EQ(caption->outline()->outline()->color, kit::Color::black(c.strokeAlpha));
        // The stroke is 7% of the font size: 0.77 for 11 points and 0.70 for 10. It is set for
        // status too, though the outline is hidden there.
        EXPECT_NEAR(caption->outline()->outline()->width, 0.07 * c.fontSize, 1e-12);
        EXPECT_FALSE(caption->outline()->outline()->filled);
        EXPECT_EQ(caption->outline()->text(), "Аня");
        EXPECT_EQ(caption->outline()->frame(), caption->label()->frame());
        // A short name keeps its own width (whole points when wrapped), centred on the pill.
        const double fitted = caption->label()->fittingSize().width;
        EXPECT_EQ(caption->textBox().width, c.form == Form::status ? std::ceil(fitted) : fitted);
        // The padding counts on both sides, so status adds 18 to the width and 6 to the height,
        // and the other forms add nothing.
        EXPECT_EQ(caption->frame().size,
            (kit::Size {
                caption->textBox().width + 2 * c.pad.width, caption->textBox().height + 2 * c.pad.height }));
        EXPECT_EQ(caption->label()->frame().origin, (kit::Point { c.pad.width, c.pad.height }));
    }
    // The loop ends with status, the form with a visible border, so these values are read from it.
    EXPECT_EQ(caption->pill()->borderColor(), kit::Color::white(0.08));
    // Half the height makes round ends, up to a radius of 10; a pill higher than 20 keeps 10.
    EXPECT_EQ(caption->pill()->cornerRadius(), std::min(caption->frame().height() / 2, 10.0));
}

TEST(CaptionView, ALongSingleLineIsCutToTheAvailableWidthWithAnEllipsis)
{
    auto caption = CaptionView::create();
    // Without a given width, a single line gets 96 points.
    for (Form form : { Form::fresh, Form::aged }) {
        caption->set(kLong, form);
        EXPECT_EQ(caption->textBox().width, 96);
        EXPECT_EQ(caption->frame().width(), 96);
        EXPECT_EQ(caption->label()->maximumNumberOfLines(), 1);
        EXPECT_EQ(caption->label()->style().truncation, kit::TruncationMode::end);
        EXPECT_FALSE(caption->label()->style().wrapped);
    }
    // A given width replaces the 96, and with no padding all 140 go to the text.
    caption->set(kLong, Form::fresh, std::nullopt, 140.0);
    EXPECT_EQ(caption->frame().width(), 140);
    // A status caption held to one line loses its padding from the width.
    caption->set(kLong, Form::status, std::nullopt, std::nullopt, 1);
    // The limit of 96 is for the whole caption: less 9 on each side, 78 are left for the text.
    EXPECT_EQ(caption->textBox().width, 78);
    EXPECT_EQ(caption->frame().width(), 96);
}

TEST(CaptionView, AStatusCaptionWrapsToTwoLinesWithinItsPill)
{
    auto caption = CaptionView::create();
    caption->set("Аня", Form::status);
    // The height of one line is the measure for the wrapped heights below.
    const double oneLine = caption->textBox().height;

    caption->set(kLong, Form::status);
    EXPECT_LE(caption->textBox().width, 78);
    // The wrapped box shrinks to its longest line, which still has to use most of the 78 points.
    EXPECT_GT(caption->textBox().width, 60);
    // Rounding up happens once, after the lines are added: lines of 12.3 would give 25, not 26.
    EXPECT_EQ(caption->textBox().height, std::ceil(oneLine * 2));
    EXPECT_EQ(caption->label()->maximumNumberOfLines(), 2);
    EXPECT_TRUE(caption->label()->style().wrapped);
    EXPECT_EQ(caption->label()->style().truncation, kit::TruncationMode::end);
    EXPECT_EQ(caption->pill()->frame().size,
        (kit::Size { caption->textBox().width + 18, caption->textBox().height + 6 }));
    EXPECT_EQ(caption->pill()->cornerRadius(), 10);

    // Three lines when asked, never more than the text needs.
    caption->set(kLong, Form::status, std::nullopt, std::nullopt, 3);
    // The text needs a third line, so raising the limit must make the box higher than two.
    EXPECT_GT(caption->textBox().height, std::ceil(oneLine * 2));
    EXPECT_LE(caption->textBox().height, std::ceil(oneLine * 3));
    caption->set("Аня", Form::status, std::nullopt, std::nullopt, 3);
    EXPECT_EQ(caption->textBox().height, std::ceil(oneLine));
}

// The badge sits at y 0 and the text starts one point above its top, so the caption grows by the
// badge's height plus 1. The width is that of the wider of the two, and the narrower is centred in
// it.
TEST(CaptionView, ABadgeHangsCentredUnderTheText)
{
    auto caption = CaptionView::create();
    caption->set("Аня", Form::fresh, "5m");
    const auto& badge = *caption->badge();
    ASSERT_FALSE(badge.isHidden());
    const kit::Size b = badge.frame().size;
    EXPECT_EQ(caption->frame().height(), caption->textBox().height + b.height + 1);
    EXPECT_GE(caption->frame().width(), b.width);
    EXPECT_EQ(badge.frame().origin, (kit::Point { (caption->frame().width() - b.width) / 2, 0 }));
    // The pill and the label start at the same height because the fresh form has no padding.
    EXPECT_EQ(caption->pill()->frame().minY(), b.height + 1);
    EXPECT_EQ(caption->label()->frame().minY(), b.height + 1);
    EXPECT_EQ(caption->time(), "5m");
    EXPECT_EQ(badge.label()->textColor(), kit::Color::white(0.92));

    // A one-letter caption is as wide as its badge.
    caption->set("я", Form::fresh, "вчера");
    EXPECT_EQ(caption->frame().width(), std::max(caption->textBox().width, badge.frame().width()));
    // The offset is zero when the text is the wider one.
    EXPECT_EQ(caption->pill()->frame().minX(), (caption->frame().width() - caption->textBox().width) / 2);
}

// The result of setTime says whether the caption's size changed, not whether the time did, so a
// caller knows when it has to place the caption again.
TEST(CaptionView, SetTimeReportsOnlyChangesOfSize)
{
    auto caption = CaptionView::create();
    caption->set("Аня", Form::aged);
    const kit::Rect bare = caption->frame();
    EXPECT_FALSE(caption->setTime(""));
    EXPECT_FALSE(caption->setTime(std::nullopt));
    EXPECT_EQ(caption->frame(), bare);

    EXPECT_TRUE(caption->setTime("5m"));
    // The badge's text follows the form: 0.80 for aged against 0.92 for fresh.
    EXPECT_EQ(caption->badge()->label()->textColor(), kit::Color::white(0.80));
    EXPECT_FALSE(caption->setTime("5m"));
    // Digits keep their width: a new time of the same length leaves the size alone.
    EXPECT_FALSE(caption->setTime("6m"));
    // The new time is shown although setTime returned false.
    EXPECT_EQ(caption->time(), "6m");
    EXPECT_EQ(caption->badge()->label()->text(), "6m");
    // Taking the time away removes the badge's share of the height, so the frame is exactly the
    // earlier one.
    EXPECT_TRUE(caption->setTime(std::nullopt));
    EXPECT_TRUE(caption->badge()->isHidden());
    EXPECT_EQ(caption->frame(), bare);
}

TEST(CaptionView, SwitchingFormsRestylesTheSameCaption)
{
    auto caption = CaptionView::create();
    // The origin is set before the first text, so both calls to set have to leave it alone.
    caption->setFrameOrigin({ 40, 130 });
    caption->set("появился", Form::fresh);
    EXPECT_FALSE(caption->outline()->isHidden());
    EXPECT_EQ(caption->label()->font().size, 11);
    EXPECT_EQ(caption->pill()->backgroundColor(), std::nullopt);
    caption->set("появился", Form::status);
    EXPECT_TRUE(caption->outline()->isHidden());
    EXPECT_TRUE(caption->pill()->backgroundColor());
    EXPECT_EQ(caption->label()->font().size, 10);
    // The caption sizes itself and keeps its origin; the shelf places it.
    EXPECT_EQ(caption->frame().origin, (kit::Point { 40, 130 }));
}

// Setting a caption puts a lost pill back at the front of the sublayers. Added at the end it would
// cover the text.
TEST(CaptionView, ADetachedPillComesBackBehindTheText)
{
    auto caption = CaptionView::create();
    caption->pill()->removeFromSuperlayer();
    caption->set("Аня", Form::status);
    EXPECT_EQ(caption->layer()->sublayers().front(), caption->pill());
}

} // namespace
