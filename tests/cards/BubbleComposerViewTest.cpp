/*
 * Exercises the bubble composer, a small panel with starter phrases, a text field and a close
 * glyph, from its layout to its closing. Layout and hit areas are read straight from a composer
 * that is never shown, while sending and closing are driven by clicks and keys through a headless
 * window. Text or a phrase leaves through onSend, and each closing of a shown composer is reported
 * once through onHidden. The expected frames are in the composer's own coordinates, where the
 * first phrase row has the larger y.
 */
#include "cards/BubbleComposerView.h"

#include "core/Unicode.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "rig/CloseGlyphButton.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

namespace bubble_composer_view_test {

using vidar::BubbleComposerView;

// Tests that show the composer run on this fixture; the ones that only read its geometry are plain
// tests.
class BubbleComposerViewTest : public test::AnimationTimeTest { };

// The count is in pieces, so a piece of several scalars makes the text longer than count.
std::string repeat(const std::string& piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// A shown composer in a window, recording what it reports.
struct Window {
    kit::HeadlessWindowHost host { { 400, 300 } };
    std::shared_ptr<BubbleComposerView> composer = BubbleComposerView::create();
    std::vector<std::string> sent;
    int hidden = 0;

    // The handlers capture this, so a Window has to stay where it was built. It starts with the
    // composer already shown, and hidden therefore counts closings from that first showing on.
    Window()
    {
        host.contentView().addSubview(composer);
        composer->onSend = [this](const std::string& text) { sent.push_back(text); };
        composer->onHidden = [this] { ++hidden; };
        composer->show({ 40, 40 });
    }
    // The offset is the origin given to show in the constructor, so the result is right only while
    // the composer stands at (40, 40).
    kit::Point inWindow(kit::Point local) const { return local + kit::Point { 40, 40 }; }
    // Clicks into the field and types, then presses a key.
    void type(const std::string& text, kit::Key key)
    {
        // The box's centre is (126, 27) in the composer, which is (166, 67) in the window. The
        // click gives the field the keyboard, without which the typed text and the key would not
        // reach it.
        host.click(inWindow(composer->fieldBox()->frame().center()));
        host.typeText(text);
        host.pressKey(key);
    }
};

// The content runs from x 10 to 242 in a width of 252. The third button here is the end of the
// first row and the fourth begins the second, 26 points away: a height of 20 and a gap of 6.
TEST(BubbleComposerView, LaysOutTheFirstSixStartersInTwoRows)
{
    auto composer = BubbleComposerView::create();
    EXPECT_EQ(composer->frame(), (kit::Rect { 0, 0, 252, 142 }));
    EXPECT_EQ(composer->alpha(), 0);
    EXPECT_FALSE(composer->isShown());
    std::vector<std::string> phrases;
    for (const auto& button : composer->phraseButtons())
        phrases.push_back(BubbleComposerView::phrase(*button));
    // In Noto Sans the second row is too wide for "Зацени": after "Перерыв?" and "Пошли обедать?" it
    // would end at about 253, past the right inset at 242, so it is left out.
    EXPECT_EQ(
        phrases, (std::vector<std::string> { "Привет!", "Кофе?", "Ты тут?", "Перерыв?", "Пошли обедать?" }));
    const auto& buttons = composer->phraseButtons();
    EXPECT_EQ(buttons[0]->frame().origin, (kit::Point { 10, 82 }));
    EXPECT_DOUBLE_EQ(buttons[1]->frame().minX(), buttons[0]->frame().maxX() + 6);
    EXPECT_EQ(buttons[3]->frame().origin, (kit::Point { 10, 56 }));
    for (const auto& button : buttons) {
        EXPECT_EQ(button->frame().height(), 20);
        EXPECT_LE(button->frame().maxX(), 242);
    }
    EXPECT_EQ(composer->fieldBox()->frame(), (kit::Rect { 10, 14, 232, 26 }));
    // The field's frame is relative to its box: 8 + 216 + 8 fills the width of 232, and 4.5 + 17 +
    // 4.5 the height of 26.
    EXPECT_EQ(composer->field()->frame(), (kit::Rect { 8, 4.5, 216, 17 }));
    EXPECT_EQ(composer->field()->placeholder(), "своя реплика…");
    EXPECT_EQ(composer->closeButton()->frame().origin, (kit::Point { 218, 112 }));
}

// A skipped phrase still counts as one of its row's three. The long one is second, so "Ок" takes
// its place beside "Привет!" and the first row ends there with two buttons, although "Да" is
// short.
TEST(BubbleComposerView, APhraseThatWouldPassTheEdgeIsSkippedAndTheNextTriesItsPlace)
{
    auto composer
        = BubbleComposerView::create({ "Привет!", repeat("очень ", 12), "Ок", "Да", "Нет", "Может" });
    std::vector<std::string> phrases;
    for (const auto& button : composer->phraseButtons())
        phrases.push_back(BubbleComposerView::phrase(*button));
    EXPECT_EQ(phrases, (std::vector<std::string> { "Привет!", "Ок", "Да", "Нет", "Может" }));
    const auto& buttons = composer->phraseButtons();
    EXPECT_DOUBLE_EQ(buttons[1]->frame().minX(), buttons[0]->frame().maxX() + 6);
    EXPECT_EQ(buttons[1]->frame().minY(), 82);
    // "Да" is the fourth phrase: the second row.
    EXPECT_EQ(buttons[2]->frame().origin, (kit::Point { 10, 56 }));
}

TEST_F(BubbleComposerViewTest, ReturnSendsTheTrimmedClampedText)
{
    // An empty sent means that onSend must not be called at all, which differs from sending an
    // empty text.
    struct Case {
        std::string typed;
        std::optional<std::string> sent;
    };
    const std::string family = "👨‍👩‍👧"; // five scalars, one character
    // Trimming comes before clamping, as the last case shows. Typed, it has 2 + 115 + 5 + 2 = 124
    // scalars; trimmed, exactly 120, so the family stays. Clamped first, the leading spaces would
    // push the family past the limit. In the case before it, 117 + 5 = 122 is too long, and 117
    // scalars remain rather than 120 with a broken family.
    const Case cases[] = {
        { "", std::nullopt },
        { "   ", std::nullopt },
        { "  привет, как ты?  ", "привет, как ты?" },
        { repeat("a", 130), repeat("a", 120) },
        // The family would cross the 120th scalar: it goes whole.
        { repeat("a", 117) + family, repeat("a", 117) },
        { "  " + repeat("b", 115) + family + "  ", repeat("b", 115) + family },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Return closes the composer, so each case gets a new window with empty records.
        Window window;
        window.type(c.typed, kit::Key::enter);
        if (c.sent) {
            ASSERT_EQ(window.sent.size(), 1u);
            EXPECT_EQ(window.sent[0], *c.sent);
            // The limit is in Unicode scalars, not bytes or visible characters.
            EXPECT_LE(core::scalarCount(window.sent[0]), 120u);
        } else {
            EXPECT_TRUE(window.sent.empty());
        }
        // Sent or not, the composer closes and gives the keyboard back.
        EXPECT_FALSE(window.composer->isShown());
        EXPECT_EQ(window.hidden, 1);
        EXPECT_EQ(window.host.window().firstResponder(), nullptr);
    }
}

TEST_F(BubbleComposerViewTest, EscapeClosesWithoutSending)
{
    Window window;
    window.type("Пошли гулять", kit::Key::escape);
    EXPECT_TRUE(window.sent.empty());
    EXPECT_FALSE(window.composer->isShown());
    EXPECT_EQ(window.hidden, 1);
    EXPECT_EQ(window.host.window().firstResponder(), nullptr);
}

TEST_F(BubbleComposerViewTest, APhraseSendsItselfAndTheCloseGlyphOnlyCloses)
{
    Window window;
    window.host.click(window.inWindow(window.composer->phraseButtons()[1]->frame().center()));
    EXPECT_EQ(window.sent, std::vector<std::string> { "Кофе?" });
    EXPECT_EQ(window.hidden, 1);

    // The phrase has closed the composer, so it is shown again before the glyph is clicked. The
    // same origin keeps inWindow right.
    window.composer->show({ 40, 40 });
    window.host.click(window.inWindow(window.composer->closeButton()->frame().center()));
    EXPECT_EQ(window.sent.size(), 1u);
    EXPECT_EQ(window.hidden, 2);
}

TEST_F(BubbleComposerViewTest, ShowOnAShownComposerMovesAndEmptiesWithoutReplaying)
{
    Window window;
    kit::Transaction::flush();
    window.host.click(window.inWindow(window.composer->fieldBox()->frame().center()));
    window.host.typeText("черновик");
    // Clears what the first showing left on the layer, so that any animation found at the end
    // comes from the second show.
    window.composer->layer()->removeAllAnimations();
    window.composer->show({ 100, 60 });
    EXPECT_EQ(window.composer->frame().origin, (kit::Point { 100, 60 }));
    EXPECT_EQ(window.composer->field()->text(), "");
    EXPECT_FALSE(window.composer->layer()->hasAnimations());
}

TEST_F(BubbleComposerViewTest, ShowPopsInAndHideOnAHiddenComposerIsSilent)
{
    // A composer starts hidden, so this hide has nothing to close and must not report.
    auto composer = BubbleComposerView::create();
    int hidden = 0;
    composer->onHidden = [&] { ++hidden; };
    composer->hide();
    EXPECT_EQ(hidden, 0);

    composer->show({ 5, 6 });
    EXPECT_TRUE(composer->isShown());
    EXPECT_EQ(composer->alpha(), 1);
    EXPECT_EQ(composer->layer()->anchorPoint(), (kit::Point { 0.5, 0.2 }));
    // The layer's position is where its anchor point lies: 5 + 0.5 * 252 = 131 and 6 + 0.2 * 142 =
    // 34.4. Moving the anchor without this offset would shift the frame away from (5, 6).
    EXPECT_EQ(composer->layer()->position(), (kit::Point { 5 + 126, 6 + 0.2 * 142 }));
    // The cast gives null both for a missing animation and for one that is not a spring, so the
    // assertion has to precede the reads.
    const auto* reveal = dynamic_cast<const kit::SpringAnimation*>(composer->layer()->animation("reveal"));
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(reveal->mass, 0.9);
    EXPECT_EQ(std::get<kit::Transform3D>(*reveal->fromValue),
        kit::Transform3D::makeScale(0.8, 0.66).concatenating(kit::Transform3D::makeTranslation(0, -12)));
    EXPECT_NE(composer->layer()->animation("fade"), nullptr);

    composer->hide();
    EXPECT_EQ(hidden, 1);
    // The alpha is 0 and the report made as soon as hide returns, without waiting for a fade.
    EXPECT_EQ(composer->alpha(), 0);
    composer->hide();
    EXPECT_EQ(hidden, 1);
}

// Each control takes clicks a little outside its frame: the field's box by about 6 points above
// and below and 4 at the sides, a phrase by 2, and the close glyph by at least 3.9. A hit on the
// box's margin yields the field itself, not the box.
TEST(BubbleComposerView, InteractiveViewGrowsEachControl)
{
    auto composer = BubbleComposerView::create();
    const kit::Rect box = composer->fieldBox()->frame();
    const kit::Rect close = composer->closeButton()->frame();
    const kit::Rect phrase = composer->phraseButtons()[0]->frame();
    struct Case {
        kit::Point point;
        kit::View* view;
    };
    // Points lie just inside and just outside each margin. The box starts at x 10, so 6.1 still
    // hits and 5.9 misses. The last point, (126, 125), is above the first phrase row, which ends
    // at 102, and left of the close glyph at 218.
    const Case cases[] = {
        { { box.midX(), box.maxY() + 5 }, composer->field().get() },
        { { box.midX(), box.maxY() + 7 }, nullptr },
        { { box.midX(), box.minY() - 5.9 }, composer->field().get() },
        { { box.minX() - 3.9, box.midY() }, composer->field().get() },
        { { box.minX() - 4.1, box.midY() }, nullptr },
        { { close.maxX() + 3.9, close.midY() }, composer->closeButton().get() },
        { { phrase.minX() - 1.9, phrase.midY() }, composer->phraseButtons()[0].get() },
        { { phrase.minX() - 2.1, phrase.midY() }, nullptr },
        { { 126, 125 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << ", " << c.point.y);
        EXPECT_EQ(composer->interactiveView(c.point), c.view);
    }
}

TEST_F(BubbleComposerViewTest, AHandlerThatReleasesTheComposerIsSafe)
{
    auto host = std::make_unique<kit::HeadlessWindowHost>(kit::Size { 400, 300 });
    auto composer = BubbleComposerView::create();
    host->contentView().addSubview(composer);
    composer->show({ 40, 40 });
    // A weak reference watches the composer without holding it, so expired() is true only once no
    // owner is left.
    std::weak_ptr<BubbleComposerView> weak = composer;
    // Lets go of both owners set up here, the window's view tree and the local pointer, in the
    // middle of a send.
    composer->onSend = [&](const std::string&) {
        composer->removeFromSuperview();
        composer.reset();
    };
    int hidden = 0;
    composer->onHidden = [&] { ++hidden; };
    host->click(kit::Point { 40, 40 } + weak.lock()->phraseButtons()[0]->frame().center());
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(weak.expired());
}

} // namespace bubble_composer_view_test
