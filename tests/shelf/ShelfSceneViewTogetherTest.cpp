/*
 * Drives a ShelfSceneView through shared sessions on its together card and checks the card, the
 * history, the pending request and the outbound callbacks along the way. The owner's pair begins
 * with acceptTogether, with or without a requestTogether before it, while startRoom and
 * startTogether show a session of friends. The server-authoritative switch decides how a session
 * ends: a local timer runs it out by default, and with the switch on it stays until something ends
 * it. Time moves only when a test advances it, so a limit can be approached from just below and
 * then reached exactly. Pairs listed by the server are fed in through ShelfSceneProbe.
 */
#include "ShelfSceneProbe.h"
#include "ShelfTouchFixture.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "kit/Label.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace shelf_scene_view_together_test {

using test::ShelfSceneProbe;
using vidar::HistoryEntry;
using vidar::RemoteRoom;
using vidar::ShelfSceneView;
using vidar::TogetherActivity;
using CardNote = ShelfSceneView::CardNote;
using CardState = ShelfSceneView::CardState;
using Occupancy = ShelfSceneView::RoomOccupancy;

// A five-slot shelf (the owner is index 5) with named friends and every outbound together callback
// recorded.
class ShelfSceneViewTogetherTest : public test::ShelfTouchTest {
protected:
    // The callbacks turn outbound calls into text lines in `calls`, so one comparison covers which
    // calls went out, with what arguments and in what order. They capture the fixture, which
    // outlives the scenes the tests hold.
    std::shared_ptr<ShelfSceneView> makeTogetherScene()
    {
        auto scene = makeScene();
        std::vector<CardState> states;
        // Position in this list is the friend index: Аня is 0, Боря 1, Вера 2, Гоша 3 and Даша 4.
        // The captions and history names expected below depend on this order.
        for (const char* name : { "Аня", "Боря", "Вера", "Гоша", "Даша" })
            states.push_back(CardState { .name = name, .mode = vidar::VitalMode::awake(1) });
        scene->apply(states);
        scene->onRequestTogether = [this](int64_t f, TogetherActivity a) {
            calls.push_back("request " + std::to_string(f) + " " + std::string(a.rawValue()));
        };
        scene->onCancelTogether = [this](int64_t f) { calls.push_back("cancel " + std::to_string(f)); };
        scene->onLeaveTogether = [this] { calls.push_back("leave"); };
        return scene;
    }
    // Counts the entries of the Together kind alone. The owner's own pair is logged as a room
    // entry, a different kind, so it leaves this count unchanged.
    static size_t togetherEntries(const ShelfSceneView& scene)
    {
        return static_cast<size_t>(
            std::ranges::count_if(scene.history()->entries(), [](const HistoryEntry& e) {
                return std::holds_alternative<HistoryEntry::Kind::Together>(e.kind.value());
            }));
    }
    static std::vector<int64_t> members(const ShelfSceneView& scene) { return scene.together()->members(); }
    static const std::string& caption(const ShelfSceneView& scene)
    {
        return scene.togetherCaption()->label()->text();
    }

    std::vector<std::string> calls;
};

// Follows one request from sending to decline, then a second one, to show that a single pending
// invite governs both the note on the card and what is sent out.
TEST_F(ShelfSceneViewTogetherTest, ARequestPutsANoteOnTheFriendsCardAndGoesOutOnce)
{
    auto scene = makeTogetherScene();
    // An unread reaction from the same friend is placed first, so that the request's side effect
    // of reading that friend's entry can be observed.
    const auto id = put(*scene, { incoming(2, HistoryEntry::Kind::reaction("🔥")) }).front();
    // The padding is deliberate: "  зубрим " has to arrive as "зубрим" both in the pending invite
    // and in the card's note.
    scene->requestTogether(2, TogetherActivity::study, "  зубрим ");
    ASSERT_TRUE(scene->people()->pendingInvite());
    EXPECT_EQ(*scene->people()->pendingInvite(),
        (ShelfSceneView::PendingInvite {
            .friendIndex = 2, .activity = TogetherActivity::study, .label = "зубрим" }));
    EXPECT_EQ(scene->cardNotes().at(2), (CardNote { .value = CardNote::Together { .label = "зубрим" } }));
    EXPECT_TRUE(isRead(*scene, id));
    // The custom label stays on the shelf.
    EXPECT_EQ(calls, (std::vector<std::string> { "request 2 study" }));

    // One request at a time; the friend's decline ends it and a new one may go.
    scene->requestTogether(3, TogetherActivity::coffee, std::nullopt);
    // The pending invite belongs to friend 2, so a decline from friend 3 must not clear it; a
    // decline counts when its index matches.
    scene->declineTogether(3);
    EXPECT_EQ(scene->people()->pendingInvite()->friendIndex, 2);
    scene->declineTogether(2);
    EXPECT_FALSE(scene->people()->pendingInvite());
    EXPECT_FALSE(scene->cardNotes().contains(2));
    // A label of blanks counts as no label. The note falls back to the activity's word "кофе",
    // while the pending invite keeps nullopt rather than the fallback text.
    scene->requestTogether(3, TogetherActivity::coffee, "   ");
    EXPECT_EQ(scene->cardNotes().at(3), (CardNote { .value = CardNote::Together { .label = "кофе" } }));
    EXPECT_EQ(scene->people()->pendingInvite()->label, std::nullopt);
    // Two lines for three requests: the one made to friend 3 while friend 2 was still pending sent
    // nothing, and neither did the declines.
    EXPECT_EQ(calls, (std::vector<std::string> { "request 2 study", "request 3 coffee" }));
}

// A refusal must leave no trace on either side: no pending invite in the scene and no outbound
// call.
TEST_F(ShelfSceneViewTogetherTest, ARequestIsRefusedWhenItCannotBeHonoured)
{
    // An empty `onCard` means the together card shows nobody. The first three cases then fail on
    // the index itself (valid friends are 0 to 4), the last two on who is already in a session.
    struct Case {
        const char* name;
        int64_t friendIndex;
        std::vector<int64_t> onCard;
    };
    const Case cases[] = {
        { "the owner", 5, {} },
        { "a list friend", 6, {} },
        { "a negative index", -1, {} },
        { "a friend on the card", 1, { 1, 2 } },
        { "the owner on the card", 3, { 5, 1 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // `calls` belongs to the fixture and outlives the scene of one case, so it is emptied
        // before the next.
        calls.clear();
        auto scene = makeTogetherScene();
        // Members are put straight on the card, without startRoom or acceptTogether, so the
        // refusal has to come from who the card shows and not from other session state.
        if (!c.onCard.empty())
            scene->together()->show(c.onCard, false);
        scene->requestTogether(c.friendIndex, TogetherActivity::work, std::nullopt);
        EXPECT_FALSE(scene->people()->pendingInvite());
        EXPECT_TRUE(calls.empty());
    }
}

// Covers the life of the owner's pair without a server: the invite becomes a session, the session
// blocks others, and a local timer closes it and its room entry.
TEST_F(ShelfSceneViewTogetherTest, AcceptingStartsTheOwnersPairWhichEndsAfter240SecondsInMockMode)
{
    auto scene = makeTogetherScene();
    scene->requestTogether(1, TogetherActivity::study, "зубрим");
    // The acceptance carries no label and no start. The label is taken from the pending invite,
    // which is then cleared, and the start becomes the fixture's current date.
    scene->acceptTogether(1, TogetherActivity::study, std::nullopt);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 1 }));
    EXPECT_TRUE(scene->isOwnerTogether());
    EXPECT_FALSE(scene->people()->pendingInvite());
    EXPECT_FALSE(scene->cardNotes().contains(1));
    EXPECT_EQ(scene->togetherSession().activityLabel, "зубрим");
    EXPECT_EQ(scene->togetherSession().startedAt, date);
    EXPECT_EQ(caption(*scene), "ты и Боря · зубрим");
    // The pair's room entry is open from its start.
    ASSERT_TRUE(scene->roomRecord());
    EXPECT_EQ(scene->roomRecord()->seen, (std::vector<int64_t> { 5, 1 }));
    const auto roomId = scene->roomRecord()->id;
    // The last field of the room entry is empty while the pair is together. It is filled in when
    // the session ends, on this same entry, which is why its id is kept.
    EXPECT_EQ(scene->history()->entry(roomId)->kind,
        HistoryEntry::Kind::room("зубрим", { 1 }, { "ты", "Боря" }, std::nullopt));
    EXPECT_EQ(scene->togetherWord(), "выйти");
    // The owner is busy: a friends' session and another pair are refused.
    scene->startRoom(
        { 2, 3 }, TogetherActivity::work, std::nullopt, std::nullopt, std::nullopt, true, std::nullopt, 24);
    scene->acceptTogether(2, TogetherActivity::work, std::nullopt);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 1 }));
    // Zero shows two things: the refused friends' session was not logged, and the owner's pair did
    // not add an entry of the Together kind.
    EXPECT_EQ(togetherEntries(*scene), 0u);

    // Stops 0.1 s short of the limit; the next advance makes 239.9 + 0.1 = 240 and the pair ends,
    // so both a shorter and a longer timer would be caught.
    time.advance(239.9);
    EXPECT_TRUE(scene->isOwnerTogether());
    time.advance(0.1);
    EXPECT_TRUE(members(*scene).empty());
    EXPECT_FALSE(scene->togetherSession().activityLabel);
    EXPECT_FALSE(scene->roomRecord());
    // The entry opened at the start is closed in place: same id, same names, with the last field
    // now 0 instead of empty.
    EXPECT_EQ(scene->history()->entry(roomId)->kind,
        HistoryEntry::Kind::room("зубрим", { 1 }, { "ты", "Боря" }, 0));
}

TEST_F(ShelfSceneViewTogetherTest, AnAcceptedPairTakesTheActivityPhraseAndTheServersStart)
{
    auto scene = makeTogetherScene();
    scene->people()->setServerAuthoritativeTogether(true);
    // A start 600 s in the past makes the caption's time read 600 / 60 = "10m" right away. It
    // would differ if the scene used the moment of acceptance instead of the start it was given.
    const vidar::Date start { date.sinceReferenceDate - 600 };
    // No request came before, so there is no custom label to take over and the caption uses the
    // activity's phrase, "пьёте кофе".
    scene->acceptTogether(4, TogetherActivity::coffee, start);
    EXPECT_EQ(caption(*scene), "ты и Даша · пьёте кофе");
    EXPECT_EQ(scene->togetherCaption()->time(), "10m");
    // The server ends it, never a local timer.
    time.advance(1000);
    // 1000 s is far past the 240 s after which a pair ends in mock mode, so a timer armed by
    // mistake would have fired by now.
    EXPECT_TRUE(scene->isOwnerTogether());
    scene->endTogether();
    EXPECT_TRUE(members(*scene).empty());
}

// Checks that the friend index is validated before anything is torn down. If the order were
// reversed, an acceptance from index 6 would already have ended the shown pair and dropped the
// request.
TEST_F(ShelfSceneViewTogetherTest, AcceptingAListFriendChangesNothingEvenAShownServerPair)
{
    auto scene = makeTogetherScene();
    scene->people()->setServerAuthoritativeTogether(true);
    scene->requestTogether(2, TogetherActivity::work, std::nullopt);
    scene->startRoom(
        { 0, 1 }, TogetherActivity::work, std::nullopt, date, Occupancy { 2, 5 }, false, std::nullopt, 24);
    // A copy, not a reference, because the scene's own value is gone after the later acceptance
    // and the comparison must still hold the original room.
    const auto server = *scene->shownRoom();
    // startRoom alone leaves the room looking like a local session. Setting remotePairShown marks
    // it as the server's pair, the state that the acceptances below have to treat differently.
    ShelfSceneProbe::togetherSession(*scene).remotePairShown = server;

    scene->acceptTogether(6, TogetherActivity::work, std::nullopt);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 0, 1 }));
    EXPECT_EQ(scene->remotePairShown(), server);
    EXPECT_TRUE(scene->people()->pendingInvite());

    // A shelf friend's acceptance ends the server pair first without running the pair choice, which
    // would put the listed pair on the card and write it to the history.
    test::ShelfSceneProbe::listPairs(
        *scene, { RemoteRoom::pair(2, 3, TogetherActivity::lofi, std::nullopt, date) });
    // The single entry was written by startRoom for friends 0 and 1. Listing the pair of 2 and 3
    // added nothing, so a later rise in the count would come from the acceptance.
    ASSERT_EQ(togetherEntries(*scene), 1u);
    // Friend 0 is a member of the pair on the card and is accepted all the same, because that pair
    // is the server's. In a local session the same overlap is refused, as the next test shows.
    scene->acceptTogether(0, TogetherActivity::work, std::nullopt);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 0 }));
    EXPECT_FALSE(scene->remotePairShown());
    EXPECT_FALSE(scene->shownRoom());
    EXPECT_EQ(togetherEntries(*scene), 1u);
    // The request to another friend is gone all the same.
    EXPECT_FALSE(scene->people()->pendingInvite());
}

// Two friends' session, two acceptances: overlap with the session's members blocks the pair, no
// overlap replaces the session.
TEST_F(ShelfSceneViewTogetherTest, AFriendAlreadyShownInALocalSessionIsNotPairedAgain)
{
    auto scene = makeTogetherScene();
    scene->startTogether(1, 2, TogetherActivity::work, std::nullopt, std::nullopt, 24);
    scene->acceptTogether(2, TogetherActivity::work, std::nullopt);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 1, 2 }));
    // A friend outside it replaces the friends' session.
    scene->acceptTogether(3, TogetherActivity::work, std::nullopt);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 5, 3 }));
    // The friends' room must be forgotten along with its place on the card, otherwise the scene
    // would still hold a room that is no longer shown.
    EXPECT_FALSE(scene->shownRoom());
}

// First the member lists that must be rejected, then one valid room followed from display to the
// end of its hold.
TEST_F(ShelfSceneViewTogetherTest, FriendsSessionsAreCheckedShownLoggedAndEndedAfterTheirHold)
{
    auto scene = makeTogetherScene();
    // The rejected lists all run on one scene without clearing it between cases, which works
    // because a refusal leaves the card empty. Index 5 is the owner and 7 lies beyond the five
    // shelf slots.
    struct Refused {
        const char* name;
        std::vector<int64_t> members;
    };
    for (const auto& c : { Refused { "nobody", {} }, Refused { "a repeated member", { 2, 2 } },
             Refused { "the owner", { 1, 5 } }, Refused { "a list friend", { 1, 7 } },
             Refused { "a negative index", { -1, 2 } } }) {
        SCOPED_TRACE(c.name);
        scene->startRoom(c.members, TogetherActivity::work, std::nullopt, std::nullopt, std::nullopt, false,
            std::nullopt, 24);
        EXPECT_TRUE(members(*scene).empty());
    }
    // startTogether has to reject a repeated member just as startRoom does for { 2, 2 }.
    scene->startTogether(3, 3, TogetherActivity::work, std::nullopt, std::nullopt, 24);
    EXPECT_TRUE(members(*scene).empty());
    EXPECT_EQ(togetherEntries(*scene), 0u);

    // Occupancy says 4 of 6 while three members are named: the count is passed on as given and is
    // not derived from the member list.
    scene->startRoom(
        { 0, 2, 3 }, TogetherActivity::study, "  ", std::nullopt, Occupancy { 4, 6 }, true, "room-7", 24);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 0, 2, 3 }));
    EXPECT_EQ(scene->together()->occupancy(), (vidar::TogetherCardView::Occupancy { .count = 4, .cap = 6 }));
    // The room keeps the blank label "  " untouched; it is treated as missing only when the
    // caption is worded, which then uses "учатся". The absent start has been filled with the
    // current date.
    EXPECT_EQ(scene->shownRoom(),
        RemoteRoom::make({ 0, 2, 3 }, 4, 6, true, "room-7", TogetherActivity::study, "  ", date));
    EXPECT_EQ(caption(*scene), "Аня, Вера и Гоша · учатся");
    EXPECT_EQ(scene->togetherWord(), "зайти");
    ASSERT_EQ(togetherEntries(*scene), 1u);
    const auto& entry = scene->history()->entries().back();
    EXPECT_EQ(entry.friendIndex, 0);
    EXPECT_EQ(entry.name, "Аня");
    EXPECT_FALSE(entry.mine);
    // A Together entry names two people. The first member, Аня, is the entry's friend and the
    // second, Вера, its partner; Гоша appears in the caption but not here.
    EXPECT_EQ(entry.kind, HistoryEntry::Kind::together(2, "Вера", "учатся"));

    // The hold passed to startRoom is 24 s. At 23.9 s the room is still shown, and the last 0.1 s
    // removes the card's members, the room and the pill's word together.
    time.advance(23.9);
    EXPECT_FALSE(members(*scene).empty());
    time.advance(0.1);
    EXPECT_TRUE(members(*scene).empty());
    EXPECT_FALSE(scene->shownRoom());
    EXPECT_FALSE(scene->togetherWord());
}

// A known start serves to recognise a session already logged. Without one there is nothing to
// recognise it by, so repeating the call adds an entry.
TEST_F(ShelfSceneViewTogetherTest, AFriendsSessionWithAStartIsWrittenOnceWithoutOneEveryTime)
{
    auto scene = makeTogetherScene();
    const vidar::Date start { date.sinceReferenceDate - 30 };
    for (int i = 0; i < 2; ++i)
        scene->startRoom({ 1, 3 }, std::nullopt, "кино", start, std::nullopt, false, std::nullopt, 24);
    EXPECT_EQ(togetherEntries(*scene), 1u);
    // The entry is dated by the session's start, 30 s ago, and not by the moment it was shown.
    EXPECT_EQ(scene->history()->entries().back().ts, start);
    EXPECT_EQ(scene->togetherWord(), "постучаться");
    for (int i = 0; i < 2; ++i)
        scene->startRoom(
            { 1, 3 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, 24);
    // One entry from the two calls with a start plus two from the calls without: 1 + 2 = 3.
    EXPECT_EQ(togetherEntries(*scene), 3u);
    // With neither a label nor an activity the caption falls back to "вместе".
    EXPECT_EQ(caption(*scene), "Боря и Гоша · вместе");
}

TEST_F(ShelfSceneViewTogetherTest, NoSessionEndsByItselfInLiveMode)
{
    auto scene = makeTogetherScene();
    scene->people()->setServerAuthoritativeTogether(true);
    scene->startTogether(1, 2, TogetherActivity::lofi, std::nullopt, std::nullopt, 24);
    // 600 s is 25 times the 24 s hold given above, which has no effect once the server decides
    // when sessions end.
    time.advance(600);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 1, 2 }));
}

// Goes through endTogether in three situations: with nothing shown, with the owner's pair shown,
// and with a listed pair waiting to take over the card.
TEST_F(ShelfSceneViewTogetherTest, EndingReadsTheKnocksAndClearsTheSessionButKeepsARequest)
{
    auto scene = makeTogetherScene();
    // Nothing shown: nothing happens, not even the pair choice (which would show the listed pair).
    scene->people()->setServerAuthoritativeTogether(true);
    const auto listed = RemoteRoom::pair(3, 4, TogetherActivity::work, std::nullopt, date);
    test::ShelfSceneProbe::listPairs(*scene, { listed });
    scene->endTogether();
    EXPECT_TRUE(members(*scene).empty());
    // The list is emptied again, so that ending the owner's pair further down leaves the card free
    // and does not bring up this pair.
    test::ShelfSceneProbe::listPairs(*scene, {});

    // A start two minutes back gives the caption a time to show, so that its disappearance at the
    // end can be checked.
    scene->acceptTogether(1, TogetherActivity::work, vidar::Date { date.sinceReferenceDate - 120 });
    scene->receiveInRoomBubble(1, "пока");
    ASSERT_EQ(scene->roomChat().size(), 1u);
    // While in a pair no request goes out; one already out is left to its answer.
    scene->requestTogether(2, TogetherActivity::coffee, std::nullopt);
    EXPECT_FALSE(scene->people()->pendingInvite());
    // The invite is set directly because requestTogether has just refused to make one during a
    // pair. This stands for a request that was already out when the pair began.
    scene->people()->setPendingInvite(
        ShelfSceneView::PendingInvite { .friendIndex = 2, .activity = TogetherActivity::coffee });
    // A knock is unread here and concerns the room; ending the session must read it, as nobody is
    // left to answer it there.
    const auto knock = put(*scene, { incoming(3, HistoryEntry::Kind::roomKnock("x")) }).front();
    ASSERT_TRUE(scene->togetherCaption()->time());
    scene->endTogether();
    EXPECT_TRUE(isRead(*scene, knock));
    EXPECT_FALSE(scene->togetherCaption()->time());
    // Without the time the caption returns to its resting place, so its position is checked as
    // well as its text.
    EXPECT_DOUBLE_EQ(scene->togetherCaption()->frame().maxY(), ShelfSceneView::togetherCaptionTop);
    EXPECT_FALSE(scene->togetherSession().startedAt);
    EXPECT_FALSE(scene->people()->ownerRoom());
    // The request to friend 2 survives, unlike on an acceptance, which clears any pending invite.
    EXPECT_TRUE(scene->people()->pendingInvite());
    EXPECT_TRUE(scene->roomChat().empty());
    EXPECT_FALSE(scene->together()->chatWrapper());

    // The end of a shown session lets the listed friends' pair back on the card.
    scene->acceptTogether(1, TogetherActivity::work, std::nullopt);
    // Listed while the owner's pair holds the card, the friends' pair has to wait; endTogether
    // then runs the pair choice and shows it.
    test::ShelfSceneProbe::listPairs(*scene, { listed });
    scene->endTogether();
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 3, 4 }));
    EXPECT_EQ(scene->remotePairShown(), listed);
}

// Leaving is for the owner's own session. With no session, or with one between friends,
// leaveTogether sends nothing and changes nothing.
TEST_F(ShelfSceneViewTogetherTest, TheOwnerLeavesThroughTheTrayThePillOrTheCall)
{
    auto scene = makeTogetherScene();
    scene->leaveTogether();
    scene->startTogether(1, 2, std::nullopt, std::nullopt, std::nullopt, 24);
    scene->leaveTogether();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 1, 2 }));

    // Three entry points must behave alike, so each runs through the same checks on one scene.
    // Leaving empties the card, which lets the next round accept a new pair.
    struct Way {
        const char* name;
        std::function<void(ShelfSceneView&)> leave;
    };
    const Way ways[] = {
        { "call", [](ShelfSceneView& s) { s.leaveTogether(); } },
        { "pill", [](ShelfSceneView& s) { s.panels().togetherEnd->onTap(); } },
        { "tray",
            [](ShelfSceneView& s) { s.panels().roomTray->onAction(vidar::CardActionTray::Action::leave); } },
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        calls.clear();
        scene->acceptTogether(4, TogetherActivity::work, std::nullopt);
        // Replaces the recorder with one that looks at the scene during the callback. It captures
        // the scene pointer by reference, so the scene does not hold itself alive through its own
        // callback.
        scene->onLeaveTogether = [&] {
            // Told before the card empties.
            calls.push_back(scene->isOwnerTogether() ? "leave while in" : "leave after");
        };
        way.leave(*scene);
        EXPECT_EQ(calls, (std::vector<std::string> { "leave while in" }));
        EXPECT_TRUE(members(*scene).empty());
    }
}

// The pill's action follows the room's open flag: false knocks, true joins. After a knock the
// owner stays outside, while a join puts the owner in at once.
TEST_F(ShelfSceneViewTogetherTest, ThePillOfAShownFriendsRoomWalksInOrKnocks)
{
    auto scene = makeTogetherScene();
    std::vector<std::string> doors;
    scene->onKnockRoom
        = [&](const std::optional<std::string>& id) { doors.push_back("knock " + id.value_or("—")); };
    scene->onJoinRoom
        = [&](const std::optional<std::string>& id) { doors.push_back("join " + id.value_or("—")); };
    // Nothing is shown yet, so a tap has no room to act on and neither callback runs.
    scene->panels().togetherEnd->onTap();
    EXPECT_TRUE(doors.empty());
    scene->startRoom({ 1, 2 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, "r-1", 24);
    scene->panels().togetherEnd->onTap();
    EXPECT_EQ(doors, (std::vector<std::string> { "knock r-1" }));
    EXPECT_FALSE(scene->isOwnerTogether());
    scene->endTogether();
    scene->startRoom({ 1, 2 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "r-2", 24);
    scene->panels().togetherEnd->onTap();
    EXPECT_EQ(doors.back(), "join r-2");
    EXPECT_TRUE(scene->isOwnerTogether());
    // Walking in or knocking goes through the room callbacks alone; no request, cancel or leave is
    // sent with it.
    EXPECT_TRUE(calls.empty());
}

// Deleting the note withdraws the request: the friend is told through onCancelTogether, and the
// local invite is cleared as it would be after a decline.
TEST_F(ShelfSceneViewTogetherTest, DeletingTheRequestNoteCancelsThenDeclines)
{
    auto scene = makeTogetherScene();
    scene->requestTogether(3, TogetherActivity::work, std::nullopt);
    scene->deleteSentNote(3);
    EXPECT_EQ(calls, (std::vector<std::string> { "request 3 work", "cancel 3" }));
    EXPECT_FALSE(scene->people()->pendingInvite());
}

TEST_F(ShelfSceneViewTogetherTest, RoomNamesAndWords)
{
    auto scene = makeTogetherScene();
    // An unknown index gives an empty name instead of being dropped, so the result keeps the
    // length and order of the input: 5, 0, 99 becomes "ты", "Аня", "".
    EXPECT_EQ(scene->roomNames({ 5, 0, 99 }), (std::vector<std::string> { "ты", "Аня", "" }));
    // A label of blanks with no activity leaves nothing to say, hence the general "вместе"; in the
    // second room the activity supplies the words.
    EXPECT_EQ(ShelfSceneView::roomWords(RemoteRoom::make({ 1 }, {}, 5, false, {}, {}, "  ", {})), "вместе");
    EXPECT_EQ(
        ShelfSceneView::roomWords(RemoteRoom::make({ 1 }, {}, 5, false, {}, TogetherActivity::lofi, {}, {})),
        "lo-fi");
}

} // namespace shelf_scene_view_together_test
