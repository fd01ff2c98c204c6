/*
 * Drives TogetherCoordinator against a scripted server and a recording shelf, and checks what each
 * thing the owner does leaves behind. Most tests are tables of Case values run by check(), which
 * builds the server rooms, a new identity map, a new shelf and a new coordinator, runs the
 * arranging step, empties the recordings, runs the act and compares. Compared are the requests the
 * server received, the calls on the shelf, the coordinator's state, the room subscriptions, the
 * log lines and, where given, room statuses. The order matters: whatever the arranging step sets
 * going must settle before the recordings are emptied, or it would be counted as part of the act.
 * The offline leave stands outside the tables because it has to move the clock between two
 * attempts.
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
using ActiveRoom = TogetherCoordinator::ActiveRoom;
using test::Fault;
using test::groupRoom;
using test::HttpReply;
using test::kStart;
using test::kStartSeconds;
using test::pairRoom;
using test::Room;

namespace {

using State = test::TogetherState;
using test::stateOf;
using test::uuid;

// Notices are written as the shelf's call log prints them, so these texts can stand in a case's
// `calls` and are compared whole, punctuation included.
const std::string kOnlyTheShelf = "showNotice(«вместе» — только с теми, кто на полке)";
const std::string kRoomFull = "showNotice(комната полна)";
const std::string kRoomGone = "showNotice(этой комнаты уже нет)";
// What the owner writes inside a room never reaches a log.
const std::string kBubble = "пароль от вайфая: 12345";

// `pattern` with "*" standing for any run of characters.
bool matches(std::string_view pattern, std::string_view text)
{
    // Works on the first star and hands whatever follows it to a recursive call, so a pattern may
    // hold several stars.
    const auto star = pattern.find('*');
    // With no star left the texts must be equal, so a pattern's last literal part has to reach the
    // very end of the line. "ab*c" takes "abxxc" but not "abxxcd".
    if (star == std::string_view::npos)
        return pattern == text;
    // The part before the star is literal and has to open the text. This also ensures that the
    // text has at least `star` characters, which the substr calls below rely on.
    if (!text.starts_with(pattern.substr(0, star)))
        return false;
    // A star at the very end leaves an empty rest, which matches only an empty tail. The loop gets
    // there at its last step, so a closing star takes whatever remains.
    const auto rest = pattern.substr(star + 1);
    // Starts right behind the literal prefix, where the star stands for nothing, and lets it
    // swallow one more character each time. The bound is inclusive because the empty tail at
    // text.size() is a valid candidate: "leave: *" matches "leave: " that way.
    for (size_t at = star; at <= text.size(); ++at) {
        if (matches(rest, text.substr(at)))
            return true;
    }
    // No tail fits the rest, so giving the star more or fewer characters cannot help.
    return false;
}

// Replaces in place, from left to right. `from` must not be empty: find would report a match at
// each position and the loop would not end.
void replaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // The search resumes behind the inserted text, so a replacement that happens to contain `from`
    // is not expanded again.
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Adds the case table and its runner to the shared fixture. check() replaces the identity map and
// the shelf and clears the recordings, so many cases can run one after another inside a single
// test.
class TogetherOperationsTest : public test::TogetherTest {
protected:
    // Runs once per test, not per case: the users stay on the server while check() changes the
    // rooms around them.
    TogetherOperationsTest()
    {
        // Enough friends of Anna to fill a room.
        for (int i = 0; i < 4; ++i) {
            // The user is created and befriended within one inState call, and the new id comes
            // back as its result. The ids are kept in creation order, so extras[0] is "extra0".
            extras.push_back(server.inState([&](test::BackendState& state) {
                auto id = state.addUser("extra" + std::to_string(i), std::nullopt);
                state.befriend(annaId, id);
                return id;
            }));
        }
    }

    // One operation: the state it starts from, what the owner does, and what follows. In the expected texts
    // "{new}" stands for the room the server made last and "{new8}" for its first eight characters; log
    // lines may hold "*" for a text the network chooses.
    struct Case {
        // Put on the trace by check(), so a failed expectation tells which row of the table it
        // belongs to.
        std::string name;
        // Placed on the server before the coordinator is made. The coordinator's own view of being
        // in a room is set separately, through `arrange`.
        std::vector<Room> rooms {};
        // May be left out. What it causes is settled and wiped from the recordings before `act`,
        // but the coordinator's state and the scripted faults it sets stay.
        std::function<void(TogetherCoordinator&)> arrange {};
        // Has no default and must be given in each case, since check() calls it without testing
        // for an empty function.
        std::function<void(TogetherCoordinator&)> act;
        // Compared in full and in order, so leaving this empty states that the act sends nothing.
        std::vector<std::string> requests {};
        // Calls on the shelf during and after the act, in order. Empty means the shelf must not be
        // touched in a way it records.
        std::vector<std::string> calls {};
        // The whole coordinator state, not a part of it: a map left out here has to be empty
        // afterwards, and an `active` left out means the owner is in no room.
        State after {};
        // Subscriptions changed by the act. One made while arranging is not listed, so a case that
        // starts inside a room and leaves it shows just "unwatch".
        std::vector<std::string> watches {};
        // The number of lines has to agree as well, so an unexpected extra log line fails the
        // case.
        std::vector<std::string> logs {};
        // Room statuses on the server afterwards.
        std::map<std::string, std::string> statuses {};
        // A request ("POST /v1/rooms") held on its way while `meanwhile` runs.
        std::optional<std::pair<std::string, std::string>> hold {};
        // Has to be set whenever `hold` is, because check() calls it unconditionally once the
        // request is held.
        std::function<void(TogetherCoordinator&)> meanwhile {};
    };

    // The owner's pending pair request, as the shelf records it before it asks.
    void asking(int64_t slot)
    {
        // Clears an earlier request before setting the new one, so a case can ask a second friend
        // while the first request is still on its way.
        people->takePendingInvite();
        people->setPendingInvite({ .friendIndex = slot, .activity = TogetherActivity::study, .label = {} });
    }
    // The friend in `slot` invited the owner into `roomId`, as the inbox brings it live.
    void invitedBy(TogetherCoordinator& c, const core::Uuid& from, const std::string& roomId)
    {
        // The event's sender decides the slot: Anna is in slot 0, so her invitations are answered
        // with acceptIncoming(0) or declineIncoming(0). The room must not have to exist on the
        // server for this, as the event is handed straight to the coordinator.
        c.project(
            event(DurableEvent::Payload::RoomInvite { .roomId = roomId, .activity = "study" }, from), true);
    }
    // Paths are given without the version prefix, as they appear in `requests`. `hold` differs:
    // check() passes it on unchanged, so it needs the full path, "/v1/rooms".
    void fail(const std::string& method, const std::string& path, Fault fault)
    {
        server.failNext(method, "/v1" + path, std::move(fault));
    }
    // A room of five: Anna and her friends.
    Room fullRoom(std::string id)
    {
        // Five people inside and the owner not among them, so it is the owner's own entry that
        // finds no place.
        return groupRoom(std::move(id), { annaId, extras[0], extras[1], extras[2], extras[3] });
    }

    // Renders what the server received as "METHOD path body", the form used in the case tables. A
    // request without a body, such as "GET /rooms", ends after the path.
    std::vector<std::string> receivedRequests()
    {
        std::vector<std::string> lines;
        for (const auto& request : server.requests()) {
            // Cuts the three characters of "/v1": "/v1/rooms" becomes "/rooms".
            std::string line = request.method + " " + request.path.substr(3);
            // The body is parsed and printed again, so the expected texts follow the printed JSON
            // and not the bytes that were sent. An empty body is skipped because there is nothing
            // to parse.
            if (!request.body.empty())
                line.append(" ").append(request.jsonBody().dump());
            lines.push_back(std::move(line));
        }
        return lines;
    }

    // Runs one case from a fresh start to its comparisons. The expectations do not stop at the
    // first mismatch, so one run shows everything that differs. Only a request that fails to be
    // held ends the case early.
    void check(const Case& c)
    {
        SCOPED_TRACE(c.name);
        // Rooms of the case before would otherwise still be on the server, and could be taken for
        // the newest room or answer a request.
        clearRooms();
        for (const auto& room : c.rooms)
            addRoom(room);
        // Some cases give Vera a slot and one drops the shelf, so both are built anew for each
        // case. Reconciling Anna and Boris puts them in slots 0 and 1. Slots 2 and 7, which the
        // cases also use, then have no user id.
        identity = std::make_shared<IdentityMap>(3, std::nullopt);
        identity->reconcile({ anna, boris });
        shelf = std::make_shared<test::RecordingShelf>();
        // Made after the rooms, the identity map and the shelf, so it starts from this case's
        // setup.
        auto coordinator = make();
        if (c.arrange)
            c.arrange(*coordinator);
        // Has to come before the clearing below: work still running from the arranging step would
        // otherwise land in the recordings of the act.
        settle();
        shelf->calls.clear();
        logs.clear();
        watches.clear();
        server.clearLog();

        // Set up after the arranging step has settled, so the request that gets held is the one
        // the act sends.
        if (c.hold)
            server.failNext(c.hold->first, c.hold->second, Fault::hold());
        c.act(*coordinator);
        if (c.hold) {
            // Waits until the request is really at the server. Running `meanwhile` sooner would
            // test a request not yet sent. On a timeout the assertion leaves check(), and the
            // comparisons below are skipped.
            ASSERT_TRUE(waitUntil([&] { return server.heldRequests() == 1; }));
            c.meanwhile(*coordinator);
            // The answer goes out after `meanwhile` has finished, so the coordinator meets it with
            // the owner's mind already changed.
            server.releaseHeld();
        }
        settle();

        // Read after everything has settled, because the room is made by the act itself. In cases
        // that make no room the value does not matter, as their texts hold no marker.
        const std::string made = newestRoomId();
        // Neither marker contains the other, since "{new8}" has an 8 where "{new}" closes, so the
        // order of the two replacements is free.
        auto resolve = [&](std::string text) {
            replaceAll(text, "{new8}", TogetherCoordinator::shortRoomId(made));
            replaceAll(text, "{new}", made);
            return text;
        };
        // Takes the lines by value, which leaves the case's own texts untouched.
        auto resolveAll = [&](std::vector<std::string> lines) {
            for (auto& line : lines)
                line = resolve(line);
            return lines;
        };
        // Built up anew instead of edited, because in roomSlot the room id is the key and a map's
        // keys cannot be changed in place.
        State expected;
        for (const auto& [slot, room] : c.after.incoming)
            expected.incoming[slot] = resolve(room);
        for (const auto& [slot, room] : c.after.outgoing)
            expected.outgoing[slot] = resolve(room);
        for (const auto& [room, slot] : c.after.roomSlot)
            expected.roomSlot[resolve(room)] = slot;
        // The slot and the pair flag are copied as they are. Only the room id can hold a marker.
        expected.active = c.after.active;
        if (expected.active)
            expected.active->roomId = resolve(expected.active->roomId);

        EXPECT_EQ(receivedRequests(), resolveAll(c.requests));
        // A case may drop the shelf while its request is held, and then there is no call log left
        // to compare.
        if (shelf) {
            EXPECT_EQ(shelf->calls.lines(), resolveAll(c.calls));
        }
        EXPECT_EQ(stateOf(*coordinator), expected);
        // Order counts here too, so a subscription and its end are not interchangeable.
        EXPECT_EQ(watches, resolveAll(c.watches));
        const auto patterns = resolveAll(c.logs);
        // A different count is reported together with the lines that were logged. It does not stop
        // the case, so the loop below has to stay within the shorter of the two lists.
        EXPECT_EQ(logs.size(), patterns.size()) << ::testing::PrintToString(logs);
        for (size_t i = 0; i < std::min(logs.size(), patterns.size()); ++i)
            EXPECT_TRUE(matches(patterns[i], logs[i])) << logs[i] << "\n  is not " << patterns[i];
        // The room is looked up and dereferenced directly, so a status may be listed just for a
        // room that is on the server.
        for (const auto& [room, status] : c.statuses) {
            const auto id = resolve(room);
            EXPECT_EQ(server.inState([&](test::BackendState& s) { return s.room(id)->status; }), status)
                << id;
        }
        // Logs name rooms by their first eight characters only and never quote what the owner wrote.
        for (const auto& line : logs) {
            // Checked for each case, whether or not it sends the text, so a chat line that leaks
            // into a log is caught even where a "*" would have matched it.
            EXPECT_EQ(line.find(kBubble), std::string::npos) << line;
            // The rooms are taken from the server after the act, which includes one made by the
            // act.
            for (const auto& room : server.inState([](test::BackendState& s) { return s.rooms(); })) {
                // An id of eight characters or fewer is its own short form and may appear whole.
                // For a longer one such as "pair-anna-7f3a" a log may say "pair-ann" but not the
                // rest.
                if (room.id.size() > 8) {
                    EXPECT_EQ(line.find(room.id), std::string::npos) << line;
                }
            }
        }
    }

    // Server ids of the four extra friends. The identity map does not know them, so they fill
    // rooms but have no slot on the shelf.
    std::vector<std::string> extras;
};

// ---- A pair request ----

TEST_F(TogetherOperationsTest, APairRequestIsRecordedWhenTheServerTakesItAndRolledBackWhenNot)
{
    // The request for slot 0, which is Anna, shared by the cases that ask her.
    const std::string body = R"({"activity":"study","inviteeId":")" + annaId + R"("})";
    // An accepted request is recorded both ways, slot to room and room to slot, while a refused
    // one ends in declineTogether(slot). Slots 2 and 7 have no user id in the default map, so
    // their notes are dropped without a request. In the three held cases the server does make the
    // room, so it must be cancelled there, and nothing may stay recorded here.
    const Case cases[] = {
        { .name = "the server takes the request",
            .arrange = [&](TogetherCoordinator&) { asking(0); },
            .act = [](TogetherCoordinator& c) { c.invite(0, TogetherActivity::study); },
            .requests = { "POST /rooms " + body },
            .after = { .outgoing = { { 0, "{new}" } }, .roomSlot = { { "{new}", 0 } } },
            .logs = { "[live] together: приглашён slot=0 room={new8} study" },
            .statuses = { { "{new}", "pending" } } },
        { .name = "a free slot",
            .act = [](TogetherCoordinator& c) { c.invite(2, TogetherActivity::work); },
            .calls = { "declineTogether(2)" } },
        { .name = "a friend of the off-shelf list",
            .act = [](TogetherCoordinator& c) { c.invite(7, TogetherActivity::work); },
            .calls = { "declineTogether(7)" } },
        { .name = "a friend the server keeps out of the circle",
            .arrange =
                [&](TogetherCoordinator&) {
                    // Vera takes the third slot, so slot 2 now has a user id and the request is
                    // really sent. The refusal comes from the server, which does not count her in
                    // the owner's circle.
                    identity->reconcile({ anna, boris, vera });
                    asking(2);
                },
            .act = [](TogetherCoordinator& c) { c.invite(2, TogetherActivity::lofi); },
            .requests = { R"(POST /rooms {"activity":"lofi","inviteeId":")" + veraId + R"("})" },
            .calls = { "declineTogether(2)", kOnlyTheShelf },
            .logs = { "[live] POST /rooms: api(403 not_in_circle) — откат приглашения" } },
        { .name = "another refusal drops the note without a word",
            .arrange =
                [&](TogetherCoordinator&) {
                    // The pending request has to be there first, as it would be when the shelf
                    // asks.
                    asking(0);
                    // Scripted, because the owner is in no room here and the server would
                    // otherwise accept. The note goes without a notice, unlike in the case before.
                    fail("POST", "/rooms", Fault::answer(HttpReply::error(409, "already_in_room")));
                },
            .act = [](TogetherCoordinator& c) { c.invite(0, TogetherActivity::study); },
            .requests = { "POST /rooms " + body },
            .calls = { "declineTogether(0)" },
            .logs = { "[live] POST /rooms: api(409 already_in_room) — откат приглашения" } },
        { .name = "an answer that is not HTTP",
            .arrange =
                [&](TogetherCoordinator&) {
                    asking(0);
                    // There is no status and no error code in such a failure, just a text from the
                    // network, which is why the log pattern has a star in its place.
                    fail("POST", "/rooms", Fault::notHttp());
                },
            .act = [](TogetherCoordinator& c) { c.invite(0, TogetherActivity::study); },
            .requests = { "POST /rooms " + body },
            .calls = { "declineTogether(0)" },
            .logs = { "[live] POST /rooms: * — откат приглашения" } },
        { .name = "withdrawn while on its way",
            .arrange = [&](TogetherCoordinator&) { asking(0); },
            .act = [](TogetherCoordinator& c) { c.invite(0, TogetherActivity::study); },
            .requests = { "POST /rooms " + body, "POST /rooms/{new}/cancel {}" },
            .statuses = { { "{new}", "cancelled" } },
            .hold = std::pair { "POST", "/v1/rooms" },
            .meanwhile =
                [&](TogetherCoordinator& c) {
                    // Deleting the note: the shelf clears its request, the coordinator has no room yet.
                    people->takePendingInvite();
                    // The answer is still held, so the room's id is not known here. The one cancel
                    // request the case expects names that id, so it can go out only after the
                    // answer has arrived.
                    c.cancelOutgoing(0);
                } },
        { .name = "withdrawn and another friend asked while on its way",
            .arrange = [&](TogetherCoordinator&) { asking(0); },
            .act = [](TogetherCoordinator& c) { c.invite(0, TogetherActivity::study); },
            .requests = { "POST /rooms " + body, "POST /rooms/{new}/cancel {}" },
            .statuses = { { "{new}", "cancelled" } },
            .hold = std::pair { "POST", "/v1/rooms" },
            .meanwhile = [&](TogetherCoordinator&) { asking(1); } },
        { .name = "the shelf gone while on its way",
            .arrange = [&](TogetherCoordinator&) { asking(0); },
            .act = [](TogetherCoordinator& c) { c.invite(0, TogetherActivity::study); },
            .requests = { "POST /rooms " + body, "POST /rooms/{new}/cancel {}" },
            .statuses = { { "{new}", "cancelled" } },
            .hold = std::pair { "POST", "/v1/rooms" },
            .meanwhile = [&](TogetherCoordinator&) { shelf.reset(); } },
    };
    // Each case is independent: check() resets the rooms, the map, the shelf and the recordings
    // before it starts.
    for (const auto& c : cases)
        check(c);
}

// ---- The owner's own group room ----

TEST_F(TogetherOperationsTest, AssemblingARoomMakesItTheOwnersAndRollsItBackWhenRefused)
{
    // A room the owner assembles belongs to no single friend, so it has no slot and is not a pair,
    // even when just one guest was asked.
    const ActiveRoom made { .roomId = "{new}", .slot = std::nullopt, .pair = false };
    // Known to the coordinator alone and not placed on the server. The case that uses it needs to
    // see just that the subscription ends.
    const ActiveRoom elsewhere { .roomId = "room-else-9a0b", .slot = std::nullopt, .pair = false };
    // The request with no guests and no topic: the guest list is sent empty, while the topic is
    // left out altogether.
    const std::string create = R"(POST /rooms {"activity":"study","invite":[],"openDoor":false})";
    // A refusal has to take back the room on the shelf, which is why endTogether() comes first in
    // the calls of the failing cases, ahead of any notice.
    const Case cases[] = {
        { .name = "the room opens with the friends on the shelf invited",
            .act =
                [](TogetherCoordinator& c) {
                    // Slot 7 has no user id, so the request carries two ids and the log counts 2,
                    // yet all three guests are recorded as asked. roomSlot keeps one slot per
                    // room, so it goes from 0 to 1 to 7 and the last guest stays.
                    c.createRoom(TogetherActivity::work, std::string("курсач"), { 0, 1, 7 }, true);
                },
            .requests = { R"(POST /rooms {"activity":"work","invite":[")" + annaId + R"(",")" + borisId
                + R"("],"openDoor":true,"topic":"курсач"})" },
            .after = { .outgoing = { { 0, "{new}" }, { 1, "{new}" }, { 7, "{new}" } },
                .roomSlot = { { "{new}", 7 } },
                .active = made },
            .watches = { "watch {new}" },
            .logs = { "[live] комната собрана room={new8} зовём 2 work" },
            .statuses = { { "{new}", "active" } } },
        { .name = "guests without a user id are kept, and none is sent",
            .act =
                [](TogetherCoordinator& c) {
                    // With the only guest lacking a user id the request has an empty list and the
                    // log counts 0. The room still opens, and the guest is still recorded.
                    c.createRoom(TogetherActivity::lofi, std::nullopt, { 7 }, false);
                },
            .requests = { R"(POST /rooms {"activity":"lofi","invite":[],"openDoor":false})" },
            .after = { .outgoing = { { 7, "{new}" } }, .roomSlot = { { "{new}", 7 } }, .active = made },
            .watches = { "watch {new}" },
            .logs = { "[live] комната собрана room={new8} зовём 0 lofi" } },
        { .name = "a guest the server keeps out of the circle",
            .arrange =
                [&](TogetherCoordinator&) {
                    // One guest outside the circle makes the server refuse the whole room, so
                    // nothing is recorded and the owner ends up in no room.
                    identity->reconcile({ anna, boris, vera });
                },
            .act =
                [](TogetherCoordinator& c) {
                    c.createRoom(TogetherActivity::study, std::nullopt, { 2 }, false);
                },
            .requests
            = { R"(POST /rooms {"activity":"study","invite":[")" + veraId + R"("],"openDoor":false})" },
            .calls = { "endTogether()", kOnlyTheShelf },
            .logs = { "[live] POST /rooms (комната): api(403 not_in_circle) — откат" } },
        { .name = "already in a room: the room the server knows comes back",
            .rooms = { pairRoom("pair-anna-7f3a", "active", annaId, owner, "study", kStart) },
            .arrange =
                [&](TogetherCoordinator&) {
                    // Only the creation is scripted to fail. The following "GET /rooms" is
                    // answered from the server's rooms, where the pair with Anna is active. The
                    // shelf first drops the room it drew, then shows the notice, then draws the
                    // pair in slot 0 with the room's own start time.
                    fail("POST", "/rooms", Fault::answer(HttpReply::error(409, "already_in_room")));
                },
            .act
            = [](TogetherCoordinator& c) { c.createRoom(TogetherActivity::study, std::nullopt, {}, false); },
            .requests = { create, "GET /rooms" },
            .calls = { "endTogether()", "showNotice(ты уже в комнате)",
                "acceptTogether(0, study, " + kStartSeconds + ")" },
            .after = { .roomSlot = { { "pair-anna-7f3a", 0 } },
                .active = ActiveRoom { .roomId = "pair-anna-7f3a", .slot = 0, .pair = true } },
            .watches = { "watch pair-anna-7f3a" },
            .logs = { "[live] POST /rooms (комната): api(409 already_in_room) — откат" } },
        { .name = "another refusal also drops the room the owner was in",
            .arrange =
                [&](TogetherCoordinator& c) {
                    // Subscribes to that room, but the recording is emptied before the act, so the
                    // case sees just the "unwatch" that the failed creation causes.
                    c.setActiveRoom(elsewhere);
                    // Unlike a refused entry into a friend's room, a refused creation does not
                    // keep the earlier room: the expected state is empty.
                    fail("POST", "/rooms", Fault::answer(HttpReply::error(500, "server_error")));
                },
            .act
            = [](TogetherCoordinator& c) { c.createRoom(TogetherActivity::study, std::nullopt, {}, false); },
            .requests = { create },
            .calls = { "endTogether()", "showNotice(собрать комнату не вышло)" },
            .watches = { "unwatch room-else-9a0b" },
            .logs = { "[live] POST /rooms (комната): api(500 server_error) — откат" } },
        { .name = "an answer that is not HTTP rolls back without a notice",
            .arrange = [&](TogetherCoordinator&) { fail("POST", "/rooms", Fault::notHttp()); },
            .act
            = [](TogetherCoordinator& c) { c.createRoom(TogetherActivity::study, std::nullopt, {}, false); },
            .requests = { create },
            .calls = { "endTogether()" },
            .logs = { "[live] POST /rooms (комната): * — откат" } },
    };
    for (const auto& c : cases)
        check(c);
}

// ---- Letting more friends in ----

TEST_F(TogetherOperationsTest, InvitingMoreGuestsRecordsThemOrDropsTheirNotes)
{
    // Stays the active room in the cases that set it, whatever becomes of the invitation.
    const ActiveRoom own { .roomId = "room-own-4b1d", .slot = std::nullopt, .pair = false };
    // Filled on the server with the owner and four friends, so the refusal comes from the server's
    // own limit and needs no script.
    const ActiveRoom full { .roomId = "room-full-77", .slot = std::nullopt, .pair = false };
    // Sets just the coordinator's side. The same room has to be listed in `rooms` for the server
    // to know it.
    auto inOwnRoom = [&](TogetherCoordinator& c) { c.setActiveRoom(own); };
    // Anna before Boris, in the order of the slots that were passed. Slots without a user id fall
    // out and leave no gap.
    const std::string invite
        = R"(POST /rooms/room-own-4b1d/invite {"userIds":[")" + annaId + R"(",")" + borisId + R"("]})";
    // Inviting acts on the active room, so without one nothing happens. When it fails, each friend
    // with a pending note gets a declineTogether of their own, followed by at most one notice for
    // the lot.
    const Case cases[] = {
        { .name = "no room to invite into", .act = [](TogetherCoordinator& c) { c.inviteMore({ 0 }); } },
        { .name = "nobody with a user id",
            .rooms = { groupRoom("room-own-4b1d", { owner }) },
            .arrange = inOwnRoom,
            .act =
                [](TogetherCoordinator& c) {
                    // Neither slot has a user id, so there is nobody to send and nothing is
                    // recorded. That differs from assembling a room, where such a guest alone is
                    // still kept.
                    c.inviteMore({ 7, 2 });
                },
            .after = { .active = own } },
        { .name = "the friends are invited",
            .rooms = { groupRoom("room-own-4b1d", { owner }) },
            .arrange = inOwnRoom,
            .act =
                [](TogetherCoordinator& c) {
                    // Two ids are sent and 2 is logged, but slot 7 is recorded along with the
                    // others. The slots are recorded in the order given, so roomSlot passes 0 and
                    // 7 and ends at 1.
                    c.inviteMore({ 0, 7, 1 });
                },
            .requests = { invite },
            .after = { .outgoing = { { 0, "room-own-4b1d" }, { 1, "room-own-4b1d" }, { 7, "room-own-4b1d" } },
                .roomSlot = { { "room-own-4b1d", 1 } },
                .active = own },
            .logs = { "[live] дозов в room=room-own: 2 чел." } },
        { .name = "a knocking friend let in",
            .rooms = { groupRoom("room-own-4b1d", { owner }) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    // Comes first, so that the knock below is on the door of the room the owner is
                    // in.
                    c.setActiveRoom(own);
                    // Letting in a friend who knocked uses the same invite request as asking one
                    // who did not. The knock itself leaves nothing extra in the expected state.
                    c.project(
                        event(DurableEvent::Payload::RoomKnock { .roomId = "room-own-4b1d" }, anna), true);
                },
            .act = [](TogetherCoordinator& c) { c.inviteMore({ 0 }); },
            .requests = { R"(POST /rooms/room-own-4b1d/invite {"userIds":[")" + annaId + R"("]})" },
            .after = { .outgoing = { { 0, "room-own-4b1d" } },
                .roomSlot = { { "room-own-4b1d", 0 } },
                .active = own },
            .logs = { "[live] дозов в room=room-own: 1 чел." } },
        { .name = "a full room",
            .rooms = { groupRoom("room-full-77", { owner, extras[0], extras[1], extras[2], extras[3] }) },
            .arrange = [&](TogetherCoordinator& c) { c.setActiveRoom(full); },
            .act =
                [](TogetherCoordinator& c) {
                    // The server refuses the list as a whole, so both friends are dropped, one
                    // call each, before the single notice.
                    c.inviteMore({ 0, 1 });
                },
            .requests
            = { R"(POST /rooms/room-full-77/invite {"userIds":[")" + annaId + R"(",")" + borisId + R"("]})" },
            .calls = { "declineTogether(0)", "declineTogether(1)", kRoomFull },
            .after = { .active = full },
            .logs = { "[live] POST /invite (дозов): api(409 room_full)" } },
        { .name = "another refusal",
            .rooms = { groupRoom("room-own-4b1d", { owner }) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    c.setActiveRoom(own);
                    // Any refusal other than a full room gets the general notice, while the notes
                    // are dropped in the same way.
                    fail("POST", "/rooms/room-own-4b1d/invite",
                        Fault::answer(HttpReply::error(500, "server_error")));
                },
            .act =
                [](TogetherCoordinator& c) {
                    c.inviteMore({ 0, 1 });
                },
            .requests = { invite },
            .calls = { "declineTogether(0)", "declineTogether(1)", "showNotice(позвать не вышло)" },
            .after = { .active = own },
            .logs = { "[live] POST /invite (дозов): api(500 server_error)" } },
        { .name = "an answer that is not HTTP",
            .rooms = { groupRoom("room-own-4b1d", { owner }) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    c.setActiveRoom(own);
                    // Without an HTTP answer the notes are dropped just the same, but the owner is
                    // not told.
                    fail("POST", "/rooms/room-own-4b1d/invite", Fault::notHttp());
                },
            .act =
                [](TogetherCoordinator& c) {
                    c.inviteMore({ 0, 1 });
                },
            .requests = { invite },
            .calls = { "declineTogether(0)", "declineTogether(1)" },
            .after = { .active = own },
            .logs = { "[live] POST /invite (дозов): *" } },
    };
    for (const auto& c : cases)
        check(c);
}

// ---- Friends' rooms: entering and knocking ----

TEST_F(TogetherOperationsTest, EnteringAFriendsRoomMakesItTheOwnersOrTakesTheOwnerOutAgain)
{
    // Takes the room by value and returns the changed copy, so the helpers can be nested around
    // groupRoom.
    auto open = [](Room room) {
        room.openDoor = true;
        return room;
    };
    // Put around an open room in the cases below, so the entry is refused because the room is over
    // and not because its door is shut.
    auto ended = [](Room room) {
        room.status = "ended";
        return room;
    };
    // Where the owner already is when another entry is refused. It has to survive: endTogether()
    // reaches the shelf, but the coordinator keeps this room and its subscription.
    const ActiveRoom elsewhere { .roomId = "room-else-9a0b", .slot = std::nullopt, .pair = false };
    // Entering by the door is not tied to a friend's slot, so a successful join sets the active
    // room and leaves roomSlot empty. Each failure calls endTogether(), and a full room has its
    // own notice, other refusals a general one, and a missing HTTP answer none.
    const Case cases[] = {
        { .name = "an open room",
            .rooms = { open(groupRoom("room-anna-open", { annaId })) },
            .act = [](TogetherCoordinator& c) { c.join("room-anna-open"); },
            .requests = { "POST /rooms/room-anna-open/join {}" },
            .after
            = { .active = ActiveRoom { .roomId = "room-anna-open", .slot = std::nullopt, .pair = false } },
            .watches = { "watch room-anna-open" },
            .logs = { "[live] вошёл в комнату room=room-ann" } },
        { .name = "a full room",
            .rooms = { open(fullRoom("room-anna-full")) },
            .act = [](TogetherCoordinator& c) { c.join("room-anna-full"); },
            .requests = { "POST /rooms/room-anna-full/join {}" },
            .calls = { "endTogether()", kRoomFull },
            .logs = { "[live] POST /join: api(409 room_full) — откат входа" } },
        { .name = "a room that has ended",
            .rooms = { ended(open(groupRoom("room-anna-open", { annaId }))) },
            .act = [](TogetherCoordinator& c) { c.join("room-anna-open"); },
            .requests = { "POST /rooms/room-anna-open/join {}" },
            .calls = { "endTogether()", "showNotice(войти не вышло)" },
            .logs = { "[live] POST /join: api(403 room_closed) — откат входа" } },
        { .name = "a refusal leaves the room the owner was in",
            .rooms = { ended(open(groupRoom("room-anna-open", { annaId }))) },
            .arrange = [&](TogetherCoordinator& c) { c.setActiveRoom(elsewhere); },
            .act = [](TogetherCoordinator& c) { c.join("room-anna-open"); },
            .requests = { "POST /rooms/room-anna-open/join {}" },
            .calls = { "endTogether()", "showNotice(войти не вышло)" },
            .after = { .active = elsewhere },
            .logs = { "[live] POST /join: api(403 room_closed) — откат входа" } },
        { .name = "an answer that is not HTTP",
            .rooms = { open(groupRoom("room-anna-open", { annaId })) },
            .arrange
            = [&](TogetherCoordinator&) { fail("POST", "/rooms/room-anna-open/join", Fault::notHttp()); },
            .act = [](TogetherCoordinator& c) { c.join("room-anna-open"); },
            .requests = { "POST /rooms/room-anna-open/join {}" },
            .calls = { "endTogether()" },
            .logs = { "[live] POST /join: * — откат входа" } },
    };
    for (const auto& c : cases)
        check(c);
}

// A knock changes neither the coordinator's state nor the subscriptions in any of these cases. It
// shows in the log, and in a notice when the server refuses.
TEST_F(TogetherOperationsTest, AKnockIsLoggedAndARefusedOneExplained)
{
    // Makes the act for a room. The id is captured by value because the returned function outlives
    // the parameter.
    auto knock = [](std::string room) { return [room](TogetherCoordinator& c) { c.knock(room); }; };
    // The room is active and shut but has no one in it. The server still takes the knock, and the
    // log has to word it differently from one that was delivered.
    Room empty = groupRoom("room-anna-shut", { annaId });
    empty.participants.clear();
    // The same id is used for the variants, which is possible because the rooms are cleared
    // between cases. It also lets them share one expected request.
    Room open = groupRoom("room-anna-shut", { annaId });
    open.openDoor = true;
    // Over but otherwise unchanged, so its status is what the server objects to.
    Room ended = groupRoom("room-anna-shut", { annaId });
    ended.status = "ended";
    const std::string request = "POST /rooms/room-anna-shut/knock {}";
    // Three refusals have a notice of their own: an open door, a full room and a closed one. Other
    // error codes fall to the general notice, and without an HTTP answer there is just the log
    // line.
    const Case cases[] = {
        { .name = "delivered",
            .rooms = { groupRoom("room-anna-shut", { annaId }) },
            .act = knock("room-anna-shut"),
            .requests = { request },
            .logs = { "[live] стук в room=room-ann — доставлен" } },
        { .name = "nobody inside to hear it yet",
            .rooms = { empty },
            .act = knock("room-anna-shut"),
            .requests = { request },
            .logs = { "[live] стук в room=room-ann — уже висит у хозяина" } },
        { .name = "the door is open",
            .rooms = { open },
            .act = knock("room-anna-shut"),
            .requests = { request },
            .calls = { "showNotice(дверь открыта — просто зайди)" },
            .logs = { "[live] POST /knock: api(409 door_open)" } },
        { .name = "the room is full",
            .rooms = { fullRoom("room-anna-shut") },
            .act = knock("room-anna-shut"),
            .requests = { request },
            .calls = { kRoomFull },
            .logs = { "[live] POST /knock: api(409 room_full)" } },
        { .name = "the room has ended",
            .rooms = { ended },
            .act = knock("room-anna-shut"),
            .requests = { request },
            .calls = { kRoomGone },
            .logs = { "[live] POST /knock: api(403 room_closed)" } },
        { .name = "another refusal",
            .rooms = { groupRoom("room-anna-shut", { annaId }) },
            .arrange =
                [&](TogetherCoordinator&) {
                    // Scripted because the room itself would take the knock. It stands for the
                    // codes that have no notice of their own.
                    fail("POST", "/rooms/room-anna-shut/knock",
                        Fault::answer(HttpReply::error(429, "rate_limited")));
                },
            .act = knock("room-anna-shut"),
            .requests = { request },
            .calls = { "showNotice(постучаться не вышло)" },
            .logs = { "[live] POST /knock: api(429 rate_limited)" } },
        { .name = "an answer that is not HTTP",
            .rooms = { groupRoom("room-anna-shut", { annaId }) },
            .arrange
            = [&](TogetherCoordinator&) { fail("POST", "/rooms/room-anna-shut/knock", Fault::notHttp()); },
            .act = knock("room-anna-shut"),
            .requests = { request },
            .logs = { "[live] POST /knock: *" } },
    };
    for (const auto& c : cases)
        check(c);
}

// ---- Invitations the owner received ----

TEST_F(TogetherOperationsTest, AcceptingAnInvitationEntersTheRoomOrUndoesThePairTheShelfDrew)
{
    // What the server keeps after a friend withdrew: the room is cancelled and the owner no longer
    // on its list of invited, while the invitation received earlier is still held here.
    Room cancelled = pairRoom("pair-anna-7f3a", "cancelled", annaId, owner);
    cancelled.invited.clear();
    // The owner is still invited, so the refusal is due to the room being over.
    Room endedGroup = groupRoom("room-anna-inv", { annaId }, { owner });
    endedGroup.status = "ended";
    // Being invited does not reserve a place: five are inside already, so the owner is turned
    // away.
    Room fullGroup = fullRoom("room-anna-inv");
    fullGroup.invited = { owner };
    const ActiveRoom elsewhere { .roomId = "room-else-9a0b", .slot = std::nullopt, .pair = false };
    // The event names a room and an activity but not whether it is a pair or a group. That comes
    // out in the server's answer to the join.
    auto invitedToPair = [&](TogetherCoordinator& c) { invitedBy(c, anna, "pair-anna-7f3a"); };
    auto invitedToGroup = [&](TogetherCoordinator& c) { invitedBy(c, anna, "room-anna-inv"); };
    auto accept = [](TogetherCoordinator& c) { c.acceptIncoming(0); };
    // The join is sent first for both kinds of room. For a pair the server refuses it, and the
    // accept follows. For a group the accept is never sent.
    const std::string joinPair = "POST /rooms/pair-anna-7f3a/join {}";
    const std::string acceptPair = "POST /rooms/pair-anna-7f3a/accept {}";
    const std::string joinGroup = "POST /rooms/room-anna-inv/join {}";
    // A pair ends up active with its slot and the pair flag. A group ends up active without a
    // slot, though roomSlot still leads from the room to the friend who invited. After a failure
    // the invitation is forgotten in each case, and the shelf is told to clear it and end the pair
    // unless it shows another room.
    const Case cases[] = {
        { .name = "a pair: the join is refused as a pair room, then accepted",
            .rooms = { pairRoom("pair-anna-7f3a", "pending", annaId, owner) },
            .arrange = invitedToPair,
            .act = accept,
            .requests = { joinPair, acceptPair },
            .after = { .roomSlot = { { "pair-anna-7f3a", 0 } },
                .active = ActiveRoom { .roomId = "pair-anna-7f3a", .slot = 0, .pair = true } },
            .watches = { "watch pair-anna-7f3a" },
            .logs = { "[live] together: принял room=pair-ann slot=0" },
            .statuses = { { "pair-anna-7f3a", "active" } } },
        { .name = "a group room: the join is enough",
            .rooms = { groupRoom("room-anna-inv", { annaId }, { owner }) },
            .arrange = invitedToGroup,
            .act = accept,
            .requests = { joinGroup },
            .after = { .roomSlot = { { "room-anna-inv", 0 } },
                .active = ActiveRoom { .roomId = "room-anna-inv", .slot = std::nullopt, .pair = false } },
            .watches = { "watch room-anna-inv" },
            .logs = { "[live] together: принял room=room-ann slot=0" } },
        { .name = "no invitation from that friend", .act = accept },
        { .name = "a pair the friend withdrew is gone",
            .rooms = { cancelled },
            .arrange = invitedToPair,
            .act = accept,
            .requests = { joinPair, acceptPair },
            .calls = { "clearIncomingTogether(0)", "endTogether()", kRoomGone },
            .logs = { "[live] POST /accept: api(409 not_active) — откат" } },
        { .name = "a group room that has ended is gone",
            .rooms = { endedGroup },
            .arrange = invitedToGroup,
            .act = accept,
            .requests = { joinGroup },
            .calls = { "clearIncomingTogether(0)", "endTogether()", kRoomGone },
            .logs = { "[live] POST /accept: api(403 room_closed) — откат" } },
        { .name = "a full room",
            .rooms = { fullGroup },
            .arrange = invitedToGroup,
            .act = accept,
            .requests = { joinGroup },
            .calls = { "clearIncomingTogether(0)", "endTogether()", kRoomFull },
            .logs = { "[live] POST /accept: api(409 room_full) — откат" } },
        { .name = "another refusal rolls back without a notice",
            .rooms = { pairRoom("pair-anna-7f3a", "pending", annaId, owner) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    invitedToPair(c);
                    // The script covers the accept alone, so the join before it gets the server's
                    // real answer for a pair room. A plain 403 is not read as a room that is gone,
                    // hence no notice.
                    fail("POST", "/rooms/pair-anna-7f3a/accept",
                        Fault::answer(HttpReply::error(403, "forbidden")));
                },
            .act = accept,
            .requests = { joinPair, acceptPair },
            .calls = { "clearIncomingTogether(0)", "endTogether()" },
            .logs = { "[live] POST /accept: api(403 forbidden) — откат" } },
        { .name = "an answer that is not HTTP rolls back without a notice",
            .rooms = { pairRoom("pair-anna-7f3a", "pending", annaId, owner) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    invitedToPair(c);
                    // Fails the join itself. The accept is tried after a refusal that points to a
                    // pair, not after a lost answer, so one request is expected.
                    fail("POST", "/rooms/pair-anna-7f3a/join", Fault::notHttp());
                },
            .act = accept,
            .requests = { joinPair },
            .calls = { "clearIncomingTogether(0)", "endTogether()" },
            .logs = { "[live] POST /accept: * — откат" } },
        { .name = "a failure while the owner sits in another room leaves the shelf's room alone",
            .rooms = { cancelled },
            .arrange =
                [&](TogetherCoordinator& c) {
                    // The shelf shows this other room, so clearing the invitation's slot or ending
                    // the room there would wipe out the wrong one. Just the notice remains, and
                    // the subscription stays.
                    c.setActiveRoom(elsewhere);
                    invitedToPair(c);
                },
            .act = accept,
            .requests = { joinPair, acceptPair },
            .calls = { kRoomGone },
            .after = { .active = elsewhere },
            .logs = { "[live] POST /accept: api(409 not_active) — откат" } },
        { .name = "a failure while the owner is in a pair with the same friend ends that pair",
            .rooms = { cancelled },
            .arrange =
                [&](TogetherCoordinator& c) {
                    // The active room is a pair in the very slot the invitation came from, so the
                    // shelf cannot keep one and undo the other. The owner is taken out and the
                    // subscription to the old pair ends.
                    c.setActiveRoom(ActiveRoom { .roomId = "pair-old-5c", .slot = 0, .pair = true });
                    invitedToPair(c);
                },
            .act = accept,
            .requests = { joinPair, acceptPair },
            .calls = { "clearIncomingTogether(0)", "endTogether()", kRoomGone },
            .watches = { "unwatch pair-old-5c" },
            .logs = { "[live] POST /accept: api(409 not_active) — откат" } },
    };
    for (const auto& c : cases)
        check(c);
}

// None of these cases expects a log line or a call on the shelf, and in each the coordinator ends
// with empty state, even when the server refuses.
TEST_F(TogetherOperationsTest, DecliningOrWithdrawingForgetsTheRoomWhateverTheServerSays)
{
    auto invitedToPair = [&](TogetherCoordinator& c) { invitedBy(c, anna, "pair-anna-7f3a"); };
    // Writes the record directly, without the request that would normally lead to it, so the room
    // in `rooms` can have whatever status the case needs.
    auto askedBoris = [&](TogetherCoordinator& c) { c.recordOutgoing(1, "pair-boris-19"); };
    // The statuses show where the two sides part ways. A refused decline leaves the room pending
    // on the server, and a request already accepted there stays active, yet both are forgotten
    // here.
    const Case cases[] = {
        { .name = "declining an invitation",
            .rooms = { pairRoom("pair-anna-7f3a", "pending", annaId, owner) },
            .arrange = invitedToPair,
            .act = [](TogetherCoordinator& c) { c.declineIncoming(0); },
            .requests = { "POST /rooms/pair-anna-7f3a/decline {}" },
            .statuses = { { "pair-anna-7f3a", "declined" } } },
        { .name = "declining with no invitation",
            .act = [](TogetherCoordinator& c) { c.declineIncoming(1); } },
        { .name = "a refused decline",
            .rooms = { pairRoom("pair-anna-7f3a", "pending", annaId, owner) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    invitedToPair(c);
                    // The room is pending and could be declined, so the failure has to be
                    // scripted. Its status stays "pending" because the scripted answer replaces
                    // the real one.
                    fail("POST", "/rooms/pair-anna-7f3a/decline",
                        Fault::answer(HttpReply::error(500, "server_error")));
                },
            .act = [](TogetherCoordinator& c) { c.declineIncoming(0); },
            .requests = { "POST /rooms/pair-anna-7f3a/decline {}" },
            .statuses = { { "pair-anna-7f3a", "pending" } } },
        { .name = "withdrawing the owner's request",
            .rooms = { pairRoom("pair-boris-19", "pending", owner, borisId) },
            .arrange = askedBoris,
            .act = [](TogetherCoordinator& c) { c.cancelOutgoing(1); },
            .requests = { "POST /rooms/pair-boris-19/cancel {}" },
            .statuses = { { "pair-boris-19", "cancelled" } } },
        { .name = "withdrawing with no request", .act = [](TogetherCoordinator& c) { c.cancelOutgoing(0); } },
        { .name = "a refused withdrawal",
            .rooms = { pairRoom("pair-boris-19", "active", owner, borisId) },
            .arrange = askedBoris,
            .act = [](TogetherCoordinator& c) { c.cancelOutgoing(1); },
            .requests = { "POST /rooms/pair-boris-19/cancel {}" },
            .statuses = { { "pair-boris-19", "active" } } },
    };
    for (const auto& c : cases)
        check(c);
}

// ---- Leaving and ending ----

TEST_F(TogetherOperationsTest, LeavingUnsubscribesAtOnceAndEndsARoomOnTheServer)
{
    // A group room: on the server it lives on as long as somebody is left inside.
    const ActiveRoom own { .roomId = "room-own-4b1d", .slot = std::nullopt, .pair = false };
    // A pair: on the server it ends as soon as one of the two leaves.
    const ActiveRoom withAnna { .roomId = "pair-anna-7f3a", .slot = 0, .pair = true };
    // The coordinator drops the room and its subscription, and sends a single leave request. It
    // does not decide whether the room ends. That is the server's part, checked through
    // `statuses`.
    const Case cases[] = {
        { .name = "no room to leave", .act = [](TogetherCoordinator& c) { c.leaveActive(); } },
        { .name = "leaving the owner's room with a guest inside",
            .rooms = { groupRoom("room-own-4b1d", { owner, annaId }) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    c.setActiveRoom(own);
                    // Boris was asked into this room and has not come. After leaving, his request
                    // is still recorded under slot 1, while the link from the room back to a slot
                    // is gone.
                    c.recordOutgoing(1, "room-own-4b1d");
                },
            .act = [](TogetherCoordinator& c) { c.leaveActive(); },
            .requests = { "POST /rooms/room-own-4b1d/leave {}" },
            .after = { .outgoing = { { 1, "room-own-4b1d" } } },
            .watches = { "unwatch room-own-4b1d" },
            .statuses = { { "room-own-4b1d", "active" } } },
        { .name = "leaving a pair ends it",
            .rooms = { pairRoom("pair-anna-7f3a", "active", annaId, owner) },
            .arrange = [&](TogetherCoordinator& c) { c.setActiveRoom(withAnna); },
            .act = [](TogetherCoordinator& c) { c.leaveActive(); },
            .requests = { "POST /rooms/pair-anna-7f3a/leave {}" },
            .watches = { "unwatch pair-anna-7f3a" },
            .statuses = { { "pair-anna-7f3a", "ended" } } },
        { .name = "the last one out ends the room",
            .rooms = { groupRoom("room-own-4b1d", { owner }) },
            .arrange = [&](TogetherCoordinator& c) { c.setActiveRoom(own); },
            .act = [](TogetherCoordinator& c) { c.leaveActive(); },
            .requests = { "POST /rooms/room-own-4b1d/leave {}" },
            .watches = { "unwatch room-own-4b1d" },
            .statuses = { { "room-own-4b1d", "ended" } } },
        { .name = "a room already over on the server is not left twice",
            .rooms = { groupRoom("room-own-4b1d", { owner }) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    c.setActiveRoom(own);
                    // An answer of not_active means there is nothing left to leave, so it is taken
                    // quietly: no log line and no notice.
                    fail("POST", "/rooms/room-own-4b1d/leave",
                        Fault::answer(HttpReply::error(409, "not_active")));
                },
            .act = [](TogetherCoordinator& c) { c.leaveActive(); },
            .requests = { "POST /rooms/room-own-4b1d/leave {}" },
            .watches = { "unwatch room-own-4b1d" } },
    };
    for (const auto& c : cases)
        check(c);
}

// A leave that gets no answer is repeated after kLeaveRetryDelay, and a second failure is
// reported. Written out in steps instead of as a Case, because the clock has to stand still
// between the first attempt and the second.
TEST_F(TogetherOperationsTest, LeavingOfflineTriesOnceMoreThenTellsTheOwner)
{
    addRoom(groupRoom("room-own-4b1d", { owner }));
    auto coordinator = make();
    // The watch made here is not cleared, so it appears in the subscriptions compared at the end.
    coordinator->setActiveRoom(ActiveRoom { .roomId = "room-own-4b1d" });
    // Two failures, one for the first attempt and one for the retry. With a single one the retry
    // would reach the server and succeed.
    server.failNext("POST", "/v1/rooms/room-own-4b1d/leave", Fault::notHttp(), 2);

    coordinator->leaveActive();
    // Checked before anything has settled: the owner is out at once, without waiting for the
    // server.
    EXPECT_EQ(coordinator->activeRoom(), std::nullopt);
    settle();
    // One attempt so far, and its failure is not shown to the owner while a retry is still due.
    EXPECT_EQ(transport->sentCount("POST /rooms/room-own-4b1d/leave"), 1u);
    EXPECT_TRUE(shelf->notices.empty());
    // Stops just short of the delay to show that the retry does not come early. The two steps add
    // up to kLeaveRetryDelay, so the retry has to fall within the last 0.01.
    time.advance(TogetherCoordinator::kLeaveRetryDelay - 0.01);
    EXPECT_EQ(transport->sentCount("POST /rooms/room-own-4b1d/leave"), 1u);
    time.advance(0.01);
    // Moving the clock starts the retry, but its failure still has to come back before the results
    // are read.
    settle();

    EXPECT_EQ(transport->sentCount("POST /rooms/room-own-4b1d/leave"), 2u);
    // One notice for two failed attempts.
    EXPECT_EQ(shelf->notices, std::vector<std::string> { "выйти не вышло" });
    // An assertion, not an expectation, because logs[0] is read next. The first failure must not
    // have logged a line of its own.
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_TRUE(matches("[live] POST /leave: * — выйти не удалось", logs[0])) << logs[0];
    // The local end stands: the owner stays out and no room is subscribed again.
    EXPECT_EQ(coordinator->activeRoom(), std::nullopt);
    EXPECT_EQ(watches, (std::vector<std::string> { "watch room-own-4b1d", "unwatch room-own-4b1d" }));
    // Neither leave took effect, so the two sides disagree: the server still has the room active
    // while the owner is out of it here.
    EXPECT_EQ(
        server.inState([](test::BackendState& s) { return s.room("room-own-4b1d")->status; }), "active");
}

// ---- Touches inside the room ----

TEST_F(TogetherOperationsTest, InRoomTouchesGoToTheRoomTheOwnerIsIn)
{
    // Set on the coordinator's side in the cases below, except the one without a room.
    const ActiveRoom own { .roomId = "room-own-4b1d", .slot = std::nullopt, .pair = false };
    // Does not depend on the server counting the owner as inside. The refused chat line uses this:
    // there the room holds Anna alone, and the server answers not_in_room.
    auto inOwnRoom = [&](TogetherCoordinator& c) { c.setActiveRoom(own); };
    // A touch that fails is logged and nothing more: the owner stays in the room, the shelf gets
    // no call and no second request is expected. Without a room there is neither a request nor a
    // log line. The chat text appears in full in the request but must be absent from the logs,
    // which check() verifies.
    const Case cases[] = {
        { .name = "no room", .act = [](TogetherCoordinator& c) { c.sendInRoomBubble(kBubble); } },
        { .name = "a reaction",
            .rooms = { groupRoom("room-own-4b1d", { owner, annaId }) },
            .arrange = inOwnRoom,
            .act = [](TogetherCoordinator& c) { c.sendInRoomReaction("🔥"); },
            .requests = { R"(POST /rooms/room-own-4b1d/reactions {"value":"🔥"})" },
            .after = { .active = own } },
        { .name = "a gesture",
            .rooms = { groupRoom("room-own-4b1d", { owner, annaId }) },
            .arrange = inOwnRoom,
            .act = [](TogetherCoordinator& c) { c.sendInRoomGesture(PingGesture::hiFive); },
            .requests = { R"(POST /rooms/room-own-4b1d/gestures {"value":"hiFive"})" },
            .after = { .active = own } },
        { .name = "a line of chat",
            .rooms = { groupRoom("room-own-4b1d", { owner, annaId }) },
            .arrange = inOwnRoom,
            .act = [](TogetherCoordinator& c) { c.sendInRoomBubble(kBubble); },
            .requests = { R"(POST /rooms/room-own-4b1d/bubbles {"value":")" + kBubble + R"("})" },
            .after = { .active = own } },
        { .name = "a line of chat the server refuses",
            .rooms = { groupRoom("room-own-4b1d", { annaId }) },
            .arrange = inOwnRoom,
            .act = [](TogetherCoordinator& c) { c.sendInRoomBubble(kBubble); },
            .requests = { R"(POST /rooms/room-own-4b1d/bubbles {"value":")" + kBubble + R"("})" },
            .after = { .active = own },
            .logs = { "[live] реплика в комнату room-own: api(403 not_in_room)" } },
        { .name = "a reaction without an answer",
            .rooms = { groupRoom("room-own-4b1d", { owner, annaId }) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    c.setActiveRoom(own);
                    // The touch could not be delivered, but that says nothing about the room, so
                    // the owner is still in it afterwards.
                    fail("POST", "/rooms/room-own-4b1d/reactions", Fault::notHttp());
                },
            .act = [](TogetherCoordinator& c) { c.sendInRoomReaction("🔥"); },
            .requests = { R"(POST /rooms/room-own-4b1d/reactions {"value":"🔥"})" },
            .after = { .active = own },
            .logs = { "[live] реакция в комнату room-own: *" } },
        { .name = "a gesture refused",
            .rooms = { groupRoom("room-own-4b1d", { owner, annaId }) },
            .arrange =
                [&](TogetherCoordinator& c) {
                    c.setActiveRoom(own);
                    // The log names the kind of touch, the short room id and the error, but not
                    // which gesture was sent.
                    fail("POST", "/rooms/room-own-4b1d/gestures",
                        Fault::answer(HttpReply::error(429, "rate_limited")));
                },
            .act = [](TogetherCoordinator& c) { c.sendInRoomGesture(PingGesture::wave); },
            .requests = { R"(POST /rooms/room-own-4b1d/gestures {"value":"wave"})" },
            .after = { .active = own },
            .logs = { "[live] жест в комнату room-own: api(429 rate_limited)" } },
    };
    for (const auto& c : cases)
        check(c);
}

} // namespace
