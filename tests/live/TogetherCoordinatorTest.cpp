/*
 * Checks how a TogetherCoordinator turns room events and in-room frames into shelf commands, its
 * own state, room subscriptions and leave requests. A large table projects one event per row and
 * compares all of these at once; further tests cover a shelf that is gone, subscription changes,
 * in-room frames, the retry of a failed leave, and a pair accepted while the owner sits elsewhere.
 * Each coordinator is built by the fixture's make() after the shelf it is to work with. Replies
 * arrive asynchronously, so tests wait for the transport and then drain the queue before they
 * check or go on.
 */
#include "live/TogetherCoordinator.h"

#include "live/TogetherTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace vidar;
using Payload = DurableEvent::Payload;
using ActiveRoom = TogetherCoordinator::ActiveRoom;
using test::Fault;
using test::HttpReply;

namespace {

using State = test::TogetherState;
using test::stateOf;
using test::uuid;

class TogetherCoordinatorTest : public test::TogetherTest {
protected:
    TogetherCoordinatorTest()
    {
        // The fabricated rooms of the table are left without trouble.
        for (const char* room : { "room-one", "room-two", "room-nine" }) {
            const std::string id = room;
            // The handler captures the id by value because it is called long after this loop
            // iteration has ended. It also answers a leave whose queued faults are used up.
            server.route("POST", "/v1/rooms/" + id + "/leave", [id](const test::RecordedRequest&) {
                return HttpReply::json({ { "roomId", id }, { "status", "ended" } });
            });
        }
    }
};

TEST_F(TogetherCoordinatorTest, EachRoomEventMovesTheStateItsRowNames)
{
    // The log lines print ids in upper case, while the wire frames further down carry them in
    // lower case.
    const auto annaText = core::uppercaseString(anna);
    const auto veraText = core::uppercaseString(vera);
    // Slot 0 is Anna and slot 1 is Boris in the expectations below; Vera has no slot and stands
    // for anyone off the shelf.
    const ActiveRoom pairWithAnna { .roomId = "room-one", .slot = 0, .pair = true };
    const ActiveRoom ownGroup { .roomId = "room-one", .slot = std::nullopt, .pair = false };
    // The events in the table that are checked against the active room name room-one, so this room
    // makes them belong to some other room.
    const ActiveRoom elsewhere { .roomId = "room-nine", .slot = std::nullopt, .pair = false };

    // One row: setup prepares the coordinator and the shelf, then a single event with payload,
    // sender and live flag is projected. The remaining fields are what must be seen afterwards,
    // and an empty one means that nothing of that sort may happen.
    struct Case {
        std::string name;
        std::function<void(TogetherCoordinator&, test::RecordingShelf&)> setup;
        Payload payload;
        std::optional<core::Uuid> from;
        // False marks an event replayed during a resume. Such rows expect no effect, except for a
        // knock on the room the owner is sitting in, which still reaches the shelf.
        bool live;
        std::vector<std::string> calls;
        // The whole state after the event, so it must also name what setup put there and the event
        // left alone.
        State after;
        // Covers setup as well as the event, unlike calls, logs and sent. A row that enters a room
        // in setup therefore lists its watch line even when the event itself does nothing.
        std::vector<std::string> watches;
        std::vector<std::string> logs;
        // Method and path of each request the event caused, without the /v1 prefix that the server
        // routes carry. The empty default spares the rows that send nothing.
        std::vector<std::string> sent {};
    };
    auto none = [](TogetherCoordinator&, test::RecordingShelf&) {};
    // The returned closure keeps its own copy of the room. Setting the active room fills neither
    // outgoing nor roomSlot, which is why rows that use this expect only .active.
    auto inRoom = [](ActiveRoom room) {
        return [room](TogetherCoordinator& c, test::RecordingShelf&) { c.setActiveRoom(room); };
    };
    // Recording an invitation fills two maps, outgoing by slot and roomSlot by room. An acceptance
    // uses up the first and keeps the second; a decline clears both.
    auto invitedAnna = [](TogetherCoordinator& c, test::RecordingShelf&) { c.recordOutgoing(0, "room-one"); };

    const Case cases[] = {
        { "an invitation from a shelf friend", none,
            Payload::RoomInvite { .roomId = "room-one", .activity = "study" }, anna, true,
            { "receiveTogetherInvite(0, study)" },
            { .incoming = { { 0, "room-one" } }, .roomSlot = { { "room-one", 0 } } }, {},
            { "[live] together ← приглашение от slot=0 room=room-one" } },
        { "an invitation whose activity no one knows shows coffee", none,
            Payload::RoomInvite { .roomId = "room-one", .activity = "juggling" }, boris, true,
            { "receiveTogetherInvite(1, coffee)" },
            { .incoming = { { 1, "room-one" } }, .roomSlot = { { "room-one", 1 } } }, {},
            { "[live] together ← приглашение от slot=1 room=room-one" } },
        { "an invitation from someone off the shelf", none,
            Payload::RoomInvite { .roomId = "room-one", .activity = "study" }, vera, true, {}, {}, {},
            { "[live] together ← приглашение от ВНЕкругового " + veraText + " — показать негде" } },
        { "an invitation without a sender", none,
            Payload::RoomInvite { .roomId = "room-one", .activity = "study" }, std::nullopt, true, {}, {}, {},
            { "[live] together ← приглашение от ВНЕкругового ? — показать негде" } },
        { "an invitation replayed during a resume", none,
            Payload::RoomInvite { .roomId = "room-one", .activity = "study" }, anna, false, {}, {}, {}, {} },
        { "a second invitation of the same friend replaces the first",
            [this](TogetherCoordinator& c, test::RecordingShelf&) {
                // The first invitation goes through project() like a real one; its shelf line and
                // log are cleared before the event under test. Afterwards slot 0 points to
                // room-two alone, while roomSlot still knows both rooms.
                c.project(
                    event(Payload::RoomInvite { .roomId = "room-one", .activity = "work" }, anna), true);
            },
            Payload::RoomInvite { .roomId = "room-two", .activity = "lofi" }, anna, true,
            { "receiveTogetherInvite(0, lofi)" },
            { .incoming = { { 0, "room-two" } }, .roomSlot = { { "room-one", 0 }, { "room-two", 0 } } }, {},
            { "[live] together ← приглашение от slot=0 room=room-two" } },

        { "an acceptance of the owner's recorded invitation", invitedAnna,
            Payload::TogetherAccepted { .roomId = "room-one", .activity = "work" }, anna, true,
            { "acceptTogether(0, work, none)" },
            { .roomSlot = { { "room-one", 0 } }, .active = pairWithAnna }, { "watch room-one" },
            { "[live] together ← инвайт принят, пара со slot=0" } },
        { "an acceptance of the pair request the shelf shows as waiting",
            [](TogetherCoordinator&, test::RecordingShelf& s) {
                // Nothing is recorded in the coordinator here, so the waiting request on the shelf
                // is the only sign that the owner asked. It works because setup runs after make():
                // the shelf has no people to return before it follows them.
                s.people()->setPendingInvite(ShelfSceneView::PendingInvite {
                    .friendIndex = 0, .activity = TogetherActivity::work, .label = {} });
            },
            Payload::TogetherAccepted { .roomId = "room-one", .activity = "work" }, anna, true,
            { "acceptTogether(0, work, none)" },
            { .roomSlot = { { "room-one", 0 } }, .active = pairWithAnna }, { "watch room-one" },
            { "[live] together ← инвайт принят, пара со slot=0" } },
        { "an acceptance of nothing the owner sent", none,
            Payload::TogetherAccepted { .roomId = "room-one", .activity = "work" }, anna, true, {}, {}, {},
            {} },
        { "an acceptance of another room than the one recorded for that friend",
            [](TogetherCoordinator& c, test::RecordingShelf&) { c.recordOutgoing(0, "room-two"); },
            Payload::TogetherAccepted { .roomId = "room-one", .activity = "work" }, anna, true, {},
            { .outgoing = { { 0, "room-two" } }, .roomSlot = { { "room-two", 0 } } }, {}, {} },
        { "an acceptance while the owner sits in another room is left on the server",
            [&](TogetherCoordinator& c, test::RecordingShelf& s) {
                // Both signs of a genuine invitation are present, the recorded room and the
                // waiting request, yet the room the owner sits in wins. The pair is dropped from
                // outgoing and roomSlot, the shelf sees a decline, and a leave goes out so that
                // the pair does not live on at the server.
                c.recordOutgoing(0, "room-one");
                c.setActiveRoom(elsewhere);
                s.people()->setPendingInvite(ShelfSceneView::PendingInvite {
                    .friendIndex = 0, .activity = TogetherActivity::work, .label = {} });
            },
            Payload::TogetherAccepted { .roomId = "room-one", .activity = "work" }, anna, true,
            { "declineTogether(0)" }, { .active = elsewhere }, { "watch room-nine" },
            { "[live] together ← инвайт принят slot=0, но я уже в другой комнате — выхожу из пары "
              "(room=room-one)" },
            { "POST /rooms/room-one/leave" } },
        { "an acceptance of the room the owner is already in",
            [&](TogetherCoordinator& c, test::RecordingShelf&) {
                // The acceptance comes for a room that is already active. The recorded invitation
                // is used up, but the shelf is not told a second time, no new watch follows and
                // nothing is logged.
                c.recordOutgoing(0, "room-one");
                c.setActiveRoom(pairWithAnna);
            },
            Payload::TogetherAccepted { .roomId = "room-one", .activity = "work" }, anna, true, {},
            { .roomSlot = { { "room-one", 0 } }, .active = pairWithAnna }, { "watch room-one" }, {} },
        { "an acceptance replayed during a resume", invitedAnna,
            Payload::TogetherAccepted { .roomId = "room-one", .activity = "work" }, anna, false, {},
            { .outgoing = { { 0, "room-one" } }, .roomSlot = { { "room-one", 0 } } }, {}, {} },

        { "a decline of a recorded invitation", invitedAnna,
            Payload::TogetherDeclined { .roomId = "room-one", .phrase = "не сегодня" }, anna, true,
            { "declineTogether(0)" }, {}, {}, { "[live] together ← инвайт отклонён slot=0" } },
        { "a decline without a recorded invitation", none, Payload::TogetherDeclined { .roomId = "room-one" },
            anna, true, { "declineTogether(0)" }, {}, {}, { "[live] together ← инвайт отклонён slot=0" } },
        { "a decline from someone off the shelf", none, Payload::TogetherDeclined { .roomId = "room-one" },
            vera, true, {}, {}, {}, {} },

        { "a cancelled invitation the owner was shown",
            [this](TogetherCoordinator& c, test::RecordingShelf&) {
                // The cancellation below carries no sender, so slot 1 can only come from what this
                // invitation stored for room-one. Both of its entries must be gone afterwards.
                c.project(
                    event(Payload::RoomInvite { .roomId = "room-one", .activity = "work" }, boris), true);
            },
            Payload::RoomCancelled { .roomId = "room-one" }, std::nullopt, true,
            { "clearIncomingTogether(1)" }, {}, {}, { "[live] together ← приглашение отозвано slot=1" } },
        { "a cancelled room no one knows", none, Payload::RoomCancelled { .roomId = "room-one" }, anna, true,
            {}, {}, {}, {} },
        { "a ping of an invitation", none, Payload::RoomPinged { .roomId = "room-one" }, anna, true, {}, {},
            {}, {} },

        { "a shelf friend joins the owner's room",
            [&](TogetherCoordinator& c, test::RecordingShelf&) {
                // The join uses up the invitation recorded for slot 1 but keeps the link from room
                // to slot. The group room stays active, so there is no second watch.
                c.setActiveRoom(ownGroup);
                c.recordOutgoing(1, "room-one");
            },
            Payload::ParticipantJoined { .roomId = "room-one" }, boris, true, { "roomGuestJoined(1)" },
            { .roomSlot = { { "room-one", 1 } }, .active = ownGroup }, { "watch room-one" },
            { "[live] together ← вошёл slot=1 (room=room-one)" } },
        { "someone off the shelf joins the owner's room", inRoom(ownGroup),
            Payload::ParticipantJoined { .roomId = "room-one" }, vera, true, {}, { .active = ownGroup },
            { "watch room-one" }, { "[live] together ← вошёл НЕ с полки " + veraText + " — стула нет" } },
        { "a friend joins another room", inRoom(elsewhere),
            Payload::ParticipantJoined { .roomId = "room-one" }, boris, true, {}, { .active = elsewhere },
            { "watch room-nine" }, {} },
        { "a join replayed during a resume", inRoom(ownGroup),
            Payload::ParticipantJoined { .roomId = "room-one" }, boris, false, {}, { .active = ownGroup },
            { "watch room-one" }, {} },

        { "a guest leaves the owner's group room", inRoom(ownGroup),
            Payload::ParticipantLeft { .roomId = "room-one" }, boris, true, { "roomGuestLeft(1)" },
            { .active = ownGroup }, { "watch room-one" },
            { "[live] together ← вышел из комнаты (room=room-one) — сижу дальше" } },
        { "a guest off the shelf leaves the owner's group room", inRoom(ownGroup),
            Payload::ParticipantLeft { .roomId = "room-one" }, vera, true, {}, { .active = ownGroup },
            { "watch room-one" }, { "[live] together ← вышел из комнаты (room=room-one) — сижу дальше" } },
        { "the partner leaves the owner's pair",
            [&](TogetherCoordinator& c, test::RecordingShelf&) {
                // In a pair the partner's leaving ends the session, while in a group the owner
                // stays. The owner's own leave is posted here, unlike the row where the room
                // itself has ended. The entry in roomSlot goes with the session; the one in
                // outgoing is expected to stay.
                c.recordOutgoing(0, "room-one");
                c.setActiveRoom(pairWithAnna);
            },
            Payload::ParticipantLeft { .roomId = "room-one" }, anna, true, { "endTogether()" },
            { .outgoing = { { 0, "room-one" } } }, { "watch room-one", "unwatch room-one" },
            { "[live] together ← партнёр вышел, закрываю сессию (room=room-one)" },
            { "POST /rooms/room-one/leave" } },
        { "someone leaves another room", inRoom(elsewhere), Payload::ParticipantLeft { .roomId = "room-one" },
            anna, true, {}, { .active = elsewhere }, { "watch room-nine" }, {} },

        { "the owner's room ends", inRoom(pairWithAnna), Payload::RoomEnded { .roomId = "room-one" },
            std::nullopt, true, { "endTogether()" }, {}, { "watch room-one", "unwatch room-one" },
            { "[live] together ← сессия завершена (room=room-one)" } },
        { "another room ends", inRoom(elsewhere), Payload::RoomEnded { .roomId = "room-one" }, std::nullopt,
            true, {}, { .active = elsewhere }, { "watch room-nine" }, {} },
        { "an end replayed during a resume", inRoom(pairWithAnna),
            Payload::RoomEnded { .roomId = "room-one" }, std::nullopt, false, {}, { .active = pairWithAnna },
            { "watch room-one" }, {} },

        { "a knock while the owner is in no room", none, Payload::RoomKnock { .roomId = "room-one" }, boris,
            true, { "receiveRoomKnock(1, none)" }, {}, {},
            { "[live] together ← стук в мою комнату от slot=1" } },
        { "a knock on the owner's room", inRoom(ownGroup), Payload::RoomKnock { .roomId = "room-one" }, boris,
            true, { "receiveRoomKnock(1, none)" }, { .active = ownGroup }, { "watch room-one" },
            { "[live] together ← стук в мою комнату от slot=1" } },
        { "a knock on another room", inRoom(elsewhere), Payload::RoomKnock { .roomId = "room-one" }, boris,
            true, {}, { .active = elsewhere }, { "watch room-nine" }, {} },
        { "a knock from someone off the shelf", inRoom(ownGroup), Payload::RoomKnock { .roomId = "room-one" },
            vera, true, {}, { .active = ownGroup }, { "watch room-one" }, {} },
        { "a replayed knock on the owner's room", inRoom(ownGroup),
            Payload::RoomKnock { .roomId = "room-one" }, boris, false, { "receiveRoomKnock(1, none)" },
            { .active = ownGroup }, { "watch room-one" },
            { "[live] together ← стук в мою комнату от slot=1" } },
        { "a replayed knock while the owner is in no room", none, Payload::RoomKnock { .roomId = "room-one" },
            boris, false, {}, {}, {}, {} },
        { "a replayed knock on another room", inRoom(elsewhere), Payload::RoomKnock { .roomId = "room-one" },
            boris, false, {}, { .active = elsewhere }, { "watch room-nine" }, {} },
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The new shelf has to be in place before make(), since the coordinator works with the
        // shelf the fixture holds at that moment.
        shelf = std::make_shared<test::RecordingShelf>();
        auto coordinator = make();
        c.setup(*coordinator, *shelf);
        // Drops what setup caused, such as the shelf line of an earlier invitation or of a pending
        // request. The watches are left as they are, and the rows count on that.
        shelf->calls.clear();
        logs.clear();
        // The transport is shared by all rows, so the requests of this one are those after the
        // present count.
        const auto sentBefore = transport->sent().size();

        coordinator->project(event(c.payload, c.from), c.live);

        EXPECT_EQ(shelf->calls.lines(), c.calls);
        EXPECT_EQ(stateOf(*coordinator), c.after);
        EXPECT_EQ(watches, c.watches);
        EXPECT_EQ(logs, c.logs);
        // Read straight after project() and before any waiting: a leave must already have been
        // handed to the transport when project() returns.
        const auto sent = transport->sent();
        EXPECT_EQ(
            std::vector<std::string>(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end()),
            c.sent);
        // Lets the requests of this row finish and runs what they queued. Otherwise a late reply
        // could act during the next row and show up in its logs or calls.
        ASSERT_TRUE(
            waitUntil([&] { return transport->handedOn() == static_cast<int>(transport->sent().size()); }));
        time.queue.drain();
        // Cleared here and not next to the logs, so that the next setup starts from an empty list
        // and its own watch lines are kept.
        watches.clear();
    }
    // No leave needed a second try.
    EXPECT_EQ(transport->sentCount("POST /rooms/room-one/leave"), 2u);
}

// The coordinator must not keep the shelf alive: once the fixture lets go of it, events are
// ignored as a whole, without touching the state or writing a log line.
TEST_F(TogetherCoordinatorTest, WithTheShelfGoneNoEventChangesAnything)
{
    auto coordinator = make();
    coordinator->recordOutgoing(0, "room-one");
    shelf.reset();
    // Taken after the invitation was recorded, so the state is not empty and a lost entry would
    // show. Each of the three events would have an effect with a shelf present: a new invitation,
    // an acceptance that matches room-one, and a knock while the owner is in no room.
    const State before = stateOf(*coordinator);
    coordinator->project(
        event(Payload::RoomInvite { .roomId = "room-two", .activity = "study" }, boris), true);
    coordinator->project(
        event(Payload::TogetherAccepted { .roomId = "room-one", .activity = "work" }, anna), true);
    coordinator->project(event(Payload::RoomKnock { .roomId = "room-one" }, boris), true);
    EXPECT_EQ(stateOf(*coordinator), before);
    EXPECT_TRUE(watches.empty());
    EXPECT_TRUE(logs.empty());
}

TEST_F(TogetherCoordinatorTest, TheSubscriptionFollowsTheActiveRoomById)
{
    auto coordinator = make();
    coordinator->setActiveRoom(ActiveRoom { .roomId = "room-one", .slot = 0, .pair = true });
    // Another slot or kind of the same room is the same subscription.
    coordinator->setActiveRoom(ActiveRoom { .roomId = "room-one", .slot = std::nullopt, .pair = false });
    // A change of room gives up the old subscription before it takes the new one, as the order of
    // the expected lines shows.
    coordinator->setActiveRoom(ActiveRoom { .roomId = "room-two" });
    coordinator->setActiveRoom(std::nullopt);
    // Clearing a room that is already cleared must not send a second unwatch.
    coordinator->setActiveRoom(std::nullopt);
    EXPECT_EQ(watches,
        (std::vector<std::string> {
            "watch room-one", "unwatch room-one", "watch room-two", "unwatch room-two" }));

    // Without callbacks nothing is told, and nothing breaks.
    coordinator->onWatchRoom = nullptr;
    coordinator->onUnwatchRoom = nullptr;
    coordinator->setActiveRoom(ActiveRoom { .roomId = "room-three" });
    coordinator->setActiveRoom(std::nullopt);
    // Still the four lines from before: room-three came and went without a trace.
    EXPECT_EQ(watches.size(), 4u);
}

TEST_F(TogetherCoordinatorTest, InRoomFramesReachTheShelfOnlyFromTheActiveRoomAndAShelfFriend)
{
    auto coordinator = make();
    // Builds a frame as the wire carries it, with the sender as lower-case text. The coordinator
    // has to parse that text before it can look up a slot.
    auto frame = [&](std::string room, const core::Uuid& from, std::string value) {
        return WireInRoomEvent {
            .roomId = std::move(room), .fromFriend = core::lowercaseString(from), .value = std::move(value)
        };
    };
    // No active room: nothing.
    coordinator->projectInRoom("inRoomReaction", frame("room-one", anna, "🔥"));
    EXPECT_TRUE(shelf->calls.lines().empty());

    // The active room names no slot, so the 0 and 1 in the expected lines come from the sender of
    // each frame.
    coordinator->setActiveRoom(ActiveRoom { .roomId = "room-one" });
    coordinator->projectInRoom("inRoomReaction", frame("room-one", anna, "🔥"));
    coordinator->projectInRoom("inRoomGesture", frame("room-one", boris, "wave"));
    // A gesture with an unknown name is dropped, unlike an invitation with an unknown activity,
    // which falls back to coffee.
    coordinator->projectInRoom("inRoomGesture", frame("room-one", boris, "moonwalk"));
    coordinator->projectInRoom("inRoomBubble", frame("room-one", anna, "как дела"));
    // Another room, someone off the shelf, a sender that is no UUID.
    coordinator->projectInRoom("inRoomReaction", frame("room-two", anna, "🎉"));
    coordinator->projectInRoom("inRoomReaction", frame("room-one", vera, "🎉"));
    coordinator->projectInRoom(
        "inRoomReaction", WireInRoomEvent { .roomId = "room-one", .fromFriend = "anna", .value = "🎉" });
    // Three of the seven frames sent since the room became active arrive, in the order they were
    // sent.
    EXPECT_EQ(shelf->calls.lines(),
        (std::vector<std::string> { "receiveInRoomReaction(0, 🔥)", "receiveInRoomGesture(1, wave)",
            "receiveInRoomBubble(0, как дела)" }));
}

TEST_F(TogetherCoordinatorTest, AFailedLeaveIsTriedOnceMoreAfterTwoSecondsThenTheOwnerIsTold)
{
    // The answers are queued for the first leaves in order; after them the fixture's route replies
    // with success. Tries is the number of leave requests in total, and told says whether the
    // owner gets a notice and the log its line.
    struct Case {
        std::string name;
        std::vector<HttpReply> answers;
        size_t tries;
        bool told;
    };
    // A 503 earns one retry, and if that is refused too the owner is told. The 409 and 403 answers
    // to a first try settle the matter: no retry and no notice.
    const Case cases[] = {
        { "503, then gone", { HttpReply::error(503, "unavailable"), HttpReply::error(409, "not_in_room") }, 2,
            true },
        { "503, then fine", { HttpReply::error(503, "unavailable") }, 2, false },
        { "already out of the room", { HttpReply::error(409, "not_active") }, 1, false },
        { "the room is closed", { HttpReply::error(403, "room_closed") }, 1, false },
        { "not allowed", { HttpReply::error(403, "forbidden") }, 1, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shelf = std::make_shared<test::RecordingShelf>();
        logs.clear();
        // Earlier rows have posted to the same path, so the checks count from here.
        const auto before = transport->sentCount("POST /rooms/room-one/leave");
        auto coordinator = make();
        for (const auto& answer : c.answers)
            server.failNext("POST", "/v1/rooms/room-one/leave", Fault::answer(answer));
        // The room has to be a pair: in a group room the partner's leaving would not make the
        // owner leave, and no request would go out.
        coordinator->setActiveRoom(ActiveRoom { .roomId = "room-one", .slot = 0, .pair = true });
        coordinator->project(event(Payload::ParticipantLeft { .roomId = "room-one" }, anna), true);
        // The local end comes at once and is never undone.
        EXPECT_EQ(shelf->calls.lines(), (std::vector<std::string> { "endTogether()" }));
        EXPECT_EQ(coordinator->activeRoom(), std::nullopt);
        // The delay can start only when the first answer has been dealt with, so that answer must
        // come through before the clock is moved.
        ASSERT_TRUE(
            waitUntil([&] { return transport->handedOn() == static_cast<int>(transport->sent().size()); }));
        time.queue.drain();
        EXPECT_EQ(transport->sentCount("POST /rooms/room-one/leave"), before + 1);
        // Stops 0.01 short of the delay, where there must still be a single request; the next 0.01
        // brings the retry where one is due.
        time.advance(TogetherCoordinator::kLeaveRetryDelay - 0.01);
        EXPECT_EQ(transport->sentCount("POST /rooms/room-one/leave"), before + 1);
        time.advance(0.01);
        // With tries at 1 the count must stay as it was, which shows that a refused leave is not
        // sent again once the delay is over.
        EXPECT_EQ(transport->sentCount("POST /rooms/room-one/leave"), before + c.tries);
        ASSERT_TRUE(
            waitUntil([&] { return transport->handedOn() == static_cast<int>(transport->sent().size()); }));
        // The notice depends on the answer to the retry, so that is awaited as well. Where nothing
        // was sent again, the wait is over at once.
        time.queue.drain();
        EXPECT_EQ(shelf->notices,
            c.told ? std::vector<std::string> { "выйти не вышло" } : std::vector<std::string> {});
        // Only the start and the end of the line are compared; the error text between them is left
        // open.
        const bool logged = std::ranges::any_of(logs, [](const std::string& line) {
            return line.starts_with("[live] POST /leave: ") && line.ends_with(" — выйти не удалось");
        });
        EXPECT_EQ(logged, c.told);
    }
}

// The owner sat in a room of their own when a friend accepted an older pair request: the friend must not be
// left waiting in a pair the owner never sees.
TEST_F(TogetherCoordinatorTest, AnAcceptedPairWhileTheOwnerIsElsewhereEndsOnTheServer)
{
    // The friend is an account on the test server here, so the room's status and the friend's
    // inbox can be checked there, which the made-up rooms of the table do not allow.
    const auto friendAccount = server.addAccount("gleb@example.com", "pw");
    server.withState([&](test::BackendState& state) {
        state.ensureUser(friendAccount).handle = "gleb";
        state.befriend(owner, friendAccount);
    });
    const auto gleb = uuid(friendAccount);
    identity->reconcile({ anna, boris, gleb });
    // The slot is asked for and not assumed. Reconciling just before has to give the friend one,
    // because the result is dereferenced unchecked.
    const auto glebSlot = *identity->slot(gleb);

    auto created = run(api->createRoom(core::lowercaseString(gleb), "study", std::nullopt));
    ASSERT_TRUE(created);
    const std::string pairRoom = created->roomId;
    auto coordinator = make();
    // The recorded invitation makes the acceptance count as an answer to the owner, and the other
    // active room makes it come too late.
    coordinator->recordOutgoing(glebSlot, pairRoom);
    coordinator->setActiveRoom(ActiveRoom { .roomId = "room-nine" });
    shelf->calls.clear();

    // The friend accepts through a client of their own, and the server puts the acceptance into
    // the owner's inbox as its newest event.
    ASSERT_TRUE(run(clientFor(friendAccount)->acceptRoom(pairRoom)));
    // The acceptance as the realtime channel brings it.
    const auto accepted
        = server.inState([&](test::BackendState& state) { return state.inboxOf(owner).back(); });
    // The newest inbox event was taken without looking at its type, so this makes sure that it is
    // the acceptance.
    ASSERT_EQ(accepted.wsType, "outgoingInviteAccepted");
    // The stored event is written out as JSON and parsed again, so the coordinator gets what the
    // wire parsers produce and not a payload built by hand as in the table.
    auto envelope = WireEnvelope::parse(nlohmann::json { { "t", accepted.wsType }, { "seq", accepted.seq },
        { "id", accepted.id },
        { "d", accepted.wsBody } }.dump());
    ASSERT_TRUE(envelope);
    coordinator->project(
        DurableEvent::parseWS(*envelope, uuid(accepted.id), accepted.seq, systemDate()), true);

    // A decline is all the shelf sees: it takes back the waiting request, and no pair is shown.
    EXPECT_EQ(shelf->calls.lines(),
        (std::vector<std::string> { "declineTogether(" + std::to_string(glebSlot) + ")" }));
    EXPECT_EQ(coordinator->activeRoom(), (ActiveRoom { .roomId = "room-nine" }));
    // The leave runs in the background and project() does not wait for it, so the server is polled
    // until the room has ended.
    ASSERT_TRUE(waitUntil([&] {
        return server.inState([&](test::BackendState& state) { return state.room(pairRoom)->status; })
            == "ended";
    }));
    // The friend learns that the pair is over.
    const auto friendInbox
        = server.inState([&](test::BackendState& state) { return state.inboxOf(friendAccount); });
    // Either type tells the friend that the pair is over, so the test does not depend on which of
    // the two the server picks.
    EXPECT_TRUE(std::ranges::any_of(friendInbox,
        [&](const test::InboxEvent& e) { return e.type == "togetherLeft" || e.type == "togetherEnded"; }));
}

} // namespace
