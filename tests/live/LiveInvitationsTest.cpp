/*
 * Drives the live adapter against the loopback backend and judges it by three records: the
 * requests the server received, the calls made on the shelf and the lines logged. A test first
 * brings the adapter to a starting state, signed in, in the first run or without a session, then
 * acts and waits for a visible result. Where something must not have happened, it settles first,
 * so that a late request would be counted. Invite codes run through most of the tests, and the log
 * lines about them have to show *** instead of the code.
 */
#include "live/LiveAdapterFixture.h"
#include "live/OwnerSync.h"
#include "model/HeadPresets.h"

#include <gtest/gtest.h>

// The live adapter's invitations and the first run's write-back against the loopback backend: the join card
// and its errors, codes checked before any request, the onboarding chain in its order and past its failures.

using namespace vidar;
using test::Fault;
using test::HttpReply;

namespace {

// Builds the error the adapter would see if the server refused with this status and code, without
// sending a request.
VidarNetError refusal(int64_t status, std::string code)
{
    ApiError error;
    error.status = status;
    error.code = std::move(code);
    return VidarNetError::api(std::move(error));
}

// Adds to the adapter fixture a view of the requests that change something, a way to act as
// another user, and the starting point of the first run.
class LiveInvitationsTest : public test::LiveAdapterFixture {
protected:
    // The paths of the requests sent, in order, from the `from`-th on, without the polls of a running
    // transport.
    std::vector<std::string> writes(size_t from = 0) const
    {
        // `from` is an index into all requests, GETs included, so it has to be taken from
        // server.requests().size(). With 5 requests already sent, from = 5 skips indexes 0 to 4;
        // an index past the end gives an empty list.
        std::vector<std::string> out;
        const auto sent = server.requests();
        for (size_t i = from; i < sent.size(); ++i) {
            if (sent[i].method != "GET")
                out.push_back(sent[i].method + " " + sent[i].path);
        }
        return out;
    }

    // What the backend answers `user` for a request sent outside the adapter.
    std::optional<HttpReply> answerFor(
        const std::string& user, std::string method, std::string path, std::string body)
    {
        // Asks the backend's state for its answer directly, with `user` as the caller. Paths here
        // have no "/v1" in front, unlike those in recorded requests, and since the query is left
        // empty the path must not contain one.
        return server.inState([&](test::BackendState& state) {
            return state.answer(test::RecordedRequest { .method = std::move(method),
                                    .target = path,
                                    .path = path,
                                    .query = {},
                                    .headers = {},
                                    .body = std::move(body),
                                    .receivedAt = std::chrono::steady_clock::now() },
                user);
        });
    }

    std::string inviteBy(const std::string& user)
    {
        // The same terms the adapter asks for itself: circle scope, one use, 168 hours. The single
        // use matters to the tests that try a code a second time.
        const auto reply
            = answerFor(user, "POST", "/invites", R"({"scope":"circle","maxUses":1,"ttlHours":168})");
        return nlohmann::json::parse(reply->body)["code"].get<std::string>();
    }

    bool logsMention(const std::string& text) const
    {
        // Looks for the text anywhere within a line, so a code buried in a URL or in an error
        // description is found too.
        return std::ranges::any_of(logs, [&](const std::string& line) { return line.contains(text); });
    }

    // Signed in to an account that has not been through the first run yet.
    void startOnboarding()
    {
        // The flag is cleared before the adapter is made, because the adapter's start decides
        // between the first run and the normal one. The outcome "onboarding" confirms that it saw
        // the flag.
        server.withState([&](test::BackendState& state) { state.user(owner)->onboarded = false; });
        storeSession();
        makeAdapter(config());
        ASSERT_TRUE(waitForOutcome());
        ASSERT_EQ(outcomes, (std::vector<std::string> { "onboarding" }));
    }

    static OnboardingView::Result fullResult()
    {
        // Every field is filled, so each step of the write-back has something to send. The handle
        // has a capital letter on purpose: the server is expected to hold it as "vika".
        return OnboardingView::Result {
            .name = "Вика",
            .handle = "@Vika",
            .appearance = HeadPresets::all()[3],
            .startState = HeadPresets::StartState { .title = "Работаю",
                .emoji = "💼",
                .activity = "working",
                .availability = "focus" },
            .addFriendBot = true,
            .inviteHandle = "@mila",
        };
    }
};

// Covers both ends of making a link: the code reaches the shelf but not the log, and a failure
// turns into a text on the card.
TEST_F(LiveInvitationsTest, ACreatedLinkIsShownAndItsCodeNeverLogged)
{
    startSignedIn();
    adapter->createInviteLink();
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.countPrefix("setWaitingForInvite(") == 1; }));
    const auto invites = server.requests("POST", "/v1/invites");
    ASSERT_EQ(invites.size(), 1u);
    EXPECT_EQ(invites[0].jsonBody(),
        (nlohmann::json { { "scope", "circle" }, { "maxUses", 1 }, { "ttlHours", 168 } }));
    const auto& lines = shelf->calls.lines();
    // The line is looked up by its start because the code is made by the server and cannot be
    // known in advance.
    const auto shown
        = std::ranges::find_if(lines, [](const auto& l) { return l.starts_with("showCreatedInvite("); });
    ASSERT_NE(shown, lines.end());
    // "showCreatedInvite(https://vidar.test/join/CODE, CODE, circle)"
    const std::string created = shown->substr(shown->find(", ") + 2, 6);
    // The code is cut out as the six characters after the first ", ", and the whole line is
    // rebuilt from it. For a code AB12CD both the URL and the second argument must read AB12CD, so
    // a link that carries a different code fails here.
    EXPECT_EQ(*shown, "showCreatedInvite(https://vidar.test/join/" + created + ", " + created + ", circle)");
    EXPECT_TRUE(shelf->calls.contains("setWaitingForInvite(yes, none)"));
    EXPECT_TRUE(logged("[live] инвайт *** (scope circle)"));
    EXPECT_FALSE(logsMention(created));

    // The fault is set only after the first link was made, so it meets the second request and the
    // success above is unaffected.
    server.failNext("POST", "/v1/invites", Fault::answer(HttpReply::error(500, "boom")));
    adapter->createInviteLink();
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.countPrefix("showInviteJoinError(") == 1; }));
    EXPECT_TRUE(shelf->calls.contains("showInviteJoinError(Не вышло создать ссылку — попробуй ещё раз)"));
    EXPECT_TRUE(loggedStart("[live] POST /invites: "));
}

// Separates looking from joining: the preview only fills the card and remembers the code, and the
// join needs a press.
TEST_F(LiveInvitationsTest, APreviewShowsTheInviterAndOnlyTheAcceptJoinsOnce)
{
    startSignedIn();
    const auto mila = server.inState([](test::BackendState& state) { return state.addUser("mila", "Мила"); });
    const auto code = inviteBy(mila);

    adapter->previewInvite(code);
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.countPrefix("showInviteScreen(") == 1; }));
    EXPECT_TRUE(shelf->calls.contains("showInviteScreen(Мила, circle)"));
    // The code stays with the adapter after the preview, which is how acceptPendingInvite knows
    // what to accept without being given it.
    EXPECT_EQ(adapter->pendingInvite(), code);
    EXPECT_TRUE(server.requests("POST", "/v1/invites/" + code + "/accept").empty());

    adapter->acceptPendingInvite();
    adapter->acceptPendingInvite(); // the second press finds nothing to accept
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.contains("closeInvitePanel()"); }));
    // Settling before the count gives a second accept time to arrive. Counting at once could pass
    // merely because it was still on its way.
    ASSERT_TRUE(settle());
    EXPECT_EQ(server.requests("POST", "/v1/invites/" + code + "/accept").size(), 1u);
    EXPECT_TRUE(server.inState([&](test::BackendState& state) { return state.areFriends(owner, mila); }));
    EXPECT_TRUE(logged("[live] инвайт принят → Мила, inCircle=true"));
    // The pending invite is gone after the join, so a later press has nothing left to send.
    EXPECT_FALSE(adapter->pendingInvite());
    // The roster brings the new friend to the shelf.
    EXPECT_TRUE(waitUntil([&] { return shelf->calls.contains("closeInviteJoin()"); }));
    EXPECT_FALSE(logsMention(code));
}

// A preview that fails must neither lose the invite nor accept it in the owner's place.
TEST_F(LiveInvitationsTest, AFailedPreviewShowsTheErrorOnTheCardAndWaitsForTheOwnersPress)
{
    startSignedIn();
    const auto mila = server.inState([](test::BackendState& state) { return state.addUser("mila", "Мила"); });
    const auto code = inviteBy(mila);
    // Only the preview request is made to fail. The invite itself stays good on the server, which
    // lets the accept at the end succeed.
    server.failNext("GET", "/v1/invites/" + code, Fault::answer(HttpReply::error(503, "unavailable")));

    adapter->previewInvite(code);
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.countPrefix("showInviteJoinError(") == 1; }));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(shelf->calls.contains("showInviteScreen(Друг, circle)"));
    EXPECT_TRUE(shelf->calls.contains("showInviteJoinError(Не вышло войти по коду)"));
    // Nothing joined on its own.
    EXPECT_TRUE(server.requests("POST", "/v1/invites/" + code + "/accept").empty());
    EXPECT_FALSE(server.inState([&](test::BackendState& state) { return state.areFriends(owner, mila); }));
    EXPECT_TRUE(loggedStart("[live] GET /invites/***: "));
    EXPECT_FALSE(logsMention(code));

    // This works only because the failed preview kept the code as pending. If it were dropped
    // there, the press would find nothing and the wait below would run out.
    adapter->acceptPendingInvite();
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.contains("closeInviteJoin()"); }));
    EXPECT_EQ(server.requests("POST", "/v1/invites/" + code + "/accept").size(), 1u);
    EXPECT_TRUE(server.inState([&](test::BackendState& state) { return state.areFriends(owner, mila); }));
}

// Prepares the owner's real situation for each refusal, then checks the text on the card and the
// masked log line.
TEST_F(LiveInvitationsTest, AJoinRefusedByTheServerShowsItsTextAndLogsNoCode)
{
    startSignedIn();
    const auto mila = server.inState([](test::BackendState& state) { return state.addUser("mila", "Мила"); });
    const auto lev = server.inState([](test::BackendState& state) { return state.addUser("lev", "Лев"); });
    const auto revoked = inviteBy(lev);
    // Lev withdraws his own invite through the backend's state, and status 204 confirms it before
    // the code is used as a case.
    ASSERT_EQ(answerFor(lev, "DELETE", "/invites/" + revoked, {})->status, 204);
    const auto first = inviteBy(mila);
    // This join both spends `first` and makes Mila a friend, and the cases below rely on both
    // effects.
    adapter->joinByInviteCode(first);
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.contains("closeInvitePanel()"); }));

    // Each refusal as the backend gives it for what the owner holds, not as a staged answer.
    const struct {
        // The entries are evaluated in order, so Mila's new invite is made when she is already a
        // friend. `first` comes from a friend too, yet it answers as used up, which means that a
        // spent code is reported ahead of an existing friendship.
        std::string code;
        const char* text;
    } cases[] = {
        { revoked, "Ссылка истекла или уже использована" },
        { first, "Ссылка истекла или уже использована" },
        { inviteBy(mila), "Вы уже друзья" },
        { inviteBy(owner), "Это твоя же ссылка" },
        { "ZZZZZZ", "Такого кода нет — проверь символы" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Calls and logs are cleared for each case, otherwise the error of the case before would
        // satisfy the wait and the log check.
        shelf->calls.clear();
        logs.clear();
        adapter->joinByInviteCode(c.code);
        ASSERT_TRUE(waitUntil([&] { return shelf->calls.countPrefix("showInviteJoinError(") == 1; }));
        EXPECT_TRUE(shelf->calls.contains("showInviteJoinError(" + std::string(c.text) + ")"));
        EXPECT_TRUE(loggedStart("[live] POST /invites/***/accept: "));
        EXPECT_FALSE(logsMention(c.code));
    }
}

// A malformed code is turned down before any request is built, so its characters never become part
// of a path.
TEST_F(LiveInvitationsTest, SomethingThatIsNoCodeNeverReachesARequest)
{
    startSignedIn();
    // Clears what signing in has sent, so the final loop looks only at requests made from here on.
    server.clearLog();
    // The set covers wrong lengths, with 0, 3, 5 and 7 characters, and strings of the right
    // length, six, that hold a space, a percent sign or a question mark. A check of the length
    // alone would let the last group through.
    for (const std::string code : { "../me", "abc", "ABCDEFG", "AB CD1", "AB%2F3", "ABCDE?", "" }) {
        SCOPED_TRACE(code);
        shelf->calls.clear();
        adapter->previewInvite(code);
        adapter->joinByInviteCode(code);
        // Read without a wait, so both calls have to refuse before they return. The count of two
        // is one error from the preview and one from the join.
        EXPECT_EQ(shelf->calls.count("showInviteJoinError(Такого кода нет — проверь символы)"), 2u);
        EXPECT_FALSE(adapter->pendingInvite());
    }
    ASSERT_TRUE(settle());
    for (const auto& request : server.requests())
        EXPECT_FALSE(request.path.starts_with("/v1/invites")) << request.target;
}

// Checks the mapping on its own, with no server. Codes it knows have their own text; an unknown
// code and errors that did not come from the API, such as transport or decoding, share the general
// one.
TEST_F(LiveInvitationsTest, JoinErrorTextsFollowTheServersCode)
{
    const struct {
        VidarNetError error;
        const char* text;
    } cases[] = {
        { refusal(410, "expired"), "Ссылка истекла или уже использована" },
        { refusal(404, "invalid_code"), "Такого кода нет — проверь символы" },
        { refusal(409, "already_friends"), "Вы уже друзья" },
        { refusal(422, "cannot_friend_self"), "Это твоя же ссылка" },
        { refusal(403, "blocked"), "Войти по этой ссылке нельзя" },
        { refusal(500, "boom"), "Не вышло войти по коду" },
        { VidarNetError::transport("no route"), "Не вышло войти по коду" },
        { VidarNetError::decoding("WireInviteAccepted: x"), "Не вышло войти по коду" },
        { VidarNetError::invalidResponse(), "Не вышло войти по коду" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error.description());
        EXPECT_EQ(LiveLifeAdapter::joinErrorText(c.error), c.text);
    }
}

// The caller of the first run's link has to hear back in both cases, or the screen that asked
// would wait forever.
TEST_F(LiveInvitationsTest, TheFirstRunsLinkReachesItsCallerOrItsFailureDoes)
{
    startOnboarding();
    // The name is set beforehand because the invite handed to the caller carries it as ownerName.
    people->setOwnerIdentity("Вика", std::nullopt, {});
    // The number of entries counts how often the callback ran, and each entry tells a link from a
    // failure. The lambdas hold this list by reference, so the test waits for each call before it
    // goes on.
    std::vector<std::optional<LiveLifeAdapter::OnboardingInvite>> given;
    adapter->createInviteForOnboarding(
        [&](std::optional<LiveLifeAdapter::OnboardingInvite> invite) { given.push_back(std::move(invite)); });
    ASSERT_TRUE(waitUntil([&] { return given.size() == 1; }));
    ASSERT_TRUE(given[0]);
    EXPECT_EQ(given[0]->url, "https://vidar.test/join/" + given[0]->code);
    EXPECT_EQ(given[0]->ownerName, "Вика");
    EXPECT_TRUE(shelf->calls.contains("setWaitingForInvite(yes, none)"));

    server.failNext("POST", "/v1/invites", Fault::answer(HttpReply::error(500, "boom")));
    adapter->createInviteForOnboarding(
        [&](std::optional<LiveLifeAdapter::OnboardingInvite> invite) { given.push_back(std::move(invite)); });
    ASSERT_TRUE(waitUntil([&] { return given.size() == 2; }));
    // A failure still calls back, with an empty value, and the reason goes to the log.
    EXPECT_FALSE(given[1]);
    EXPECT_TRUE(loggedStart("[live] POST /invites (онбординг): "));
}

// The order matters because the transport may start only once the account is marked as onboarded,
// and the friend requests follow after that.
TEST_F(LiveInvitationsTest, TheFirstRunIsWrittenInOrderBeforeTheTransportStarts)
{
    startOnboarding();
    // Taken after the start-up requests, so the list compared below begins with the write-back
    // itself.
    const size_t before = server.requests().size();
    finish(adapter->writeOnboarding(fullResult()));
    ASSERT_TRUE(settle());
    // The wait is on the friend requests because they are the last of the expected eight. Once
    // both have arrived, the steps before them have been sent.
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/friend-requests").size() == 2; }));
    auto sent = writes(before);
    // The polls and reports of the running transport come after; the chain and the requests are in order.
    std::erase_if(sent, [](const std::string& w) {
        // Traffic of the running transport can fall between the friend requests at any point, so
        // it is removed before the order is compared.
        return w.starts_with("POST /v1/presence") || w.starts_with("POST /v1/inbox")
            || w == "PATCH /v1/me/settings";
    });
    // At least eight, not exactly eight: later writes may follow, and only the first eight have a
    // fixed order.
    ASSERT_GE(sent.size(), 8u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 8),
        (std::vector<std::string> { "POST /v1/handles/reserve", "POST /v1/handles/commit",
            "PUT /v1/me/appearance", "PATCH /v1/me", "PUT /v1/me/now", "POST /v1/account/onboarded",
            "POST /v1/friend-requests", "POST /v1/friend-requests" }));
    // The transport started only after the onboarded flag.
    EXPECT_TRUE(adapter->transportStarted());
    const auto requests = server.requests("POST", "/v1/friend-requests");
    // The bot is asked first and the person named in the first run second, each through the same
    // endpoint.
    EXPECT_EQ(requests[0].jsonBody().value("handle", ""), "@friend");
    EXPECT_EQ(requests[1].jsonBody().value("handle", ""), "@mila");
    // The patch carries the name and nothing else, since handle, look and status each go to an
    // endpoint of their own.
    EXPECT_EQ(server.requests("PATCH", "/v1/me")[0].jsonBody(), (nlohmann::json { { "name", "Вика" } }));
    EXPECT_EQ(server.requests("PUT", "/v1/me/now")[0].jsonBody()["activity"]["key"], "working");
    // Copies the user out of the state, so the checks below read one consistent record.
    const auto me = server.inState([&](test::BackendState& state) { return *state.user(owner); });
    EXPECT_EQ(me.handle, "vika");
    EXPECT_EQ(me.name, "Вика");
    EXPECT_TRUE(me.onboarded);
    EXPECT_TRUE(logged("[live] @vika закреплён"));
    EXPECT_TRUE(logged("[live] onboarded=true записан на сервер"));
}

// Fails each step in turn within a single run. No step may stop the ones after it, except that a
// commit without a reservation is pointless and is skipped.
TEST_F(LiveInvitationsTest, EveryFailedStepIsLoggedAndTheChainGoesOn)
{
    startOnboarding();
    server.failNext("POST", "/v1/handles/reserve", Fault::answer(HttpReply::error(409, "handle_taken")));
    server.failNext("PUT", "/v1/me/appearance", Fault::answer(HttpReply::error(500, "boom")));
    server.failNext("PATCH", "/v1/me", Fault::answer(HttpReply::error(500, "boom")));
    server.failNext("PUT", "/v1/me/now", Fault::answer(HttpReply::error(422, "validation_failed")));
    server.failNext("POST", "/v1/account/onboarded", Fault::answer(HttpReply::error(503, "unavailable")));
    finish(adapter->writeOnboarding(fullResult()));
    ASSERT_TRUE(waitUntil([&] { return server.requests("POST", "/v1/friend-requests").size() == 2; }));
    // Their answers are taken in here: one left on its way would reach the next test's queue.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(server.requests("POST", "/v1/handles/commit").empty()) << "a failed reserve skips the commit";
    for (const std::string start :
        { "[live] клейм @vika не удался: ", "[live] PUT /me/appearance: ", "[live] PATCH /me: ",
            "[live] PUT /me/now (стартовый статус): ", "[live] POST /account/onboarded: " }) {
        SCOPED_TRACE(start);
        // Exactly one line for each failure, so a step that was retried or reported twice would
        // fail here too.
        EXPECT_EQ(std::ranges::count_if(logs, [&](const std::string& l) { return l.starts_with(start); }), 1);
    }
    // The transport starts even though writing the onboarded flag failed, so a server error does
    // not leave the owner offline.
    EXPECT_TRUE(adapter->transportStarted());
    // The claim's failure is told on the shelf.
    EXPECT_EQ(shelf->notices, (std::vector<std::string> { "Не вышло закрепить @vika" }));
}

// Guards against a second claim: after the first run, an unrelated change of the profile must not
// reserve the handle again.
TEST_F(LiveInvitationsTest, TheOwnerSyncStartsFromTheHandleTheServerHolds)
{
    // The shelf already wears the handle the first run chose.
    auto local = store.data();
    // Saved before the adapter is made, so the local profile and the first run's result agree on
    // the handle from the start.
    local.handle = "@vika";
    store.saveProfile(local);
    startOnboarding();
    finish(adapter->writeOnboarding(fullResult()));
    ASSERT_TRUE(settle());
    // The owner changes something else: the sync knows the server holds the handle and claims it not again.
    ASSERT_TRUE(shelf->onOwnerProfileChanged);
    // Only the tagline differs from the stored profile, so any new claim could come only from the
    // sync not knowing what the server holds.
    auto changed = local;
    changed.tagline = "привет";
    shelf->onOwnerProfileChanged(changed);
    time.advance(1.0); // past the sync's debounce
    // The first PATCH is the name from the first run, the second is the changed tagline. Waiting
    // for it proves that the sync has run before the reservations are counted.
    ASSERT_TRUE(waitUntil([&] { return server.requests("PATCH", "/v1/me").size() == 2; }));
    ASSERT_TRUE(settle());
    // The one reservation is the first run's own.
    EXPECT_EQ(server.requests("POST", "/v1/handles/reserve").size(), 1u);
}

// Empty fields must be skipped and not sent as empty values, which would overwrite what the server
// has.
TEST_F(LiveInvitationsTest, AnEmptyFirstRunSendsOnlyTheLookAndTheFlag)
{
    startOnboarding();
    const size_t before = server.requests().size();
    finish(adapter->writeOnboarding(OnboardingView::Result { .name = "",
        .handle = "",
        .appearance = OwnerAppearance::default_(),
        .startState = std::nullopt,
        .addFriendBot = false,
        .inviteHandle = "" }));
    ASSERT_TRUE(settle());
    auto sent = writes(before);
    // Only the first two entries are fixed, and reports of the running transport may follow. The
    // loop therefore checks the whole list for requests that must not appear.
    ASSERT_GE(sent.size(), 2u);
    // The look is sent even when it is the default one, since it has no empty form that would mean
    // "not chosen".
    EXPECT_EQ(sent[0], "PUT /v1/me/appearance");
    EXPECT_EQ(sent[1], "POST /v1/account/onboarded");
    for (const auto& w : sent) {
        EXPECT_FALSE(w.starts_with("POST /v1/handles")) << w;
        EXPECT_NE(w, "PATCH /v1/me");
        EXPECT_NE(w, "PUT /v1/me/now");
        EXPECT_NE(w, "POST /v1/friend-requests");
    }
}

// With no stored session the adapter ends at "login". The first run's result then stays on this
// machine, with a log line instead of requests.
TEST_F(LiveInvitationsTest, WithoutASessionTheFirstRunWritesNothing)
{
    makeAdapter(config());
    ASSERT_TRUE(waitForOutcome());
    ASSERT_EQ(outcomes, (std::vector<std::string> { "login" }));
    // Forgets the requests of the start-up, so the empty list below speaks only of the write-back.
    server.clearLog();
    finish(adapter->writeOnboarding(fullResult()));
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logged("[live] онбординг завершён локально, но сессии нет — на сервер не пишу"));
    EXPECT_TRUE(writes().empty());
    // The transport stays off as well, unlike in the run where every step failed: there a session
    // existed, here there is none.
    EXPECT_FALSE(adapter->transportStarted());
}

} // namespace
