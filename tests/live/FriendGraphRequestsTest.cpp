/*
 * Checks the coordinator's own requests: polling and answering friend requests, sending and
 * withdrawing them, search, unfriending, blocking, the shelf switch, invitations and the
 * development operations. A test presses a shelf callback or calls the coordinator directly, the
 * fake server answers, and the outcome is read from the log, the shelf's calls and notices, and
 * the roster reloads. Where the backend's own behaviour is not enough, a test scripts a route,
 * holds an answer or makes it fail. make() or startRound() comes first, and settle() has to run
 * before the effects of an answer are checked.
 */
#include "live/FriendGraphCoordinator.h"
#include "live/FriendGraphFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

using namespace vidar;
using test::Fault;
using test::Gate;
using test::HttpReply;
using FriendCandidate = ShelfSceneView::FriendCandidate;
using IncomingInvite = ShelfSceneView::IncomingInvite;

namespace {

// One frame at 24 frames a second. The value has no exact binary form, so sums of it are compared
// with care below.
constexpr double kFrame = 1.0 / 24;

// Adds a scripted list of incoming requests to the friend graph. Without scriptIncoming the
// requests come from the backend's state, and setIncoming has no effect.
class FriendGraphRequestsTest : public test::FriendGraphTest {
protected:
    // Answers GET /friend-requests with the items the test sets, from the server's thread.
    void scriptIncoming()
    {
        // The handler builds its reply under the lock, since the test thread may replace the list
        // meanwhile. It reads the list anew for each call, so setIncoming takes effect at the next
        // poll.
        server.route("GET", "/v1/friend-requests", [this](const test::RecordedRequest&) {
            std::lock_guard lock(m_mutex);
            return HttpReply::json({ { "items", m_incoming } });
        });
    }
    void setIncoming(nlohmann::json items)
    {
        std::lock_guard lock(m_mutex);
        m_incoming = std::move(items);
    }
    // Without a user the key is left out altogether, which is the kind of item the coordinator has
    // to skip.
    static nlohmann::json request(const std::string& requestId, std::optional<nlohmann::json> user)
    {
        nlohmann::json item { { "requestId", requestId }, { "direction", "incoming" },
            { "status", "pending" }, { "createdAt", "2025-03-01T12:00:00Z" } };
        if (user)
            item["user"] = *user;
        return item;
    }
    // Without a handle the key is absent, not empty. A display name is not set here; a test adds
    // it when it needs one.
    static nlohmann::json requestUser(const std::string& id, std::optional<std::string> handle)
    {
        nlohmann::json user { { "userId", id }, { "tags", nlohmann::json::array() },
            { "appearanceVersion", 1 } };
        if (handle)
            user["handle"] = *handle;
        return user;
    }

    // One poll, started by a frame tick, and everything it leads to.
    void poll()
    {
        // Advancing by the whole cadence makes a poll due however much time had passed before. The
        // request must go out inside advance itself, so the count is checked before settling, and
        // a poll still in flight would fail the check.
        const auto before = transport->sentCount("GET /friend-requests");
        friends->advance(FriendGraphCoordinator::kRequestCadence);
        ASSERT_EQ(transport->sentCount("GET /friend-requests"), before + 1);
        ASSERT_TRUE(settle());
    }
    // The shelf's record keeps requests that were later removed or answered, so these are the ids
    // ever shown, in order, and not the ones open now.
    std::vector<int64_t> shownIds() const
    {
        std::vector<int64_t> ids;
        for (const auto& invite : shelf->incomingInvites)
            ids.push_back(invite.id);
        return ids;
    }
    // A new case of a table: the owner without friends, the server's log empty, a new shelf and
    // coordinator.
    void startRound(int64_t cardCount)
    {
        server.withState([&](test::BackendState& s) {
            for (const auto& id : s.friendsOf(owner))
                s.unfriend(owner, id);
        });
        // Clears the server's log but not the transport's, so tests that use rounds take
        // differences of transport counts.
        server.clearLog();
        // The new shelf has to exist before make(), which makes it follow the new people and binds
        // its callbacks to the new coordinator.
        shelf = std::make_shared<test::RecordingShelf>();
        make(cardCount);
    }

private:
    std::mutex m_mutex;
    // Starts as an empty array, so a poll before the first setIncoming gets a valid empty list.
    nlohmann::json m_incoming = nlohmann::json::array();
};

// ---- The incoming-request poll ----

TEST_F(FriendGraphRequestsTest, TheFirstTickPollsAndTheNextPollComesFifteenSecondsAfterItsStart)
{
    make();
    // One frame is enough for the first poll: it does not wait for the cadence to pass.
    friends->advance(kFrame);
    EXPECT_EQ(transport->sentCount("GET /friend-requests"), 1u);
    ASSERT_TRUE(settle());
    int ticks = 0;
    // The limit of 1000 ticks, about 41 seconds of frames, makes a poll that never comes fail the
    // test instead of hanging it.
    while (transport->sentCount("GET /friend-requests") == 1 && ticks < 1000) {
        friends->advance(kFrame);
        ++ticks;
    }
    // The first tick at which at least 15 s of frames have added up since the start of the last poll.
    double sum = 0;
    // Found by the same repeated addition rather than by dividing. 15 seconds are 360 frames on
    // paper, but the rounding of each sum may move the crossing by a tick.
    int expected = 0;
    while (sum < 15) {
        sum += kFrame;
        ++expected;
    }
    EXPECT_EQ(ticks, expected);
    // The product rounds differently from the sum, hence the small tolerance.
    EXPECT_GE(ticks * kFrame, 15 - 1e-9);
    ASSERT_TRUE(settle());

    // A poll that takes longer than the cadence is followed at the first tick after it ends, never
    // overlapped.
    auto gate = std::make_shared<Gate>();
    server.failNext("GET", "/v1/friend-requests", Fault::hold(gate));
    // The third poll starts here and is held. The 40 seconds that follow are well over two
    // cadences, yet add no request.
    friends->advance(15);
    EXPECT_EQ(transport->sentCount("GET /friend-requests"), 3u);
    for (int i = 0; i < 40; ++i)
        friends->advance(1);
    EXPECT_EQ(transport->sentCount("GET /friend-requests"), 3u);
    gate->release();
    ASSERT_TRUE(settle());
    // One frame is enough, as the time that passed during the held poll still counts. The missed
    // polls are not made up for: a single one follows.
    friends->advance(kFrame);
    EXPECT_EQ(transport->sentCount("GET /friend-requests"), 4u);
    ASSERT_TRUE(settle());
}

TEST_F(FriendGraphRequestsTest, RequestsWithAUserAreShownUnderLocalIdsAndVanishedOnesAreRemovedLocally)
{
    const std::string anya = "aaaaaaaa-0000-4000-8000-000000000001";
    const std::string bare = "bbbbbbbb-0000-4000-8000-000000000002";
    scriptIncoming();
    auto anyaUser = requestUser(anya, "anya");
    anyaUser["displayName"] = "Аня";
    anyaUser["tagline"] = "пишу код";
    anyaUser["tags"] = { "js" };
    // r2 has no user and the id in r3 does not parse, so both are skipped. They use up no local id
    // either: r1 becomes 6000 and r4 becomes 6001.
    setIncoming({ request("r1", anyaUser), request("r2", std::nullopt),
        request("r3", requestUser("not-a-uuid", "ghost")), request("r4", requestUser(bare, std::nullopt)) });
    make();
    poll();
    const std::vector<IncomingInvite> expected {
        { .id = 6000,
            .name = "Аня",
            .handle = "anya",
            .tagline = "пишу код",
            .tags = { "js" },
            .presetStep = FriendGraphCoordinator::presetStep(uuid(anya)) },
        { .id = 6001,
            .name = "друг",
            .handle = "",
            .tagline = std::nullopt,
            .tags = {},
            .presetStep = FriendGraphCoordinator::presetStep(uuid(bare)) },
    };
    EXPECT_EQ(shelf->incomingInvites, expected);
    EXPECT_TRUE(logged("[live] заявка в друзья ← anya"));
    // The log names a request by its handle and, without one, by the user id, not by the word
    // shown on the shelf.
    EXPECT_TRUE(logged("[live] заявка в друзья ← " + bare));

    // Listed again: nothing new.
    poll();
    EXPECT_EQ(shelf->incomingInvites.size(), 2u);

    // r1 is gone from the server: its request leaves the shelf, and nothing is sent about it.
    setIncoming({ request("r4", requestUser(bare, std::nullopt)) });
    poll();
    EXPECT_EQ(shelf->calls.countPrefix("declineIncomingFriend("), 1u);
    EXPECT_TRUE(shelf->calls.contains("declineIncomingFriend(6000)"));
    // The server dropped the request itself, so the removal uses the shelf's decline call without
    // telling the server.
    EXPECT_EQ(transport->sentCount("POST /friend-requests/r1/decline"), 0u);
    // And once gone it is not removed twice.
    poll();
    EXPECT_EQ(shelf->calls.countPrefix("declineIncomingFriend("), 1u);
    // The local id is never handed out again.
    setIncoming({ request("r4", requestUser(bare, std::nullopt)), request("r1", anyaUser) });
    poll();
    // r4 keeps 6001, while the returning r1 counts as new and gets 6002. The old 6000 is still in
    // the shelf's record.
    EXPECT_EQ(shownIds(), (std::vector<int64_t> { 6000, 6001, 6002 }));
}

TEST_F(FriendGraphRequestsTest, AFailedPollLogsOnceUntilOneSucceeds)
{
    make();
    // Two failures give one line. The successful poll after them allows logging again, so the 502
    // writes the second.
    server.failNext("GET", "/v1/friend-requests", Fault::answer(HttpReply::error(503, "busy")), 2);
    poll();
    poll();
    EXPECT_EQ(linesStartingWith("[live] GET /friend-requests: "), 1u);
    EXPECT_TRUE(logged("[live] GET /friend-requests: api(503 busy)"));
    poll();
    server.failNext("GET", "/v1/friend-requests", Fault::answer(HttpReply::error(502, "gateway")));
    poll();
    EXPECT_EQ(linesStartingWith("[live] GET /friend-requests: "), 2u);
    EXPECT_EQ(rosterFetches(), 0u) << "a poll never reloads the roster";
}

TEST_F(FriendGraphRequestsTest, AcceptingTheSameRequestTwiceSendsOneRequest)
{
    const auto nina = user("nina", "Нина");
    const auto requestId
        = server.inState([&](test::BackendState& s) { return s.requestFriend(nina, owner); });
    make();
    poll();
    ASSERT_EQ(shownIds(), (std::vector<int64_t> { 6000 }));

    // All three presses come before any answer. The first accept claims the request, so the second
    // accept and the decline are ignored: one request goes out and no contradictory one follows
    // it.
    shelf->onAcceptFriendRequest(6000);
    shelf->onAcceptFriendRequest(6000);
    shelf->onDeclineFriendRequest(6000);
    EXPECT_EQ(transport->sentCount("POST /friend-requests/" + requestId + "/accept"), 1u);
    EXPECT_EQ(transport->sentCount("POST /friend-requests/" + requestId + "/decline"), 0u);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] заявка принята → друг nina"));
    EXPECT_TRUE(befriended(nina));
    // The new friend comes with the roster.
    EXPECT_GE(rosterFetches(), 1u);
    // Accepting puts Nina in the circle, and with no one else there the reload seats her in slot
    // 0.
    EXPECT_EQ(identity->slot(uuid(nina)), 0);
    EXPECT_EQ(slotProfiles().front().handle, "@nina");
    poll();
    // The record still holds one entry, so the poll after the answer did not show the accepted
    // request again.
    EXPECT_EQ(shelf->incomingInvites.size(), 1u);
}

TEST_F(FriendGraphRequestsTest, AnAnsweredRequestStaysHiddenWhileListedAndAFailedAnswerComesBackUnderANewId)
{
    const std::string anya = "aaaaaaaa-0000-4000-8000-000000000001";
    scriptIncoming();
    setIncoming({ request("r1", requestUser(anya, "anya")) });
    // r1 exists only in the scripted list, so the accept needs a scripted answer too. Accepting
    // does not change that list, which is how the request stays listed after its answer.
    server.route("POST", "/v1/friend-requests/r1/accept", [&](const test::RecordedRequest&) {
        return HttpReply::json(
            { { "friendId", anya }, { "handle", "anya" }, { "tags", nlohmann::json::array() },
                { "appearanceVersion", 1 }, { "inCircle", true }, { "addedAt", "2025-03-01T12:00:00Z" } });
    });
    make();
    poll();
    shelf->onAcceptFriendRequest(6000);
    ASSERT_TRUE(settle());
    // Still listed by the server: not shown again.
    poll();
    EXPECT_EQ(shownIds(), (std::vector<int64_t> { 6000 }));
    // Once it is gone it is forgotten, so if it ever comes back it is shown.
    setIncoming(nlohmann::json::array());
    // A poll without r1 makes the coordinator forget that it was answered. Without this step the
    // next poll would go on hiding it.
    poll();
    setIncoming({ request("r1", requestUser(anya, "anya")) });
    poll();
    EXPECT_EQ(shownIds(), (std::vector<int64_t> { 6000, 6001 }));

    // A failed accept also reloads the roster, while a failed decline does not; reloads holds that
    // difference.
    struct Case {
        std::string name;
        std::function<void(int64_t)> answer;
        std::string path;
        std::string line;
        bool reloads;
    };
    const Case cases[] = {
        { "decline", [&](int64_t id) { shelf->onDeclineFriendRequest(id); }, "/v1/friend-requests/r1/decline",
            "[live] POST /decline r1: api(500 boom) — верну заявку в поллинг", false },
        { "accept", [&](int64_t id) { shelf->onAcceptFriendRequest(id); }, "/v1/friend-requests/r1/accept",
            "[live] POST /accept r1: api(500 boom) — верну заявку в поллинг", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round answers the request under its newest id. The failed decline of 6001 brings it
        // back as 6002, and the failed accept of 6002 as 6003.
        const auto shown = shelf->incomingInvites.back().id;
        const auto fetches = rosterFetches();
        // The fault comes before the scripted accept route, so the second case fails although that
        // route would succeed.
        server.failNext("POST", c.path, Fault::answer(HttpReply::error(500, "boom")));
        c.answer(shown);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(logged(c.line)) << ::testing::PrintToString(logs);
        EXPECT_EQ(rosterFetches(), fetches + (c.reloads ? 1 : 0));
        poll();
        EXPECT_EQ(shelf->incomingInvites.back().id, shown + 1);
        EXPECT_EQ(shelf->incomingInvites.back().handle, "anya");
    }
}

// ---- Outgoing requests ----

TEST_F(FriendGraphRequestsTest, ASentRequestIsPendingOnTheShelfUntilItsAnswer)
{
    const auto nina = user("nina", "Нина");
    make();
    // A search is shown: a successful send runs it again.
    shelf->onQueryFriends("ni");
    ASSERT_TRUE(settle());
    ASSERT_EQ(transport->sentCount("GET /users/search"), 1u);

    shelf->onInviteCandidate("@nina");
    EXPECT_TRUE(shelf->calls.contains("requestFriend(@nina)")) << "the pending mark is shown at once";
    EXPECT_EQ(people->pendingFriendHandle(), "@nina");
    ASSERT_TRUE(settle());
    const auto sent = server.requests("POST", "/v1/friend-requests");
    ASSERT_EQ(sent.size(), 1u);
    // The handle is sent as the shelf gave it, with its "@".
    EXPECT_EQ(sent[0].jsonBody(), (nlohmann::json { { "handle", "@nina" } }));
    EXPECT_TRUE(logged("[live] заявка отправлена @nina"));
    // Sent: the mark goes, the search says who was asked.
    EXPECT_EQ(people->pendingFriendHandle(), std::nullopt);
    // A successful send and a refused one both take the mark away through declineFriend(), so its
    // count goes up by one for each.
    EXPECT_EQ(shelf->calls.count("declineFriend()"), 1u);
    EXPECT_EQ(transport->sentCount("GET /users/search"), 2u);
    EXPECT_EQ(shelf->candidates.back().front().relation, "requested");
    EXPECT_EQ(rosterFetches(), 1u);

    // Refused: the mark is taken back.
    shelf->onInviteCandidate("@nobody");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] POST /friend-requests @nobody: api(404 user_not_found) — снять ожидание"));
    EXPECT_EQ(shelf->calls.count("declineFriend()"), 2u);
    EXPECT_EQ(people->pendingFriendHandle(), std::nullopt);
    // A refused send reloads the roster as well: one reload for each of the two sends.
    EXPECT_EQ(rosterFetches(), 2u);
    EXPECT_EQ(transport->sentCount("GET /users/search"), 2u) << "a failed send does not search again";
    (void)nina;
}

TEST_F(FriendGraphRequestsTest, AWithdrawalFindsTheOutgoingRequestByHandleIgnoringCase)
{
    const auto nina = user("nina", "Нина");
    const auto requestId
        = server.inState([&](test::BackendState& s) { return s.requestFriend(owner, nina); });
    make();

    // Only one "@" is ignored when handles are compared, so this text matches nothing. Nothing is
    // deleted and, as nothing changed, the roster is not reloaded.
    shelf->onCancelCandidate("@@nina");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] отмена заявки @@nina: не нашёл её в исходящих"));
    EXPECT_EQ(transport->sentCount("DELETE /friend-requests/" + requestId), 0u);
    EXPECT_EQ(rosterFetches(), 0u);

    // A withdrawal first lists the requests to find the id. When that listing fails, the line
    // still names DELETE, although no DELETE was sent, and the roster is reloaded.
    server.failNext("GET", "/v1/friend-requests", Fault::answer(HttpReply::error(500, "boom")));
    shelf->onCancelCandidate("@NINA");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] DELETE /friend-requests @NINA: api(500 boom)"));
    EXPECT_EQ(rosterFetches(), 1u);

    // Shows a search, so that a successful withdrawal has one to run again: the two searches
    // counted below are this one and its repeat.
    shelf->onQueryFriends("nin");
    ASSERT_TRUE(settle());
    shelf->onCancelCandidate("@NINA");
    ASSERT_TRUE(settle());
    EXPECT_EQ(transport->sentCount("DELETE /friend-requests/" + requestId), 1u);
    EXPECT_TRUE(logged("[live] заявка отозвана @NINA"));
    EXPECT_EQ(
        server.inState([&](test::BackendState& s) { return s.friendRequests().back().status; }), "retracted");
    EXPECT_EQ(rosterFetches(), 2u);
    EXPECT_EQ(transport->sentCount("GET /users/search"), 2u);
    EXPECT_EQ(shelf->candidates.back().front().relation, "none");
    // The shelf's own pending mark belongs to a request sent in this session, so withdrawing by
    // handle leaves it alone.
    EXPECT_EQ(shelf->calls.countPrefix("declineFriend("), 0u) << "a withdrawal makes no shelf call";
}

// ---- Search ----

TEST_F(FriendGraphRequestsTest, SearchTrimsSpacesAndTabsAndShowsOnlyTheLatestAnswer)
{
    const auto nina = user("nina", "Нина");
    user("anya", "Аня");
    user("bob", "Боб");
    make();

    // The spaces and the tab around the text are cut before it is sent.
    shelf->onQueryFriends(" \tnina  ");
    ASSERT_TRUE(settle());
    auto searches = server.requests("GET", "/v1/users/search");
    ASSERT_EQ(searches.size(), 1u);
    EXPECT_EQ(searches[0].queryValue("q"), "nina");
    EXPECT_EQ(searches[0].queryValue("limit"), "10");
    EXPECT_EQ(shelf->candidates.back(),
        (std::vector<FriendCandidate> { { .name = "Нина",
            .handle = "nina",
            .tagline = "",
            .presetStep = FriendGraphCoordinator::presetStep(uuid(nina)),
            .relation = "none" } }));
    // A line break is part of the query.
    shelf->onQueryFriends("nina\n");
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests("GET", "/v1/users/search").back().queryValue("q"), "nina\n");

    // Three queries typed quickly, their answers in any order: only the last one is shown.
    const auto shownBefore = shelf->candidates.size();
    auto gate = std::make_shared<Gate>();
    // Holds the answers to all three queries, so none arrives before the last one has been typed.
    server.failNext("GET", "/v1/users/search", Fault::hold(gate), 3);
    shelf->onQueryFriends("an");
    shelf->onQueryFriends("bo");
    shelf->onQueryFriends("ni");
    gate->release();
    ASSERT_TRUE(settle());
    // Three answers arrive but one list is shown, so the answers to "an" and "bo" were dropped as
    // stale.
    ASSERT_EQ(shelf->candidates.size(), shownBefore + 1);
    ASSERT_EQ(shelf->candidates.back().size(), 1u);
    EXPECT_EQ(shelf->candidates.back().front().handle, "nina");

    // Spaces only: the results are cleared at once and an answer still out is stale.
    auto held = std::make_shared<Gate>();
    server.failNext("GET", "/v1/users/search", Fault::hold(held));
    shelf->onQueryFriends("bo");
    // A blank query sends no request but still counts as the latest one, so the held answer to
    // "bo" adds nothing when it is released.
    shelf->onQueryFriends("   ");
    ASSERT_EQ(shelf->candidates.size(), shownBefore + 2);
    EXPECT_TRUE(shelf->candidates.back().empty());
    held->release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(shelf->candidates.size(), shownBefore + 2);

    // A failure is logged, stale or not, and the shelf keeps what it shows.
    server.failNext("GET", "/v1/users/search", Fault::answer(HttpReply::error(500, "boom")));
    shelf->onQueryFriends("ni");
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] GET /users/search: api(500 boom)"));
    // The failed search adds no empty list: the count is the same as before it.
    EXPECT_EQ(shelf->candidates.size(), shownBefore + 2);
}

// ---- Unfriend, block and the shelf switch ----

TEST_F(FriendGraphRequestsTest, UnfriendAndBlockDropTheListFriendOnlyWhenTheServerAgrees)
{
    // Each action is tried once with success and once with a failure. The callbacks read the
    // fixture's shelf when pressed, so they reach the one that startRound has just made.
    struct Case {
        std::string name;
        std::function<void(int64_t)> press;
        std::string method, path; // of the request, the friend's id standing for "{id}"
        bool fails;
        std::string line; // the log line, the friend's handle standing for "{handle}"
        std::optional<std::string> notice;
    };
    const Case cases[] = {
        { "unfriend", [&](int64_t i) { shelf->onUnfriend(i); }, "DELETE", "/v1/friends/{id}", false,
            "[live] расфрендил {handle}", std::nullopt },
        { "failed unfriend", [&](int64_t i) { shelf->onUnfriend(i); }, "DELETE", "/v1/friends/{id}", true,
            "[live] DELETE /friends: api(500 boom)", "удалить не вышло" },
        { "block", [&](int64_t i) { shelf->onBlock(i); }, "POST", "/v1/blocks", false,
            "[live] заблокировал {handle}", std::nullopt },
        { "failed block", [&](int64_t i) { shelf->onBlock(i); }, "POST", "/v1/blocks", true,
            "[live] POST /blocks: api(500 boom)", "заблокировать не вышло" },
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Accounts outlive a round, so the number gives each round handles of its own.
        ++round;
        startRound(2);
        const auto first = addFriend("lisa" + std::to_string(round), "Лиза", false);
        const std::string handle = "max" + std::to_string(round);
        const auto second = addFriend(handle, "Макс", false);
        loadRoster();
        const auto fetches = rosterFetches();
        const auto sentBefore = transport->sent().size();

        // Past the end of the list: nothing at all.
        c.press(cards + 2);
        EXPECT_EQ(transport->sent().size(), sentBefore);

        auto path = c.path;
        if (auto at = path.find("{id}"); at != std::string::npos)
            path.replace(at, 4, second);
        if (c.fails)
            server.failNext(c.method, path, Fault::answer(HttpReply::error(500, "boom")));
        // Presses the second list friend rather than the first, so a mistake in turning the index
        // into a list position would hit the wrong person.
        c.press(cards + 1);
        ASSERT_TRUE(settle());
        const auto requests = server.requests(c.method, path);
        ASSERT_EQ(requests.size(), 1u);
        // A block carries the id in its body, in lower case, while an unfriend carries it in the
        // path.
        if (c.method == "POST") {
            EXPECT_EQ(requests[0].jsonBody(),
                (nlohmann::json { { "userId", core::lowercaseString(uuid(second)) } }));
        }
        auto line = c.line;
        if (auto at = line.find("{handle}"); at != std::string::npos)
            line.replace(at, 8, handle);
        EXPECT_TRUE(logged(line)) << ::testing::PrintToString(logs);
        EXPECT_GE(rosterFetches(), fetches + 1) << "every outcome reloads the roster";
        // After a failure the friend has to stay in all three places: on the server, in the
        // coordinator's order and in the people's list.
        if (c.fails) {
            EXPECT_EQ(shelf->notices, (std::vector<std::string> { *c.notice }));
            EXPECT_EQ(shelf->calls.countPrefix("removeListFriend("), 0u);
            EXPECT_TRUE(befriended(second));
            EXPECT_EQ(friends->listOrder(), (std::vector { uuid(first), uuid(second) }));
            EXPECT_EQ(listHandles().back(), handle);
        } else {
            // Success shows no notice; the friend's disappearance from the list is the only sign.
            EXPECT_TRUE(shelf->notices.empty());
            EXPECT_TRUE(shelf->calls.contains("removeListFriend(" + handle + ")"));
            EXPECT_FALSE(befriended(second));
            EXPECT_EQ(friends->listOrder(), (std::vector { uuid(first) }));
        }
    }
}

TEST_F(FriendGraphRequestsTest, OneShelfSwitchPerFriendAtATimeAndAFullShelfSaysSo)
{
    make(2);
    addFriend("anya", "Аня");
    const auto lisa = addFriend("lisa", "Лиза", false);
    loadRoster();
    const auto path = "/v1/friends/" + lisa;
    auto gate = std::make_shared<Gate>();
    server.failNext("PATCH", path, Fault::hold(gate));
    // Index 2 is the first list friend, Lisa. The second press comes while the first is held and
    // is dropped, not queued.
    shelf->onSetFriendOnShelf(cards, true);
    shelf->onSetFriendOnShelf(cards, true);
    EXPECT_EQ(transport->sentCount("PATCH /friends/" + lisa), 1u);
    gate->release();
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests("PATCH", path).front().jsonBody(), (nlohmann::json { { "inCircle", true } }));
    EXPECT_TRUE(logged("[live] полка: lisa → на полке"));
    // Anya holds slot 0, so Lisa gets slot 1.
    EXPECT_EQ(identity->slot(uuid(lisa)), 1) << "the reload seats her";
    EXPECT_TRUE(shelf->notices.empty());

    struct Case {
        std::string code;
        std::vector<std::string> notices;
    };
    // The status is 409 in both rows, so the notice depends on the error code and not on the
    // status.
    const Case cases[] = {
        { "circle_full", { "на полке уже пятеро" } },
        { "conflict", {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        shelf->notices.clear();
        const auto fetches = rosterFetches();
        server.failNext("PATCH", "/v1/friends/" + lisa, Fault::answer(HttpReply::error(409, c.code)));
        // Lisa now sits on the shelf and is addressed by her slot. If she had none, -1 would name
        // nobody and the press would send nothing, so the log check below would fail.
        shelf->onSetFriendOnShelf(identity->slot(uuid(lisa)).value_or(-1), false);
        ASSERT_TRUE(settle());
        EXPECT_TRUE(logged("[live] PATCH /friends (круг): api(409 " + c.code + ")"));
        EXPECT_EQ(shelf->notices, c.notices);
        EXPECT_EQ(rosterFetches(), fetches + 1);
        EXPECT_TRUE(server.inState([&](test::BackendState& s) { return s.inCircle(owner, lisa); }));
    }
    // The guard is per friend and lifts after each answer.
    shelf->onSetFriendOnShelf(identity->slot(uuid(lisa)).value_or(-1), false);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] полка: lisa → в списке"));
    EXPECT_FALSE(server.inState([&](test::BackendState& s) { return s.inCircle(owner, lisa); }));
}

TEST_F(FriendGraphRequestsTest, AnActionIsForTheFriendTheOwnerActedOnThoughTheRosterReordersBeforeTheAnswer)
{
    struct Case {
        std::string name;
        std::function<void(test::RecordingShelf&, int64_t)> press;
        std::string method;
        std::function<std::string(const std::string& id)> path;
    };
    // The shelf is passed in at each press, because startRound replaces it every round.
    const Case cases[] = {
        { "unfriend", [](test::RecordingShelf& s, int64_t i) { s.onUnfriend(i); }, "DELETE",
            [](const std::string& id) { return "/v1/friends/" + id; } },
        { "block", [](test::RecordingShelf& s, int64_t i) { s.onBlock(i); }, "POST",
            [](const std::string&) { return std::string("/v1/blocks"); } },
        { "shelf switch", [](test::RecordingShelf& s, int64_t i) { s.onSetFriendOnShelf(i, true); }, "PATCH",
            [](const std::string& id) { return "/v1/friends/" + id; } },
    };
    // The rosters come from the test, so that the list can be reordered while the server is still on it.
    std::mutex mutex;
    // Written by the test and read by the route on the server's thread, both under the mutex.
    nlohmann::json roster;
    auto setRoster = [&](nlohmann::json items) {
        std::lock_guard lock(mutex);
        roster = { { "circleLimit", 5 }, { "circleId", "circle" }, { "items", std::move(items) } };
    };
    // Only the roster is scripted. The actions still change the backend's state, so the checks at
    // the end can ask it who was really affected.
    server.route("GET", "/v1/friends", [&](const test::RecordedRequest&) {
        std::lock_guard lock(mutex);
        return HttpReply::json(roster);
    });
    auto card = [](const std::string& id, const std::string& handle, bool inCircle) {
        return nlohmann::json { { "friendId", id }, { "handle", handle }, { "tags", nlohmann::json::array() },
            { "appearanceVersion", 1 }, { "inCircle", inCircle }, { "addedAt", "2025-03-01T12:00:00Z" } };
    };
    int round = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++round;
        startRound(2);
        const std::string xHandle = "xena" + std::to_string(round);
        const std::string yHandle = "yuri" + std::to_string(round);
        const auto x = addFriend(xHandle, "Ксена", false);
        const auto y = addFriend(yHandle, "Юра", false);
        setRoster({ card(x, xHandle, false), card(y, yHandle, false) });
        loadRoster();
        ASSERT_EQ(friends->uuidFor(cards), uuid(x));

        // The owner acts on the first list friend; the answer is held.
        auto gate = std::make_shared<Gate>();
        server.failNext(c.method, c.path(x), Fault::hold(gate));
        // Index 2 means the first friend at this moment. The coordinator has to turn it into an id
        // now, since the next roster gives the same index to the other friend.
        c.press(*shelf, cards);
        // Before it comes, a roster puts the other friend first.
        setRoster({ card(y, yHandle, false), card(x, xHandle, false) });
        // Does not settle, as that would wait for the held action.
        loadRoster(false);
        ASSERT_EQ(friends->uuidFor(cards), uuid(y));
        // The roster after the action is put in place before the gate opens, because the answer
        // starts a reload that has to find it.
        if (c.name == "shelf switch")
            setRoster({ card(x, xHandle, true), card(y, yHandle, false) });
        else
            setRoster({ card(y, yHandle, false) });
        gate->release();
        ASSERT_TRUE(settle());

        const auto sent = server.requests(c.method, c.path(x));
        ASSERT_EQ(sent.size(), 1u);
        if (c.method == "POST") {
            EXPECT_EQ(sent[0].jsonBody()["userId"], core::lowercaseString(uuid(x)));
        }
        EXPECT_TRUE(befriended(y));
        EXPECT_FALSE(server.inState([&](test::BackendState& s) { return s.inCircle(owner, y); }));
        if (c.name == "shelf switch") {
            EXPECT_TRUE(logged("[live] полка: " + xHandle + " → на полке"));
            EXPECT_TRUE(server.inState([&](test::BackendState& s) { return s.inCircle(owner, x); }));
            EXPECT_EQ(identity->slot(uuid(x)), 0);
        } else {
            EXPECT_FALSE(befriended(x));
            EXPECT_TRUE(shelf->calls.contains("removeListFriend(" + xHandle + ")"));
            EXPECT_TRUE(logged(
                std::string(c.name == "block" ? "[live] заблокировал " : "[live] расфрендил ") + xHandle));
        }
        EXPECT_FALSE(shelf->calls.contains("removeListFriend(" + yHandle + ")"));
        // Holds for all three actions: the first friend is either gone or on the shelf, and the
        // second is the only one left in the list.
        EXPECT_EQ(friends->listOrder(), (std::vector { uuid(y) }));
        EXPECT_EQ(listHandles(), (std::vector { yHandle }));
    }
}

// ---- Invitations ----

TEST_F(FriendGraphRequestsTest, InvitationsAreCreatedAndAcceptedWithoutTheirCodesInTheLog)
{
    make();
    friends->createInvite();
    ASSERT_TRUE(settle());
    const auto invites = server.requests("POST", "/v1/invites");
    ASSERT_EQ(invites.size(), 1u);
    // An invitation to the circle for one use, valid for 168 hours, which is 7 days.
    EXPECT_EQ(invites[0].jsonBody(),
        (nlohmann::json { { "scope", "circle" }, { "maxUses", 1 }, { "ttlHours", 168 } }));
    EXPECT_TRUE(logged("[live] инвайт: …"));
    EXPECT_EQ(rosterFetches(), 0u);
    server.failNext("POST", "/v1/invites", Fault::answer(HttpReply::error(500, "boom")));
    friends->createInvite();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] POST /invites: api(500 boom)"));

    // Someone without a handle invites the owner.
    const auto inviter = server.addAccount("inviter@example.com", "secret");
    const auto invite = run(clientFor(inviter)->createInvite(1, 168));
    ASSERT_TRUE(invite.has_value());
    friends->acceptInvite(invite->code);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] инвайт принят → " + inviter + " в круге"));
    EXPECT_TRUE(befriended(inviter));
    EXPECT_EQ(rosterFetches(), 1u);
    EXPECT_EQ(identity->slot(uuid(inviter)), 0);

    // The single use is spent, so the same code is refused with 410. The failed accept reloads the
    // roster too, which makes two reloads.
    friends->acceptInvite(invite->code);
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] POST /invites/…/accept: api(410 expired)"));
    EXPECT_EQ(rosterFetches(), 2u);

    // Looks through all lines, those of creating and of failing included, for the code and for the
    // join link.
    for (const auto& line : logs) {
        EXPECT_EQ(line.find(invite->code), std::string::npos) << line;
        EXPECT_EQ(line.find("vidar.test/join"), std::string::npos) << line;
    }
}

// ---- Development operations ----

TEST_F(FriendGraphRequestsTest, DevelopmentOperationsActByHandleAndAcceptEveryIncomingRequest)
{
    make(2);
    const auto lisa = addFriend("lisa", "Лиза", false);
    const auto max = addFriend("max", "Макс", false);
    loadRoster();

    // The name is looked up among the friends already known, so the line is there without waiting
    // for the server.
    friends->debugUnfriend("@nobody");
    EXPECT_TRUE(logged("[live] (debug) нет друга @nobody"));
    // The case of the handle and its "@" do not matter in the lookup.
    friends->debugUnfriend("@LISA");
    ASSERT_TRUE(settle());
    EXPECT_FALSE(befriended(lisa));
    EXPECT_TRUE(shelf->calls.contains("removeListFriend(lisa)"));

    friends->debugBlock("@Max");
    ASSERT_TRUE(settle());
    // Unlike a block from the shelf, this one names the friend by handle: the body has "max",
    // while the log keeps the text as typed.
    EXPECT_EQ(
        server.requests("POST", "/v1/blocks").back().jsonBody(), (nlohmann::json { { "handle", "max" } }));
    EXPECT_TRUE(logged("[live] (debug) заблокировал @Max"));
    EXPECT_TRUE(shelf->calls.contains("removeListFriend(max)"));
    EXPECT_FALSE(befriended(max));

    const auto olga = user("olga", "Оля");
    const auto petr = user(std::nullopt, "Пётр");
    const auto [r1, r2] = server.inState([&](test::BackendState& s) {
        return std::pair { s.requestFriend(olga, owner), s.requestFriend(petr, owner) };
    });
    const auto fetches = rosterFetches();
    // No poll has run in this test, so the operation fetches the open requests itself.
    friends->debugAcceptAllIncoming();
    ASSERT_TRUE(settle());
    EXPECT_EQ(transport->sentCount("POST /friend-requests/" + r1 + "/accept"), 1u);
    EXPECT_EQ(transport->sentCount("POST /friend-requests/" + r2 + "/accept"), 1u);
    EXPECT_TRUE(logged("[live] (debug) принял заявку от olga"));
    // Petr has no handle, so his line names the request's id instead.
    EXPECT_TRUE(logged("[live] (debug) принял заявку от " + r2));
    EXPECT_TRUE(befriended(olga));
    EXPECT_TRUE(befriended(petr));
    // Both requests are accepted before a single reload, not one reload each.
    EXPECT_EQ(rosterFetches(), fetches + 1);
}

} // namespace
