/*
 * Checks the REST client from both ends: what each operation puts on the wire, and what comes back
 * to the caller. A table pairs calls with the expected method, target and body, and one loop runs
 * each row against the loopback server and inspects the recorded request. Two further tests cover
 * a touch that is sent twice and the decoding of an inbox page. The server's request log is shared
 * by all rows, so it has to be cleared before each call.
 */
#include "net/ApiClient.h"
#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

namespace {

using namespace vidar;
using nlohmann::json;

// Turns a task of any result type into Task<void>, so that calls with different results fit the
// one function type in the table. The task is taken by value and moved, which keeps it alive in
// this coroutine's frame although the caller passed a temporary.
template <typename T> core::Task<void> discard(core::Task<T> task)
{
    // The result is dropped whether the call succeeded or failed, since the table is about the
    // request and not about the reply.
    auto ignored = co_await std::move(task);
    (void)ignored;
}

class ApiEndpoints : public test::LoopbackTest { };

// Every endpoint operation is one request with a fixed method, path, query and body.
TEST_F(ApiEndpoints, EveryEndpointSendsItsMethodPathQueryAndBody)
{
    // One row of the table. The call receives the client as a parameter, so rows can be built
    // without touching the fixture's client and run later, one at a time.
    struct Case {
        std::string name;
        std::function<core::Task<void>(ApiClient&)> call;
        std::string method;
        // Compared as plain text including the query, so the order of the parameters and the
        // percent-encoding count as well.
        std::string target; // below /v1
        // An absent optional argument leaves its key out of the body: sendFriendRequest with two
        // empty arguments expects {}. An empty list is still sent, as in markInboxSeen, which
        // expects "eventIds" with [].
        std::optional<json> body; // nothing: no body and no content type
    };
    // The rows that use these values take the expected body from the value's own encode(). They
    // prove that the client sends the encoding unchanged, not that the encoding itself is right.
    WireAppearance appearance;
    appearance.skinIndex = 3;
    appearance.styleRaw = "sticker";
    WireSettings settings;
    settings.nowPrivacy = "circle";
    WireIdentityPatch identity;
    identity.name = "Аня";
    const WireNowStatus now { .activity = { .key = "coding" },
        .availability = WireNowElement { .key = "open" } };
    // Two of the five arguments are left empty, so the heartbeat covers present and absent values
    // in one request.
    const WireHeartbeatBody heartbeat(
        "active", std::nullopt, true, std::optional<std::string>(), std::string("Europe/Berlin"));
    // The register and login rows spell out the device by hand with "platform" as its single key,
    // so nothing else may appear in the encoded device.
    const WireDeviceInfo device { .platform = "macos" };

    // The odd arguments are deliberate. "@Night Owl" must lose its @, become lower case and be
    // encoded as night%20owl, and "@Ü" shows that lower-casing reaches beyond ASCII. The password
    // " pw " keeps its spaces. "../x" becomes ..%2Fx, so a code cannot open a new path segment,
    // and the & in "tom & jerry" becomes %26, so it cannot start a new parameter. A missing
    // direction gives no query, while an empty one gives "direction=". A limit of -1 goes out as
    // it is.
    const Case cases[] = {
        // Authentication.
        { "register", [&](ApiClient& c) { return discard(c.registerAccount("a@b", " pw ", device)); }, "POST",
            "/auth/register",
            json { { "email", "a@b" }, { "password", " pw " }, { "device", { { "platform", "macos" } } } } },
        { "login", [&](ApiClient& c) { return discard(c.login("a@b", "pw", device)); }, "POST", "/auth/login",
            json { { "email", "a@b" }, { "password", "pw" }, { "device", { { "platform", "macos" } } } } },
        { "refreshSession", [](ApiClient& c) { return discard(c.refreshSession("rt-1")); }, "POST",
            "/auth/token", json { { "refreshToken", "rt-1" } } },
        { "logout", [](ApiClient& c) { return discard(c.logout()); }, "POST", "/auth/logout",
            json::object() },
        // Own profile, handles and presence.
        { "getMe", [](ApiClient& c) { return discard(c.getMe()); }, "GET", "/me", std::nullopt },
        { "patchIdentity", [&](ApiClient& c) { return discard(c.patchIdentity(identity)); }, "PATCH", "/me",
            identity.encode() },
        { "putAppearance", [&](ApiClient& c) { return discard(c.putAppearance(appearance)); }, "PUT",
            "/me/appearance", appearance.encode() },
        { "patchSettings", [&](ApiClient& c) { return discard(c.patchSettings(settings)); }, "PATCH",
            "/me/settings", settings.encode() },
        { "putNow", [&](ApiClient& c) { return discard(c.putNow(now)); }, "PUT", "/me/now", now.encode() },
        { "deleteNow", [](ApiClient& c) { return discard(c.deleteNow()); }, "DELETE", "/me/now",
            std::nullopt },
        { "markOnboarded", [](ApiClient& c) { return discard(c.markOnboarded()); }, "POST",
            "/account/onboarded", json::object() },
        { "checkHandle", [](ApiClient& c) { return discard(c.checkHandle("@Night Owl")); }, "GET",
            "/handles/night%20owl/available", std::nullopt },
        { "reserveHandle", [](ApiClient& c) { return discard(c.reserveHandle("@Night_Owl")); }, "POST",
            "/handles/reserve", json { { "handle", "night_owl" } } },
        { "commitHandle", [](ApiClient& c) { return discard(c.commitHandle("@Ü")); }, "POST",
            "/handles/commit", json { { "handle", "ü" } } },
        { "postHeartbeat", [&](ApiClient& c) { return discard(c.postHeartbeat(heartbeat)); }, "POST",
            "/presence/heartbeat", heartbeat.encode() },
        { "getPresence", [](ApiClient& c) { return discard(c.getPresence()); }, "GET",
            "/presence?scope=circle", std::nullopt },
        // Friends, requests, search, invitations and blocks.
        { "getRoster", [](ApiClient& c) { return discard(c.getRoster()); }, "GET", "/friends", std::nullopt },
        { "getFriendAppearance", [](ApiClient& c) { return discard(c.getFriendAppearance("f-1")); }, "GET",
            "/friends/f-1/appearance", std::nullopt },
        { "setFriendCircle", [](ApiClient& c) { return discard(c.setFriendCircle("f-1", false)); }, "PATCH",
            "/friends/f-1", json { { "inCircle", false } } },
        { "unfriend", [](ApiClient& c) { return discard(c.unfriend("f-1")); }, "DELETE", "/friends/f-1",
            std::nullopt },
        { "getFriendRequests nil", [](ApiClient& c) { return discard(c.getFriendRequests(std::nullopt)); },
            "GET", "/friend-requests", std::nullopt },
        { "getFriendRequests empty", [](ApiClient& c) { return discard(c.getFriendRequests("")); }, "GET",
            "/friend-requests?direction=", std::nullopt },
        { "getFriendRequests incoming", [](ApiClient& c) { return discard(c.getFriendRequests("incoming")); },
            "GET", "/friend-requests?direction=incoming", std::nullopt },
        { "sendFriendRequest", [](ApiClient& c) { return discard(c.sendFriendRequest(std::nullopt, "u-1")); },
            "POST", "/friend-requests", json { { "userId", "u-1" } } },
        { "sendFriendRequest nil",
            [](ApiClient& c) { return discard(c.sendFriendRequest(std::nullopt, std::nullopt)); }, "POST",
            "/friend-requests", json::object() },
        { "acceptFriendRequest", [](ApiClient& c) { return discard(c.acceptFriendRequest("r-1")); }, "POST",
            "/friend-requests/r-1/accept", json::object() },
        { "declineFriendRequest", [](ApiClient& c) { return discard(c.declineFriendRequest("r-1")); }, "POST",
            "/friend-requests/r-1/decline", json::object() },
        { "retractFriendRequest", [](ApiClient& c) { return discard(c.retractFriendRequest("r-1")); },
            "DELETE", "/friend-requests/r-1", std::nullopt },
        { "searchUsers", [](ApiClient& c) { return discard(c.searchUsers("", 10)); }, "GET",
            "/users/search?q=&limit=10", std::nullopt },
        { "searchUsers text", [](ApiClient& c) { return discard(c.searchUsers("tom & jerry", -1)); }, "GET",
            "/users/search?q=tom%20%26%20jerry&limit=-1", std::nullopt },
        { "createInvite", [](ApiClient& c) { return discard(c.createInvite(3, 48)); }, "POST", "/invites",
            json { { "scope", "circle" }, { "maxUses", 3 }, { "ttlHours", 48 } } },
        { "previewInvite", [](ApiClient& c) { return discard(c.previewInvite("AB CD")); }, "GET",
            "/invites/AB%20CD", std::nullopt },
        { "acceptInvite", [](ApiClient& c) { return discard(c.acceptInvite("AB CD")); }, "POST",
            "/invites/AB%20CD/accept", json::object() },
        { "revokeInvite", [](ApiClient& c) { return discard(c.revokeInvite("../x")); }, "DELETE",
            "/invites/..%2Fx", std::nullopt },
        { "getBlocks", [](ApiClient& c) { return discard(c.getBlocks()); }, "GET", "/blocks", std::nullopt },
        { "blockUser", [](ApiClient& c) { return discard(c.blockUser("u-1", std::nullopt)); }, "POST",
            "/blocks", json { { "userId", "u-1" } } },
        { "unblockUser", [](ApiClient& c) { return discard(c.unblockUser("u-1")); }, "DELETE", "/blocks/u-1",
            std::nullopt },
        // Inbox, touches and rooms.
        { "getInbox", [](ApiClient& c) { return discard(c.getInbox(0, 200)); }, "GET",
            "/inbox?since=0&limit=200", std::nullopt },
        { "ackInbox", [](ApiClient& c) { return discard(c.ackInbox(42)); }, "POST", "/inbox/ack",
            json { { "seq", 42 } } },
        { "markInboxSeen", [](ApiClient& c) { return discard(c.markInboxSeen({})); }, "POST", "/inbox/seen",
            json { { "eventIds", json::array() } } },
        { "postReaction", [](ApiClient& c) { return discard(c.postReaction("f-1", "t-1", "🔥")); }, "POST",
            "/friends/f-1/reactions", json { { "id", "t-1" }, { "emoji", "🔥" } } },
        { "postGesture", [](ApiClient& c) { return discard(c.postGesture("f-1", "t-1", "hiFive")); }, "POST",
            "/friends/f-1/gestures", json { { "id", "t-1" }, { "gesture", "hiFive" } } },
        { "postBubble", [](ApiClient& c) { return discard(c.postBubble("f-1", "t-1", "привет")); }, "POST",
            "/friends/f-1/bubbles", json { { "id", "t-1" }, { "text", "привет" } } },
        { "createRoom invitation",
            [](ApiClient& c) { return discard(c.createRoom("u-1", "study", std::nullopt)); }, "POST",
            "/rooms", json { { "activity", "study" }, { "inviteeId", "u-1" } } },
        { "createRoom group",
            [](ApiClient& c) { return discard(c.createRoom("lofi", std::nullopt, false, {})); }, "POST",
            "/rooms", json { { "activity", "lofi" }, { "openDoor", false }, { "invite", json::array() } } },
        { "getRooms", [](ApiClient& c) { return discard(c.getRooms()); }, "GET", "/rooms", std::nullopt },
        { "getRoom", [](ApiClient& c) { return discard(c.getRoom("room-1")); }, "GET", "/rooms/room-1",
            std::nullopt },
        { "joinRoom", [](ApiClient& c) { return discard(c.joinRoom("room-1")); }, "POST",
            "/rooms/room-1/join", json::object() },
        { "acceptRoom", [](ApiClient& c) { return discard(c.acceptRoom("room-1")); }, "POST",
            "/rooms/room-1/accept", json::object() },
        { "postRoomReaction", [](ApiClient& c) { return discard(c.postRoomReaction("room-1", "✨")); }, "POST",
            "/rooms/room-1/reactions", json { { "value", "✨" } } },
        { "postRoomGesture", [](ApiClient& c) { return discard(c.postRoomGesture("room-1", "wave")); },
            "POST", "/rooms/room-1/gestures", json { { "value", "wave" } } },
        { "postRoomBubble", [](ApiClient& c) { return discard(c.postRoomBubble("room-1", "hi")); }, "POST",
            "/rooms/room-1/bubbles", json { { "value", "hi" } } },
        { "inviteToRoom",
            [](ApiClient& c) {
                // The ids are given out of order on purpose: JSON arrays compare by position, so
                // the row also checks that the client neither sorts nor reorders them.
                return discard(c.inviteToRoom("room-1", { "u-2", "u-1" }));
            },
            "POST", "/rooms/room-1/invite", json { { "userIds", { "u-2", "u-1" } } } },
        { "knockRoom", [](ApiClient& c) { return discard(c.knockRoom("room-1")); }, "POST",
            "/rooms/room-1/knock", json::object() },
        { "declineRoom", [](ApiClient& c) { return discard(c.declineRoom("room-1", std::nullopt)); }, "POST",
            "/rooms/room-1/decline", json::object() },
        { "declineRoom reason", [](ApiClient& c) { return discard(c.declineRoom("room-1", "busy")); }, "POST",
            "/rooms/room-1/decline", json { { "reason", "busy" } } },
        { "cancelRoom", [](ApiClient& c) { return discard(c.cancelRoom("room-1")); }, "POST",
            "/rooms/room-1/cancel", json::object() },
        { "reviveRoom", [](ApiClient& c) { return discard(c.reviveRoom("room-1")); }, "POST",
            "/rooms/room-1/revive", json::object() },
        { "leaveRoom", [](ApiClient& c) { return discard(c.leaveRoom("room-1")); }, "POST",
            "/rooms/room-1/leave", json::object() },
    };
    for (const auto& c : cases) {
        // Adds the row's name to a failure message, as the checks below share the same lines for
        // all rows.
        SCOPED_TRACE(c.name);
        // Without this the log would still hold the earlier rows' requests, and the count of one
        // would fail from the second row on.
        server.clearLog();
        // Drives the coroutine to its end, so the request has been recorded by the time the log is
        // read.
        run(c.call(*api));
        auto requests = server.requests();
        // A fatal check, because the next line reads element 0. It also catches an operation that
        // retries or sends an extra request. A failure here ends the whole table, not just the
        // row.
        ASSERT_EQ(requests.size(), 1u);
        const auto& request = requests[0];
        EXPECT_EQ(request.method, c.method);
        EXPECT_EQ(request.target, "/v1" + c.target);
        // No row may send this header, the POST rows included.
        EXPECT_EQ(request.header("Idempotency-Key"), std::nullopt);
        EXPECT_EQ(request.header("Accept"), "application/json");
        if (c.body) {
            // Both sides are compared as parsed JSON, so key order and spacing do not matter. The
            // raw body is printed when they differ.
            EXPECT_EQ(request.jsonBody(), *c.body) << request.body;
            EXPECT_EQ(request.header("Content-Type"), "application/json");
        } else {
            // In this table these are the GET and DELETE rows. A POST without parameters is
            // different: it sends {} together with a content type.
            EXPECT_EQ(request.body, "");
            EXPECT_EQ(request.header("Content-Type"), std::nullopt);
        }
    }
}

// The client must not remember ids or merge calls: the same gesture with the same id goes out
// again as a full request.
TEST_F(ApiEndpoints, TheSameTouchSentTwiceMakesTwoIdenticalRequests)
{
    (void)run(api->postGesture("f-1", "3f1c0b6e-0000-4000-8000-000000000001", "wave"));
    (void)run(api->postGesture("f-1", "3f1c0b6e-0000-4000-8000-000000000001", "wave"));
    auto requests = server.requests("POST", "/v1/friends/f-1/gestures");
    ASSERT_EQ(requests.size(), 2u);
    // The bodies are compared as raw text here, which is stricter than the JSON comparison in the
    // table: key order and spacing must match too.
    EXPECT_EQ(requests[0].body, requests[1].body);
}

TEST_F(ApiEndpoints, ResultsAreDecodedAndHandedOverUnchanged)
{
    // The route answers with a fixed page and ignores the request, so the values checked below
    // depend on decoding alone and not on since or limit.
    server.route("GET", "/v1/inbox", [](const test::RecordedRequest&) {
        // The braces matter to nlohmann::json: a list made up of pairs that start with a string
        // becomes an object. The additional pair of braces around the event therefore makes
        // "items" an array with one object in it.
        return test::HttpReply::json(
            { { "items",
                  { { { "id", "e1" }, { "seq", 5 }, { "type", "touch" }, { "from", "u1" },
                      { "payload", { { "emoji", "🔥" } } }, { "createdAt", "2024-01-01T00:00:00Z" } } } },
                { "nextCursor", 5 }, { "latestSeq", 9 } });
    });
    auto page = run(api->getInbox(4, 1));
    // Fatal, since page is dereferenced from here on. On failure the message carries the error's
    // description.
    ASSERT_TRUE(page) << page.error().description();
    ASSERT_EQ(page->items.size(), 1u);
    EXPECT_EQ(page->items[0].seq, 5);
    // The payload is reached by key as a generic JSON value, so this also checks that the emoji's
    // UTF-8 text survives the trip.
    EXPECT_EQ(page->items[0].payload["emoji"], JSONValue("🔥"));
    EXPECT_EQ(page->nextCursor, 5);
    // nextCursor and latestSeq have different values, 5 and 9, so mixing up the two fields would
    // be noticed.
    EXPECT_EQ(page->latestSeq, 9);
}

} // namespace
