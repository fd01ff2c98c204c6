/*
 * Checks which popovers and sub-panels of a shelf scene stay open when another one opens, toggles
 * or closes, and what the scene remembers afterwards. A test gets its scene from makeScene, drives
 * it through the scene's openers or through the callbacks of its cards and panels, then reads what
 * is shown, which control is engaged and what the scene reported. Steps within a test share one
 * scene, so their order matters: a later expectation rests on the state that the earlier steps
 * left. The tests with a table of cases build a new scene for each row instead.
 */
#include "ShelfSceneFixture.h"
#include "cards/BubbleComposerView.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Layer.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InvitePanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/HeadStudioView.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

#include <array>
#include <functional>

namespace shelf_scene_popovers_test {

using vidar::ShelfSceneView;
using Scene = std::shared_ptr<ShelfSceneView>;
using Cell = vidar::StudioConsoleView::Cell;

// Adds two helpers to the shelf scene fixture: one forces a crowded starting state, the other
// reads an animation to tell a fresh show of the profile from a switch in place.
class ShelfScenePopoversTest : public test::ShelfSceneTest {
protected:
    // Every popover and sub-panel shown at once, as no opener would leave them.
    static void showEverything(ShelfSceneView& scene)
    {
        // The views are shown directly, not through the scene, because the scene's openers close
        // one another. The positions are arbitrary: the table test that uses this state reads only
        // isShown.
        scene.composer()->show({ 0, 0 });
        scene.panels().profileView->show(
            { 78, 142, 92, 112 }, scene.frame().size, std::nullopt, std::nullopt);
        scene.panels().headStudio->show({ 0, 0 });
        scene.panels().settingsView->show({ 0, 0 });
        scene.panels().historyPanel->show({ 0, 0 });
        scene.panels().unreadPanel->show({ 0, 0 });
        scene.nowComposer()->show({ 0, 0 }, std::nullopt, 868);
        scene.panels().togetherHub->show({ 0, 0 });
        scene.panels().friendSearch->show({ 0, 0 });
        scene.panels().pingStrip->show({ 0, 0 });
        scene.panels().togetherPick->show({ 0, 0 });
        scene.panels().invitePanel->show({ 0, 0 });
    }

    // Whether the profile's header plate is springing in: plates spring in only when the profile shows
    // after it was hidden, so a switch without a hide leaves the new plates still.
    static bool headerSprings(const vidar::ProfileView& profile)
    {
        // A profile without a header plate gives false: the end check comes first, so the iterator
        // is dereferenced only when the plate was found.
        const auto found = profile.built().find(vidar::ProfileBento::Plate::header);
        return found != profile.built().end() && found->second.view->layer()->animation("reveal");
    }
};

// Columns in this order: message composer, profile, head studio, settings, history, unread panel, now
// composer, hub, friend search, reaction strip, picker, invitation panel. 'y': closed by the opener,
// '-': left open, 'o': shown by the opener itself.
TEST_F(ShelfScenePopoversTest, EachOpenerClosesExactlyTheExcludedPopovers)
{
    // One row: the name for the failure trace, the call to make, and one letter per column. The
    // string must have exactly twelve letters, since the loop below indexes it by column.
    struct Case {
        const char* opener;
        std::function<void(ShelfSceneView&)> open;
        std::string expected;
    };
    // To read a row, take openSettings, "yyyoyyyy-y--": settings is shown, friend search, picker
    // and invitation panel are left open, and the other eight are closed. A friend's profile is
    // milder than the owner's: openProfile leaves history, unread panel and now composer open,
    // while openOwnerProfile closes them. The last row opens nothing, so it has no 'o'; it clicks
    // the scrim behind the sub-panels.
    const Case cases[] = {
        { "openFriendSearch", [](ShelfSceneView& s) { s.openFriendSearch(); }, "yyyyyyyyoyy-" },
        { "openInvitePanel", [](ShelfSceneView& s) { s.openInvitePanel(); }, "yyyyyyyyyyyo" },
        { "openOwnerProfile", [](ShelfSceneView& s) { s.openOwnerProfile(); }, "yoyyyyyyyy--" },
        { "openNowComposer", [](ShelfSceneView& s) { s.openNowComposer(false); }, "yyyyyyoyy---" },
        { "openStudio", [](ShelfSceneView& s) { s.openStudio(vidar::StudioMode::identity, false); },
            "yyoyyyyy-y--" },
        { "openSettings", [](ShelfSceneView& s) { s.openSettings(); }, "yyyoyyyy-y--" },
        { "openProfile", [](ShelfSceneView& s) { s.openProfile(1); }, "yoyy---yyy--" },
        { "openPingPanel", [](ShelfSceneView& s) { s.openPingPanel(1); }, "yyyyyyyyyoy-" },
        { "openMessagePanel", [](ShelfSceneView& s) { s.openMessagePanel(1); }, "oyyyyyyyyyy-" },
        { "showComposer", [](ShelfSceneView& s) { s.showComposer(1); }, "o-yyyyyy-y--" },
        { "closeSubPanels", [](ShelfSceneView& s) { s.actionScrim()->onClick(); }, "y-----y--yy-" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.opener);
        // A new scene per row, filled before the opener runs. Reusing one would let the panels
        // closed by the previous opener decide the letters of the next.
        auto scene = makeScene();
        showEverything(*scene);
        c.open(*scene);
        // This order must match the columns named above the test, because shown[i] is judged
        // against expected[i]. A new popover needs a place here, in the array size, in every row
        // and in showEverything.
        const std::array<bool, 12> shown { scene->composer()->isShown(),
            scene->panels().profileView->isShown(), scene->panels().headStudio->isShown(),
            scene->panels().settingsView->isShown(), scene->panels().historyPanel->isShown(),
            scene->panels().unreadPanel->isShown(), scene->nowComposer()->isShown(),
            scene->panels().togetherHub->isShown(), scene->panels().friendSearch->isShown(),
            scene->panels().pingStrip->isShown(), scene->panels().togetherPick->isShown(),
            scene->panels().invitePanel->isShown() };
        std::string actual;
        // isShown cannot tell a panel that was opened from one that was left open, so a shown
        // panel is written 'o' only where the row expects 'o'. For openSettings, column 3 is shown
        // and becomes 'o', column 8 is shown and becomes '-'. An opener that fails to show its own
        // panel gives 'y' there, and the row fails.
        for (size_t i = 0; i < shown.size(); ++i) {
            const bool opens = c.expected[i] == 'o';
            actual += shown[i] ? (opens ? 'o' : '-') : 'y';
        }
        // Comparing whole strings puts all twelve columns into one failure message, so a wrong
        // exclusion can be read off by position.
        EXPECT_EQ(actual, c.expected);
    }
}

TEST_F(ShelfScenePopoversTest, TheFriendSearchAndTheInvitationPanelAlignWithTheOwnerCard)
{
    auto scene = makeScene();
    // The owner's card stands at 578, so its right edge is at 670.
    ASSERT_EQ(scene->studioOriginX(), 578);
    // With the right edges aligned, x is 670 - 300 = 370. Vertically 134 - 316 = -182 lies beyond
    // the limit, which is why 4 is expected.
    scene->openFriendSearch();
    // No window: hanging 316 points from 134 would cross y 4, so it stands on 4.
    EXPECT_EQ(scene->panels().friendSearch->frame().origin, (kit::Point { 670 - 300, 4 }));
    EXPECT_EQ(scene->panels().studioConsole->engaged(), Cell::friends);

    scene->openInvitePanel();
    // This panel is 320 wide, so its x is 350, not 370: the two popovers share the right edge, not
    // the left one.
    EXPECT_EQ(scene->panels().invitePanel->frame().origin, (kit::Point { 670 - 320, 4 }));
    EXPECT_EQ(scene->panels().invitePanel->inviterName, "Вика");
    EXPECT_TRUE(scene->panels().invitePanel->isShown());
    EXPECT_FALSE(scene->panels().invitePanel->isHidden());
    // Opening the invitation panel closes the search and releases the console.
    EXPECT_FALSE(scene->panels().friendSearch->isShown());
    EXPECT_FALSE(scene->panels().studioConsole->engaged());

    // On a narrow scene the right edge wins: 4 points inside it.
    scene->setFrameSize({ 660, 420 });
    scene->openFriendSearch();
    // The right edge may reach 660 - 4 = 656 at most, and 656 - 300 gives x 356.
    EXPECT_EQ(scene->panels().friendSearch->frame().origin.x, 660 - 304);
    // The invitation panel stays open under the search.
    EXPECT_TRUE(scene->panels().invitePanel->isShown());
}

TEST_F(ShelfScenePopoversTest, TappingTheShownFriendsCardClosesAndAnotherSwitchesWithoutAHide)
{
    auto scene = makeScene();
    // The tap goes through the card's own callback, so the wiring from card to scene is tested
    // along with the opener.
    scene->cards()[2]->onTap();
    ASSERT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->profileFriendShown(), 2);
    EXPECT_FALSE(scene->profileScrim()->isHidden());
    // The profile was hidden before this tap, so its plates spring in. This is the positive case
    // that gives the negative check after the switch its meaning.
    EXPECT_TRUE(headerSprings(*scene->panels().profileView));

    // The effect of a tap depends on what is shown: it opens when the profile is hidden, switches
    // when another friend is shown, and closes when this same friend is shown.
    scene->cards()[3]->onTap();
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->profileFriendShown(), 3);
    // No reveal animation proves that the profile was not hidden and shown again on the way from
    // friend 2 to friend 3.
    EXPECT_FALSE(headerSprings(*scene->panels().profileView));
    // The switch must also leave the view fully opaque, not part of the way through a fade.
    EXPECT_EQ(scene->panels().profileView->alpha(), 1);

    scene->cards()[3]->onTap();
    // isShown is what tells that the profile is closed. profileFriendShown keeps its last value,
    // so it cannot serve as that test.
    EXPECT_FALSE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->profileScrim()->isHidden());
    // Closing leaves the friend remembered.
    EXPECT_EQ(scene->profileFriendShown(), 3);
}

TEST_F(ShelfScenePopoversTest, TheOwnersHeadTogglesTheOwnerProfileAndTakesOverAFriendsProfile)
{
    auto scene = makeScene();
    // A friend's profile is open first, so that the tap on the head has to take over a shown view
    // instead of opening a hidden one.
    scene->openProfile(1);
    scene->panels().studioCard->onTapHead();
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->profileIsOwner());
    EXPECT_EQ(scene->panels().studioCard->engaged(), vidar::StudioCardView::Zone::head);
    EXPECT_FALSE(headerSprings(*scene->panels().profileView));

    // A friend's profile over the owner's releases the owner card without hiding the view.
    scene->openProfile(2);
    EXPECT_FALSE(scene->profileIsOwner());
    EXPECT_FALSE(scene->panels().studioCard->engaged());
    EXPECT_TRUE(scene->panels().profileView->isShown());

    // Two taps are needed: the first switches from friend 2 back to the owner, the second finds
    // the owner's profile shown and closes it.
    scene->panels().studioCard->onTapHead();
    scene->panels().studioCard->onTapHead();
    EXPECT_FALSE(scene->panels().profileView->isShown());
    // Unlike the remembered friend, the owner flag is reset by closing, together with the mark on
    // the owner card.
    EXPECT_FALSE(scene->profileIsOwner());
    EXPECT_FALSE(scene->panels().studioCard->engaged());
}

TEST_F(ShelfScenePopoversTest, AProfileOutsideTheFriendRangeDoesNothing)
{
    auto scene = makeScene();
    // Opening and closing friend 1 leaves a known remembered value, against which the ignored
    // calls below can be checked.
    scene->openProfile(1);
    scene->closeProfile();
    // One index below the range and two above it.
    for (int64_t index : { int64_t { -1 }, int64_t { 5 }, int64_t { 40 } }) {
        SCOPED_TRACE(index);
        scene->openProfile(index);
        EXPECT_FALSE(scene->panels().profileView->isShown());
        // The remembered friend must stay 1 as well: a bad index has to be turned away before
        // anything is written, not merely fail to show the view.
        EXPECT_EQ(scene->profileFriendShown(), 1);
    }
}

TEST_F(ShelfScenePopoversTest, OpeningAProfileReadsTheFriendAndDropsTheCardHover)
{
    auto scene = makeScene();
    std::vector<bool> hovering;
    scene->onHoverChange = [&](bool on) { hovering.push_back(on); };
    // An unread line of the friend's chat on the card.
    auto said = vidar::HistoryEntry {
        .ts = date - 60, .friendIndex = 2, .name = "Оля", .kind = vidar::HistoryEntry::Kind::bubble("привет")
    };
    said.id.data[15] = 1;
    // The stored entry replaces the local one, and its id is then given to the card's message. The
    // shared id ties the two together, so opening the profile can mark both as read.
    said = scene->history()->append(said);
    scene->appendCardMessage(2, said.id, "привет", false);
    // The hover has to be there before the profile opens, or there would be nothing to drop and no
    // second report.
    scene->setHovered(2);
    scene->openProfile(2);
    ASSERT_TRUE(scene->history()->entry(said.id));
    EXPECT_TRUE(scene->history()->entry(said.id)->isRead());
    // The card's line carries a read flag of its own, checked apart from the one in the history. A
    // missing note or a note of another kind throws here and fails the test.
    const auto& note = scene->cardNotes().at(2);
    EXPECT_TRUE(std::get<ShelfSceneView::CardNote::Chat>(note.value).messages.at(0).read);
    EXPECT_FALSE(scene->hoveredIndex());
    // Exactly two reports: true from setHovered and false from openProfile. A repeated false would
    // fail too.
    EXPECT_EQ(hovering, (std::vector<bool> { true, false }));
    // Every card is checked, not only the hovered one, so no neighbour may stay shifted once the
    // hover is gone.
    for (const auto& card : scene->cards())
        EXPECT_EQ(card->slideTarget(), 0);
    // The profile shows the friend's plates and hangs from the friend's card.
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->profileFriendShown(), 2);
    EXPECT_FALSE(scene->profileIsOwner());
    EXPECT_EQ(scene->panels().profileView->friendIndex(), 2);
    EXPECT_EQ(scene->profileAnchorSlot(), 2);
    EXPECT_EQ(scene->lastProfileAnchor(), scene->profileAnchor(2));
}

TEST_F(ShelfScenePopoversTest, OpeningAProfileReadsLightEntriesButKeepsGesturesThatHaveNotPlayed)
{
    struct Case {
        const char* name;
        bool withGesture;
        // At night the friend's head plays nothing, so the gesture cannot play on the profile now.
        bool night;
    };
    const Case cases[] = {
        { "reaction only", false, false },
        { "with a gesture the profile plays", true, false },
        { "with a gesture that cannot play now", true, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        if (c.night) {
            using State = ShelfSceneView::CardState;
            const auto awake = vidar::VitalMode::awake(0.5);
            // Friend 2, whose entries are added below, is the one put to night, so that state must
            // stay third in the list.
            scene->apply({ State { .name = "Аня", .mode = awake }, State { .name = "Боря", .mode = awake },
                State { .name = "Оля", .mode = vidar::VitalMode::night() } });
        }
        // Both entries share the friend and the timestamp, so n goes into the last byte of the id
        // to keep them apart.
        auto entry = [&](uint8_t n, vidar::HistoryEntry::Kind kind) {
            vidar::HistoryEntry e {
                .ts = date - 60, .friendIndex = 2, .name = "Оля", .kind = std::move(kind)
            };
            e.id.data[15] = n;
            return e;
        };
        const auto reaction = scene->history()->append(entry(1, vidar::HistoryEntry::Kind::reaction("🔥")));
        auto gestureEntry = entry(2, vidar::HistoryEntry::Kind::gesture("👋", "wave"));
        gestureEntry.gestureRaw = "wave";
        if (c.withGesture)
            scene->history()->append(gestureEntry);
        scene->openProfile(2);
        // The reaction is read in all three cases, at night too: it does not depend on the head
        // being able to play.
        EXPECT_TRUE(scene->history()->entry(reaction.id)->isRead());
        if (c.withGesture) {
            // A gesture the profile's head plays is read and offered no more; one it cannot play stays
            // unread so that it can still unwrap on the card.
            const auto gesture = scene->history()->entry(gestureEntry.id);
            // The two flags move together: by day the gesture ends up read and performed, at night
            // neither.
            EXPECT_EQ(gesture->isRead(), !c.night);
            EXPECT_EQ(gesture->performed, !c.night);
        }
    }
}

TEST_F(ShelfScenePopoversTest, UnfriendAndBlockCloseTheProfileThenReportTheFriend)
{
    auto scene = makeScene();
    scene->openProfile(2);
    // Unset scene callbacks leave the profile's buttons out.
    EXPECT_FALSE(scene->panels().profileView->onUnfriend);
    EXPECT_FALSE(scene->panels().profileView->onBlock);

    std::vector<std::string> reports;
    // The suffix " open" would appear if the profile were still shown when the report arrives. The
    // expected "unfriend 3" has none, which proves that closing comes before reporting.
    scene->onUnfriend = [&](int64_t f) {
        reports.push_back(
            "unfriend " + std::to_string(f) + (scene->panels().profileView->isShown() ? " open" : ""));
    };
    scene->onBlock = [&](int64_t f) { reports.push_back("block " + std::to_string(f)); };
    // The profile opened above has no buttons, so it is opened again now that the scene has
    // callbacks to offer.
    scene->openProfile(3);
    scene->panels().profileView->onUnfriend();
    // Unfriending closed the profile, so blocking needs a new one. The reports name the friend
    // shown at the time, 3 and then 1.
    scene->openProfile(1);
    scene->panels().profileView->onBlock();
    EXPECT_EQ(reports, (std::vector<std::string> { "unfriend 3", "block 1" }));
    EXPECT_FALSE(scene->panels().profileView->isShown());
}

TEST_F(ShelfScenePopoversTest, AnOwnerPopoverOverTheStripLeavesTheCatcherButOverTheComposerNot)
{
    auto scene = makeScene();
    scene->openPingPanel(1);
    scene->openFriendSearch();
    EXPECT_FALSE(scene->panels().pingStrip->isShown());
    // The strip is gone but its catcher stays up, and the scene still holds friend 1 as the
    // sub-panel's friend.
    EXPECT_FALSE(scene->actionScrim()->isHidden());
    EXPECT_EQ(scene->subFriend(), 1);

    scene->openMessagePanel(2);
    ASSERT_TRUE(scene->composer()->isShown());
    // The same opener now runs over the composer, and here the whole sub-panel state goes: view,
    // catcher and both remembered friends.
    scene->openFriendSearch();
    EXPECT_FALSE(scene->composer()->isShown());
    EXPECT_TRUE(scene->actionScrim()->isHidden());
    EXPECT_FALSE(scene->subFriend());
    EXPECT_FALSE(scene->composerFriend());
}

TEST_F(ShelfScenePopoversTest, TogglesCloseWhatIsShownAndReleaseTheOwnerControls)
{
    auto scene = makeScene();
    size_t reports = 0;
    scene->onOverlayExtent = [&](const auto&) { ++reports; };

    scene->toggleSettings();
    EXPECT_TRUE(scene->panels().settingsView->isShown());
    EXPECT_EQ(scene->panels().studioConsole->engaged(), Cell::settings);
    // Taken after opening, so that only the close is counted: one close must give one report, not
    // one for each thing it changes.
    size_t before = reports;
    scene->toggleSettings();
    EXPECT_FALSE(scene->panels().settingsView->isShown());
    EXPECT_FALSE(scene->panels().studioConsole->engaged());
    EXPECT_EQ(reports, before + 1);

    scene->toggleNowComposer();
    EXPECT_TRUE(scene->nowComposer()->isShown());
    EXPECT_EQ(scene->panels().studioConsole->engaged(), Cell::status);
    scene->toggleNowComposer();
    EXPECT_FALSE(scene->nowComposer()->isShown());
    EXPECT_FALSE(scene->panels().studioConsole->engaged());
    // The owner's profile does not come back.
    EXPECT_FALSE(scene->panels().profileView->isShown());

    scene->toggleHistory();
    EXPECT_TRUE(scene->panels().historyPanel->isShown());
    scene->toggleHistory();
    EXPECT_FALSE(scene->panels().historyPanel->isShown());

    // The count is taken anew before each toggle, as the toggles above may have reported too. For
    // the hub, opening and closing each report exactly once.
    before = reports;
    scene->toggleTogetherHub();
    EXPECT_TRUE(scene->panels().togetherHub->isShown());
    EXPECT_EQ(reports, before + 1);
    before = reports;
    scene->toggleTogetherHub();
    EXPECT_FALSE(scene->panels().togetherHub->isShown());
    EXPECT_EQ(reports, before + 1);
}

TEST_F(ShelfScenePopoversTest, TheInvitationPanelsCloseOnlyWhenShown)
{
    auto scene = makeScene();
    size_t reports = 0;
    scene->onOverlayExtent = [&](const auto&) { ++reports; };
    // Closing a panel that is not shown must be silent, since the overlay's extent has not
    // changed.
    scene->closeInvitePanel();
    scene->closeInviteJoin();
    EXPECT_EQ(reports, 0u);
    scene->openInvitePanel();
    const size_t before = reports;
    // The console's mark stays as it was.
    scene->panels().studioConsole->setEngaged(Cell::history);
    scene->closeInvitePanel();
    EXPECT_FALSE(scene->panels().invitePanel->isShown());
    EXPECT_EQ(reports, before + 1);
    // The mark was set by hand after opening, because opening this panel releases the console.
    // Without a mark to lose, a close that cleared it would go unnoticed.
    EXPECT_EQ(scene->panels().studioConsole->engaged(), Cell::history);
}

TEST_F(ShelfScenePopoversTest, TheProfileFollowsItsCardOnEveryLayoutPass)
{
    auto scene = makeScene();
    std::vector<std::optional<ShelfSceneView::OverlayExtent>> reports;
    scene->onOverlayExtent = [&](const auto& extent) { reports.push_back(extent); };
    scene->openProfile(1);
    // Shrunk to a point, the overlay spreads over the scene again only when it is placed.
    auto& profile = *scene->panels().profileView;
    profile.setFrame({ 0, 0, 1, 1 });
    // Drops the reports made by opening, so that the count below belongs to the layout pass alone.
    reports.clear();
    scene->relayout(false);
    EXPECT_EQ(profile.frame().size, scene->frame().size);
    // Without a screen nothing limits the lift: the plan lifts the card, the hole is the lifted anchor,
    // and the extent is re-reported.
    ASSERT_TRUE(profile.plan());
    EXPECT_TRUE(profile.plan()->liftsCard);
    EXPECT_EQ(scene->profileHoleScene(),
        vidar::ProfileBento::lifted(scene->lastProfileAnchor().value_or(kit::Rect {})));
    // One layout pass gives one report, although both the frame and the hole were worked out
    // again.
    EXPECT_EQ(reports.size(), 1u);

    scene->closeProfile();
    // The same shrink on a closed profile: the frame stays at one point, so the layout pass places
    // the profile only while it is shown.
    profile.setFrame({ 0, 0, 1, 1 });
    scene->relayout(false);
    EXPECT_EQ(profile.frame().size, (kit::Size { 1, 1 }));
}

} // namespace shelf_scene_popovers_test
