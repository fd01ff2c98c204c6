// Every clickable surface of the shelf, clicked once on the real desktop while another program's
// window holds the keyboard focus, as it nearly always does: the shelf never takes the focus, so each
// of its clicks is the first click into a window that is not key.

#include "DesktopFixture.h"
#include "cards/BubbleComposerView.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/ReactionButton.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TrayButton.h"
#include "cards/UnreadCardView.h"
#include "kit/Label.h"
#include "kit/Window.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11GlobalEventMonitor.h"
#include "model/HistoryLog.h"
#include "model/OwnerAppearance.h"
#include "panels/AddPill.h"
#include "panels/FooterButton.h"
#include "panels/FriendResultRow.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InvitePanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/MiniStripBadges.h"
#include "rig/MiniStripView.h"
#include "shelf/ClickThroughController.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfPlaceholderView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickControls.h"
#include "together/TogetherPickPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace {

using kit::Point;
using kit::Rect;
using vidar::ShelfSceneView;

// Clicks each surface in a table once with a real X pointer while another program's window has the
// keyboard focus, and checks that the shelf reacts. The fixture keeps one shelf panel and one
// global event monitor for the test, and rebuilds the scene and its click-through controller for
// each surface. A table row prepares the scene, names the view and point to click, and tells
// whether the click worked. The loop gives the focus back to the other program before it moves the
// pointer and presses, so the press always meets a panel that is not key. The row lambdas and the
// scene's callbacks share the test's local variables, which record what a click did.
class ShelfFirstClickDesktopTest : public test::DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        // A skip in the base SetUp() only returns from that function, so without this check the
        // rest would go on to use the desktop.
        if (IsSkipped())
            return;
        ASSERT_TRUE(other.isOpen());
        // The other program's window, away from the shelf, with the keyboard focus.
        focused = other.openWindow(0, 0, 60, 60);
        // X gives the input focus only to a viewable window, so the window has to be mapped before
        // any later takeFocus().
        ASSERT_TRUE(runUntil([&] { return other.isMapped(focused); }));
        desktop->installAsCurrent();
        // The 5 matches the friend count freshScene() gives the scene. The panel is built on the
        // fixture's desktop and the shelf is handed a pointer to its screens, so both depend on
        // the desktop staying alive.
        shelf = vidar::ShelfPanel::create(
            5, [&](const Rect& frame) { return std::make_unique<kit::GtkPanel>(*desktop, frame); },
            &desktop->screens());
        // The shelf starts at x 300 while the other program's window ends at x 60, so the two do
        // not overlap.
        shelf->window().setFrameOrigin({ 300, 100 });
        shelf->panel().orderFront();
        ASSERT_TRUE(runUntil([&] { return shelf->panel().isOnScreen(); }));
        monitor = std::make_unique<kit::X11GlobalEventMonitor>(std::getenv("DISPLAY"));
    }
    void TearDown() override
    {
        // Teardown goes from user to used: the controller holds the monitor by raw pointer, so it
        // goes before the monitor, and the scene leaves the content view before the shelf goes.
        // gtest also runs this after a skipped or failed SetUp(), when some of these are still
        // null, hence the check on the scene.
        controller.reset();
        monitor.reset();
        if (scene)
            scene->removeFromSuperview();
        scene.reset();
        shelf.reset();
        DesktopTest::TearDown();
    }

    // A fresh scene of five friends in the shelf window, with the click-through controller asking it.
    void freshScene()
    {
        // The old controller goes first, so that it does not work on a scene that has already left
        // the window.
        controller.reset();
        if (scene)
            scene->removeFromSuperview();
        scene
            = ShelfSceneView::create(5, { .owner = { .name = "Вика", .handle = "vika", .onboarded = true } });
        scene->setFrame(shelf->contentView().bounds());
        shelf->contentView().addSubview(scene);
        // The resolver captures the fixture and reads the scene member when it is called, so it
        // asks whichever scene is current and not the one that was there when it was set.
        shelf->contentView().cardHitResolver = [this](Point point) { return scene->hitView(point); };
        // Made last, because it is given the finished scene. The monitor is only lent to it.
        controller
            = vidar::ClickThroughController::create(shelf->window().shared_from_this(), scene, monitor.get());
        settle();
    }

    // The root pixel of a point of a view, as xdotool wants it ("x y", y down).
    std::string pixel(const kit::View& view, Point point) const
    {
        // The cast drops the fraction and the subtraction turns y over: on a root 1080 pixels
        // high, the screen point (412.5, 180) gives "412 900".
        const Point screen = view.convertPointToScreen(point);
        return std::to_string(static_cast<int>(screen.x)) + " "
            + std::to_string(rootHeight() - static_cast<int>(screen.y));
    }
    // Puts the pointer there and waits until the shelf takes the pointer at it.
    bool pointAt(const kit::View& view, Point point)
    {
        // False means that xdotool failed or that the panel kept ignoring the mouse until the wait
        // ran out; the caller asserts on it.
        if (!xdotool("mousemove " + pixel(view, point)))
            return false;
        // The click-through controller switches this flag after it has seen the pointer move. A
        // press sent sooner could go through the shelf to whatever lies below.
        if (!runUntil([&] { return !shelf->panel().ignoresMouseEvents(); }))
            return false;
        // The window's new input shape reaches the server before the press does.
        settle();
        return true;
    }

    test::OtherClient other;
    ::Window focused { None };
    std::unique_ptr<vidar::ShelfPanel> shelf;
    std::shared_ptr<ShelfSceneView> scene;
    std::unique_ptr<kit::X11GlobalEventMonitor> monitor;
    // Rebuilt along with the scene; it must not outlive the monitor it was given.
    std::shared_ptr<vidar::ClickThroughController> controller;
};

// What a surface is, how the shelf comes to show it, where it is clicked and what one click does.
struct Surface {
    const char* name;
    // An empty function means the fresh scene already has what the row needs.
    std::function<void(ShelfSceneView&)> prepare;
    // The view under the pointer and the point of it (its own coordinates) that is clicked; none
    // when the shelf does not show the surface.
    std::function<std::optional<std::pair<const kit::View*, Point>>(ShelfSceneView&)> target;
    // Polled until it holds or the wait runs out, so it may run many times and must only look, not
    // change anything.
    std::function<bool(ShelfSceneView&)> reacted;
};

std::pair<const kit::View*, Point> middleOf(const kit::View& view)
{
    // The pointer is borrowed, so the view must stay in the scene until the click is done. The
    // point is in the view's own coordinates: a view 92 by 112 with its bounds at zero gives (46,
    // 56).
    return { &view, view.bounds().center() };
}

vidar::HistoryEntry offShelfReaction()
{
    // The scenes here have five friends, indexes 0 to 4, so index 7 belongs to nobody on the
    // shelf.
    return vidar::HistoryEntry { .id = core::randomUuid(),
        .ts = vidar::systemDate(),
        .friendIndex = 7,
        .name = "Боря",
        .kind = vidar::HistoryEntry::Kind::reaction("🔥") };
}

TEST_F(ShelfFirstClickDesktopTest, EverySurfaceTakesTheFirstClickWhileAnotherProgramHasTheFocus)
{
    using Cell = vidar::StudioConsoleView::Cell;
    using Action = vidar::CardActionTray::Action;
    // The same id goes into the friend list and into showNewSlot(), which ties the new card to the
    // friend listed there.
    const core::Uuid listed = core::randomUuid();
    // Each holds the friend index its callback reported. An empty optional never equals 2, so a
    // row that compares with 2 fails both when nothing was called and when the wrong friend was
    // reported.
    std::optional<int64_t> replied;
    std::optional<int64_t> gestured;
    std::optional<int64_t> bubbled;
    auto consoleCell = [](Cell cell) {
        return [cell](ShelfSceneView& s) -> std::optional<std::pair<const kit::View*, Point>> {
            // The target is the whole console with a point in its coordinates, so the console
            // itself has to work out which cell was pressed.
            return std::pair { s.panels().studioConsole.get(),
                vidar::StudioConsoleView::cellRect(cell).center() };
        };
    };
    auto trayButton = [](Action action) {
        return [action](ShelfSceneView& s) -> std::optional<std::pair<const kit::View*, Point>> {
            // The tray keeps actions() and buttons() in step: the button at index i carries out
            // the action at index i. An action the tray does not offer gives no target, and the
            // loop reports that as a failure.
            const auto& actions = s.panels().actionTray->actions();
            for (size_t i = 0; i < actions.size(); ++i) {
                if (actions[i] == action)
                    return middleOf(*s.panels().actionTray->buttons()[i]);
            }
            return std::nullopt;
        };
    };
    auto firstOf = [](auto views) {
        return [views](ShelfSceneView& s) -> std::optional<std::pair<const kit::View*, Point>> {
            // The lambdas passed in return by value, since a deduced return type drops the
            // reference. Binding to a const reference keeps that copy alive until the function
            // returns.
            const auto& list = views(s);
            if (list.empty())
                return std::nullopt;
            return middleOf(*list.front());
        };
    };
    // The rows that use this also expect the click to leave compact mode, a state they cannot be
    // in before it.
    auto compact = [](ShelfSceneView& s) { s.setCompactMode(true); };
    // The middle of a control's title, where a person aims.
    auto titleOf = [](auto control) {
        // The pointer lands on the label and not on the bare control, yet the row still expects
        // the control's own action, so the press must get past the label.
        return [control](ShelfSceneView& s) -> std::optional<std::pair<const kit::View*, Point>> {
            const auto& label = control(s);
            if (!label)
                return std::nullopt;
            return middleOf(*label);
        };
    };
    // These are declared before the table because its lambdas capture them by reference. The loop
    // clears the handle for each surface; the two "before" values are written by the prepare step
    // of the row that reads them.
    std::optional<std::string> invitedHandle;
    std::optional<vidar::TogetherActivity> pickedBefore;
    std::vector<int64_t> guestsBefore;

    const Surface surfaces[] = {
        { "a friend's card", {}, [](ShelfSceneView& s) { return std::optional(middleOf(*s.cards()[2])); },
            [](ShelfSceneView& s) {
                return s.panels().profileView->isShown() && s.profileFriendShown() == 2;
            } },
        { "the owner's card", {},
            [](ShelfSceneView& s) { return std::optional(middleOf(*s.panels().studioCard)); },
            [](ShelfSceneView& s) { return s.panels().profileView->isShown() && s.profileIsOwner(); } },
        { "the console's status cell", {}, consoleCell(Cell::status),
            [](ShelfSceneView& s) { return s.nowComposer()->isShown(); } },
        { "the console's history cell", {}, consoleCell(Cell::history),
            [](ShelfSceneView& s) { return s.panels().historyPanel->isShown(); } },
        { "the console's friends cell", {}, consoleCell(Cell::friends),
            [](ShelfSceneView& s) { return s.panels().togetherHub->isShown(); } },
        { "the console's settings cell", {}, consoleCell(Cell::settings),
            [](ShelfSceneView& s) { return s.panels().settingsView->isShown(); } },
        { "an empty ladder slot", [](ShelfSceneView& s) { s.setPresentSlots(std::set<int64_t> { 0 }); },
            [](ShelfSceneView& s) { return std::optional(middleOf(*s.ladderSlots()[0])); },
            [](ShelfSceneView& s) { return s.panels().friendSearch->isShown(); } },
        { "the waiting ladder slot",
            [](ShelfSceneView& s) {
                // The present set and the clicked slot are the same as in the row above. The
                // waiting invite alone makes the click open the invite panel instead of the friend
                // search.
                s.setWaitingInvite(true, "Оля");
                s.setPresentSlots(std::set<int64_t> { 0 });
            },
            [](ShelfSceneView& s) { return std::optional(middleOf(*s.ladderSlots()[0])); },
            [](ShelfSceneView& s) { return s.panels().invitePanel->isShown(); } },
        { "the placeholder", [](ShelfSceneView& s) { s.setPresentSlots(std::set<int64_t> {}); },
            [](ShelfSceneView& s) { return std::optional(middleOf(*s.panels().placeholder)); },
            [](ShelfSceneView& s) { return s.panels().friendSearch->isShown(); } },
        { "the unread card", [](ShelfSceneView& s) { s.history()->append(offShelfReaction()); },
            [](ShelfSceneView& s) -> std::optional<std::pair<const kit::View*, Point>> {
                if (!s.panels().unreadCard)
                    return std::nullopt;
                return middleOf(*s.panels().unreadCard);
            },
            [](ShelfSceneView& s) { return s.panels().unreadPanel->isShown(); } },
        { "the new-slot card",
            [&](ShelfSceneView& s) {
                s.setListFriends({ { .name = "Зоя",
                    .handle = "@zoya",
                    .tagline = std::nullopt,
                    .tags = {},
                    .presetStep = 2,
                    .nowText = "",
                    .alive = true,
                    .userId = listed,
                    .isBot = false } });
                s.showNewSlot(listed, std::nullopt, vidar::HistoryEntry::Kind::reaction("🔥"),
                    vidar::systemDate(), false);
            },
            [](ShelfSceneView& s) -> std::optional<std::pair<const kit::View*, Point>> {
                if (!s.panels().newCard)
                    return std::nullopt;
                return middleOf(*s.panels().newCard);
            },
            [](ShelfSceneView& s) {
                // The five friends the scene was made with take indexes 0 to 4, so the newcomer is
                // expected at 5.
                return s.panels().profileView->isShown() && s.profileFriendShown() == 5;
            } },
        { "a chat note on a card", [](ShelfSceneView& s) { s.receiveBubble(1, "Кофе?"); },
            [](ShelfSceneView& s) -> std::optional<std::pair<const kit::View*, Point>> {
                // The note's rectangle comes in scene coordinates, so the scene itself is the view
                // handed over with the point.
                const auto note = s.noteSceneRect(1);
                if (!note)
                    return std::nullopt;
                return std::pair { static_cast<const kit::View*>(&s), note->center() };
            },
            [](ShelfSceneView& s) { return s.composer()->isShown() && s.composerFriend() == 1; } },
        { "the tray's reaction button", {}, trayButton(Action::ping),
            [](ShelfSceneView& s) { return s.panels().pingStrip->isShown(); } },
        { "the tray's message button", {}, trayButton(Action::message),
            [](ShelfSceneView& s) { return s.composer()->isShown(); } },
        { "the tray's together button", {}, trayButton(Action::together),
            [](ShelfSceneView& s) { return s.panels().togetherPick->isShown() && s.subFriend() == 2; } },
        { "a reaction chip of the strip", [](ShelfSceneView& s) { s.openPingPanel(2); },
            firstOf([](ShelfSceneView& s) { return s.panels().pingStrip->buttons(); }),
            [&](ShelfSceneView&) { return replied == 2; } },
        { "a gesture of the strip", [](ShelfSceneView& s) { s.openPingPanel(2); },
            firstOf([](ShelfSceneView& s) { return s.panels().pingStrip->gestureButtons(); }),
            [&](ShelfSceneView&) { return gestured == 2; } },
        { "a phrase chip of the composer", [](ShelfSceneView& s) { s.openMessagePanel(2); },
            firstOf([](ShelfSceneView& s) { return s.composer()->phraseButtons(); }),
            [&](ShelfSceneView&) { return bubbled == 2; } },
        // Under the pointer the friend's card peeks out over the head, and it is the card that
        // takes the click.
        { "a head of the compact strip", compact,
            firstOf([](ShelfSceneView& s) { return s.panels().miniStrip->badges(); }),
            [](ShelfSceneView& s) { return !s.isCompact() && s.panels().profileView->isShown(); } },
        { "the compact strip's history ember", compact,
            [](ShelfSceneView& s) { return std::optional(middleOf(*s.panels().miniStrip->ember())); },
            [](ShelfSceneView& s) { return !s.isCompact() && s.panels().historyPanel->isShown(); } },
        { "the compact strip's owner badge", compact,
            [](ShelfSceneView& s) { return std::optional(middleOf(*s.panels().miniStrip->ownerBadge())); },
            [](ShelfSceneView& s) { return !s.isCompact() && s.profileIsOwner(); } },
        { "the title of the friend search's footer", [](ShelfSceneView& s) { s.openFriendSearch(); },
            titleOf([](ShelfSceneView& s) { return s.panels().friendSearch->linkButton()->label(); }),
            [](ShelfSceneView& s) { return s.panels().invitePanel->isShown(); } },
        { "the title of a search row's pill",
            [](ShelfSceneView& s) {
                // Given before the search opens and with a single entry, so the first row's pill
                // should report exactly "@sam".
                s.setFriendCandidates(
                    { { .name = "Сэм", .handle = "@sam", .tagline = "", .presetStep = 1, .relation = "" } });
                s.openFriendSearch();
            },
            titleOf([](ShelfSceneView& s) -> std::shared_ptr<kit::Label> {
                const auto& rows = s.panels().friendSearch->rows();
                return rows.empty() ? nullptr : rows.front()->addButton()->label();
            }),
            [&](ShelfSceneView&) { return invitedHandle == "@sam"; } },
        { "the title of a guest chip of the assembly panel",
            [&](ShelfSceneView& s) {
                // The guests are read after opening, so whatever the panel invites by itself is
                // already in the list and only the click can make it differ.
                s.openTogetherPanel(2, std::nullopt);
                guestsBefore = s.panels().togetherPick->invited();
            },
            titleOf([](ShelfSceneView& s) -> std::shared_ptr<kit::Label> {
                const auto& chips = s.panels().togetherPick->guestChips();
                return chips.empty() ? nullptr : chips.front()->label();
            }),
            [&](ShelfSceneView& s) { return s.panels().togetherPick->invited() != guestsBefore; } },
        { "the title of an activity of the assembly panel",
            [&](ShelfSceneView& s) {
                s.openTogetherPanel(2, std::nullopt);
                pickedBefore = s.panels().togetherPick->activity();
            },
            titleOf([&](ShelfSceneView& s) -> std::shared_ptr<kit::Label> {
                // Pressing the activity already picked would change nothing to look for, so the
                // first one that differs from it is taken. If there is none, the null label
                // becomes a missing target.
                for (const auto& button : s.panels().togetherPick->presetButtons()) {
                    if (button->activity() != pickedBefore)
                        return button->label();
                }
                return nullptr;
            }),
            [&](ShelfSceneView& s) { return s.panels().togetherPick->activity() != pickedBefore; } },
    };

    for (const auto& surface : surfaces) {
        // Adds the row's name to any failure below, which the shared line numbers could not tell
        // apart.
        SCOPED_TRACE(surface.name);
        // Panels opened, slots emptied or compact mode left over from the previous surface go away
        // with the old scene.
        freshScene();
        replied.reset();
        gestured.reset();
        bubbled.reset();
        // The scene is new on each turn, so its callbacks have to be set again, and before the
        // click that should call them.
        scene->onReplyReaction = [&](int64_t friendIndex, const std::string&) { replied = friendIndex; };
        scene->onSendGesture = [&](int64_t friendIndex, vidar::PingGesture) { gestured = friendIndex; };
        scene->onSendBubble = [&](int64_t friendIndex, const std::string&) { bubbled = friendIndex; };
        invitedHandle.reset();
        scene->onInviteCandidate = [&](const std::string& handle) { invitedHandle = handle; };
        if (surface.prepare)
            surface.prepare(*scene);
        // What the shelf posted for later (the unread card's refresh, say) has run.
        settle();
        // The tray shows under a card the pointer rests on.
        if (std::string(surface.name).starts_with("the tray's")) {
            // The row's name selects this branch, so a tray row must keep the prefix. Resting on
            // card 2 is also why the together row expects friend 2.
            ASSERT_TRUE(pointAt(*scene->cards()[2], scene->cards()[2]->bounds().center()));
            ASSERT_TRUE(runUntil([&] { return scene->panels().actionTray->isShown(); }));
        }
        // Asked only now, because cards such as the unread one may not exist until prepare and the
        // posted work have run.
        const auto target = surface.target(*scene);
        ASSERT_TRUE(target) << "the shelf does not show it";
        other.takeFocus(focused);
        // Both sides are checked: the server reports the other window as focused, and the panel
        // does not count itself as key. Otherwise the press might not be a first click.
        ASSERT_TRUE(runUntil([&] { return other.focus() == focused && !shelf->panel().isKey(); }));
        ASSERT_TRUE(pointAt(*target->first, target->second));
        ASSERT_TRUE(xdotool("click 1"));
        // An expectation and not an assertion, so a surface that does not react is reported and
        // the rest of the table still runs.
        EXPECT_TRUE(runUntil([&] { return surface.reacted(*scene); }));
        // Takes the pointer off the shelf, into the other program's window, so the next surface
        // does not begin under a resting pointer.
        ASSERT_TRUE(xdotool("mousemove 1 1"));
    }
}

} // namespace
