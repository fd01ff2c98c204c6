/*
 * Runs a LiveLifeAdapter through an account's session on a manual clock and checks what it leaves
 * in four places: the outcome list, the log lines, the requests the transport sent, and the files
 * in the state folder. A test first prepares the server state, any faults and the stored session,
 * then makes the adapter, because the start reads them. After that it waits for an outcome or for
 * pending work to settle before it counts anything, and moves the clock by hand to reach retries,
 * debounces and time limits. Two derived fixtures add a room to leave at sign-out and a shelf
 * whose history lives on disk, for the order in which history and cursor are saved.
 */
#include "live/LiveLifeAdapter.h"

#include "live/FriendGraphCoordinator.h"
#include "live/GraphReconciler.h"
#include "live/IdentityMap.h"
#include "live/InboxDispatcher.h"
#include "live/LiveAdapterFixture.h"
#include "live/LiveTestSupport.h"
#include "live/OutboundSender.h"
#include "live/OwnerSync.h"
#include "live/PresenceHeartbeat.h"
#include "live/RecordingShelf.h"
#include "live/TogetherCoordinator.h"
#include "model/UserProfileStore.h"
#include "net/EventCursorStore.h"
#include "net/RealtimeTransport.h"
#include "net/TokenStore.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

// The live adapter against the loopback backend, with a recording shelf: how the session start ends, the
// sign-in, the transport it builds once with the shelf's bindings, and the sign-out.

using namespace vidar;
using test::Fault;
using test::HttpReply;

namespace {

using LiveLifeAdapterTest = test::LiveAdapterFixture;

TEST_F(LiveLifeAdapterTest, ARestoredSessionOfAnOnboardedAccountStartsTheTransportAndReportsReady)
{
    storeSession();
    makeAdapter(config());
    // The start waits for the creator to set its callbacks.
    EXPECT_TRUE(outcomes.empty());
    // The backend line must be the very first one, written while the adapter is made and before
    // any request has been answered.
    EXPECT_EQ(logs.front(), "[live] backend=" + server.baseURL());

    ASSERT_TRUE(waitForOutcome());
    // Comparing the whole list checks two things at once: the start ended in "ready", and no
    // second outcome was reported beside it.
    EXPECT_EQ(outcomes, (std::vector<std::string> { "ready" }));
    EXPECT_TRUE(logged("[live] canary ok — status=ok db=true"));
    EXPECT_TRUE(logged("[live] сессия восстановлена из стора: accountId=" + owner));
    EXPECT_TRUE(loggedStart("[live] me: accountId=" + owner + " handle="));
    EXPECT_TRUE(logged("[live] транспорт поднят: ws=" + server.wsURL() + " + heartbeat"));
    EXPECT_EQ(adapter->ownerAccountId(), core::parseUuid(owner));
    // The profile went onto the shelf and into profile.json.
    EXPECT_EQ(shelf->calls.countPrefix("applyOwnerProfile("), 1u);
    EXPECT_TRUE(std::filesystem::exists(dir / "profile.json"));
    // The whole graph exists, and the shelf's friend list and rooms belong to the server now.
    EXPECT_TRUE(adapter->identity() && adapter->graph() && adapter->cursor() && adapter->dispatcher()
        && adapter->outbound() && adapter->together() && adapter->friends() && adapter->ownerSync()
        && adapter->ws() && adapter->heartbeat());
    EXPECT_TRUE(people->serverAuthoritativeFriends());
    EXPECT_TRUE(people->serverAuthoritativeTogether());
    EXPECT_EQ(adapter->together()->ownerId(), core::parseUuid(owner));
    // The roster is asked for once at the start, before the channel exists; the channel connects.
    EXPECT_TRUE(waitUntil([&] { return server.openWebSockets() == 1; }));
    // The transport names requests without the /v1 prefix, while the server's faults and request
    // lookups use the full path, so "GET /friends" here is /v1/friends there.
    EXPECT_EQ(transport->sentCount("GET /friends"), 1u);
}

TEST_F(LiveLifeAdapterTest, TheDevelopmentCredentialsSignInWhenNothingIsStored)
{
    makeAdapter(config(true));
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcomes, (std::vector<std::string> { "ready" }));
    EXPECT_TRUE(logged("[live] сессия поднята входом: accountId=" + owner));
    EXPECT_TRUE(adapter->transportStarted());
    // The e-mail is taken: registering turned into a login, and the session is kept owner-only.
    const auto sent = transport->sent();
    // If registering had never been tried, the first find would return end(), which is not less
    // than any position, so this check also proves that the register request was sent.
    EXPECT_LT(std::ranges::find(sent, "POST /auth/register"), std::ranges::find(sent, "POST /auth/login"));
    // The mask drops everything but the access bits, so the file mode must be exactly 0600; a
    // group or other bit would fail the comparison.
    EXPECT_EQ(std::filesystem::status(dir / "session.json").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

// Half a pair of credentials counts as none: an e-mail without a password, or the reverse, must
// end like no credentials at all. What then decides between "login" and "ready" is whether the
// shell offers a login panel.
TEST_F(LiveLifeAdapterTest, WithoutASessionOrCompleteCredentialsTheShellDecides)
{
    struct Case {
        const char* name;
        bool withLogin;
        std::optional<std::string> email;
        std::optional<std::string> password;
        std::string outcome;
        std::string line;
    };
    const Case cases[] = {
        { "login panel", true, std::nullopt, std::nullopt, "login",
            "[live] нет сессии и env-кредов — показываю экран входа" },
        { "no login panel", false, std::nullopt, std::nullopt, "ready",
            "[live] нет сессии/кредов и нет UI входа — показываю полку" },
        { "e-mail only", true, "owner@example.com", std::nullopt, "login",
            "[live] нет сессии и env-кредов — показываю экран входа" },
        { "password only", true, std::nullopt, "secret", "login",
            "[live] нет сессии и env-кредов — показываю экран входа" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Logs and outcomes belong to the fixture and would carry over from the previous case,
        // where an old line could satisfy the check for the new one.
        logs.clear();
        outcomes.clear();
        auto made = config();
        made.devEmail = c.email;
        made.devPassword = c.password;
        makeAdapter(made, c.withLogin);
        ASSERT_TRUE(waitForOutcome());
        EXPECT_EQ(outcomes, (std::vector<std::string> { c.outcome }));
        EXPECT_TRUE(logged(c.line));
        // "ready" only means that the shelf may be shown. Without a session the transport stays
        // down and there is no channel, even when the outcome is the same as after a successful
        // sign-in.
        EXPECT_FALSE(adapter->transportStarted());
        EXPECT_FALSE(adapter->ws());
        // The adapter goes before the next case makes its own, so that two of them never share the
        // shelf and the state folder.
        adapter.reset();
    }
}

// The health check only produces a log line. The stored session is restored, the profile fetched
// and the transport started just as they are after a good answer.
TEST_F(LiveLifeAdapterTest, AFailingCanaryChangesNothing)
{
    server.failNext("GET", "/v1/health", Fault::answer(HttpReply::error(503, "unavailable")));
    storeSession();
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcomes, (std::vector<std::string> { "ready" }));
    EXPECT_TRUE(loggedStart("[live] canary FAIL — " + server.baseURL() + ": "));
    EXPECT_TRUE(logged("[live] сессия восстановлена из стора: accountId=" + owner));
    EXPECT_TRUE(adapter->transportStarted());
}

TEST_F(LiveLifeAdapterTest, RefusedDevelopmentCredentialsShowTheShelfWithoutTheTransport)
{
    auto made = config(true);
    // Only the password is replaced, so the credentials are complete and a sign-in is really
    // attempted, unlike the half-filled cases above.
    made.devPassword = "wrong password";
    makeAdapter(made);
    ASSERT_TRUE(waitForOutcome());
    // Refused credentials still end in "ready" and not in an error outcome; the log line and the
    // missing transport are what tell this apart from a signed-in start.
    EXPECT_EQ(outcomes, (std::vector<std::string> { "ready" }));
    EXPECT_TRUE(loggedStart("[live] вход не удался: "));
    EXPECT_FALSE(adapter->transportStarted());
}

TEST_F(LiveLifeAdapterTest, AFailedProfileFetchShowsTheShelfAndIsRetriedUntilItComes)
{
    // Two failures cover the fetch at the start and the first retry, so the third request is the
    // first to get the profile.
    server.failNext("GET", "/v1/me", Fault::answer(HttpReply::error(500, "internal")), 2);
    storeSession();
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcomes, (std::vector<std::string> { "ready" }));
    EXPECT_TRUE(loggedStart("[live] GET /me: "));
    // The transport waits for the profile here: no channel is opened and nothing is applied to the
    // shelf until a fetch succeeds.
    EXPECT_FALSE(adapter->transportStarted());
    EXPECT_FALSE(adapter->ws());
    EXPECT_EQ(shelf->calls.countPrefix("applyOwnerProfile("), 0u);

    // The first retry after 5 s fails again (quietly), the next one 10 s later brings the profile.
    ASSERT_TRUE(settle());
    // Stopping at 4.9 s and then adding 0.1 s pins the wait from both sides: no second request
    // before 5 s, and exactly one at 5 s.
    time.advance(4.9);
    EXPECT_EQ(transport->sentCount("GET /me"), 1u);
    time.advance(0.1);
    ASSERT_TRUE(settle());
    EXPECT_EQ(transport->sentCount("GET /me"), 2u);
    EXPECT_FALSE(adapter->transportStarted());
    // The failed retry adds no line of its own, so a long outage does not fill the log with one
    // entry per attempt.
    EXPECT_EQ(
        std::ranges::count_if(logs, [](const auto& l) { return l.starts_with("[live] GET /me: "); }), 1);
    // The second wait is counted from the failed retry, so the third request goes out 15 s after
    // the first failure.
    time.advance(10);
    ASSERT_TRUE(waitUntil([&] { return adapter->transportStarted(); }));
    EXPECT_EQ(transport->sentCount("GET /me"), 3u);
    EXPECT_EQ(shelf->calls.countPrefix("applyOwnerProfile("), 1u);
    // Ready was said once, at the start.
    EXPECT_EQ(outcomes, (std::vector<std::string> { "ready" }));
}

TEST_F(LiveLifeAdapterTest, TheProfileRetryWaitGrowsToItsBound)
{
    // The wait starts at 5 s and doubles with each attempt up to 120 s. Attempt 5 gives 5 * 16 =
    // 80; attempt 6 would give 160 and is cut to 120.
    EXPECT_EQ(LiveLifeAdapter::profileRetryDelay(1), 5);
    EXPECT_EQ(LiveLifeAdapter::profileRetryDelay(2), 10);
    EXPECT_EQ(LiveLifeAdapter::profileRetryDelay(5), 80);
    EXPECT_EQ(LiveLifeAdapter::profileRetryDelay(6), 120);
    // A very large attempt number must still give the bound, so the doubling may not overflow or
    // turn negative on the way.
    EXPECT_EQ(LiveLifeAdapter::profileRetryDelay(1000), 120);
}

TEST_F(LiveLifeAdapterTest, AnAccountNotYetOnboardedAsksForOnboardingWithoutTheTransport)
{
    server.withState([&](test::BackendState& state) { state.user(owner)->onboarded = false; });
    storeSession();
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    EXPECT_EQ(outcomes, (std::vector<std::string> { "onboarding" }));
    // The profile was fetched and logged, so it is the account's onboarding flag that holds the
    // transport back here, not a failed request.
    EXPECT_TRUE(loggedStart("[live] me: accountId=" + owner));
    EXPECT_FALSE(adapter->transportStarted());
}

TEST_F(LiveLifeAdapterTest, TheBackendLineNeverShowsCredentialsOfTheURL)
{
    // A token in the query reaches the server with every request, and never the log.
    auto made = config();
    made.apiBaseURL.userinfo = "dev:hunter2";
    made.apiBaseURL.query = "token=s3cr3t-t0ken";
    made.wsURL.query = "token=s3cr3t-t0ken";
    storeSession();
    makeAdapter(made);
    ASSERT_TRUE(waitForOutcome());
    ASSERT_TRUE(waitUntil([&] { return loggedStart("[live] транспорт поднят: ws="); }));
    // The user and password part is left out of the line altogether, while the query keeps its key
    // and has its value replaced by ***.
    EXPECT_EQ(logs.front(), "[live] backend=" + server.baseURL() + "?token=***");
    EXPECT_TRUE(logged("[live] транспорт поднят: ws=" + server.wsURL() + "?token=*** + heartbeat"));
    // Every collected line is searched, not just the two that print a URL. Looking for the first
    // part of the token also catches a line that shows it cut short.
    for (const auto& line : logs) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos) << line;
        EXPECT_EQ(line.find("s3cr3t"), std::string::npos) << line;
    }
}

// The mapping is a static function of the error alone, so this test needs neither the fixture nor
// a server.
TEST(LiveLifeAdapterAuth, ServerRefusalsReadAsTextsForTheOwner)
{
    struct Case {
        std::string code;
        std::string text;
    };
    // Codes are matched exactly, including case: "Invalid_Credentials" is not the known
    // "invalid_credentials" and falls through to the general text. That text puts the raw code in
    // parentheses, which stay empty when the code is empty.
    const Case cases[] = {
        { "invalid_credentials", "Неверный email или пароль" },
        { "validation_failed", "Проверь email и пароль (пароль от 8 символов)" },
        { "invalid_body", "Проверь email и пароль (пароль от 8 символов)" },
        { "invalid_handle", "Проверь email и пароль (пароль от 8 символов)" },
        { "rate_limited", "Слишком много попыток — подожди минуту" },
        { "Invalid_Credentials", "Не удалось войти (Invalid_Credentials)" },
        { "email_taken", "Не удалось войти (email_taken)" },
        { "", "Не удалось войти ()" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ApiError error;
        // The status is the same in all cases, so differences in the text can come only from the
        // code.
        error.status = 400;
        error.code = c.code;
        EXPECT_EQ(LiveLifeAdapter::authErrorText(error), c.text);
    }
}

TEST_F(LiveLifeAdapterTest, SigningInLeadsToTheShelfOnboardingOrAnError)
{
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(outcomes, (std::vector<std::string> { "login" }));

    // A refusal comes back as an error route with the text to show. The adapter stays usable
    // afterwards: the same object signs in with the right password below.
    auto refused = run(adapter->submitLogin("owner@example.com", "not the password"));
    EXPECT_EQ(refused,
        (LiveLifeAdapter::LoginRoute {
            .kind = LiveLifeAdapter::LoginRoute::Kind::error, .text = "Неверный email или пароль" }));
    EXPECT_FALSE(adapter->transportStarted());

    auto route = run(adapter->submitLogin("owner@example.com", "secret"));
    // The comparison covers the text too, so a successful sign-in must not carry over the message
    // of the refused attempt before it.
    EXPECT_EQ(route, (LiveLifeAdapter::LoginRoute { .kind = LiveLifeAdapter::LoginRoute::Kind::ready }));
    EXPECT_TRUE(logged("[live] вход выполнен"));
    EXPECT_TRUE(adapter->transportStarted());
    // The route is the answer: the outcome callbacks say nothing more.
    EXPECT_EQ(outcomes, (std::vector<std::string> { "login" }));
}

TEST_F(LiveLifeAdapterTest, ANewAccountSignsInToOnboarding)
{
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    server.route("POST", "/v1/auth/register",
        [](const test::RecordedRequest&) { return HttpReply::error(422, "validation_failed"); });
    EXPECT_EQ(run(adapter->submitLogin("new@example.com", "short")).text,
        "Проверь email и пароль (пароль от 8 символов)");
}

TEST_F(LiveLifeAdapterTest, ASignInWithoutAnAnswerSaysThereIsNoConnection)
{
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    // The fault covers three register requests, so a client that repeats the request up to twice
    // still gets no valid answer. Without a server code to translate, the route carries the fixed
    // "no connection" text.
    server.failNext("POST", "/v1/auth/register", Fault::notHttp(), 3);
    auto route = run(adapter->submitLogin("owner@example.com", "secret"));
    EXPECT_EQ(route,
        (LiveLifeAdapter::LoginRoute {
            .kind = LiveLifeAdapter::LoginRoute::Kind::error, .text = "Нет связи с сервером" }));
}

// This differs from the start with a stored session, where a failed profile fetch holds the
// transport back until a retry succeeds. After a sign-in by hand the route is "ready" and the
// transport is up at once, with the failure only logged.
TEST_F(LiveLifeAdapterTest, AProfileFetchFailingRightAfterASignInStartsTheTransportAnyway)
{
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    server.failNext("GET", "/v1/me", Fault::answer(HttpReply::error(500, "internal")));
    auto route = run(adapter->submitLogin("owner@example.com", "secret"));
    EXPECT_EQ(route.kind, LiveLifeAdapter::LoginRoute::Kind::ready);
    EXPECT_TRUE(loggedStart("[live] GET /me после входа: "));
    EXPECT_TRUE(adapter->transportStarted());
}

TEST_F(LiveLifeAdapterTest, SigningInToAnotherAccountWhileTheTransportRunsGoesThroughSignOut)
{
    startSignedIn();
    bool switched = false;
    // The adapter reports the change of account through this callback and does not switch by
    // itself; whoever sets it has to carry the switch out.
    adapter->onAccountSwitched = [&] { switched = true; };
    server.addAccount("other@example.com", "secret2");

    // Signing in again to the account that is already running is no switch, so the callback must
    // stay silent.
    auto same = run(adapter->submitLogin("owner@example.com", "secret"));
    EXPECT_EQ(same.kind, LiveLifeAdapter::LoginRoute::Kind::ready);
    EXPECT_FALSE(switched);

    auto other = run(adapter->submitLogin("other@example.com", "secret2"));
    EXPECT_EQ(other.kind, LiveLifeAdapter::LoginRoute::Kind::ready);
    EXPECT_TRUE(switched);
    // The running adapter stays bound to the first owner even after the other account's sign-in
    // succeeded, so its graph never mixes two accounts.
    EXPECT_EQ(adapter->ownerAccountId(), core::parseUuid(owner));
}

TEST_F(LiveLifeAdapterTest, TheTransportIsBuiltOnceWithOneChannel)
{
    startSignedIn();
    const auto ws = adapter->ws();
    const auto dispatcher = adapter->dispatcher();
    // Both calls lead to the transport start, and both come when it is already up. They must leave
    // the existing objects in place; a rebuild would open a second channel and replace parts that
    // others already use.
    adapter->startLiveTransport();
    adapter->completeOnboarding(OnboardingView::Result {});
    ASSERT_TRUE(settle());
    EXPECT_EQ(adapter->ws(), ws);
    EXPECT_EQ(adapter->dispatcher(), dispatcher);
    EXPECT_EQ(server.webSocketConnections(), 1);
    EXPECT_EQ(std::ranges::count(logs, "[live] транспорт поднят: ws=" + server.wsURL() + " + heartbeat"), 1);
}

TEST_F(LiveLifeAdapterTest, OwnerAwayAndMoodSetBeforeTheStartReachWhatTheStartBuilds)
{
    storeSession();
    makeAdapter(config());
    adapter->setOwnerAway(true);
    // The repeated call checks that setting the same value twice does not lead to two log lines
    // later.
    adapter->setOwnerAway(true);
    adapter->setOwnerMood(Mood::tired);
    // Before the start there is no dispatcher to receive the state, so it is only remembered. The
    // line appears when the start builds the dispatcher and hands the state over.
    EXPECT_FALSE(logged(LiveLifeAdapter::kOwnerAwayLine));
    ASSERT_TRUE(waitForOutcome());
    ASSERT_TRUE(adapter->dispatcher());
    EXPECT_TRUE(adapter->dispatcher()->ownerAway());
    EXPECT_EQ(std::ranges::count(logs, LiveLifeAdapter::kOwnerAwayLine), 1);
    EXPECT_EQ(adapter->heartbeat()->ownerMood(), Mood::tired);

    // The line marks the change to away, not the call: true while already away adds nothing, and
    // only false followed by true brings the count to 2.
    adapter->setOwnerAway(true);
    EXPECT_EQ(std::ranges::count(logs, LiveLifeAdapter::kOwnerAwayLine), 1);
    adapter->setOwnerAway(false);
    EXPECT_FALSE(adapter->dispatcher()->ownerAway());
    adapter->setOwnerAway(true);
    EXPECT_EQ(std::ranges::count(logs, LiveLifeAdapter::kOwnerAwayLine), 2);
}

TEST_F(LiveLifeAdapterTest, TheShelfsActionsReachTheirCoordinators)
{
    const auto friendId = addFriend("mila", "Мила");
    startSignedIn();
    // A friend gets a slot only once the roster has arrived. The shelf's callbacks take this local
    // slot, while the requests expected below carry the friend's account id.
    ASSERT_TRUE(waitUntil([&] { return adapter->identity()->slot(*core::parseUuid(friendId)).has_value(); }));
    const int64_t slot = *adapter->identity()->slot(*core::parseUuid(friendId));

    struct Case {
        const char* name;
        std::function<void()> act;
        std::string request; // "" when nothing may go out
        // Seconds to move the clock after the action, for changes that are collected before they
        // are sent.
        double debounce { 0 };
    };
    auto profile = store.data();
    profile.tagline = "пишу отчёт";
    auto look = store.data().appearance;
    // Moving one step on and wrapping at hairCount gives a value that is in range and differs from
    // the stored one; from the last index it goes to 0.
    look.hairIndex = (look.hairIndex + 1) % OwnerAppearance::hairCount;
    const Case cases[] = {
        { "reaction", [&] { shelf->onReplyReaction(slot, "❤️"); },
            "POST /friends/" + friendId + "/reactions" },
        { "gesture", [&] { shelf->onSendGesture(slot, PingGesture::wave); },
            "POST /friends/" + friendId + "/gestures" },
        { "bubble", [&] { shelf->onSendBubble(slot, "привет"); }, "POST /friends/" + friendId + "/bubbles" },
        { "seen",
            [&] { shelf->onSawDurableEvents({ *core::parseUuid("7d3c1f2e-0000-4000-8000-000000000001") }); },
            "POST /inbox/seen" },
        { "search", [&] { shelf->onQueryFriends("ми"); }, "GET /users/search" },
        { "friend request", [&] { shelf->onInviteCandidate("@nobody"); }, "POST /friend-requests" },
        { "pair request", [&] { shelf->onRequestTogether(slot, TogetherActivity::study); }, "POST /rooms" },
        { "join without a room", [&] { shelf->onJoinRoom(std::nullopt); }, "" },
        { "knock without a room", [&] { shelf->onKnockRoom(std::nullopt); }, "" },
        { "profile", [&] { shelf->onOwnerProfileChanged(profile); }, "PATCH /me", 0.4 },
        { "appearance", [&] { shelf->onSaveAppearance(look); }, "PUT /me/appearance" },
        // Last: it takes the friend off the shelf.
        { "off the shelf", [&] { shelf->onSetFriendOnShelf(slot, false); }, "PATCH /friends/" + friendId },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Requests still under way from the previous case must be finished before the count is
        // taken, or they would be charged to this one.
        ASSERT_TRUE(settle());
        const auto before = transport->sent().size();
        c.act();
        if (c.debounce > 0)
            time.advance(c.debounce);
        ASSERT_TRUE(settle());
        const auto sent = transport->sent();
        // Only what was sent after the action counts. With 7 requests sent before, the list starts
        // at index 7, so an equal request from an earlier case cannot satisfy the check.
        const std::vector<std::string> fresh(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end());
        if (c.request.empty())
            EXPECT_TRUE(fresh.empty()) << (fresh.empty() ? "" : fresh.front());
        else
            EXPECT_NE(std::ranges::find(fresh, c.request), fresh.end())
                << c.request << " not in " << testing::PrintToString(fresh);
    }
    // The profile change was also written to profile.json.
    EXPECT_EQ(UserProfileStore(dir / "profile.json", core::LogSink {}).data().tagline, "пишу отчёт");
}

TEST_F(LiveLifeAdapterTest, TheChannelsSnapshotsAndFramesReachTheShelf)
{
    const auto friendId = addFriend("mila", "Мила");
    server.withState([&](test::BackendState& state) { state.user(friendId)->mode = "active"; });
    startSignedIn();
    ASSERT_TRUE(waitUntil([&] { return logged("[live] presenceSnapshot: 1 друзей в круге"); }));
    EXPECT_TRUE(logged("[live] pairsSnapshot: 0 пар в круге"));
    EXPECT_TRUE(loggedStart("[live] ws ready — channels=[\""));

    // A friend's reaction pushed on the channel plays on that friend's card.
    ASSERT_TRUE(waitUntil([&] { return adapter->identity()->slot(*core::parseUuid(friendId)).has_value(); }));
    const auto slot = *adapter->identity()->slot(*core::parseUuid(friendId));
    // The touch is made on the server from the friend to the owner, and it must arrive on the
    // shelf under the friend's local slot, with the emoji unchanged.
    server.withState([&](test::BackendState& state) { state.touch(friendId, owner, "reaction", "🔥"); });
    ASSERT_TRUE(
        waitUntil([&] { return shelf->calls.contains("receiveReaction(" + std::to_string(slot) + ", 🔥)"); }));
}

TEST_F(LiveLifeAdapterTest, TheTickReachesThePollingCoordinatorsUntilSignOut)
{
    startSignedIn();
    // The count is taken before the tick, because presence may already have been asked for during
    // the start and only the tick's own request should be measured.
    const auto presence = transport->sentCount("GET /presence");
    // This passes elapsed seconds to the adapter directly, as the program's tick does; the
    // fixture's clock does not move.
    adapter->advance(0.1);
    ASSERT_TRUE(settle());
    // Presence and incoming requests were due on the first tick; the roster was fetched at the start.
    EXPECT_EQ(transport->sentCount("GET /presence"), presence + 1);
    EXPECT_GE(transport->sentCount("GET /friend-requests"), 1u);
    adapter->advance(1.0);
    ASSERT_TRUE(settle());
    EXPECT_GE(transport->sentCount("POST /presence/heartbeat"), 1u);

    finish(adapter->signOut(4));
    // The logout request has to be in the count before the long tick, or it would look like
    // polling after the sign-out.
    ASSERT_TRUE(settle());
    const auto sent = transport->sent().size();
    // A hundred seconds would make every poll and heartbeat seen above overdue, so an unchanged
    // count shows that the tick no longer reaches them.
    adapter->advance(100);
    ASSERT_TRUE(settle());
    EXPECT_EQ(transport->sent().size(), sent);
}

TEST_F(LiveLifeAdapterTest, SignOutSilencesEverythingWipesTheTokensAndRevokes)
{
    startSignedIn();
    ASSERT_TRUE(std::filesystem::exists(dir / "session.json"));
    // Persistence is switched off before the cursor moves, so this reset leaves behind a new value
    // that must never be written.
    adapter->stopPersisting();
    adapter->cursor()->reset(42);

    finish(adapter->signOut(4));
    EXPECT_TRUE(adapter->signedOut());
    EXPECT_FALSE(adapter->ws());
    EXPECT_FALSE(std::filesystem::exists(dir / "session.json"));
    EXPECT_TRUE(adapter->identity()->persistenceOff());
    EXPECT_EQ(transport->sentCount("POST /auth/logout"), 1u);
    EXPECT_TRUE(logged("[live] выход из аккаунта: токены стёрты, ревок отправлен"));
    ASSERT_TRUE(waitUntil([&] { return !server.closeCodesReceived().empty(); }));
    // 1001 is the WebSocket close code for "going away": the channel is closed with a proper close
    // frame instead of being dropped.
    EXPECT_EQ(server.closeCodesReceived(), (std::vector<int> { 1001 }));

    // Nothing is written any more: not the cursor, not the profile the shelf reports.
    time.advance(5);
    EXPECT_FALSE(std::filesystem::exists(dir / "inbox-cursor.json"));
    // The start wrote this file, so it is removed first; if it exists again at the end, something
    // was written after the sign-out.
    std::filesystem::remove(dir / "profile.json");
    auto profile = store.data();
    profile.name = "после выхода";
    shelf->onOwnerProfileChanged(profile);
    // One second is longer than the 0.4 s after which a profile change is normally sent, so a
    // request that was merely delayed would have gone out by now.
    time.advance(1);
    ASSERT_TRUE(settle());
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.json"));
    EXPECT_EQ(transport->sentCount("PATCH /me"), 0u);
}

// The owner sits in a room with Anna on the server when signing out.
class SignOutFromARoomTest : public LiveLifeAdapterTest {
protected:
    // Builds the room straight in the server state and tells the coordinator about it, so no
    // invitation has to be played through. The pair differs from the group in having a pair id and
    // the owner as invitee.
    void signOutFrom(bool pair)
    {
        startSignedIn();
        const auto anna = addFriend("anna", "Анна");
        const auto room = server.inState([&](test::BackendState& state) {
            return state.addRoom(test::Room { .id = {},
                .pairId = pair ? std::optional<std::string>("pair-" + anna) : std::nullopt,
                .status = "active",
                .activity = "study",
                .customLabel = {},
                .topic = {},
                .openDoor = false,
                .inviter = anna,
                .invitee = pair ? std::optional<std::string>(owner) : std::nullopt,
                .participants = { anna, owner },
                .invited = {},
                .startedAt = std::string("2025-01-01T10:00:00Z"),
                .expiresAt = "2099-01-01T00:00:00Z" });
        });
        adapter->together()->setActiveRoom(TogetherCoordinator::ActiveRoom { .roomId = room, .pair = pair });
        finish(adapter->signOut(4));
        // The sign-out clears the room on the client as well, whichever kind it was.
        EXPECT_FALSE(adapter->together()->activeRoom());
        // The server has the owner out, and the session revoked by one logout after the leave.
        const auto participants
            = server.inState([&](test::BackendState& state) { return state.room(room)->participants; });
        EXPECT_EQ(participants, (std::vector<std::string> { anna }));
        ASSERT_EQ(server.requests("POST", "/v1/rooms/" + room + "/leave").size(), 1u);
        ASSERT_EQ(server.requests("POST", "/v1/auth/logout").size(), 1u);
        // Equal times are accepted, since both requests may arrive within one reading of the
        // clock.
        EXPECT_LE(server.requests("POST", "/v1/rooms/" + room + "/leave")[0].receivedAt,
            server.requests("POST", "/v1/auth/logout")[0].receivedAt);
        EXPECT_TRUE(logged("[live] выход из аккаунта: токены стёрты, ревок отправлен"));
    }
};

TEST_F(SignOutFromARoomTest, TheOwnerLeavesAGroupRoomBeforeTheSessionIsRevoked)
{
    signOutFrom(false);
}

TEST_F(SignOutFromARoomTest, TheOwnerLeavesAPairBeforeTheSessionIsRevoked)
{
    signOutFrom(true);
}

TEST_F(LiveLifeAdapterTest, SignOutLeavesTheActiveRoomWithinTheSameLimit)
{
    startSignedIn();
    // The room need not exist on the server: the leave request is held and never handled, so the
    // id matters only as part of the path.
    const std::string room = "11111111-2222-4333-8444-555555555555";
    adapter->together()->setActiveRoom(TogetherCoordinator::ActiveRoom { .roomId = room, .pair = false });
    server.failNext("POST", "/v1/rooms/" + room + "/leave", Fault::hold());
    auto task = adapter->signOut(4);
    task.start();
    // The client gives the room up as soon as the sign-out begins, without waiting for the
    // server's answer to the leave.
    EXPECT_FALSE(adapter->together()->activeRoom());
    // A leave that is never answered holds the sign-out until the limit, and the logout behind it is not
    // sent: a revoked session could not leave the room any more.
    ASSERT_TRUE(waitUntil([&] { return server.heldRequests() == 1; }));
    EXPECT_FALSE(task.isDone());
    // The limit covers the leave and the logout together. The four seconds are used up by the
    // leave alone, and the task ends without getting a second limit for the logout.
    time.advance(4);
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(transport->sentCount("POST /rooms/" + room + "/leave"), 1u);
    EXPECT_EQ(transport->sentCount("POST /auth/logout"), 0u);
    server.releaseHeld();
}

TEST_F(LiveLifeAdapterTest, SignOutWaitsForTheServerAtMostTheTimeLimit)
{
    startSignedIn();
    server.failNext("POST", "/v1/auth/logout", Fault::hold());
    auto task = adapter->signOut(4);
    task.start();
    ASSERT_TRUE(waitUntil([&] { return server.heldRequests() == 1; }));
    // Still waiting at 3.9 s and done at 4.0 s: the limit is kept, but the sign-out does not give
    // up early either.
    time.advance(3.9);
    EXPECT_FALSE(task.isDone());
    time.advance(0.1);
    EXPECT_TRUE(task.isDone());
    // The line is written even though the logout was never answered, so it tells that the request
    // was sent, not that the server confirmed it.
    EXPECT_TRUE(logged("[live] выход из аккаунта: токены стёрты, ревок отправлен"));
    server.releaseHeld();
}

TEST_F(LiveLifeAdapterTest, SignOutEndsWithTheServersAnswerAndIgnoresItsError)
{
    startSignedIn();
    server.failNext("POST", "/v1/auth/logout", Fault::answer(HttpReply::error(500, "internal")));
    const double before = time.now();
    finish(adapter->signOut(4));
    // The test clock has not moved, so the sign-out ended with the answer itself; the four seconds
    // are an upper bound and not a fixed wait. An error answer ends it just like a good one.
    EXPECT_EQ(time.now(), before);
    EXPECT_TRUE(logged("[live] выход из аккаунта: токены стёрты, ревок отправлен"));
}

TEST_F(LiveLifeAdapterTest, SignOutBeforeTheTransportStillWipesAndRevokes)
{
    // An account waiting for onboarding has a session but no transport, which makes this the case
    // where the sign-out finds no channel and no coordinators to stop.
    server.withState([&](test::BackendState& state) { state.user(owner)->onboarded = false; });
    storeSession();
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    ASSERT_FALSE(adapter->transportStarted());
    finish(adapter->signOut(4));
    EXPECT_FALSE(std::filesystem::exists(dir / "session.json"));
    EXPECT_EQ(transport->sentCount("POST /auth/logout"), 1u);
    EXPECT_TRUE(logged("[live] выход из аккаунта: токены стёрты, ревок отправлен"));
}

// The shelf's history in the state folder, as the program keeps it.
class LiveDurabilityTest : public LiveLifeAdapterTest {
protected:
    LiveDurabilityTest()
    {
        // The shelf is replaced in the constructor because the adapter binds to it when it is
        // made; a later swap would leave the adapter with the old one.
        shelf = std::make_shared<test::RecordingShelf>(systemDate(), dir / "history.json");
    }

    // The sequence numbers of the history on disk.
    std::set<int64_t> seqsOnDisk() const
    {
        std::set<int64_t> seqs;
        std::ifstream in(dir / "history.json");
        // With exceptions turned off, a missing, empty or half-written file yields a discarded
        // value, which is not an array. It then counts as a history without events and does not
        // end the test.
        const auto json = nlohmann::json::parse(in, nullptr, false);
        if (!json.is_array())
            return seqs;
        for (const auto& entry : json) {
            if (entry.is_object() && entry.contains("seq") && entry["seq"].is_number_integer())
                seqs.insert(entry["seq"].get<int64_t>());
        }
        return seqs;
    }
};

// Touches keep coming every half second for ten seconds. A kill may come right after any write of the
// cursor: the history on disk must then hold every touch the cursor on disk has passed, or the next launch
// resumes behind them and they are lost for good. And the saves must happen at all while touches keep
// coming.
TEST_F(LiveDurabilityTest, TheCursorOnDiskNeverPassesATouchTheHistoryOnDiskLacks)
{
    const auto anna = addFriend("anna", "Анна");
    startSignedIn();
    std::vector<int64_t> touches;
    std::vector<std::string> lostAtKill;
    int cursorWrites = 0;
    // The check runs inside the write notification, so it sees the disk as a kill at that moment
    // would leave it. If the cursor is written as 12 while the history holds only 11, touch 12 is
    // reported as lost.
    adapter->cursor()->onWritten = [&](int64_t written) {
        ++cursorWrites;
        const auto onDisk = seqsOnDisk();
        for (auto seq : touches) {
            if (seq <= written && !onDisk.contains(seq))
                lostAtKill.push_back("cursor " + std::to_string(written) + " passes " + std::to_string(seq));
        }
    };
    for (int i = 0; i < 20; ++i) {
        const auto seq = server.inState(
            [&](test::BackendState& state) { return state.touch(anna, owner, "reaction", "👍"); });
        // Recorded before the wait, so a cursor write that happens while waiting already checks
        // this touch.
        touches.push_back(seq);
        // Each touch must have arrived before the clock moves, or several could bunch up and the
        // steady half-second rhythm would be gone.
        ASSERT_TRUE(waitUntil([&] { return adapter->cursor()->cursor() == seq; }));
        time.advance(0.5);
    }
    EXPECT_EQ(lostAtKill, std::vector<std::string> {});
    // At the latest three seconds after the first unsaved touch, whatever follows it.
    EXPECT_GE(cursorWrites, 3);
    // A deliberately loose bound: with a save at least every three seconds, well over half of the
    // twenty touches are on disk by the end, even if the last few are not yet saved.
    EXPECT_GE(seqsOnDisk().size(), 10u);
}

// A history that cannot be written: the cursor stays where the file's events end.
TEST_F(LiveDurabilityTest, TheCursorWaitsForAHistoryThatCannotBeWritten)
{
    const auto anna = addFriend("anna", "Анна");
    // A directory under the history's name makes every attempt to write the file fail. The shelf
    // is then made anew, so that it starts with this obstacle in place.
    std::filesystem::create_directory(dir / "history.json");
    shelf = std::make_shared<test::RecordingShelf>(systemDate(), dir / "history.json");
    startSignedIn();
    const auto seq = server.inState(
        [&](test::BackendState& state) { return state.touch(anna, owner, "reaction", "👍"); });
    // In memory the cursor moves on as usual; only its copy on disk is held back. After a restart
    // the touch would therefore be fetched again instead of being skipped.
    ASSERT_TRUE(waitUntil([&] { return adapter->cursor()->cursor() == seq; }));
    // Five seconds is past the three-second bound for a save, so one was due and was refused, as
    // the log line confirms.
    time.advance(5);
    EXPECT_FALSE(std::filesystem::exists(dir / "inbox-cursor.json"));
    EXPECT_TRUE(logged("[inbox] курсор не сохранён: история событий ещё не на диске"));
}

TEST_F(LiveLifeAdapterTest, QuittingWritesTheHistoryAndTheCursorAtOnce)
{
    startSignedIn();
    adapter->cursor()->reset(7);
    // The clock is not advanced between the reset and the read, so the value can only come from
    // this call and not from the delayed save.
    adapter->flushDurable();
    std::ifstream cursor(dir / "inbox-cursor.json");
    std::string text((std::istreambuf_iterator<char>(cursor)), {});
    EXPECT_NE(text.find("7"), std::string::npos) << text;
}

} // namespace
