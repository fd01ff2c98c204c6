/*
 * Checks the ladder's slot view: its look at rest, the caption while waiting for a friend, hover
 * and taps. Each test builds its own slot, drives it through configure, setHovered or synthetic
 * mouse events, and reads the result back from the slot, its border layer or the tap handler. The
 * kind and the hover flag decide the look together, so some tests change one while the other stays
 * put. The tap tests need the slot inside a headless window, where its origin of 50, 50 makes it
 * cover x 50 to 142 and y 50 to 162.
 */
#include "cards/LadderSlotView.h"

#include "kit/ShapeLayer.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"

#include <gtest/gtest.h>

namespace {

using kit::Color;
using vidar::LadderSlotView;
using Kind = LadderSlotView::Kind;

// The rest look set down here, such as the 0.22 white stroke, is what the hover test expects to
// get back. The fill the slot reports must also be the one its border layer carries.
TEST(LadderSlotView, ANewSlotIsEmptyAndAtRest)
{
    auto slot = LadderSlotView::create();
    EXPECT_EQ(slot->frame(), (kit::Rect { 0, 0, 92, 112 }));
    EXPECT_EQ(slot->kind(), Kind::empty());
    EXPECT_EQ(slot->caption(), "добавить друга");
    EXPECT_TRUE(slot->showsPlus());
    EXPECT_FALSE(slot->showsSilhouette());
    EXPECT_EQ(slot->appliedFill(), vidar::Tokens::Chrome::cellFill().withAlpha(0.72));
    EXPECT_EQ(slot->border()->fillColor(), slot->appliedFill());
    EXPECT_EQ(slot->border()->strokeColor(), Color::white(0.22));
    EXPECT_EQ(slot->border()->lineDashPattern(), (std::vector<double> { 5, 4 }));
    EXPECT_EQ(slot->border()->lineWidth(), 1.5);
    EXPECT_EQ(slot->layer()->cornerRadius(), 24);
}

// configure skips an equal kind, so waiting without a name has to differ both from empty and from
// a named wait.
TEST(LadderSlotView, KindsCompareByNameOnlyWhileWaiting)
{
    EXPECT_EQ(Kind::empty(), Kind::empty());
    EXPECT_EQ(Kind::waiting(std::nullopt), Kind::waiting(std::nullopt));
    EXPECT_EQ(Kind::waiting("Оля"), Kind::waiting("Оля"));
    EXPECT_NE(Kind::waiting("Оля"), Kind::waiting("Аня"));
    EXPECT_NE(Kind::waiting("Оля"), Kind::waiting(std::nullopt));
    EXPECT_NE(Kind::waiting(std::nullopt), Kind::empty());
}

TEST(LadderSlotView, WaitingCaptionNamesOnlyShortNames)
{
    struct Case {
        std::optional<std::string> name;
        std::string caption;
    };
    // The limit is nine characters as a reader sees them. Three letters plus six flags make nine,
    // though they hold 3 + 12 = 15 scalars, so counting scalars or bytes would drop the name.
    const Case cases[] = {
        { std::nullopt, "ждём друга" },
        { "Оля", "ждём: Оля" },
        { "Александр", "ждём: Александр" }, // nine letters
        { "Александра", "ждём друга" }, // ten
        // A flag is one character of several scalars: nine characters still fit.
        { "Аня🇷🇺🇷🇺🇷🇺🇷🇺🇷🇺🇷🇺", "ждём: Аня🇷🇺🇷🇺🇷🇺🇷🇺🇷🇺🇷🇺" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        auto slot = LadderSlotView::create();
        slot->configure(Kind::waiting(c.name));
        EXPECT_EQ(slot->caption(), c.caption);
        EXPECT_FALSE(slot->showsPlus());
        EXPECT_TRUE(slot->showsSilhouette());
        EXPECT_EQ(slot->border()->strokeColor(), LadderSlotView::warm().withAlpha(0.5));
    }
}

TEST(LadderSlotView, SameKindChangesNothing)
{
    auto slot = LadderSlotView::create();
    slot->configure(Kind::waiting("Оля"));
    // Disturb the look: an equal kind must not restyle it back.
    slot->border()->setStrokeColor(Color::black());
    slot->configure(Kind::waiting("Оля"));
    EXPECT_EQ(slot->border()->strokeColor(), Color::black());
    // A different name makes a different kind, so the stroke is set again and the black goes.
    slot->configure(Kind::waiting("Аня"));
    EXPECT_EQ(slot->border()->strokeColor(), LadderSlotView::warm().withAlpha(0.5));
}

TEST(LadderSlotView, HoverLightsOnlyAnEmptySlotAndSurvivesKindChanges)
{
    auto slot = LadderSlotView::create();
    slot->configure(Kind::waiting(std::nullopt));
    // The flag is stored although a waiting slot shows nothing of it; the change to empty below
    // relies on that.
    slot->setHovered(true);
    EXPECT_TRUE(slot->isHovered());
    EXPECT_EQ(slot->appliedFill(), LadderSlotView::restFill());
    EXPECT_EQ(slot->border()->strokeColor(), LadderSlotView::warm().withAlpha(0.5));

    // Emptied under the pointer, it lights at once.
    slot->configure(Kind::empty());
    EXPECT_EQ(slot->appliedFill(), vidar::Tokens::Chrome::cellFillHover().withAlpha(0.88));
    EXPECT_EQ(slot->border()->fillColor(), LadderSlotView::hoverFill());
    EXPECT_EQ(slot->border()->strokeColor(), Color::white(0.4));

    // The same flag again does nothing; clearing it restores the rest look.
    slot->border()->setFillColor(Color::black());
    // Black shows whether the fill is written: it survives the repeated flag and goes when the
    // flag really changes.
    slot->setHovered(true);
    EXPECT_EQ(slot->border()->fillColor(), Color::black());
    slot->setHovered(false);
    EXPECT_EQ(slot->border()->fillColor(), LadderSlotView::restFill());
    EXPECT_EQ(slot->border()->strokeColor(), Color::white(0.22));
}

TEST(LadderSlotView, AnyReleaseOnTheSlotTaps)
{
    kit::HeadlessWindowHost host({ 200, 200 });
    auto slot = LadderSlotView::create();
    slot->setFrameOrigin({ 50, 50 });
    host.contentView().addSubview(slot);

    // Without a handler a click does nothing.
    host.click({ 90, 100 });

    int taps = 0;
    slot->onTap = [&] { ++taps; };
    host.click({ 90, 100 });
    EXPECT_EQ(taps, 1);
    // Where the button comes up does not matter.
    host.mouseDown({ 60, 60 });
    // The release at 190, 10 is far outside the slot, yet the press on it at 60, 60 is enough for
    // a tap.
    host.mouseUp({ 190, 10 });
    EXPECT_EQ(taps, 2);
}

TEST(LadderSlotView, TheFirstClickIntoAWindowWithoutTheFocusTaps)
{
    // The shelf never takes the keyboard focus: every click on it comes while another program has it.
    kit::HeadlessWindowHost host({ 200, 200 });
    // Without this the test would only repeat the ordinary click case above.
    host.panel().setKeyFromDesktop(false);
    auto slot = LadderSlotView::create();
    slot->setFrameOrigin({ 50, 50 });
    host.contentView().addSubview(slot);
    int taps = 0;
    slot->onTap = [&] { ++taps; };
    // On the plus symbol, and on the caption.
    host.click({ 96, 106 });
    // In the slot's own space the two clicks fall at 46, 56, its centre, and at 46, 18, near the
    // bottom. Neither spot may swallow the click.
    host.click({ 96, 68 });
    EXPECT_EQ(taps, 2);
}

} // namespace
