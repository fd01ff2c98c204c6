/*
 * Drives an invitation panel inside a headless window with clicks and typed text, and checks what
 * it shows, what it puts on the clipboard and which callbacks it raises. The tests play the part
 * of the shelf: they call show, showInvite, showCreateNotice, showJoinError and hide, and the
 * panel answers through callbacks that the Window helper counts or stores. The panel has to be in
 * the window before a click can reach it. The copy button's title goes back after a delay, so
 * those tests move the clock by hand.
 */
#include "panels/InvitePanelView.h"

#include "kit/Animation.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextField.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "panels/InviteLinkText.h"
#include "panels/OnboardingButton.h"
#include "rig/CloseGlyphButton.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace invite_panel_view_test {

using vidar::InvitePanelView;
using vidar::OnboardingButton;

class InvitePanelViewTest : public test::AnimationTimeTest { };

constexpr kit::Point kOrigin { 40, 30 };
const std::string kUrl = "https://vidar.app/join/Ab3dEf";

// A shown panel in a window, recording what it raises.
struct Window {
    // Large enough for the whole panel at kOrigin: 40 + 320 = 360 of 400 across and 30 + 300 = 330
    // of 360 up, so the centre of each control is inside the window.
    kit::HeadlessWindowHost host { { 400, 360 } };
    std::shared_ptr<InvitePanelView> panel = InvitePanelView::create();
    int creates = 0;
    int closes = 0;
    std::vector<std::string> joins;
    std::vector<std::string> notices;

    // The callbacks capture `this`, so a Window has to stay where it was built; the panel of a
    // copy would go on counting in the original.
    Window()
    {
        host.contentView().addSubview(panel);
        panel->onCreate = [this] { ++creates; };
        panel->onClose = [this] { ++closes; };
        panel->onJoin = [this](const std::string& code) { joins.push_back(code); };
        panel->onNotice = [this](const std::string& text) { notices.push_back(text); };
        // As on the shelf, the panel has been on screen (hidden) before it first opens.
        kit::Transaction::flush();
        panel->show(kOrigin);
    }
    // Gives the centre of a view in window coordinates, which is what host.click expects; the null
    // target view stands for the window. Converting at the time of the call keeps it right
    // wherever the panel was shown.
    kit::Point at(const kit::View& view) const
    {
        return view.convertRectToView(view.bounds(), nullptr).center();
    }
    void click(const kit::View& view) { host.click(at(view)); }
    // Clicks the box first because typed keys go to the focused field. A second call adds to the
    // text already there: "Ab3dE" and then "f" leave "Ab3dEf".
    void type(const std::string& text)
    {
        click(*panel->fieldBox());
        host.typeText(text);
    }
    bool hintShown() const { return !panel->joinHint()->isHidden(); }
};

// Checks the panel straight from create(), with no window and no show, so these values come from
// construction alone.
TEST_F(InvitePanelViewTest, IsBuiltHiddenWithNoInvitation)
{
    auto panel = InvitePanelView::create();
    EXPECT_TRUE(panel->isHidden());
    EXPECT_FALSE(panel->isShown());
    EXPECT_EQ(panel->frame(), (kit::Rect { 0, 0, 320, 300 }));
    EXPECT_EQ(panel->layer()->backgroundColor(), kit::Color::fromRGB255(20, 20, 26, 0.98));
    EXPECT_EQ(panel->layer()->cornerRadius(), 18);
    EXPECT_EQ(panel->layer()->borderColor(), kit::Color::white(0.1));
    EXPECT_FALSE(panel->invite());
    EXPECT_EQ(panel->closeButton()->frame().origin, (kit::Point { 290, 270 }));

    struct Case {
        const char* name;
        const OnboardingButton& button;
        kit::Rect frame;
        OnboardingButton::Kind kind;
        const char* title;
        bool hidden;
    };
    // Copy and share split the width of the create button: 132 + 8 + 132 = 272, from x 24 to 296.
    const Case buttons[] = {
        { "create", *panel->createButton(), { 24, 214, 272, 46 }, OnboardingButton::Kind::filled,
            "Создать ссылку", false },
        { "copy", *panel->copyButton(), { 24, 106, 132, 46 }, OnboardingButton::Kind::outlined, "Скопировать",
            true },
        { "share", *panel->shareButton(), { 164, 106, 132, 46 }, OnboardingButton::Kind::outlined,
            "Поделиться", true },
        { "join", *panel->joinButton(), { 202, 34, 92, 46 }, OnboardingButton::Kind::outlined, "Войти",
            false },
    };
    for (const auto& c : buttons) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.button.frame(), c.frame);
        EXPECT_EQ(c.button.kind(), c.kind);
        EXPECT_EQ(c.button.title(), c.title);
        EXPECT_EQ(c.button.isHidden(), c.hidden);
    }
    // The code label covers y 216 to 242, inside the create button's 214 to 260, so the two cannot
    // sensibly be shown together. The scope hint ends at 192, below the button, which lets it
    // appear while the button is still there.
    EXPECT_EQ(panel->codeLabel()->frame(), (kit::Rect { 12, 216, 296, 26 }));
    EXPECT_EQ(panel->linkLabel()->frame(), (kit::Rect { 12, 196, 296, 16 }));
    EXPECT_EQ(panel->scopeHint()->frame(), (kit::Rect { 12, 166, 296, 26 }));
    for (const auto* label :
        { panel->codeLabel().get(), panel->linkLabel().get(), panel->scopeHint().get() }) {
        EXPECT_TRUE(label->isHidden());
        EXPECT_EQ(label->maximumNumberOfLines(), 2);
        EXPECT_EQ(label->lineBreakMode(), kit::LineBreakMode::wordWrapping);
        EXPECT_EQ(label->alignment(), kit::TextAlignment::center);
    }
    EXPECT_EQ(panel->fieldBox()->frame(), (kit::Rect { 16, 34, 176, 32 }));
    // In the box's own coordinates: 10 + 156 + 10 = 176 across and 7 + 18 + 7 = 32 up, so the
    // field is centred in it.
    EXPECT_EQ(panel->codeField()->frame(), (kit::Rect { 10, 7, 156, 18 }));
    EXPECT_EQ(panel->codeField()->placeholder(), "код или ссылка");
    EXPECT_EQ(panel->joinHint()->frame(), (kit::Rect { 16, 14, 288, 14 }));
    EXPECT_EQ(panel->joinHint()->textColor(), kit::Color::fromRGB255(232, 101, 79));
    EXPECT_TRUE(panel->joinHint()->isHidden());
}

TEST_F(InvitePanelViewTest, ShowingMovesUnhidesAndFadesIn)
{
    Window w;
    EXPECT_TRUE(w.panel->isShown());
    EXPECT_FALSE(w.panel->isHidden());
    EXPECT_EQ(w.panel->frame().origin, kOrigin);
    // The view's own alpha is at its final 1 at once; the fade exists only as an animation on the
    // layer, starting from 0.
    EXPECT_EQ(w.panel->alpha(), 1);
    // The cast gives null both for a missing animation and for one of another type, and the
    // assertion stops the test before it is dereferenced.
    const auto* fade = dynamic_cast<const kit::BasicAnimation*>(w.panel->layer()->animation("opacity"));
    ASSERT_NE(fade, nullptr);
    EXPECT_DOUBLE_EQ(fade->duration, 0.14);
    EXPECT_EQ(std::get<double>(*fade->fromValue), 0);
}

TEST_F(InvitePanelViewTest, ACreatedInvitationTakesThePlaceOfTheCreateButton)
{
    struct Case {
        const char* scope;
        const char* hint;
    };
    // Only the exact text "roster" selects the hint about the full shelf. An empty scope and a
    // capitalised "Roster" fall to the other hint, so the comparison is case-sensitive.
    const Case cases[] = {
        { "roster", "полка занята — друг попадёт в список" },
        { "friends", "друг встанет на полку" },
        { "", "друг встанет на полку" },
        { "Roster", "друг встанет на полку" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scope);
        Window w;
        w.click(*w.panel->createButton());
        EXPECT_EQ(w.creates, 1);
        // The panel waits for the invitation; pressing does not change it.
        EXPECT_FALSE(w.panel->createButton()->isHidden());
        EXPECT_TRUE(w.panel->copyButton()->isHidden());

        // Stands for the shelf's answer to onCreate; the panel swaps its controls here and not at
        // the press.
        w.panel->showInvite(kUrl, "Ab3dEf", c.scope);
        EXPECT_EQ(w.panel->invite(), (InvitePanelView::Invite { kUrl, "Ab3dEf" }));
        EXPECT_EQ(w.panel->codeLabel()->text(), "Ab3dEf");
        EXPECT_EQ(w.panel->linkLabel()->text(), kUrl);
        EXPECT_EQ(w.panel->scopeHint()->text(), c.hint);
        EXPECT_TRUE(w.panel->createButton()->isHidden());
        for (const kit::View* view : { static_cast<const kit::View*>(w.panel->codeLabel().get()),
                 static_cast<const kit::View*>(w.panel->linkLabel().get()),
                 static_cast<const kit::View*>(w.panel->scopeHint().get()),
                 static_cast<const kit::View*>(w.panel->copyButton().get()),
                 static_cast<const kit::View*>(w.panel->shareButton().get()) })
            EXPECT_FALSE(view->isHidden());
        // A click where the create button was no longer creates.
        w.host.click(w.at(*w.panel->createButton()) + kit::Point { 0, 15 });
        // The click was at y 237 + 15 = 252 in the panel, inside the old button (214 to 260) but
        // above the code label, which ends at 242. Had the button stayed, this would be a second
        // create.
        EXPECT_EQ(w.creates, 1);
    }

    // A further invitation replaces the first.
    Window w;
    w.panel->showInvite(kUrl, "Ab3dEf", "roster");
    w.panel->showInvite("https://vidar.app/join/Zz9xYw", "Zz9xYw", "friends");
    EXPECT_EQ(w.panel->invite()->code, "Zz9xYw");
    EXPECT_EQ(w.panel->codeLabel()->text(), "Zz9xYw");
    EXPECT_EQ(w.panel->scopeHint()->text(), "друг встанет на полку");
}

TEST_F(InvitePanelViewTest, WhyNoLinkComesIsSaidUnderTheCreateButtonUntilAnInvitationOrTheNextOpening)
{
    Window w;
    w.click(*w.panel->createButton());
    EXPECT_EQ(w.creates, 1);
    w.panel->showCreateNotice("Ссылка появится после входа");
    // The notice borrows the scope hint's label, so the checks on `note` below see either a notice
    // or the hint of an invitation.
    const auto& note = w.panel->scopeHint();
    EXPECT_FALSE(note->isHidden());
    EXPECT_EQ(note->text(), "Ссылка появится после входа");
    // Under the button, which is still offered; nothing of an invitation shows.
    EXPECT_FALSE(w.panel->createButton()->isHidden());
    // With y growing upward, lower on screen means smaller: the note ends at 166 + 26 = 192 and
    // the button begins at 214.
    EXPECT_LT(note->frame().maxY(), w.panel->createButton()->frame().minY());
    EXPECT_TRUE(w.panel->codeLabel()->isHidden());
    EXPECT_TRUE(w.panel->copyButton()->isHidden());
    EXPECT_TRUE(w.panel->joinHint()->isHidden());

    // The next opening starts without it.
    w.panel->hide();
    w.panel->show(kOrigin);
    EXPECT_TRUE(note->isHidden());

    // An invitation on display says where the friend lands; a late notice does not replace that.
    w.panel->showCreateNotice("Ссылка появится после входа");
    w.panel->showInvite(kUrl, "Ab3dEf", "roster");
    EXPECT_EQ(note->text(), "полка занята — друг попадёт в список");
    w.panel->showCreateNotice("Ссылка появится после входа");
    EXPECT_EQ(note->text(), "полка занята — друг попадёт в список");
}

TEST_F(InvitePanelViewTest, CopyPutsTheMessageOnTheClipboardAndOnlyTheLatestCopyRestoresTheTitle)
{
    Window w;
    w.panel->inviterName = "Оля";
    // Nothing to copy before an invitation is on display.
    w.panel->copyButton()->onTap();
    // The tap was raised on the button directly, since a hidden button gets no click. It shows
    // that the handler itself checks for an invitation and does not rely on the button being
    // hidden.
    EXPECT_FALSE(w.host.pasteboard().string());
    EXPECT_EQ(w.panel->copyButton()->title(), "Скопировать");

    w.panel->showInvite(kUrl, "Ab3dEf", "friends");
    w.host.pasteboard().setString("что-то своё");
    w.click(*w.panel->copyButton());
    EXPECT_EQ(w.host.pasteboard().string(), vidar::InviteLinkText::share(kUrl, "Ab3dEf", "Оля"));
    EXPECT_EQ(w.panel->copyButton()->title(), "Скопировано");

    // A second copy 1 s later: the first copy's reset at 1.8 s is spent, the second's at 2.8 s counts.
    time.advance(1.0);
    // Emptied so that the second copy has to write again; the text left by the first would
    // otherwise pass the check.
    w.host.pasteboard().clearContents();
    w.click(*w.panel->copyButton());
    EXPECT_EQ(w.host.pasteboard().string(), vidar::InviteLinkText::share(kUrl, "Ab3dEf", "Оля"));
    time.advance(0.9);
    // Now 1.0 + 0.9 = 1.9 s after the first copy. Its reset was due at 1.8 s, so a reset that
    // ignored the later copy would already have changed the title.
    EXPECT_EQ(w.panel->copyButton()->title(), "Скопировано");
    time.advance(0.85);
    EXPECT_EQ(w.panel->copyButton()->title(), "Скопировано");
    time.advance(0.1);
    EXPECT_EQ(w.panel->copyButton()->title(), "Скопировать");
    // The button keeps its frame with either title.
    EXPECT_EQ(w.panel->copyButton()->frame(), (kit::Rect { 24, 106, 132, 46 }));
}

TEST_F(InvitePanelViewTest, AResetDueAfterThePanelIsGoneDoesNothing)
{
    // Held by pointer so that the test can destroy window and panel while the copy's reset is
    // still pending.
    auto w = std::make_unique<Window>();
    w->panel->showInvite(kUrl, "Ab3dEf", "friends");
    w->click(*w->panel->copyButton());
    std::weak_ptr<InvitePanelView> weak = w->panel;
    w.reset();
    // The pending reset must not own the panel; a strong reference in it would keep the panel
    // alive until the reset ran.
    EXPECT_TRUE(weak.expired());
    // Passes the 1.8 s mark. There is nothing left to compare: the test is that a late reset
    // touches no destroyed object.
    time.advance(2);
}

TEST_F(InvitePanelViewTest, ShareCopiesTheSameMessageAndSaysSo)
{
    Window w;
    w.panel->shareButton()->onTap();
    EXPECT_TRUE(w.notices.empty());
    EXPECT_FALSE(w.host.pasteboard().string());

    w.panel->showInvite(kUrl, "Ab3dEf", "friends");
    w.click(*w.panel->shareButton());
    // Without a name the message is anonymous.
    EXPECT_EQ(w.host.pasteboard().string(), vidar::InviteLinkText::share(kUrl, "Ab3dEf", std::nullopt));
    EXPECT_EQ(w.notices, std::vector<std::string> { std::string(InvitePanelView::shareNotice) });
    // Sharing reports through onNotice, so unlike copying it leaves both titles as they were.
    EXPECT_EQ(w.panel->shareButton()->title(), "Поделиться");
    EXPECT_EQ(w.panel->copyButton()->title(), "Скопировать");
}

TEST_F(InvitePanelViewTest, JoiningSubmitsOnlyAValidCode)
{
    const char* const badCode = "Код из 6 символов — проверь, что скопировался целиком";
    struct Case {
        const char* typed;
        std::optional<std::string> code;
    };
    // The first four become a code once separators are dropped or the link is read. "Ab3dE" has
    // five characters, and "Ab3dE0" has six but 0 is outside the alphabet.
    const Case cases[] = {
        { "Ab3-dEf", "Ab3dEf" },
        { "  Zz9 xYw ", "Zz9xYw" },
        { "https://vidar.app/join/Ab3dEf?from=mail", "Ab3dEf" },
        { "vidar://join/Ab3dEf", "Ab3dEf" },
        { "Ab3dE", std::nullopt },
        { "Ab3dE0", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Window w;
        w.type(c.typed);
        w.click(*w.panel->joinButton());
        if (c.code) {
            EXPECT_EQ(w.joins, std::vector<std::string> { *c.code });
            EXPECT_FALSE(w.hintShown());
        } else {
            EXPECT_TRUE(w.joins.empty());
            EXPECT_TRUE(w.hintShown());
            EXPECT_EQ(w.panel->joinHint()->text(), badCode);
        }
        // The field keeps its text either way.
        EXPECT_EQ(w.panel->codeField()->text(), c.typed);
    }
}

TEST_F(InvitePanelViewTest, TypingHidesAnErrorAndAValidSubmitHidesItToo)
{
    Window w;
    w.type("Ab3dE");
    w.click(*w.panel->joinButton());
    ASSERT_TRUE(w.hintShown());
    w.type("f");
    // The field now holds "Ab3dEf", but nothing was submitted: the change of text alone hides the
    // hint.
    EXPECT_FALSE(w.hintShown());

    // An error from the shelf stays until the text changes or a valid submission.
    w.panel->showJoinError("Код не найден");
    EXPECT_TRUE(w.hintShown());
    EXPECT_EQ(w.panel->joinHint()->text(), "Код не найден");
    w.click(*w.panel->joinButton());
    EXPECT_EQ(w.joins, std::vector<std::string> { "Ab3dEf" });
    EXPECT_FALSE(w.hintShown());
    w.panel->showJoinError("Ссылка устарела");
    // No click into the field comes before this key, so it works only because pressing join left
    // the field its focus.
    w.host.pressKey(kit::Key::backspace);
    EXPECT_FALSE(w.hintShown());
}

TEST_F(InvitePanelViewTest, HidingStartsTheNextOpeningAfresh)
{
    Window w;
    w.panel->inviterName = "Оля";
    w.panel->showInvite(kUrl, "Ab3dEf", "roster");
    w.click(*w.panel->copyButton());
    w.type("Ab3dE");
    // Five characters are refused, so the join hint is visible before the hide and its later check
    // has something to prove.
    w.click(*w.panel->joinButton());

    w.click(*w.panel->closeButton());
    EXPECT_EQ(w.closes, 1);
    // The close button only asks; the shelf hides.
    EXPECT_TRUE(w.panel->isShown());
    w.panel->hide();
    EXPECT_FALSE(w.panel->isShown());
    EXPECT_TRUE(w.panel->isHidden());
    EXPECT_FALSE(w.panel->invite());
    EXPECT_FALSE(w.panel->createButton()->isHidden());
    EXPECT_EQ(w.panel->copyButton()->title(), "Скопировать");
    for (const kit::View* view : { static_cast<const kit::View*>(w.panel->codeLabel().get()),
             static_cast<const kit::View*>(w.panel->linkLabel().get()),
             static_cast<const kit::View*>(w.panel->scopeHint().get()),
             static_cast<const kit::View*>(w.panel->copyButton().get()),
             static_cast<const kit::View*>(w.panel->shareButton().get()) })
        EXPECT_TRUE(view->isHidden());
    EXPECT_EQ(w.panel->codeField()->text(), "");
    EXPECT_FALSE(w.hintShown());
    // The inviter's name is not part of one opening's state, so hide leaves it alone.
    EXPECT_EQ(w.panel->inviterName, "Оля");
    // A second hide does nothing; the copy's reset, when due, leaves the fresh title alone.
    w.panel->hide();
    time.advance(2);
    EXPECT_EQ(w.panel->copyButton()->title(), "Скопировать");

    w.panel->show({ 10, 10 });
    EXPECT_TRUE(w.panel->isShown());
    EXPECT_FALSE(w.panel->createButton()->isHidden());
    w.click(*w.panel->createButton());
    EXPECT_EQ(w.creates, 1);
}

TEST_F(InvitePanelViewTest, TheControlsUnderAPoint)
{
    // interactiveView takes a point in the panel's own coordinates, so no window is needed; it
    // answers from the controls' frames and hidden state even though this panel was never shown.
    auto panel = InvitePanelView::create();
    const kit::Rect copy = panel->copyButton()->frame();
    const kit::Rect share = panel->shareButton()->frame();
    // Without an invitation the copy and share places offer nothing.
    EXPECT_EQ(panel->interactiveView(copy.center()), nullptr);
    EXPECT_EQ(panel->interactiveView(share.center()), nullptr);
    EXPECT_EQ(panel->interactiveView(panel->createButton()->frame().center()), panel->createButton().get());

    panel->showInvite(kUrl, "Ab3dEf", "friends");
    struct Case {
        const char* name;
        kit::Point point;
        const kit::View* view;
    };
    const kit::Rect field = panel->fieldBox()->frame();
    const kit::Rect join = panel->joinButton()->frame();
    const kit::Rect close = panel->closeButton()->frame();
    // Controls reach a little past their frames: copy answers 3 points out and no longer at 5,
    // close and join still at 3.5, the field box at 2 and no longer at 4. The box hands its hits
    // to the code field inside it. The point 150, 250 lies in the old create button, which no
    // longer counts once hidden.
    const Case cases[] = {
        { "3 pt left of copy", { copy.minX() - 3, copy.midY() }, panel->copyButton().get() },
        { "3 pt below copy", { copy.midX(), copy.minY() - 3 }, panel->copyButton().get() },
        { "5 pt below copy", { copy.midX(), copy.minY() - 5 }, nullptr },
        { "share", share.center(), panel->shareButton().get() },
        { "the old create place", { 150, 250 }, nullptr },
        { "close, 3.5 pt out", { close.maxX() + 3.5, close.midY() }, panel->closeButton().get() },
        { "join, 3.5 pt above", { join.midX(), join.maxY() + 3.5 }, panel->joinButton().get() },
        { "field box", field.center(), panel->codeField().get() },
        { "2 pt left of the field box", { field.minX() - 2, field.midY() }, panel->codeField().get() },
        { "4 pt below the field box", { field.midX(), field.minY() - 4 }, nullptr },
        { "the title", { 40, 275 }, nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(panel->interactiveView(c.point), c.view);
    }
}

} // namespace invite_panel_view_test
