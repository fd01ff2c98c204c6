/*
 * Exercises the owner's room on a five-slot shelf from creation to the history entry it leaves,
 * and also the friends' rooms the owner can knock on or enter. The fixture builds a scene whose
 * outgoing callbacks append text lines to a shared list. Tests then play the server by calling
 * methods such as roomGuestJoined and compare that list with the card members, slot notes, notices
 * and history. Time is the fixture's date, which tests move by hand before ending a room, so
 * minutes and session limits are exact. Several tests build more than one scene, and those scenes
 * write into the same list.
 */
#include "ShelfSceneProbe.h"
#include "ShelfTouchFixture.h"
#include "cards/CaptionView.h"
#include "kit/Label.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"
#include "together/TogetherPickControls.h"
#include "together/TogetherPickPanel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace shelf_scene_owner_room_test {

using vidar::HistoryEntry;
using vidar::PingGesture;
using vidar::RemoteRoom;
using vidar::ShelfSceneView;
using vidar::TogetherActivity;
using CardNote = ShelfSceneView::CardNote;
using CardState = ShelfSceneView::CardState;
using Occupancy = vidar::TogetherCardView::Occupancy;

// Shelf slots run from 0 to 4, so the owner's id is the first number after them. It appears in
// member lists next to slot numbers, and no friend can have it.
constexpr int64_t kOwner = 5;

// Counts whole pieces rather than bytes, so a Cyrillic letter, which takes several bytes in UTF-8,
// still counts as one. The length limits below are checked in these units. Zero or negative times
// gives an empty string.
std::string repeat(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

// A five-slot shelf of named friends (the owner is 5) whose room callbacks are recorded.
class ShelfSceneOwnerRoomTest : public test::ShelfTouchTest {
protected:
    // The callbacks capture the fixture and write to its calls list, so a second scene in the same
    // test adds to what the first recorded. Tests that compare the entire list clear it first or
    // use one scene.
    std::shared_ptr<ShelfSceneView> makeRoomScene(bool dnd = false)
    {
        auto scene = makeScene(5, {}, std::nullopt, dnd);
        // The order fixes which name belongs to which slot, and expected notices depend on it: a
        // knock from slot 1 must produce the second name.
        std::vector<CardState> states;
        for (const char* name : { "Аня", "Боря", "Вера", "Гоша", "Даша" })
            states.push_back(CardState { .name = name, .mode = vidar::VitalMode::awake(1) });
        scene->apply(states);
        scene->onCreateRoom = [this](TogetherActivity a, const std::optional<std::string>& topic,
                                  const std::vector<int64_t>& invited, bool open) {
            // A missing topic is written as a dash, so it can't be confused with an empty string.
            // A study room without a topic, inviting 3 and 0 with the door open, reads "create
            // study — 3 0 open".
            std::string line = "create " + std::string(a.rawValue()) + " " + topic.value_or("—");
            for (auto i : invited)
                line.append(" ").append(std::to_string(i));
            calls.push_back(line + (open ? " open" : " closed"));
        };
        // Gets the guests that were accepted, not the ones asked for, so the recorded line shows
        // the result of the filtering in addGuests.
        scene->onInviteMoreToRoom = [this](const std::vector<int64_t>& added) {
            std::string line = "more";
            for (auto i : added)
                line.append(" ").append(std::to_string(i));
            calls.push_back(line);
        };
        scene->onCancelTogether = [this](int64_t f) { calls.push_back("cancel " + std::to_string(f)); };
        scene->onJoinRoom
            = [this](const std::optional<std::string>& id) { calls.push_back("join " + id.value_or("—")); };
        return scene;
    }
    static std::vector<int64_t> members(const ShelfSceneView& scene) { return scene.together()->members(); }
    // Gives nullopt when the slot has no note. A note of any other kind makes std::get throw,
    // which fails the test instead of passing as a missing label.
    static std::optional<std::string> note(const ShelfSceneView& scene, int64_t slot)
    {
        if (!scene.cardNotes().contains(slot))
            return std::nullopt;
        return std::get<CardNote::Together>(scene.cardNotes().at(slot).value).label;
    }
    // Returns copies in the log's order, so a result stays valid after the log changes, and a
    // later room sits behind an earlier one.
    static std::vector<HistoryEntry> entriesOf(const ShelfSceneView& scene, bool (*is)(const HistoryEntry&))
    {
        std::vector<HistoryEntry> result;
        std::ranges::copy_if(scene.history()->entries(), std::back_inserter(result), is);
        return result;
    }
    static bool isRoom(const HistoryEntry& e) { return e.kind.is<HistoryEntry::Kind::Room>(); }
    static bool isKnock(const HistoryEntry& e) { return e.kind.isRoomKnock(); }
    static bool playing(const ShelfSceneView& scene, int64_t member)
    {
        return dynamic_cast<const vidar::KawaiiRig&>(*scene.together()->rigs()[static_cast<size_t>(member)])
            .isPlayingGesture();
    }
    // A friends' room of slots 1 and 2 shown on the card.
    static void showFriendsRoom(ShelfSceneView& scene, bool open, int64_t count = 2,
        std::optional<std::string> roomId = "r-1", std::optional<std::string> label = std::nullopt)
    {
        // The occupancy count is separate from the two members shown. A test can therefore present
        // a full room of 5 while slots 1 and 2 are still the visible ones.
        scene.startRoom({ 1, 2 }, TogetherActivity::study, label, std::nullopt,
            ShelfSceneView::RoomOccupancy { .count = count, .cap = 5 }, open, roomId, 24);
    }

    // Outgoing requests in the order they were sent. Order matters where one request has to come
    // before another, such as a cancel before a create.
    std::vector<std::string> calls;
};

// Covers the filtering of guests, the withdrawal of a waiting pair request, and the state a new
// room starts with.
TEST_F(ShelfSceneOwnerRoomTest, CreatingARoomKeepsFourFreeShelfGuestsAndShowsTheOwnerAlone)
{
    auto scene = makeRoomScene();
    // Slot 4 sits in a friends' pair of the server's list.
    test::ShelfSceneProbe::listPairs(*scene, { RemoteRoom::pair(4, 4, std::nullopt, std::nullopt, date) });
    // Leaves a pair request to slot 0 pending, so creating the room has something to withdraw.
    // Slot 0 can still be invited to the room afterwards.
    scene->requestTogether(0, TogetherActivity::coffee, std::nullopt);
    // The guest list is filtered in order: the second 3 is a duplicate, 9 is no shelf slot and 4
    // is taken by the listed pair. That leaves 3, 0, 1, 2, exactly the four seats beside the
    // owner. The blank topic becomes no topic.
    ASSERT_TRUE(scene->createRoom(TogetherActivity::study, "  ", { 3, 3, 9, 4, 0, 1, 2 }, true));

    // The cancel must come before the create, so the old request is gone by the time the room is
    // announced.
    EXPECT_EQ(calls, (std::vector<std::string> { "cancel 0", "create study — 3 0 1 2 open" }));
    EXPECT_FALSE(scene->people()->pendingInvite());
    ASSERT_TRUE(scene->people()->ownerRoom());
    EXPECT_EQ(*scene->people()->ownerRoom(),
        (ShelfSceneView::OwnerRoom { .activity = TogetherActivity::study,
            .topic = std::nullopt,
            .openDoor = true,
            .invited = { 3, 0, 1, 2 } }));
    // Invited friends are not members yet. They get a note on their own card and join the member
    // list when roomGuestJoined reports them.
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { kOwner }));
    EXPECT_EQ(scene->together()->occupancy(), (Occupancy { .count = 1, .cap = 5 }));
    // The same activity is worded in two ways: the owner's card addresses those inside the room,
    // while the invitation notes checked below use the infinitive.
    EXPECT_EQ(scene->togetherSession().activityLabel, "учитесь");
    EXPECT_EQ(scene->togetherSession().startedAt, date);
    for (int64_t guest : { 3, 0, 1, 2 })
        EXPECT_EQ(note(*scene, guest), "учиться") << guest;
    EXPECT_FALSE(note(*scene, 4));
    // The room's history entry is open from the start.
    ASSERT_EQ(entriesOf(*scene, isRoom).size(), 1u);
    // Seen starts with the owner alone. Invited guests are added when they arrive, which later
    // decides whether an empty room is worth keeping in the history.
    EXPECT_EQ(scene->roomRecord()->seen, (std::vector<int64_t> { kOwner }));

    // In the room the owner cannot assemble another one.
    EXPECT_FALSE(scene->createRoom(TogetherActivity::work, std::nullopt, { 4 }, false));
    EXPECT_EQ(scene->studioNotice(), "ты уже в комнате");
    // Still the cancel and the create from above: the refused second room sent nothing out.
    EXPECT_EQ(calls.size(), 2u);
}

// Seventy letters go in and sixty must come out everywhere the topic is used: the stored room, the
// invitation note, the card label and the outgoing request. Cutting it in just one of these places
// would let them disagree.
TEST_F(ShelfSceneOwnerRoomTest, ATopicIsTrimmedCutAndNamesTheRoom)
{
    auto scene = makeRoomScene();
    ASSERT_TRUE(scene->createRoom(TogetherActivity::lofi, repeat("ж", 70), { 1 }, false));
    EXPECT_EQ(scene->people()->ownerRoom()->topic, repeat("ж", 60));
    EXPECT_EQ(note(*scene, 1), repeat("ж", 60));
    EXPECT_EQ(scene->togetherSession().activityLabel, repeat("ж", 60));
    EXPECT_EQ(calls.back(), "create lofi " + repeat("ж", 60) + " 1 closed");
}

// Free seats are counted from the people in the room. Invitations still out don't reserve a seat.
TEST_F(ShelfSceneOwnerRoomTest, MoreGuestsFillOnlyTheFreeSeats)
{
    auto scene = makeRoomScene();
    scene->createRoom(TogetherActivity::work, std::nullopt, { 0, 1 }, false);
    scene->roomGuestJoined(0);
    scene->roomGuestJoined(1);
    EXPECT_EQ(scene->addGuests({ 2, 3 }), (std::vector<int64_t> { 2, 3 }));
    ASSERT_EQ(members(*scene).size(), 3u);
    // Drops the earlier create and invite lines, so the comparison below sees just the next
    // request.
    calls.clear();
    // Three on the card and two invitations out: two more seats all the same.
    EXPECT_EQ(scene->addGuests({ 2, 0, 4, 4, 9 }), (std::vector<int64_t> { 4 }));
    EXPECT_EQ(calls, (std::vector<std::string> { "more 4" }));
    EXPECT_EQ(note(*scene, 4), "работаете");
    scene->roomGuestJoined(2);
    scene->roomGuestJoined(3);
    ASSERT_EQ(members(*scene).size(), 5u);
    // With five inside, nothing is accepted and no request goes out, so calls keeps its single
    // line.
    EXPECT_TRUE(scene->addGuests({ 4 }).empty());
    EXPECT_EQ(calls.size(), 1u);
    // A sixth arrival is ignored.
    scene->roomGuestJoined(4);
    EXPECT_EQ(members(*scene).size(), 5u);
}

// Follows one room through arrivals, a decline and departures, checking that the member list, the
// open invitations and the record each change by their own rule.
TEST_F(ShelfSceneOwnerRoomTest, GuestsArriveLeaveAndDecline)
{
    auto scene = makeRoomScene();
    scene->createRoom(TogetherActivity::lofi, "вечер", { 0, 1 }, true);
    scene->roomGuestJoined(0);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { kOwner, 0 }));
    EXPECT_EQ(scene->together()->occupancy(), (Occupancy { .count = 2, .cap = 5 }));
    // Arrival uses up the invitation: the note leaves the card and the slot leaves the invited
    // list, while the invitation to slot 1 stays open.
    EXPECT_FALSE(note(*scene, 0));
    EXPECT_EQ(scene->people()->ownerRoom()->invited, (std::vector<int64_t> { 1 }));
    EXPECT_EQ(scene->togetherSession().roomTraffic->member, 0);
    // Never invited: the server is the judge.
    scene->roomGuestJoined(3);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { kOwner, 0, 3 }));
    scene->roomInviteDeclined(1);
    EXPECT_TRUE(scene->people()->ownerRoom()->invited.empty());
    EXPECT_FALSE(note(*scene, 1));
    scene->roomGuestLeft(0);
    // A report that the owner left as a guest changes nothing. The owner's own exit goes through
    // leaveTogether or endTogether.
    scene->roomGuestLeft(kOwner);
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { kOwner, 3 }));
    // Room traffic now describes a departure. After the first arrival it named slot 0 as the one
    // who moved.
    EXPECT_FALSE(scene->togetherSession().roomTraffic->joined);
    // The record keeps whoever was seen.
    EXPECT_EQ(scene->roomRecord()->seen, (std::vector<int64_t> { kOwner, 0, 3 }));
    // Outside a room nobody joins.
    scene->endTogether();
    scene->roomGuestJoined(2);
    EXPECT_TRUE(members(*scene).empty());
}

// A room brought back by the server goes through the same cleaning of topic, members and
// invitations as a new one, but keeps the start time it is given.
TEST_F(ShelfSceneOwnerRoomTest, ARestoredRoomShowsItsMembersAndContinuesTheRecord)
{
    auto scene = makeRoomScene();
    scene->createRoom(TogetherActivity::work, "курсач", { 1 }, false);
    const auto first = scene->roomRecord()->id;
    // The owner's pair request is withdrawn when the room comes back.
    scene->endTogether();
    // Thirty seconds before the current time, so a restore that used the present moment instead
    // would be noticed.
    const auto started = vidar::Date { date.sinceReferenceDate - 30 };
    scene->requestTogether(4, TogetherActivity::coffee, std::nullopt);
    calls.clear();
    // Among the members, 9 is no slot and the second 1 is a duplicate, which leaves 1. Among the
    // invitations, 1 is already inside and -1 is no slot, which leaves 2. The spaces around the
    // topic are trimmed.
    ASSERT_TRUE(scene->restoreOwnerRoom(
        TogetherActivity::work, " курсач ", true, { 1, 9, 1 }, { 1, 2, -1 }, started));
    EXPECT_EQ(calls, (std::vector<std::string> { "cancel 4" }));
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { kOwner, 1 }));
    EXPECT_EQ(scene->people()->ownerRoom()->invited, (std::vector<int64_t> { 2 }));
    EXPECT_EQ(note(*scene, 2), "курсач");
    EXPECT_EQ(scene->togetherSession().startedAt, started);
    // The restored record lists slot 2 as seen although it is still only invited, unlike a freshly
    // created room, whose record starts with the owner alone.
    EXPECT_EQ(scene->roomRecord()->seen, (std::vector<int64_t> { kOwner, 1, 2 }));
    // The owner is already in a room, so a second restore is refused.
    EXPECT_FALSE(scene->restoreOwnerRoom(TogetherActivity::idle, std::nullopt, false, {}, {}, std::nullopt));
    // The first room ended at once with nobody in it, so its entry was dropped and the restored
    // room has to open a new one.
    EXPECT_NE(scene->roomRecord()->id, first);
}

// Both ways out must clear the notes, because a note left behind would show an invitation to a
// room that no longer exists.
TEST_F(ShelfSceneOwnerRoomTest, EndingTheRoomTakesItsOpenInvitationsOffTheCards)
{
    struct Case {
        const char* how;
        std::function<void(ShelfSceneView&)> end;
    };
    const Case cases[] = {
        { "the owner leaves", [](ShelfSceneView& s) { s.leaveTogether(); } },
        { "the server ends it", [](ShelfSceneView& s) { s.endTogether(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        auto scene = makeRoomScene();
        scene->createRoom(TogetherActivity::work, "созвон", { 1, 2, 3 }, false);
        // Leaves a mix of guests: 1 has arrived, 3 has declined, 2 is still invited from the start
        // and 4 was added later. The open invitations are therefore 2 and 4, one from each way of
        // inviting.
        scene->roomGuestJoined(1);
        scene->roomInviteDeclined(3);
        scene->addGuests({ 4 });
        ASSERT_EQ(note(*scene, 2), "созвон");
        ASSERT_EQ(note(*scene, 4), "созвон");
        c.end(*scene);
        EXPECT_EQ(note(*scene, 2), std::nullopt);
        EXPECT_EQ(note(*scene, 4), std::nullopt);
        // The note's place in the scene must go together with its text, so nothing is left there
        // for a slot without a note.
        EXPECT_FALSE(scene->noteSceneRect(2));

        // The same room back from the server brings its open invitation back.
        scene->restoreOwnerRoom(TogetherActivity::work, "созвон", false, { 1 }, { 2 }, std::nullopt);
        EXPECT_EQ(note(*scene, 2), "созвон");
        c.end(*scene);
        EXPECT_EQ(note(*scene, 2), std::nullopt);

        // A pair request the owner sends afterwards keeps its note.
        scene->requestTogether(0, TogetherActivity::coffee, std::nullopt);
        EXPECT_EQ(note(*scene, 0), "кофе");
    }
}

// Do not disturb silences the notice on the card, while the history entry and the onKnock callback
// work the same in both passes.
TEST_F(ShelfSceneOwnerRoomTest, KnocksOnTheOwnersRoomAreWrittenOnceAndAnnounced)
{
    for (bool dnd : { false, true }) {
        SCOPED_TRACE(dnd);
        auto scene = makeRoomScene(dnd);
        std::vector<HistoryEntry> knocked;
        scene->onKnock = [&](const HistoryEntry& e) { knocked.push_back(e); };
        scene->createRoom(TogetherActivity::work, std::nullopt, { 2 }, false);
        scene->roomGuestJoined(2);
        scene->addGuests({ 3 });
        scene->receiveRoomKnock(1, std::nullopt);
        // A second knock from the same friend adds neither an entry nor a callback, even with a
        // different label.
        scene->receiveRoomKnock(1, "другое");
        // Already in the room, already invited, not a shelf slot: nothing.
        scene->receiveRoomKnock(2, std::nullopt);
        scene->receiveRoomKnock(3, std::nullopt);
        scene->receiveRoomKnock(7, std::nullopt);
        const auto entries = entriesOf(*scene, isKnock);
        ASSERT_EQ(entries.size(), 1u);
        // The knock came without a label, so the entry takes the room's own name, here the
        // activity wording because the room has no topic.
        EXPECT_EQ(entries[0].kind, HistoryEntry::Kind::roomKnock("работаете"));
        EXPECT_EQ(entries[0].friendIndex, 1);
        EXPECT_FALSE(entries[0].readAt);
        EXPECT_EQ(knocked.size(), 1u);
        EXPECT_EQ(
            scene->roomNotice(), dnd ? std::nullopt : std::optional<std::string>("Боря просится в комнату"));
        // The room's end reads the knocks left.
        scene->endTogether();
        EXPECT_TRUE(scene->history()->entries().back().readAt || entriesOf(*scene, isKnock)[0].readAt);
    }
}

// Each refusal has its own notice, and the order of the steps below sets up the state that
// triggers it.
TEST_F(ShelfSceneOwnerRoomTest, LettingInExplainsEveryRefusal)
{
    auto scene = makeRoomScene();
    // There is no room yet, so the answer goes to the studio notice. The later answers appear as
    // room notices, because a card is being shown by then.
    test::ShelfSceneProbe::letIn(*scene, 1);
    EXPECT_EQ(scene->studioNotice(), "этой комнаты уже нет");
    // In a pair there is no room to invite into.
    scene->acceptTogether(0, TogetherActivity::work, std::nullopt);
    test::ShelfSceneProbe::letIn(*scene, 1);
    EXPECT_EQ(scene->roomNotice(), "в комнате уже 2 — мест нет");
    scene->endTogether();

    scene->createRoom(TogetherActivity::work, std::nullopt, { 2 }, false);
    scene->roomGuestJoined(0);
    test::ShelfSceneProbe::letIn(*scene, 0);
    EXPECT_EQ(scene->roomNotice(), "Аня уже здесь");
    test::ShelfSceneProbe::letIn(*scene, 2);
    EXPECT_EQ(scene->roomNotice(), "Вера уже позван");
    calls.clear();
    // Slot 3 is neither inside nor invited, so letting in behaves like an invitation: one request
    // goes out and the card gets the room's name.
    test::ShelfSceneProbe::letIn(*scene, 3);
    EXPECT_EQ(calls, (std::vector<std::string> { "more 3" }));
    EXPECT_EQ(note(*scene, 3), "работаете");
}

// Each case gives a friends' room, whether a knock handler is set and whether the server is in
// charge, then the expected result and the notice shown.
TEST_F(ShelfSceneOwnerRoomTest, KnockingOnAFriendsRoomTellsWhatHappened)
{
    struct Case {
        const char* name;
        bool bound;
        int64_t count;
        std::optional<std::string> roomId;
        std::optional<std::string> label;
        bool sent;
        std::optional<std::string> notice;
        bool live = false;
    };
    // Longer than the notice allows: the case below expects 21 letters and an ellipsis, so the
    // quoted name takes up 22 characters.
    const std::string words30 = repeat("с", 30);
    const Case cases[] = {
        { "sent", true, 2, "r-1", std::nullopt, true, "постучались в «учиться»" },
        { "long words", true, 2, "r-1", words30, true, "постучались в «" + repeat("с", 21) + "…»" },
        { "full", true, 5, "r-1", std::nullopt, false, "в комнате уже 5 — мест нет" },
        { "unbound", false, 2, "r-1", std::nullopt, false, "в закрытую дверь пока не постучаться" },
        { "the server's pair has no room", true, 2, std::nullopt, std::nullopt, false,
            "в закрытую дверь пока не постучаться", true },
        { "the server's room", true, 2, "r-1", std::nullopt, true, "постучались в «учиться»", true },
        // The simulation's rooms never carry an id; its host answers all the same.
        { "a simulated room", true, 2, std::nullopt, std::nullopt, true, "постучались в «учиться»" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeRoomScene();
        // Decides how a missing room id is read. With the server in charge it means there is no
        // room to knock on; in the simulation the knock goes through without one.
        scene->people()->setServerAuthoritativeTogether(c.live);
        // No friends' room is on the card yet, so there is nothing to knock on.
        EXPECT_FALSE(scene->knockRoom());
        std::vector<std::string> knocks;
        if (c.bound)
            scene->onKnockRoom
                = [&](const std::optional<std::string>& id) { knocks.push_back(id.value_or("—")); };
        showFriendsRoom(*scene, false, c.count, c.roomId, c.label);
        EXPECT_EQ(scene->knockRoom(), c.sent);
        EXPECT_EQ(scene->studioNotice(), c.notice);
        // A refused knock must not reach the handler, and a successful one reaches it exactly
        // once.
        EXPECT_EQ(knocks.size(), c.sent ? 1u : 0u);
        // A knock changes nothing on the card.
        EXPECT_EQ(members(*scene), (std::vector<int64_t> { 1, 2 }));
    }
}

// The argument of enterRoom says whether the host has opened the door. With false, the room's own
// door decides between walking in and knocking.
TEST_F(ShelfSceneOwnerRoomTest, WalkingInJoinsTheFriendsRoom)
{
    auto scene = makeRoomScene();
    std::vector<std::string> knocks;
    scene->onKnockRoom = [&](const std::optional<std::string>& id) { knocks.push_back(id.value_or("—")); };
    EXPECT_FALSE(scene->enterRoom(false));
    // Four people are counted although two are shown, and the blank label must end up as no topic
    // once the owner is inside.
    showFriendsRoom(*scene, false, 4, "r-9", " ");
    // A closed door is knocked on instead.
    EXPECT_TRUE(scene->enterRoom(false));
    EXPECT_EQ(knocks, (std::vector<std::string> { "r-9" }));
    EXPECT_FALSE(scene->isOwnerTogether());
    // The host opened: walking in.
    EXPECT_TRUE(scene->enterRoom(true));
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { 1, 2, kOwner }));
    // The owner is added to the reported count, 4 + 1 = 5, not to the three members visible on the
    // card.
    EXPECT_EQ(scene->together()->occupancy(), (Occupancy { .count = 5, .cap = 5 }));
    EXPECT_FALSE(scene->shownRoom());
    // The owner takes over the room's activity and closed door, with no open invitations. Being
    // let in once doesn't open the door for others.
    EXPECT_EQ(*scene->people()->ownerRoom(),
        (ShelfSceneView::OwnerRoom {
            .activity = TogetherActivity::study, .topic = std::nullopt, .openDoor = false, .invited = {} }));
    EXPECT_EQ(calls.back(), "join r-9");
    // The record puts the owner first, while the card keeps the friends first and adds the owner
    // at the end.
    EXPECT_EQ(scene->roomRecord()->seen, (std::vector<int64_t> { kOwner, 1, 2 }));
    // Inside, no friends' room is shown any more: nothing to walk into.
    EXPECT_FALSE(scene->enterRoom(true));
    EXPECT_EQ(members(*scene).size(), 3u);

    // A room without an activity is entered as idle; a full one is refused.
    auto other = makeRoomScene();
    other->startRoom({ 3, 4 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true, "r-2", 24);
    EXPECT_TRUE(other->enterRoom(false));
    EXPECT_EQ(other->people()->ownerRoom()->activity, TogetherActivity::idle);
    // The door is open here, so it is the count of 5 that causes the refusal.
    auto full = makeRoomScene();
    showFriendsRoom(*full, true, 5);
    EXPECT_FALSE(full->enterRoom(false));
    EXPECT_EQ(full->studioNotice(), "в комнате уже 5 — мест нет");
}

// Opening the panel on a member of an open room makes an offer in a notice instead, with the name
// cut as in knock notices.
TEST_F(ShelfSceneOwnerRoomTest, TheOfferToWalkInLiftsTheCardForSixSeconds)
{
    auto scene = makeRoomScene();
    showFriendsRoom(*scene, true, 2, "r-1", repeat("б", 30));
    scene->openTogetherPanel(2, std::nullopt);
    EXPECT_EQ(scene->studioNotice(), "Вера в «" + repeat("б", 21) + "…» — зайти к ним?");
    EXPECT_FALSE(scene->panels().togetherPick->isShown());
    EXPECT_TRUE(scene->pairHovered());
    EXPECT_TRUE(scene->isRoomOfferArmed());
    // Stops just short of the limit: 5.9 seconds keeps the card lifted, and another 0.2 makes 6.1
    // and lowers it.
    time.advance(5.9);
    EXPECT_TRUE(scene->pairHovered());
    time.advance(0.2);
    EXPECT_FALSE(scene->pairHovered());
    EXPECT_EQ(scene->together()->hoverTarget, 0);

    // A member of a closed room gets the panel, with the friend picked.
    auto closed = makeRoomScene();
    showFriendsRoom(*closed, false);
    closed->openTogetherPanel(2, TogetherActivity::coffee);
    EXPECT_TRUE(closed->panels().togetherPick->isShown());
    EXPECT_FALSE(closed->panels().togetherPick->addMode());
    // No guest is preselected for a friend who is already in a room, whereas opening the panel on
    // a free slot selects that slot.
    EXPECT_EQ(closed->panels().togetherPick->invited(), (std::vector<int64_t> {}));
    EXPECT_EQ(closed->panels().togetherPick->activity(), TogetherActivity::coffee);
}

// Checks who can be offered in three situations, and follows one pick through to the outgoing
// create request.
TEST_F(ShelfSceneOwnerRoomTest, TheNewRoomPanelOffersFreeFriendsAndCreatesTheRoom)
{
    auto scene = makeRoomScene();
    scene->startRoom(
        { 1, 2 }, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, std::nullopt, 24);
    test::ShelfSceneProbe::listPairs(*scene,
        { RemoteRoom::make({ 3, 4, 0 }, std::nullopt, 5, true, "r", std::nullopt, std::nullopt, date) });
    // Mock mode offers every slot not on the card and not one of a pair's two.
    std::vector<int64_t> offered;
    for (const auto& guest : scene->roomGuestOptions())
        offered.push_back(guest.slot);
    // Slots 1 and 2 are on the card, and 3 and 4 are the first two of the listed room. Slot 0, its
    // third member, is still offered.
    EXPECT_EQ(offered, (std::vector<int64_t> { 0 }));
    // Both the list and the card must be cleared before the panel opens, otherwise fewer than five
    // guests would be offered.
    test::ShelfSceneProbe::listPairs(*scene, {});
    scene->endTogether();
    scene->openTogetherPanel(1, std::nullopt);
    ASSERT_TRUE(scene->panels().togetherPick->isShown());
    EXPECT_EQ(scene->panels().togetherPick->guests().size(), 5u);
    EXPECT_EQ(scene->panels().togetherPick->guests()[0],
        (vidar::TogetherPickPanel::Guest { .slot = 0, .name = "Аня", .awake = true }));
    EXPECT_EQ(scene->panels().togetherPick->invited(), (std::vector<int64_t> { 1 }));
    EXPECT_EQ(scene->hoveredIndex(), 1);
    scene->panels().togetherPick->toggle(3);
    scene->panels().togetherPick->assembleButton()->onTap();
    EXPECT_FALSE(scene->panels().togetherPick->isShown());
    // Slot 1 was preselected by opening the panel on it and 3 was toggled by hand. No activity was
    // chosen, so the room is created as idle.
    EXPECT_EQ(calls.back(), "create idle — 1 3 closed");
    EXPECT_EQ(members(*scene), (std::vector<int64_t> { kOwner }));

    // A live shelf offers only slots with a friend.
    auto live = makeRoomScene();
    live->onSetFriendOnShelf = [](int64_t, bool) {};
    // Slot 1 has no id and the list stops after slot 2, so 1, 3 and 4 are not offered.
    live->applyFriendIds({ core::Uuid {}, std::nullopt, core::randomUuid() }, {});
    offered.clear();
    for (const auto& guest : live->roomGuestOptions())
        offered.push_back(guest.slot);
    EXPECT_EQ(offered, (std::vector<int64_t> { 0, 2 }));
}

// The panel opens in add mode for an existing room. Without a room, as in the first call, it stays
// closed.
TEST_F(ShelfSceneOwnerRoomTest, TheInvitePanelOffersTheRestWithTheFreeSeats)
{
    auto scene = makeRoomScene();
    scene->openRoomInvitePanel();
    EXPECT_FALSE(scene->panels().togetherPick->isShown());
    scene->createRoom(TogetherActivity::work, std::nullopt, { 0, 1, 2 }, false);
    scene->roomGuestJoined(0);
    scene->roomGuestJoined(1);
    // Three in the room, slot 2 invited: 3 and 4 are left, with two seats.
    scene->openRoomInvitePanel();
    ASSERT_TRUE(scene->panels().togetherPick->isShown());
    EXPECT_TRUE(scene->subIsRoom());
    EXPECT_TRUE(scene->panels().togetherPick->addMode());
    // Two seats because 5 - 3 = 2. The invitation to slot 2 takes that friend off the guest list
    // but doesn't use up a seat.
    EXPECT_EQ(scene->panels().togetherPick->seatsLeft(), 2);
    EXPECT_EQ(scene->panels().togetherPick->guests().size(), 2u);
    EXPECT_EQ(scene->panels().togetherPick->frame().origin,
        scene->roomSubPanelOrigin(scene->panels().togetherPick->frame().size));
    scene->panels().togetherPick->toggle(4);
    scene->panels().togetherPick->commit();
    EXPECT_EQ(calls.back(), "more 4");
    EXPECT_FALSE(scene->panels().togetherPick->isShown());
    scene->addGuests({ 3 });
    scene->openRoomInvitePanel();
    // Slots 2, 3 and 4 are all invited by now and 0 and 1 are inside. Seats remain, but nobody is
    // left to ask.
    EXPECT_EQ(scene->roomNotice(), "звать больше некого");
    scene->roomGuestJoined(3);
    scene->roomGuestJoined(4);
    scene->openRoomInvitePanel();
    // Two more arrivals bring the room to five, so the reason changes from having nobody to ask to
    // having no seats.
    EXPECT_EQ(scene->roomNotice(), "в комнате уже 5 — мест нет");
}

// The room can change while the panel is open, so the pick is checked again on commit. The panel
// closes either way, and the notice explains why nothing was sent.
TEST_F(ShelfSceneOwnerRoomTest, APickThatInvitesNobodySaysWhy)
{
    struct Case {
        const char* what;
        std::function<void(ShelfSceneView&)> meanwhile;
        std::string notice;
    };
    const Case cases[] = {
        { "the room ended", [](ShelfSceneView& s) { s.endTogether(); }, "этой комнаты уже нет" },
        { "a pair instead of the room",
            [](ShelfSceneView& s) {
                s.endTogether();
                s.acceptTogether(0, TogetherActivity::coffee, std::nullopt);
            },
            "звать ещё можно только в комнату" },
        { "the room filled up",
            [](ShelfSceneView& s) {
                // These four were never invited, yet the server's word seats them. With the owner
                // that makes five, so the pick of slot 4 comes too late.
                for (int64_t guest : { 0, 1, 2, 3 })
                    s.roomGuestJoined(guest);
            },
            "в комнате уже 5 — мест нет" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = makeRoomScene();
        scene->createRoom(TogetherActivity::work, std::nullopt, {}, false);
        calls.clear();
        scene->openRoomInvitePanel();
        ASSERT_TRUE(scene->panels().togetherPick->isShown());
        ASSERT_TRUE(scene->panels().togetherPick->toggle(4));
        c.meanwhile(*scene);
        scene->panels().togetherPick->commit();
        EXPECT_FALSE(scene->panels().togetherPick->isShown());
        EXPECT_EQ(scene->studioNotice(), c.notice);
        EXPECT_EQ(note(*scene, 4), std::nullopt);
        EXPECT_TRUE(calls.empty());
    }
}

// The left margin of 4 is applied first and the right one last, so the right edge wins when a
// panel can't satisfy both.
TEST_F(ShelfSceneOwnerRoomTest, ARoomSubPanelKeepsInsideTheShelfRightEdgeLast)
{
    auto scene = makeRoomScene();
    const double width = scene->frame().width();
    // A panel 40 wider than the shelf ends up at x = -44: its right edge stays 4 inside the shelf
    // and its left side hangs out.
    EXPECT_EQ(scene->roomSubPanelOrigin({ width + 40, 100 }).x, width - (width + 40) - 4);
    // With no card shown, the panel is centred on the shelf, half its width of 100 to the left of
    // the middle.
    EXPECT_EQ(scene->roomSubPanelOrigin({ 100, 100 }).x, width / 2 - 50);
    EXPECT_EQ(scene->roomSubPanelOrigin({ 100, 100 }).y, scene->popoverY(100));
    scene->createRoom(TogetherActivity::work, std::nullopt, {}, false);
    // The card's frame is read on the next line, so the layout has to be brought up to date with
    // the new room first.
    scene->relayout(false);
    const auto card = scene->together()->frame();
    // Once there is a card, the panel is centred on it instead, but never starts closer than 4 to
    // the left edge.
    EXPECT_EQ(scene->roomSubPanelOrigin({ 100, 100 }).x, std::max(card.midX() - 50, 4.0));
}

TEST_F(ShelfSceneOwnerRoomTest, TheRoomEntryIsRemovedForAnEmptyShortRoomAndKeepsItsMinutesOtherwise)
{
    auto scene = makeRoomScene();
    scene->createRoom(TogetherActivity::work, std::nullopt, { 1 }, false);
    // Forty seconds with nobody but the owner: too short and too empty to keep, so no entry
    // remains.
    date = vidar::Date { date.sinceReferenceDate + 40 };
    scene->endTogether();
    EXPECT_TRUE(entriesOf(*scene, isRoom).empty());

    scene->createRoom(TogetherActivity::work, std::nullopt, { 1 }, false);
    // One short visit is enough to keep the entry, even though the guest has left long before the
    // room ends.
    scene->roomGuestJoined(1);
    scene->roomGuestLeft(1);
    date = vidar::Date { date.sinceReferenceDate + 190 };
    scene->endTogether();
    const auto rooms = entriesOf(*scene, isRoom);
    ASSERT_EQ(rooms.size(), 1u);
    const auto& room = *rooms[0].kind.as<HistoryEntry::Kind::Room>();
    // 190 seconds are three full minutes and a remainder of 10, which is dropped.
    EXPECT_EQ(room.minutes, 3);
    EXPECT_EQ(room.members, (std::vector<int64_t> { 1 }));
    // The names start with the owner, while the member list holds just the guests.
    EXPECT_EQ(room.names, (std::vector<std::string> { "ты", "Боря" }));
    EXPECT_FALSE(scene->roomRecord());
}

// Two scenes share one history log, the way two runs of the program would. Whether an open entry
// is picked up again depends on the room being the same.
TEST_F(ShelfSceneOwnerRoomTest, AnEntryLeftOpenByAnEarlierRunIsContinuedOnlyByTheSameRoom)
{
    auto history = vidar::HistoryLog::create(std::nullopt, date, [this] { return date; });
    // Declared outside the inner block so the id outlives the earlier scene, which is destroyed
    // there without ending its room.
    core::Uuid first;
    {
        auto earlier = makeNamedFriendsScene(vidar::OwnerProfileData::default_(), history);
        earlier->createRoom(TogetherActivity::work, "первая", {}, false);
        first = earlier->roomRecord()->id;
        // That run ended without quitting: its entry stays open.
    }
    date = date + 30;
    auto scene = makeNamedFriendsScene(vidar::OwnerProfileData::default_(), history);
    scene->createRoom(TogetherActivity::work, "вторая", {}, false);
    auto rooms = entriesOf(*scene, isRoom);
    // A different topic makes a different room, so it gets its own entry behind the one left open.
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms[1].kind.as<HistoryEntry::Kind::Room>()->topic, "вторая");
    EXPECT_EQ(scene->togetherCaption()->label()->text(), "ты · вторая");
    date = date + 10;
    scene->leaveTogether();
    rooms = entriesOf(*scene, isRoom);
    // The second room lasted 10 seconds and was empty, so its entry is removed. The one from the
    // earlier run isn't touched.
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].id, first);

    // The same room within the two minutes is the same session: it goes on in the open entry.
    scene->createRoom(TogetherActivity::work, "первая", {}, false);
    // Forty seconds after the first room opened, the same activity and topic come back, and the
    // old entry is reused instead of a new one being added.
    EXPECT_EQ(scene->roomRecord()->id, first);
    scene->roomGuestJoined(2);
    date = date + 10;
    scene->leaveTogether();
    rooms = entriesOf(*scene, isRoom);
    ASSERT_EQ(rooms.size(), 1u);
    EXPECT_EQ(rooms[0].kind.as<HistoryEntry::Kind::Room>()->members, (std::vector<int64_t> { 2 }));
    // Fifty seconds at most have passed since the first room opened, which is no full minute. The
    // entry stays even so, because a guest was seen.
    EXPECT_EQ(rooms[0].kind.as<HistoryEntry::Kind::Room>()->minutes, 0);
}

// Quitting must close the entry in the simulation, where the room ends with the program, and leave
// it open when the server is in charge.
TEST_F(ShelfSceneOwnerRoomTest, QuittingFinishesTheRecordOnlyWhereNoServerBringsTheRoomBack)
{
    for (const bool live : { false, true }) {
        SCOPED_TRACE(live ? "live" : "simulation");
        auto scene = makeRoomScene();
        scene->people()->setServerAuthoritativeTogether(live);
        scene->createRoom(TogetherActivity::work, "первая", { 1 }, false);
        scene->roomGuestJoined(1);
        // Seventy seconds give one full minute, so a finished record can be told from an open one,
        // which has no minutes at all.
        date = date + 70;
        scene->finishRoomRecordAtQuit();
        const auto rooms = entriesOf(*scene, isRoom);
        ASSERT_EQ(rooms.size(), 1u);
        const auto& room = *rooms[0].kind.as<HistoryEntry::Kind::Room>();
        // The server keeps the room while the program is away; the next start continues the entry.
        EXPECT_EQ(room.minutes, live ? std::nullopt : std::optional<int64_t>(1));
        // The scene lets go of the record once it is finished. In live mode it still holds it
        // after the call.
        EXPECT_EQ(scene->roomRecord().has_value(), live);
    }
}

} // namespace shelf_scene_owner_room_test
