/*
 * Checks what TogetherCoordinator::reconcile does when it compares the server's room list with the
 * locally active room. One table-driven test gives the test server a set of rooms, puts the
 * coordinator into a starting state, runs reconcile once and compares five outcomes: shelf calls,
 * coordinator state, room watches, log lines and HTTP requests. Three more tests cover what a
 * single table row can't express: repeated runs, a room left while the list is in flight, and a
 * shelf that no longer exists. Replies arrive asynchronously, so results are read only after
 * settle() or waitUntil().
 */
#include "live/TogetherCoordinator.h"
#include "live/TogetherTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace vidar;
using ActiveRoom = TogetherCoordinator::ActiveRoom;
using test::Fault;
using test::HttpReply;
using test::Room;

namespace {

using State = test::TogetherState;
using test::stateOf;
using test::uuid;

// 2025-03-01 12:30:45 UTC, as the server writes it and as seconds since 2001.
const std::string kStart = "2025-03-01T12:30:45.120Z";
// The same instant as kStart, in the form the recorded shelf calls print it: 8825 days from
// 2001-01-01 to 2025-03-01 make 762480000 s, and 12:30:45 adds 45045 s, giving 762525045. The
// three decimals are part of the compared text, so a start on a whole second is expected as
// ".000".
const std::string kStartSeconds = "762525045.120";

// Both builders only return Room values; the server knows a room once addRoom has been called with
// it. That lets a case adjust the value first, for instance its status or topic.
class TogetherReconcileTest : public test::TogetherTest {
protected:
    // A pair room from `inviter` to `invitee`: both inside once active, the invitee invited before.
    Room pair(std::string id, std::string status, std::string inviter, std::string invitee,
        std::string activity = "study", std::optional<std::string> startedAt = std::nullopt)
    {
        // Only the exact text "active" puts both people inside. With "pending" or "dormant" the
        // inviter is the sole participant and the invitee is listed in invited instead.
        const bool active = status == "active";
        // The id, inviter and invitee are copied, not moved, because each is used more than once:
        // the id also forms pairId, and the two people also fill participants or invited.
        return Room {
            .id = id,
            .pairId = "pair-" + id,
            .status = std::move(status),
            .activity = std::move(activity),
            .customLabel = std::nullopt,
            .topic = std::nullopt,
            .openDoor = false,
            .inviter = inviter,
            .invitee = invitee,
            .participants = active ? std::vector { inviter, invitee } : std::vector { inviter },
            .invited = active ? std::vector<std::string> {} : std::vector { invitee },
            .startedAt = std::move(startedAt),
            .expiresAt = kStart,
        };
    }

    // An active group room opened by the first participant.
    Room group(std::string id, std::vector<std::string> participants, std::vector<std::string> invited = {})
    {
        // Copied out before participants is moved into the Room below. The list must not be empty,
        // since front() on an empty vector is undefined.
        const std::string inviter = participants.front();
        return Room {
            .id = std::move(id),
            .pairId = std::nullopt,
            .status = "active",
            .activity = "work",
            .customLabel = std::nullopt,
            .topic = std::nullopt,
            .openDoor = false,
            .inviter = inviter,
            .invitee = std::nullopt,
            .participants = std::move(participants),
            .invited = std::move(invited),
            .startedAt = kStart,
            .expiresAt = kStart,
        };
    }

    // One row of the table. An expectation left out is still compared against its default, so
    // omitting calls, watches or logs asserts that the run produced none.
    struct Case {
        std::string name;
        std::vector<Room> rooms {};
        // The local state when the run starts.
        std::function<void(TogetherCoordinator&)> before {};
        // Done while the room list is on its way (the list itself is already made).
        std::function<void(TogetherCoordinator&)> whileListing {};
        // Shelf calls as text, compared in order and in full. Slots appear as numbers: in these
        // cases Anna is 0 and Boris is 1, while Vera has no slot.
        std::vector<std::string> calls {};
        // The coordinator's whole state after the run, not a change to it. Anything the setup left
        // in place, such as an active room that stays, has to be repeated here.
        State after {};
        std::vector<std::string> watches {};
        std::vector<std::string> logs {};
        // Each run asks for the list, so that is the default. A case that also leads to a details
        // request or a join must give the complete sequence, "GET /rooms" included.
        std::vector<std::string> requests { "GET /rooms" };
        // Paths are written without the "/v1" prefix, which check() adds when it registers the
        // fault.
        std::vector<std::pair<std::string, Fault>> faults {}; // GET paths
        // When false, the coordinator is made without the owner's id and can't tell which
        // participant is the owner.
        bool ownerKnown { true };
    };

    // Runs one case: set up, discard what the setup recorded, reconcile, compare. It must return
    // void because the ASSERT macros leave the function with a plain return. Such an exit ends
    // only this case, and the loop in the test goes on with the next.
    void check(const Case& c)
    {
        // Adds the case name to any failure below, as all cases share the same assertion lines.
        SCOPED_TRACE(c.name);
        clearRooms();
        for (const auto& room : c.rooms)
            addRoom(room);
        // Each case gets its own shelf and coordinator, so neither calls nor state carry over from
        // the row before.
        shelf = std::make_shared<test::RecordingShelf>();
        auto coordinator = make(c.ownerKnown ? std::optional(uuid(owner)) : std::nullopt);
        if (c.before)
            c.before(*coordinator);
        // Lets work started by the setup finish before the records are cleared. Entering the gone
        // room, for example, records "watch room-gone-0d1e"; the cases expect only the "unwatch"
        // that the run itself causes.
        settle();
        shelf->calls.clear();
        logs.clear();
        watches.clear();
        // The transport's record isn't cleared, so its length is remembered and only later
        // requests are compared.
        const auto sentBefore = transport->sent().size();
        // Registered after the setup has settled and just before the run, so that the reconcile's
        // own GET meets the fault.
        for (const auto& [path, fault] : c.faults)
            server.failNext("GET", "/v1" + path, fault);

        // The list request is held at the server, the local change is made, and only then is the
        // reply released. Waiting for one held request comes first; otherwise the change could
        // happen before the list was asked for, and the case would test a different order.
        if (c.whileListing) {
            server.failNext("GET", "/v1/rooms", Fault::hold());
            coordinator->reconcile();
            ASSERT_TRUE(waitUntil([&] { return server.heldRequests() == 1; }));
            // An ASSERT failing inside this callback returns from the callback alone, so the held
            // reply is still released and the comparisons still run.
            c.whileListing(*coordinator);
            server.releaseHeld();
        } else {
            coordinator->reconcile();
        }
        settle();

        EXPECT_EQ(shelf->calls.lines(), c.calls);
        EXPECT_EQ(stateOf(*coordinator), c.after);
        EXPECT_EQ(watches, c.watches);
        EXPECT_EQ(logs, c.logs);
        const auto sent = transport->sent();
        // Skips the requests sent during setup. The cast is there because iterator offsets are
        // signed while size() is not.
        std::vector<std::string> requests(sent.begin() + static_cast<std::ptrdiff_t>(sentBefore), sent.end());
        EXPECT_EQ(requests, c.requests);
    }
};

// The cases cover pairs, then group rooms, conflicts with a local room, failed requests, and rooms
// entered while the list is in flight.
TEST_F(TogetherReconcileTest, EachRoomTheServerListsRestoresWhatItsRowNames)
{
    // A group room belongs to no single friend, so the active room has no slot. Its entry in
    // roomSlot is separate and may still name a friend inside.
    const ActiveRoom ownRoom { .roomId = "group-own-51c2", .slot = std::nullopt, .pair = false };
    // No case lists this room. Starting in it therefore means the session ended on the server,
    // unless the list request failed or another room has replaced it by then.
    const ActiveRoom gone { .roomId = "room-gone-0d1e", .slot = 0, .pair = true };
    // The room is taken and captured by value: the returned function runs later, inside check(),
    // when a temporary passed as the argument no longer exists.
    auto inRoom = [](ActiveRoom room) { return [room](TogetherCoordinator& c) { c.setActiveRoom(room); }; };
    const std::string offline = "[live] together: активная сессия завершилась офлайн — рву";

    // A run that ends a local room doesn't enter another one. With the gone room active and Anna's
    // active pair listed, the expected result is endTogether() and an unwatch; the pair is noted
    // as slot 0 in roomSlot, but active stays empty until a later run.
    const Case cases[] = {
        { .name = "nothing listed and no session" },
        { .name = "nothing listed while the owner is in a pair",
            .before = inRoom(gone),
            .calls = { "endTogether()" },
            .watches = { "unwatch room-gone-0d1e" },
            .logs = { offline } },

        { .name = "an active pair with a shelf friend",
            .rooms = { pair("pair-anna-7f3a", "active", annaId, owner, "study", kStart) },
            .calls = { "acceptTogether(0, study, " + kStartSeconds + ")" },
            .after = { .roomSlot = { { "pair-anna-7f3a", 0 } },
                .active = ActiveRoom { .roomId = "pair-anna-7f3a", .slot = 0, .pair = true } },
            .watches = { "watch pair-anna-7f3a" } },
        { .name = "an active pair the owner opened, started on a whole second",
            .rooms = { pair("pair-boris-19", "active", owner, borisId, "lofi", "2025-03-01T12:30:45Z") },
            .calls = { "acceptTogether(1, lofi, 762525045.000)" },
            .after = { .roomSlot = { { "pair-boris-19", 1 } },
                .active = ActiveRoom { .roomId = "pair-boris-19", .slot = 1, .pair = true } },
            .watches = { "watch pair-boris-19" } },
        { .name = "an active pair with an unknown activity and an unreadable start",
            .rooms = { pair("pair-anna-7f3a", "active", annaId, owner, "juggling", "вчера") },
            .calls = { "acceptTogether(0, coffee, none)" },
            .after = { .roomSlot = { { "pair-anna-7f3a", 0 } },
                .active = ActiveRoom { .roomId = "pair-anna-7f3a", .slot = 0, .pair = true } },
            .watches = { "watch pair-anna-7f3a" } },
        { .name = "the active pair the owner is already in",
            .rooms = { pair("pair-anna-7f3a", "active", annaId, owner) },
            .before = inRoom({ .roomId = "pair-anna-7f3a", .slot = 0, .pair = true }),
            .after = { .roomSlot = { { "pair-anna-7f3a", 0 } },
                .active = ActiveRoom { .roomId = "pair-anna-7f3a", .slot = 0, .pair = true } } },

        { .name = "a pending invitation from a shelf friend",
            .rooms = { pair("pair-anna-7f3a", "pending", annaId, owner, "lofi") },
            .calls = { "receiveTogetherInvite(0, lofi)" },
            .after = { .incoming = { { 0, "pair-anna-7f3a" } }, .roomSlot = { { "pair-anna-7f3a", 0 } } } },
        { .name = "a dormant invitation from a shelf friend",
            .rooms = { pair("pair-boris-19", "dormant", borisId, owner, "coffee_break") },
            .calls = { "receiveTogetherInvite(1, coffee_break)" },
            .after = { .incoming = { { 1, "pair-boris-19" } }, .roomSlot = { { "pair-boris-19", 1 } } } },
        { .name = "an invitation while the owner sits in a listed room is only noted",
            .rooms = { group("group-own-51c2", { owner }), pair("pair-anna-7f3a", "pending", annaId, owner) },
            .before = inRoom(ownRoom),
            .after = { .roomSlot = { { "pair-anna-7f3a", 0 } }, .active = ownRoom } },
        { .name = "an invitation already shown is not shown again",
            .rooms = { pair("pair-anna-7f3a", "pending", annaId, owner) },
            .before =
                [this](TogetherCoordinator& c) {
                    // Puts the invitation into the local state before the run. Any shelf call this
                    // causes is cleared by check(), so the empty calls list proves that reconcile
                    // itself doesn't announce the invitation a second time.
                    c.project(event(DurableEvent::Payload::RoomInvite { .roomId = "pair-anna-7f3a",
                                        .activity = "study" },
                                  anna),
                        true);
                },
            .after = { .incoming = { { 0, "pair-anna-7f3a" } }, .roomSlot = { { "pair-anna-7f3a", 0 } } } },
        { .name = "the owner's own pending pair request",
            .rooms = { pair("pair-boris-19", "pending", owner, borisId) },
            .after = { .outgoing = { { 1, "pair-boris-19" } }, .roomSlot = { { "pair-boris-19", 1 } } } },
        { .name = "pairs with someone off the shelf or without a partner",
            .rooms = { pair("pair-vera-33", "active", veraId, owner),
                pair("pair-vera-34", "pending", veraId, owner), pair("pair-nobody", "pending", owner, "") } },
        { .name = "group rooms that are not active, invitations into them included",
            .rooms = { [&] {
                          // group() always builds an active room, so the status is changed
                          // afterwards. The default requests show that an inactive group room
                          // isn't even asked for its details.
                          auto room = group("group-own-51c2", { owner, borisId });
                          room.status = "pending";
                          return room;
                      }(),
                [&] {
                    auto room = group("group-anna-88", { annaId }, { owner });
                    room.status = "dormant";
                    return room;
                }() } },

        { .name = "the owner's own group room",
            .rooms = { [&] {
                // Vera has no slot, so she is missing from the restored friends and from the
                // logged count: owner plus Boris gives 2, though three people are inside. Anna is
                // only invited and goes into the second list as 0. With both a topic and a label
                // set, the topic is the one shown.
                auto room = group("group-own-51c2", { owner, borisId, veraId }, { annaId });
                room.topic = "курсач";
                room.customLabel = "метка";
                room.openDoor = true;
                return room;
            }() },
            .calls = { "restoreOwnerRoom(work, курсач, yes, [1], [0], " + kStartSeconds + ")" },
            .after = { .roomSlot = { { "group-own-51c2", 1 } }, .active = ownRoom },
            .watches = { "watch group-own-51c2" },
            .logs = { "[live] своя комната вернулась room=group-ow внутри 2" },
            .requests = { "GET /rooms", "GET /rooms/group-own-51c2" } },
        { .name = "the owner alone in a labelled room with a closed door",
            .rooms = { [&] {
                // With no topic, the label takes its place. Nobody on the shelf is inside, so the
                // room is noted under slot -1, and the invited Vera leaves the second list empty.
                // The missing start is printed as "none".
                auto room = group("group-own-51c2", { owner }, { veraId });
                room.customLabel = "кофе";
                room.startedAt.reset();
                return room;
            }() },
            .calls = { "restoreOwnerRoom(work, кофе, no, [], [], none)" },
            .after = { .roomSlot = { { "group-own-51c2", -1 } }, .active = ownRoom },
            .watches = { "watch group-own-51c2" },
            .logs = { "[live] своя комната вернулась room=group-ow внутри 1" },
            .requests = { "GET /rooms", "GET /rooms/group-own-51c2" } },
        { .name = "a friends' room the owner joined comes back as the owner's own",
            .rooms = { group("group-anna-88", { annaId, owner, borisId }) },
            .calls = { "restoreOwnerRoom(work, none, no, [0, 1], [], " + kStartSeconds + ")" },
            .after = { .roomSlot = { { "group-anna-88", 0 } },
                .active = ActiveRoom { .roomId = "group-anna-88", .slot = std::nullopt, .pair = false } },
            .watches = { "watch group-anna-88" },
            .logs = { "[live] своя комната вернулась room=group-an внутри 3" },
            .requests = { "GET /rooms", "GET /rooms/group-anna-88" } },
        { .name = "the group room the owner is already in is not asked for",
            .rooms = { group("group-own-51c2", { owner, annaId }) },
            .before = inRoom(ownRoom),
            .after = { .active = ownRoom } },
        { .name = "an invitation into a friends' room comes from its first member on the shelf",
            .rooms = { group("group-vera-21", { veraId, borisId, annaId }, { owner }) },
            .calls = { "receiveTogetherInvite(1, work)" },
            .after = { .incoming = { { 1, "group-vera-21" } }, .roomSlot = { { "group-vera-21", 1 } } },
            .requests = { "GET /rooms", "GET /rooms/group-vera-21" } },
        { .name = "an invitation into a room with nobody of the shelf inside",
            .rooms = { group("group-vera-21", { veraId }, { owner }) },
            .requests = { "GET /rooms", "GET /rooms/group-vera-21" } },

        { .name = "a second active pair beside the listed room the owner is in",
            .rooms = { group("group-own-51c2", { owner }), pair("pair-anna-7f3a", "active", annaId, owner) },
            .before = inRoom(ownRoom),
            .after = { .roomSlot = { { "pair-anna-7f3a", 0 } }, .active = ownRoom } },
        { .name = "an active pair while the owner's room is gone: the room ends, the pair waits",
            .rooms = { pair("pair-anna-7f3a", "active", annaId, owner) },
            .before = inRoom(gone),
            .calls = { "endTogether()" },
            .after = { .roomSlot = { { "pair-anna-7f3a", 0 } } },
            .watches = { "unwatch room-gone-0d1e" },
            .logs = { offline } },
        { .name = "a group room the owner is inside does not vouch for another local room",
            .rooms = { group("group-own-51c2", { owner, annaId }) },
            .before = inRoom(gone),
            .calls = { "endTogether()" },
            .watches = { "unwatch room-gone-0d1e" },
            .logs = { offline },
            .requests = { "GET /rooms", "GET /rooms/group-own-51c2" } },
        { .name = "without the owner's id no group room is restored",
            .rooms = { group("group-own-51c2", { owner, annaId }) },
            .before = inRoom(gone),
            .calls = { "endTogether()" },
            .watches = { "unwatch room-gone-0d1e" },
            .logs = { "[live] своя комната group-ow не восстановлена: не знаю, кто я", offline },
            .ownerKnown = false },

        { .name = "the room list fails",
            .rooms = { pair("pair-anna-7f3a", "pending", annaId, owner) },
            .before = inRoom(gone),
            .after = { .active = gone },
            .logs = { "[live] GET /rooms (reconcile): api(503 unavailable)" },
            .faults = { { "/rooms", Fault::answer(HttpReply::error(503, "unavailable")) } } },
        { .name = "a group room's details fail",
            .rooms = { group("group-own-51c2", { owner, annaId }) },
            .requests = { "GET /rooms", "GET /rooms/group-own-51c2" },
            .faults = { { "/rooms/group-own-51c2", Fault::answer(HttpReply::error(500, "server_error")) } } },

        { .name = "a room entered while the list is on its way stays",
            .rooms = { [&] {
                // The owner is neither inside nor invited when the list is made, so the list alone
                // gives no reason to keep the room. The open door is set for the join that
                // follows.
                auto room = group("group-anna-88", { annaId });
                room.openDoor = true;
                return room;
            }() },
            .whileListing =
                [this](TogetherCoordinator& c) {
                    c.join("group-anna-88");
                    // The list is released only once the join has taken effect locally, so
                    // reconcile finds a room that was entered after its request went out.
                    ASSERT_TRUE(waitUntil([&] { return c.activeRoom().has_value(); }));
                },
            .after
            = { .active = ActiveRoom { .roomId = "group-anna-88", .slot = std::nullopt, .pair = false } },
            .watches = { "watch group-anna-88" },
            .logs = { "[live] вошёл в комнату room=group-an" },
            .requests = { "GET /rooms", "POST /rooms/group-anna-88/join" } },
        { .name = "a room that replaced the owner's gone room while the list was on its way stays",
            .rooms = { [&] {
                auto room = group("group-anna-88", { annaId });
                room.openDoor = true;
                return room;
            }() },
            .before = inRoom(gone),
            .whileListing =
                [this](TogetherCoordinator& c) {
                    c.join("group-anna-88");
                    // Waits for the room's id rather than for any active room, because the gone
                    // room already fills activeRoom() before the join.
                    ASSERT_TRUE(waitUntil([&] { return c.activeRoom()->roomId == "group-anna-88"; }));
                },
            .after
            = { .active = ActiveRoom { .roomId = "group-anna-88", .slot = std::nullopt, .pair = false } },
            .watches = { "unwatch room-gone-0d1e", "watch group-anna-88" },
            .logs = { "[live] вошёл в комнату room=group-an" },
            .requests = { "GET /rooms", "POST /rooms/group-anna-88/join" } },
    };
    // The cases run one after another within a single test, and check() clears the server's rooms
    // each time.
    for (const auto& c : cases)
        check(c);
}

// The next run after a local session was ended restores what the server lists.
TEST_F(TogetherReconcileTest, AfterEndingAGoneRoomTheNextRunRestoresTheListedOne)
{
    addRoom(pair("pair-anna-7f3a", "active", annaId, owner, "work", kStart));
    auto coordinator = make();
    // The gone room uses slot 1 and the listed pair belongs to slot 0, so a restore that kept the
    // old slot would show up in the comparisons.
    coordinator->setActiveRoom(ActiveRoom { .roomId = "room-gone-0d1e", .slot = 1, .pair = true });

    coordinator->reconcile();
    settle();
    // The pair was already listed during this run, yet ending the old room leaves no active room
    // behind.
    EXPECT_EQ(coordinator->activeRoom(), std::nullopt);
    coordinator->reconcile();
    settle();

    EXPECT_EQ(shelf->calls.lines(),
        (std::vector<std::string> { "endTogether()", "acceptTogether(0, work, " + kStartSeconds + ")" }));
    EXPECT_EQ(
        coordinator->activeRoom(), (ActiveRoom { .roomId = "pair-anna-7f3a", .slot = 0, .pair = true }));
    // Nothing is cleared in this test, so the first entry is the watch begun by setActiveRoom
    // above. The order also shows the old watch stopping before the new one starts.
    EXPECT_EQ(watches,
        (std::vector<std::string> {
            "watch room-gone-0d1e", "unwatch room-gone-0d1e", "watch pair-anna-7f3a" }));
    // A third run only confirms it.
    coordinator->reconcile();
    settle();
    // The local room now matches the listed one, so the count stays at the two calls checked
    // above.
    EXPECT_EQ(shelf->calls.lines().size(), 2u);
}

// A room the owner left locally while the list was made is judged by its details, which are fresh.
TEST_F(TogetherReconcileTest, AGroupRoomLeftWhileTheListIsOnItsWayIsNotRestored)
{
    // The owner is the only participant, so leaving ends the room on the server, which the wait
    // below depends on.
    addRoom(group("group-own-51c2", { owner }));
    auto coordinator = make();
    coordinator->setActiveRoom(ActiveRoom { .roomId = "group-own-51c2" });
    shelf->calls.clear();

    server.failNext("GET", "/v1/rooms", Fault::hold());
    coordinator->reconcile();
    ASSERT_TRUE(waitUntil([&] { return server.heldRequests() == 1; }));
    coordinator->leaveActive();
    // The server must have handled the leave before the held list goes out. Otherwise the details
    // request could still find the room active, and the outcome would depend on timing.
    ASSERT_TRUE(waitUntil([&] {
        return server.inState([](test::BackendState& s) { return s.room("group-own-51c2")->status; })
            == "ended";
    }));
    server.releaseHeld();
    settle();

    EXPECT_EQ(coordinator->activeRoom(), std::nullopt);
    EXPECT_TRUE(shelf->calls.lines().empty());
    // One details request shows that the held list still named the room and that the run did look
    // into it. It was the ended status in the fresh details, not a missing list entry, that
    // stopped the restore.
    EXPECT_EQ(transport->sentCount("GET /rooms/group-own-51c2"), 1u);
}

// With the shelf gone the run still keeps its books, so that a shelf made later can be told.
TEST_F(TogetherReconcileTest, WithTheShelfGoneTheBookkeepingStillHappens)
{
    addRoom(pair("pair-anna-7f3a", "pending", annaId, owner));
    addRoom(pair("pair-boris-19", "active", borisId, owner));
    auto coordinator = make();
    // Done after make(), so the coordinator was created while the shelf existed and loses it
    // before the run.
    shelf.reset();
    coordinator->reconcile();
    settle();
    // The invitation counts as incoming even though the same run makes Boris's pair the active
    // room. In the table above, an invitation was only noted in roomSlot when the owner was
    // already in a listed room before the run.
    EXPECT_EQ(stateOf(*coordinator),
        (State { .incoming = { { 0, "pair-anna-7f3a" } },
            .roomSlot = { { "pair-anna-7f3a", 0 }, { "pair-boris-19", 1 } },
            .active = ActiveRoom { .roomId = "pair-boris-19", .slot = 1, .pair = true } }));
}

} // namespace
