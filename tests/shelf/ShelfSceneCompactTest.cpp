/*
 * Takes a whole shelf scene into and out of compact mode, where a strip of badges replaces the
 * full shelf, and checks what is hidden, closed, dropped or caught up on the way. Scenes either
 * start full and call setCompactMode, or start compact through the settings given to makeScene.
 * The taps of the strip lead out of the mode and on to a profile or the history. Two clocks are in
 * play: time drives what runs or falls due, date is the moment written into entries and compared
 * for the relative times, and the tests move them separately.
 */
#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"
#include "panels/HistoryPanelView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/BackdropView.h"
#include "rig/HeadStudioView.h"
#include "rig/MiniStripBadges.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfPlaceholderView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>
#include <functional>

namespace {

using vidar::HistoryEntry;
using vidar::ShelfSceneView;
using Order = std::vector<int>;

// Gives fixed ids that a test can name again, such as uuid(3). The number is cut to one byte, so
// the ids differ for 0 to 255 and 256 would equal 0.
core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

// Adds to the scene fixture ready-made history entries, a log of the two reports a mode switch
// makes, and a snapshot of which full-shelf views are hidden.
class ShelfSceneCompactTest : public test::ShelfSceneTest {
protected:
    // A friend's wave, unread and not yet played.
    vidar::HistoryEntry giftEntry(int64_t slot) const
    {
        // The id is random, so tests that look the entry up later keep the id that append hands
        // back.
        return vidar::HistoryEntry { .id = core::randomUuid(),
            .ts = date,
            .friendIndex = slot,
            .kind = vidar::HistoryEntry::Kind::gesture("👋", "привет"),
            .gestureRaw = "wave" };
    }

    // A scene made with these settings starts on the strip without a call of setCompactMode, so a
    // test can begin there and look at leaving alone.
    static vidar::AppSettings compact() { return vidar::AppSettings { .compact = true }; }

    // Profile reports say which mode they carry, so that the order of the two reports shows too.
    void listen(ShelfSceneView& scene)
    {
        // Both callbacks write into the one list, which is what makes their order comparable. Call
        // this before the switch under test, since earlier reports are not recorded.
        scene.onOwnerProfileChanged = [this](const vidar::OwnerProfileData& profile) {
            reports.push_back(profile.settings.compact ? "profile compact" : "profile full");
        };
        scene.onCompactChanged
            = [this](bool on) { reports.push_back(on ? "compact changed on" : "compact changed off"); };
    }

    // Every view of the full shelf that the strip replaces. (The together card too, but without a pair
    // it stays hidden until one comes.)
    static std::vector<const kit::View*> fullShelf(const ShelfSceneView& scene)
    {
        // The pointers are borrowed from the scene, so the list may be used only while that scene
        // lives. It is taken once and reused, so flags read before and after a switch belong to
        // the same views.
        std::vector<const kit::View*> views { scene.backdrop().get(), scene.panels().studioCard.get(),
            scene.panels().studioConsole.get(), scene.studioCaption().get(), scene.togetherCaption().get(),
            scene.panels().placeholder.get(), scene.ladderNote().get(), scene.demoCard().get() };
        for (const auto& card : scene.cards())
            views.push_back(card.get());
        for (const auto& caption : scene.captions())
            views.push_back(caption.get());
        for (const auto& slot : scene.ladderSlots())
            views.push_back(slot.get());
        return views;
    }
    // Keeps the order of the given views, so two results for one list can be compared flag by
    // flag.
    static std::vector<bool> hiddenFlags(const std::vector<const kit::View*>& views)
    {
        std::vector<bool> flags;
        for (const auto* view : views)
            flags.push_back(view->isHidden());
        return flags;
    }

    // Ids count up from 1 within a test, so several entries in one history stay distinct. readAt
    // is left unset, which is what makes the entry unread.
    HistoryEntry unreadEntry(int64_t slot, HistoryEntry::Kind kind)
    {
        return HistoryEntry { .id = uuid(static_cast<int>(++m_ids)),
            .ts = date,
            .friendIndex = slot,
            .name = "Аня",
            .kind = std::move(kind) };
    }

    // Tests that run through a table clear this for each case, because the fixture lives on while
    // the scenes are made anew.
    std::vector<std::string> reports;

private:
    int64_t m_ids { 0 };
};

// Takes a snapshot of the shelf before the switch and compares with it after the return, so the
// table needs no list of what each presence shows.
TEST_F(ShelfSceneCompactTest, SwitchingHidesTheFullShelfForTheStripAndBringsBackWhatWasShown)
{
    struct Case {
        const char* name;
        // No value means that nobody is filtered out, while an empty set means that nobody is
        // there.
        std::optional<std::set<int64_t>> present;
        Order strip;
    };
    const Case cases[] = {
        { "every friend present", std::nullopt, { 0, 1, 2, 3, 4 } },
        { "two present", std::set<int64_t> { 1, 3 }, { 1, 3 } },
        // The placeholder of the empty shelf gives way to the strip too, and comes back.
        { "nobody present", std::set<int64_t> {}, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        auto scene = makeScene();
        listen(*scene);
        scene->setPresentSlots(c.present);
        // The snapshot is taken a second after the change of presence, so that it does not record
        // a row still on the move.
        time.advance(1);
        const auto views = fullShelf(*scene);
        const auto shown = hiddenFlags(views);
        std::vector<kit::Point> origins;
        for (const auto& card : scene->cards())
            origins.push_back(card->frame().origin);

        scene->setCompactMode(true);
        EXPECT_TRUE(scene->people()->owner().settings.compact);
        EXPECT_EQ(hiddenFlags(views), std::vector<bool>(views.size(), true));
        // Checked apart from the list, because this card is hidden without a pair anyway and would
        // prove nothing about the return.
        EXPECT_TRUE(scene->together()->isHidden());
        EXPECT_FALSE(scene->panels().miniStrip->isHidden());
        EXPECT_EQ(scene->panels().miniStrip->frame(), scene->bounds());
        EXPECT_EQ(scene->panels().miniStrip->order(), c.strip);
        EXPECT_FALSE(scene->panels().miniStrip->ownerBadge()->isHidden());
        // The changed settings go out first and the switch second, so a listener that reacts to
        // the switch has already been given the new profile.
        EXPECT_EQ(reports, (std::vector<std::string> { "profile compact", "compact changed on" }));
        EXPECT_FALSE(scene->panels().unreadCard);

        // The mode already set: nothing happens and nothing is reported.
        scene->setCompactMode(true);
        EXPECT_EQ(reports.size(), 2u);

        scene->setCompactMode(false);
        EXPECT_FALSE(scene->people()->owner().settings.compact);
        EXPECT_TRUE(scene->panels().miniStrip->isHidden());
        // Compared with the snapshot and not with all visible: a view that was hidden before the
        // switch has to stay hidden after it.
        EXPECT_EQ(hiddenFlags(views), shown);
        // The row is laid out again at once, without animation.
        for (size_t i = 0; i < origins.size(); ++i) {
            // A hidden card has no place in the row that could be seen, so only the shown ones are
            // compared.
            if (!scene->cards()[i]->isHidden()) {
                EXPECT_EQ(scene->cards()[i]->frame().origin, origins[i]) << "card " << i;
            }
        }
        EXPECT_EQ(reports,
            (std::vector<std::string> {
                "profile compact", "compact changed on", "profile full", "compact changed off" }));
        // Repeating the off switch is as silent as repeating the on switch: two real switches with
        // two reports each leave the count at 4.
        scene->setCompactMode(false);
        EXPECT_EQ(reports.size(), 4u);
    }
}

TEST_F(ShelfSceneCompactTest, TheStripKeepsFillingTheSceneAsItsSizeChanges)
{
    auto scene = makeScene(5, compact());
    // The scene starts compact, so the strip must already fit before the first resize and not only
    // as a result of one.
    ASSERT_EQ(scene->panels().miniStrip->frame(), scene->bounds());
    // The window shrinks to the compact size and later grows back.
    for (const kit::Size size : { kit::Size { 430, 168 }, kit::Size { 992, 420 } }) {
        scene->setFrameSize(size);
        EXPECT_EQ(scene->panels().miniStrip->frame(), scene->bounds());
    }
    // The badges stay at the strip's lower left whatever its size.
    EXPECT_EQ(scene->panels().miniStrip->badges()[0]->frame().origin, (kit::Point { 24, 16 }));
}

TEST_F(ShelfSceneCompactTest, TurningOnStopsGiftsAndTheRoomChatBeforeTheLayoutAndLeavingCatchesUp)
{
    auto scene = makeScene();
    // A gift on its way off a card when compact mode comes on is never played.
    const auto gift = scene->history()->append(giftEntry(1)).id;
    scene->unwrapTraces(1, true);
    // Makes sure that something really is in flight; otherwise the empty list after the switch
    // would prove nothing.
    ASSERT_EQ(scene->unwrapInFlight().size(), 1u);
    // The owner's room with slot 2, one chat line in it.
    scene->createRoom(vidar::TogetherActivity::work, std::nullopt, { 2 }, false);
    scene->roomGuestJoined(2);
    scene->receiveInRoomBubble(2, "привет");
    // The chat needs a line to lose, for the same reason as the flight above.
    ASSERT_EQ(scene->roomChat().size(), 1u);
    scene->setCompactMode(true);
    EXPECT_TRUE(scene->unwrapInFlight().empty());
    EXPECT_TRUE(scene->roomChat().empty());
    // A gesture in the room waits while the strip shows.
    scene->receiveInRoomGesture(2, vidar::PingGesture::wave);
    // The gesture is kept in a queue and not thrown away, unlike the gift and the chat line, which
    // the switch drops for good.
    EXPECT_EQ(scene->awaitedRoomGestures().size(), 1u);

    // A moment from someone off the shelf, which the strip has no card for.
    scene->history()->append(HistoryEntry { .id = uuid(90),
        .ts = date,
        .friendIndex = 7,
        .name = "Боря",
        .kind = HistoryEntry::Kind::reaction("🔥") });
    EXPECT_FALSE(scene->panels().unreadCard);

    // Leaving works off what gathered meanwhile: the waiting gesture is taken from its queue and
    // the moment from slot 7 gets its unread card.
    scene->setCompactMode(false);
    EXPECT_TRUE(scene->awaitedRoomGestures().empty());
    EXPECT_TRUE(scene->panels().unreadCard);
    // Three seconds give a flight that was merely hidden the time to land. The entry must still
    // count as not performed.
    time.advance(3);
    EXPECT_FALSE(scene->history()->entry(gift)->performed);
}

TEST_F(ShelfSceneCompactTest, LeavingRewritesTheRelativeTimesAndCountsTheNextTwentySecondsFromThere)
{
    auto scene = makeScene();
    // A frame of no length is enough to rewrite the times, because the refresh goes by date and
    // not by the step passed in.
    scene->advance(0);
    const vidar::Date first = date;
    ASSERT_EQ(scene->lastBadgeRefresh(), first);
    scene->setCompactMode(true);
    date = date + 5;
    scene->setCompactMode(false);
    const vidar::Date left = date;
    // No frame has run since the switch, so leaving itself did the refresh and moved the start of
    // the interval from 0 s to 5 s.
    EXPECT_EQ(scene->lastBadgeRefresh(), left);
    // 24 s after the first frame but only 19 s after leaving.
    date = date + 19;
    scene->advance(0);
    EXPECT_EQ(scene->lastBadgeRefresh(), left);
    date = date + 1;
    scene->advance(0);
    // Now exactly 20 s have passed since leaving, 25 s since the first frame: the interval's last
    // second counts as reached.
    EXPECT_EQ(scene->lastBadgeRefresh(), date);
}

TEST_F(ShelfSceneCompactTest, EnteringWhileACardIsHoveredEndsTheHoverAndSaysSo)
{
    auto scene = makeScene();
    const auto gift = scene->history()->append(giftEntry(2)).id;
    std::vector<bool> hovering;
    scene->onHoverChange = [&](bool on) { hovering.push_back(on); };
    // Hovering card 2 pushes its neighbour 3 aside by 30 points, which shows that the hover took
    // hold before the mode changes.
    scene->setHovered(2);
    ASSERT_EQ(scene->cards()[3]->slideTarget(), 30);

    scene->setCompactMode(true);
    EXPECT_FALSE(scene->hoveredIndex());
    // One start and one end: the listener hears about the forced end just as it would about the
    // pointer leaving, and hears it once.
    EXPECT_EQ(hovering, (std::vector<bool> { true, false }));
    for (const auto& card : scene->cards()) {
        // Targets are read and not current positions, so the check holds without running the
        // animations back to rest.
        EXPECT_EQ(card->hoverTarget(), 0);
        EXPECT_EQ(card->slideTarget(), 0);
    }
    // The tray that was due for the hovered card never comes, nor does the dwell's unwrapping.
    time.advance(1);
    EXPECT_FALSE(scene->panels().actionTray->isShown());
    EXPECT_TRUE(scene->unwrapInFlight().empty());
    EXPECT_FALSE(scene->history()->entry(gift)->performed);
}

TEST_F(ShelfSceneCompactTest, EnteringClosesEveryPopoverAndReleasesTheOwnerControls)
{
    auto scene = makeScene();
    // The panels are shown through their own show(), whatever the scene's openers would do, so
    // that many can be up at the same moment.
    scene->composer()->show({ 100, 150 });
    scene->panels().pingStrip->show({ 100, 150 });
    scene->panels().togetherPick->show({ 100, 150 });
    scene->panels().historyPanel->show({ 500, 20 });
    scene->panels().togetherHub->show({ 500, 20 });
    scene->panels().headStudio->show({ 500, 20 });
    scene->panels().settingsView->show({ 500, 20 });
    scene->panels().unreadPanel->show({ 500, 20 });
    // The profile goes through the scene instead, because the scene also raises the scrim and
    // notes the card it belongs to, and both are checked below.
    scene->openProfile(1);
    ASSERT_TRUE(scene->panels().profileView->isShown());
    // An engaged zone or cell is separate from the panel it may belong to, so closing the panels
    // alone would leave these two set.
    scene->panels().studioCard->setEngaged(vidar::StudioCardView::Zone::head);
    scene->panels().studioConsole->setEngaged(vidar::StudioConsoleView::Cell::history);

    scene->setCompactMode(true);
    struct Panel {
        const char* name;
        std::function<bool()> shown;
    };
    // The checks are functions and not values, so each one asks its panel after the switch, inside
    // the loop.
    const Panel panels[] = {
        { "message composer", [&] { return scene->composer()->isShown(); } },
        { "reaction strip", [&] { return scene->panels().pingStrip->isShown(); } },
        { "room picker", [&] { return scene->panels().togetherPick->isShown(); } },
        { "history", [&] { return scene->panels().historyPanel->isShown(); } },
        { "hub", [&] { return scene->panels().togetherHub->isShown(); } },
        { "head studio", [&] { return scene->panels().headStudio->isShown(); } },
        { "settings", [&] { return scene->panels().settingsView->isShown(); } },
        { "profile", [&] { return scene->panels().profileView->isShown(); } },
    };
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.name);
        EXPECT_FALSE(panel.shown());
    }
    // The profile lets its card and the scrim go as it closes.
    EXPECT_TRUE(scene->profileScrim()->isHidden());
    // An anchor slot left behind would still tie card 1 to a profile that is gone.
    EXPECT_FALSE(scene->profileAnchorSlot());
    EXPECT_FALSE(scene->panels().unreadPanel->isShown());
    EXPECT_FALSE(scene->panels().studioCard->engaged());
    EXPECT_FALSE(scene->panels().studioConsole->engaged());
}

TEST_F(ShelfSceneCompactTest, TheStripShowsThePresentFriendsInFeedOrder)
{
    auto scene = makeScene(3, compact());
    // The first list gives the ids by slot, the second the order of the feed. uuid(3) sits in slot
    // 2 and leads the feed, so the slots come out as 2, 1, 0.
    scene->applyFriendIds({ uuid(1), uuid(2), uuid(3) }, { uuid(3), uuid(2), uuid(1) });
    ASSERT_EQ(scene->feedOrder(), (std::vector<int64_t> { 2, 1, 0 }));
    EXPECT_EQ(scene->panels().miniStrip->order(), (Order { 2, 1, 0 }));

    scene->setPresentSlots(std::set<int64_t> { 0, 2 });
    // The set itself runs 0, 2, so this result shows that presence only filters and the feed
    // decides the order.
    EXPECT_EQ(scene->panels().miniStrip->order(), (Order { 2, 0 }));
    // The owner's badge stands for the owner's index and never counts among the friends.
    EXPECT_FALSE(scene->panels().miniStrip->ownerBadge()->isHidden());
    // With three friends in slots 0 to 2, the owner has the next index, 3. It stays 3 although
    // just two friends are present now.
    EXPECT_EQ(scene->panels().miniStrip->ownerBadge()->index(), 3);
    EXPECT_EQ(scene->panels().miniStrip->ownerBadge()->ring()->strokeColor(), scene->ownerRing());

    scene->setPresentSlots(std::nullopt);
    EXPECT_EQ(scene->panels().miniStrip->order(), (Order { 2, 1, 0 }));
}

TEST_F(ShelfSceneCompactTest, TheStripFollowsCardStatesAndTheInbox)
{
    auto scene = makeScene(3, compact());
    const auto& badges = scene->panels().miniStrip->badges();
    ASSERT_EQ(badges.size(), 3u);
    // Before any card state has been applied the ring is a faint white; the states below replace
    // it.
    EXPECT_EQ(badges[1]->ring()->strokeColor(), kit::Color::white(0.16));

    using vidar::VitalMode;
    auto state = [](VitalMode mode) { return ShelfSceneView::CardState { .name = "Аня", .mode = mode }; };
    scene->apply({ state(VitalMode::awake(1)), state(VitalMode::night()), state(VitalMode::awake(1)) });
    EXPECT_EQ(badges[1]->ring()->strokeColor(), kit::Color::fromHex(0x5A6B9A, 0.9));
    // The badge's ring and the scene's own answer for slot 1 must agree, besides matching the
    // fixed colour.
    EXPECT_EQ(badges[1]->ring()->strokeColor(), scene->miniRing(1));

    struct Case {
        const char* name;
        HistoryEntry::Kind kind;
        kit::Color glow;
    };
    // The cases share one scene and build on each other: the gesture is still unread when the
    // request arrives, so the second case also shows that amber wins over warm.
    const Case cases[] = {
        { "a gesture", HistoryEntry::Kind::gesture("👋", "привет"), vidar::Tokens::Chrome::unreadWarm() },
        { "a friend request", HistoryEntry::Kind::friendRequest("anya"),
            vidar::Tokens::Chrome::unreadAmber() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scene->history()->append(unreadEntry(1, c.kind));
        // The states are the same as before, so a new glow can only come from the inbox.
        scene->apply({ state(VitalMode::awake(1)), state(VitalMode::night()), state(VitalMode::awake(1)) });
        EXPECT_EQ(scene->panels().miniStrip->ember()->plate()->shadowColor(), c.glow);
    }
}

TEST_F(ShelfSceneCompactTest, TheBadgesShowTheKeptPortraitsAndAReloadLeavesThemAsTheyAre)
{
    auto scene = makeScene(3, compact());
    const auto& badges = scene->panels().miniStrip->badges();
    ASSERT_EQ(badges.size(), 3u);
    std::vector<uint64_t> versions;
    for (size_t i = 0; i < badges.size(); ++i) {
        // Slots and badge positions coincide here, because everybody is present and the feed has
        // not been reordered.
        SCOPED_TRACE(i);
        const auto kept = scene->keptHeadToken(static_cast<int64_t>(i));
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(badges[i]->head()->contents(), kept) << "the kept image itself, not a copy";
        // Kept as the baseline for the reload: a head whose contents were set again would show it
        // by a changed version, even if it looked the same.
        versions.push_back(badges[i]->head()->version());
    }
    // The owner's portrait is kept under the index after the last friend, 3 with three friends.
    EXPECT_EQ(scene->panels().miniStrip->ownerBadge()->head()->contents(), scene->keptHeadToken(3));

    using vidar::VitalMode;
    auto state = [](VitalMode mode) { return ShelfSceneView::CardState { .name = "Аня", .mode = mode }; };
    const std::vector<ShelfSceneView::CardState> states { state(VitalMode::awake(1)),
        state(VitalMode::night()), state(VitalMode::awake(1)) };
    scene->apply(states);
    // A portrait drawn afresh the same as the one shown keeps the one shown.
    test::ShelfSceneProbe::forgetHeadToken(*scene, 0);
    // With the token for slot 0 forgotten, this reload has to draw that portrait again while the
    // other portraits can be reused.
    scene->apply(states);
    for (size_t i = 0; i < badges.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(badges[i]->head()->version(), versions[i]);
    }
    // The pointers differ, which proves that the portrait was redrawn, and the pixels are equal,
    // which is why the badge could stay with its old image.
    EXPECT_NE(scene->keptHeadToken(0), badges[0]->head()->contents());
    EXPECT_EQ(*scene->keptHeadToken(0), *badges[0]->head()->contents());
}

TEST_F(ShelfSceneCompactTest, AReloadKeepsThePeekedCardOverItsBadge)
{
    auto scene = makeScene(5, compact());
    scene->setPeek(3);
    // Places in the strip are 56 points apart, so the card of the fourth badge stands at 56 * 3 =
    // 168. The card covers its badge, which is hidden meanwhile.
    EXPECT_EQ(scene->cards()[3]->frame().origin, (kit::Point { 56 * 3, 16 }));
    EXPECT_TRUE(scene->panels().miniStrip->badges()[3]->isHidden());
    scene->setPresentSlots(std::set<int64_t> { 3, 4 });
    EXPECT_EQ(scene->peekIndex(), 3);
    // The peek holds a friend's slot, not a place in the strip. Of the two friends left, slot 3
    // comes first, so the card moves from 168 to 56 * 0 = 0.
    EXPECT_EQ(scene->cards()[3]->frame().origin, (kit::Point { 0, 16 }));
}

TEST_F(ShelfSceneCompactTest, LeavingForgetsThePeekSoNoBadgeStaysHiddenNextTime)
{
    auto scene = makeScene(5, compact());
    scene->setPeek(2);
    scene->setCompactMode(false);
    EXPECT_FALSE(scene->peekIndex());
    // The second entry is the real test: a peek index that survived would hide badge 2 and show
    // card 2 as soon as the strip is back.
    scene->setCompactMode(true);
    EXPECT_FALSE(scene->peekIndex());
    for (const auto& badge : scene->panels().miniStrip->badges())
        EXPECT_FALSE(badge->isHidden());
    for (const auto& card : scene->cards())
        EXPECT_TRUE(card->isHidden());
}

TEST_F(ShelfSceneCompactTest, ATapIntoTheStripLeavesCompactModeOnceAndOpensWhatWasTapped)
{
    using Kind = HistoryEntry::Kind;
    // The taps call the strip's callbacks directly. Those on a head or a card aim at slot 1, the
    // same slot the waiting entry comes from.
    auto head = [](ShelfSceneView& s) { s.panels().miniStrip->onTapHead(1); };
    auto card = [](ShelfSceneView& s) {
        // In compact mode the card is hidden until it is peeked, so the peek has to come before
        // the tap.
        s.setPeek(1);
        s.cards()[1]->onTap();
    };
    auto owner = [](ShelfSceneView& s) { s.panels().miniStrip->onTapOwner(); };
    auto ember = [](ShelfSceneView& s) { s.panels().miniStrip->onTapHistory(); };
    struct Case {
        // waiting is the entry in the history before the tap, if there is one; read marks it as
        // already dealt with; opens names the one popover expected.
        const char* name;
        std::function<void(ShelfSceneView&)> tap;
        std::optional<Kind> waiting;
        bool read;
        std::string opens;
    };
    // An unread request, invitation or knock leads to the history; a plain gesture does not, and
    // neither does a request once it is read. The owner badge and the ember go to their own
    // popovers.
    const Case cases[] = {
        { "head, nothing unread", head, std::nullopt, false, "openProfile(1)" },
        { "head, an unread gesture", head, Kind::gesture("👋", "привет"), false, "openProfile(1)" },
        { "head, an unread friend request", head, Kind::friendRequest("anya"), false, "openHistory()" },
        { "head, an unread together invitation", head, Kind::togetherInvite("кино"), false, "openHistory()" },
        { "head, an unread knock", head, Kind::roomKnock(), false, "openHistory()" },
        { "head, an answered friend request", head, Kind::friendRequest("anya"), true, "openProfile(1)" },
        { "peeked card, nothing unread", card, std::nullopt, false, "openProfile(1)" },
        { "peeked card, an unread friend request", card, Kind::friendRequest("anya"), false,
            "openHistory()" },
        { "owner badge", owner, std::nullopt, false, "openOwnerProfile()" },
        { "history ember", ember, std::nullopt, false, "openHistory()" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        auto scene = makeScene(5, compact());
        listen(*scene);
        if (c.waiting) {
            auto entry = unreadEntry(1, *c.waiting);
            if (c.read)
                entry.readAt = date;
            scene->history()->append(entry);
        }
        c.tap(*scene);

        EXPECT_FALSE(scene->people()->owner().settings.compact);
        EXPECT_TRUE(scene->panels().miniStrip->isHidden());
        // A single pair of reports shows that the mode was left once, even where the tap opens
        // something that needs the full shelf as well.
        EXPECT_EQ(reports, (std::vector<std::string> { "profile full", "compact changed off" }));
        // Exactly one popover opens.
        std::vector<std::string> opened;
        if (scene->panels().historyPanel->isShown())
            opened.push_back("openHistory()");
        if (scene->panels().profileView->isShown()) {
            // If no friend is shown, the -1 makes a name that matches no case, so the comparison
            // fails with a readable text.
            opened.push_back(scene->profileIsOwner()
                    ? "openOwnerProfile()"
                    : "openProfile(" + std::to_string(scene->profileFriendShown().value_or(-1)) + ")");
        }
        EXPECT_EQ(opened, (std::vector<std::string> { c.opens }));
        // The shelf is back in full before the popover opens over it. Leaving compact mode closes the
        // profile, so a profile still shown opened afterwards, from its full-size card.
        if (c.opens == "openHistory()") {
            // The panel's right edge lines up 92 points after the studio's origin, but its left
            // edge stays at 4 or more. With the origin at 300 and a width of 400 the sum is -8, so
            // 4 is used.
            const double width = scene->panels().historyPanel->frame().width();
            EXPECT_EQ(scene->panels().historyPanel->frame().origin.x,
                std::max(scene->studioOriginX() + 92 - width, 4.0));
        } else if (!scene->profileIsOwner()) {
            // Closing a profile clears its anchor slot, so a slot of 1 here can only have been set
            // after the switch.
            EXPECT_EQ(scene->profileAnchorSlot(), 1);
            EXPECT_EQ(scene->lastProfileAnchor(), scene->profileAnchor(1));
        }
    }
}

TEST_F(ShelfSceneCompactTest, TheOwnerBadgeOutsideCompactModeOnlyOpensTheProfile)
{
    auto scene = makeScene();
    listen(*scene);
    // Called on a full shelf, where the strip is hidden: the same callback must not report a
    // switch that did not take place.
    scene->panels().miniStrip->onTapOwner();
    EXPECT_TRUE(reports.empty());
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_TRUE(scene->profileIsOwner());
}

TEST_F(ShelfSceneCompactTest, AClickOnTheStripReachesTheBadgeUnderIt)
{
    // The window asks the scene which view takes a click, as the shelf window does.
    kit::HeadlessWindowHost host({ 992, 420 });
    // The content view covers the host from its origin, so one point can serve both for hitView
    // and for a click in the window.
    auto content = vidar::ShelfContentView::create({ 0, 0, 992, 420 });
    host.contentView().addSubview(content);
    auto scene = makeScene(5, compact());
    content->addSubview(scene);
    // Routes hit testing through the scene, so the click further down depends on the same answers
    // that the direct hitView checks compare.
    content->cardHitResolver = [&scene](kit::Point point) { return scene->hitView(point); };
    listen(*scene);

    const auto& strip = *scene->panels().miniStrip;
    const kit::Rect badge = strip.badges()[2]->frame();
    EXPECT_EQ(scene->hitView(badge.center()), strip.badges()[2].get());
    EXPECT_EQ(scene->hitView(strip.ember()->frame().center()), strip.ember().get());
    EXPECT_EQ(scene->hitView(strip.ownerBadge()->frame().center()), strip.ownerBadge().get());
    // Clear of the strip's targets the scene claims nothing, although the strip's frame fills the
    // whole scene.
    EXPECT_EQ(scene->hitView({ 900, 300 }), nullptr);
    // Within the badge's six points of slop the badge still takes the click.
    EXPECT_EQ(scene->hitView({ badge.minX() - 5, badge.midY() }), strip.badges()[2].get());

    host.click(badge.center());
    EXPECT_FALSE(scene->people()->owner().settings.compact);
    EXPECT_EQ(reports, (std::vector<std::string> { "profile full", "compact changed off" }));
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_FALSE(scene->profileIsOwner());
    // The third badge stands for slot 2, since the five friends are present in slot order.
    EXPECT_EQ(scene->profileFriendShown(), 2);
}

TEST_F(ShelfSceneCompactTest, AProfileOpenedFromTheStripIsLaidOutForTheWindowTheSwitchEndsIn)
{
    // A scene made only to ask for the full size, so the expected numbers follow the fixture's
    // setup and are not repeated here.
    const kit::Size full = ShelfSceneView::create(5, setup())->fullPanelSize();
    struct Case {
        const char* tapped;
        std::function<void(ShelfSceneView&)> tap;
    };
    const Case cases[] = {
        { "a friend's head", [](ShelfSceneView& s) { s.panels().miniStrip->onTapHead(2); } },
        { "the owner's badge", [](ShelfSceneView& s) { s.panels().miniStrip->onTapOwner(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tapped);
        // The compact window: the application resizes it over a short time after the switch, so the
        // profile opens while the scene still has the strip's size.
        auto scene = makeScene(5, compact());
        // The scene gets the strip's size by hand, because no application is there to resize a
        // window around it.
        scene->setFrame({ 0, 0, 430, 168 });
        c.tap(*scene);
        ASSERT_TRUE(scene->panels().profileView->isShown());
        ASSERT_FALSE(scene->people()->owner().settings.compact);

        // The window's resize ends.
        scene->setFrame({ { 0, 0 }, full });
        // The plan is optional, so its presence is asserted before the copy is taken. The copy has
        // to outlive the profile, which is closed and opened again below.
        ASSERT_TRUE(scene->panels().profileView->plan());
        const auto placed = *scene->panels().profileView->plan();
        EXPECT_EQ(scene->panels().profileView->frame().size, full);
        // The scrim dims the whole scene and what hangs below it.
        const double drop = scene->popoverDrop();
        // The scrim begins below the scene's bottom edge and ends at its top. With a drop of 100
        // and a height of 420 it would run from -100 to 420, 520 in all.
        EXPECT_EQ(scene->profileScrim()->frame(), (kit::Rect { 0, -drop, full.width, full.height + drop }));
        // The same profile opened on the full shelf stands exactly there.
        const bool owner = scene->profileIsOwner();
        scene->closeProfile();
        if (owner)
            scene->openOwnerProfile();
        else
            scene->openProfile(2);
        // Opening during the switch and opening on the settled shelf must give equal plans, so the
        // layout cannot have used the strip's 430 by 168.
        EXPECT_EQ(*scene->panels().profileView->plan(), placed);

        // The window rises for the plates: the band it rose by is dimmed as well.
        scene->setFrame({ 0, 0, full.width, full.height + 25 });
        EXPECT_EQ(scene->profileScrim()->frame(),
            (kit::Rect { 0, -scene->popoverDrop(), full.width, full.height + 25 + scene->popoverDrop() }));
        // The extra 25 points are added at the top, so the scrim grows with the scene while the
        // profile keeps its place.
        EXPECT_EQ(*scene->panels().profileView->plan(), placed);
    }
}

TEST_F(ShelfSceneCompactTest, EnteringDropsTheChatPillsUnreadAndKeepsTogetherRequests)
{
    auto scene = makeScene();
    // Writes the line into the history and onto the card under one id, which ties the pill to its
    // entry. The id is returned so that the entry's read state can be checked after the pill is
    // gone.
    auto says = [&](int64_t slot, const std::string& text) {
        const auto id = scene->history()->append(unreadEntry(slot, HistoryEntry::Kind::bubble(text))).id;
        scene->appendCardMessage(slot, id, text, false);
        return id;
    };
    const auto first = says(0, "привет");
    const auto second = says(2, "ты тут?");
    const ShelfSceneView::CardNote coffee { ShelfSceneView::CardNote::Together { "кофе" } };
    // The request is set as a note alone, with no history entry, so its survival does not depend
    // on the inbox.
    scene->setCardNote(3, coffee, false);

    scene->setCompactMode(true);
    EXPECT_FALSE(scene->cardNotes().contains(0));
    EXPECT_FALSE(scene->cardNotes().contains(2));
    EXPECT_FALSE(scene->cards()[0]->noteWrapper());
    EXPECT_FALSE(scene->cards()[2]->noteWrapper());
    // Asserted, because at(3) on the next line would throw if the note were missing.
    ASSERT_TRUE(scene->cardNotes().contains(3));
    EXPECT_TRUE(scene->cardNotes().at(3) == coffee);
    // Dropping the pills reads nothing, and their silence settles nothing later.
    time.advance(ShelfSceneView::chatSilence + 1);
    EXPECT_FALSE(scene->history()->entry(first)->readAt);
    EXPECT_FALSE(scene->history()->entry(second)->readAt);

    // Back on the full shelf the request's pill is there again, the chats are not.
    scene->setCompactMode(false);
    // The note was kept in the scene all along, and leaving compact mode puts its pill back on
    // card 3 without a new call of setCardNote.
    EXPECT_TRUE(scene->cards()[3]->noteWrapper());
    EXPECT_FALSE(scene->cards()[0]->noteWrapper());
    EXPECT_FALSE(scene->cardNotes().contains(2));
}

} // namespace
