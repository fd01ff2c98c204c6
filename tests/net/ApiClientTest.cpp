/*
 * Drives the API client and its curl transport against a loopback server that records requests and
 * can drop, hold, delay or trickle its answers. Paths, handles and codes are first checked as
 * plain text. Requests are then made as tasks whose answers come in through the transport and
 * resume only when the main queue runs. Refused statuses, undecodable bodies, broken connections
 * and bad arguments end in different kinds of error. An expired token calls the refresh hook and
 * repeats the request once, except for login and the token request itself.
 */
#include "net/ApiClient.h"

#include "net/CurlLibrary.h"
#include "net/CurlTransport.h"
#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace vidar;
using test::Fault;
using test::HttpReply;

// Adds nothing of its own; server, api, time and run() in the tests below are inherited.
class ApiClientTest : public test::LoopbackTest { };

TEST(ApiClientURL, JoinsPathsToTheBasePathAndBuildsTheQuery)
{
    struct Case {
        std::string base;
        std::string path;
        std::vector<QueryItem> query;
        std::string url;
    };
    // One slash joins base and path whichever side brings it, and an empty path or a lone slash
    // leaves the base as it is.
    const Case cases[] = {
        { "https://api.example.com/v1", "/me", {}, "https://api.example.com/v1/me" },
        { "https://api.example.com/v1/", "/me", {}, "https://api.example.com/v1/me" },
        { "https://api.example.com/v1", "me", {}, "https://api.example.com/v1/me" },
        { "https://api.example.com/v1", "", {}, "https://api.example.com/v1" },
        { "https://api.example.com/v1", "/", {}, "https://api.example.com/v1" },
        { "https://api.example.com", "/me", {}, "https://api.example.com/me" },
        { "http://127.0.0.1:8000/v1", "/presence", { { "scope", "circle" } },
            "http://127.0.0.1:8000/v1/presence?scope=circle" },
        // Query items replace the base's own query; an empty list keeps it.
        { "https://h/v1?key=1", "/x", { { "a", "b" } }, "https://h/v1/x?a=b" },
        { "https://h/v1?key=1", "/x", {}, "https://h/v1/x?key=1" },
        // Values are escaped strictly, so that they cannot add items or end the query.
        { "https://h/v1", "/users/search", { { "q", "tom & jerry=1+#" }, { "limit", "10" } },
            "https://h/v1/users/search?q=tom%20%26%20jerry%3D1%2B%23&limit=10" },
        { "https://h/v1", "/x", { { "flag", std::nullopt } }, "https://h/v1/x?flag" },
        // Escapes made by callers stay; a stray "%" and characters a path cannot hold are escaped.
        { "https://h/v1", "/handles/a%20b/available", {}, "https://h/v1/handles/a%20b/available" },
        { "https://h/v1", "/a b/100%/é", {}, "https://h/v1/a%20b/100%25/%C3%A9" },
        { "https://h/v1", "/x?y#z", {}, "https://h/v1/x%3Fy%23z" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base + " + " + c.path);
        // Only text is built here, so the transport is never asked to send and no server is
        // needed.
        auto api = ApiClient::create(*Url::parse(c.base), std::make_shared<CurlTransport>());
        EXPECT_EQ(api->makeURL(c.path, c.query), c.url);
    }
}

TEST(ApiClientHandles, NormalisesAndEncodesHandlesAndCodes)
{
    struct Case {
        std::string in, normalized, path;
    };
    // Normalising removes one leading @ and lower-cases, but does not trim. So "@@owl" keeps an @,
    // escaped as %40, and a leading space shields the @ behind it.
    const Case cases[] = {
        { "@Night_Owl", "night_owl", "night_owl" },
        { "@@owl", "@owl", "%40owl" },
        { " @owl", " @owl", "%20%40owl" },
        { "", "", "" },
        { "a b", "a b", "a%20b" },
        { "Ü", "ü", "%C3%BC" },
        { "İ", "i̇", "i%CC%87" },
        { "x.y_z-1", "x.y_z-1", "x.y_z-1" },
        { "../x", "../x", "..%2Fx" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(ApiClient::normalizedHandle(c.in), c.normalized);
        // The slash in "../x" is escaped, so a handle stays within one path segment.
        EXPECT_EQ(ApiClient::pathHandle(c.in), c.path);
    }
    // Codes keep their letter case, unlike handles. The escapes made here survive makeURL, which
    // leaves well-formed escapes alone.
    EXPECT_EQ(ApiClient::pathCode("AbC123"), "AbC123");
    EXPECT_EQ(ApiClient::pathCode("ab cd"), "ab%20cd");
    EXPECT_EQ(ApiClient::pathCode("50%"), "50%25");
    EXPECT_EQ(ApiClient::pathCode("a/b?c#d"), "a%2Fb%3Fc%23d");
}

TEST(IdempotencyKeys, AreLowerCaseCanonicalUUIDs)
{
    const std::string a = IdempotencyKeys::make();
    const std::string b = IdempotencyKeys::make();
    EXPECT_NE(a, b);
    ASSERT_EQ(a.size(), 36u);
    for (size_t i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        // Groups of 8, 4, 4, 4 and 12 digits put the hyphens at these indexes. The casts below are
        // needed because isxdigit and isupper are undefined for negative char values.
        if (i == 8 || i == 13 || i == 18 || i == 23)
            EXPECT_EQ(a[i], '-');
        else
            EXPECT_TRUE(std::isxdigit(static_cast<unsigned char>(a[i]))
                && !std::isupper(static_cast<unsigned char>(a[i])));
    }
}

TEST_F(ApiClientTest, HealthAnswersAndTheRequestCarriesOnlyTheFixedHeaders)
{
    auto health = run(api->health());
    ASSERT_TRUE(health);
    EXPECT_EQ(*health, (WireHealth { .status = "ok", .db = true }));
    auto requests = server.requests("GET", "/v1/health");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("Accept"), "application/json");
    // Without a body there is no content type to announce, and an idempotency key is sent only
    // when the caller gives one.
    EXPECT_EQ(requests[0].header("Content-Type"), std::nullopt);
    EXPECT_EQ(requests[0].header("Authorization"), std::nullopt);
    EXPECT_EQ(requests[0].header("Idempotency-Key"), std::nullopt);
    EXPECT_EQ(requests[0].body, "");
}

TEST_F(ApiClientTest, PostCarriesTheJSONBodyItsContentTypeAndAnIdempotencyKeyWhenGiven)
{
    // A path made up for this test, so that post() is checked apart from the named verbs.
    server.route("POST", "/v1/things", [](const test::RecordedRequest&) {
        return HttpReply::json({ { "status", "ok" }, { "db", false } });
    });
    auto answer = run(api->post<WireHealth>("/things", EmptyBody {}, std::string("key-1")));
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, (WireHealth { .status = "ok", .db = false }));
    auto requests = server.requests("POST", "/v1/things");
    ASSERT_EQ(requests.size(), 1u);
    // An empty body type is sent as an empty JSON object, not as a request without a body.
    EXPECT_EQ(requests[0].body, "{}");
    EXPECT_EQ(requests[0].header("Content-Type"), "application/json");
    EXPECT_EQ(requests[0].header("Idempotency-Key"), "key-1");
    // For some bodies libcurl adds this header on its own and then waits for the server's consent
    // before sending them.
    EXPECT_EQ(requests[0].header("Expect"), std::nullopt);
}

TEST_F(ApiClientTest, TheTokenProviderDecidesTheAuthorizationHeader)
{
    struct Case {
        std::optional<std::optional<std::string>> provider; // outer: installed at all
        std::optional<std::string> header;
    };
    // The inner empty optional is spelled out, because a bare nullopt would mean that no provider
    // is installed. Both lead to no header, while an empty token still sends one.
    const Case cases[] = {
        { std::nullopt, std::nullopt },
        { std::optional<std::string>(), std::nullopt },
        // HTTP drops trailing white space of a field value, so the server sees "Bearer" alone.
        { std::optional<std::string>(""), "Bearer" },
        { std::optional<std::string>("at-9"), "Bearer at-9" },
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(index++);
        auto client = ApiClient::create(*Url::parse(server.baseURL()));
        if (c.provider)
            client->setTokenProvider([token = *c.provider] { return token; });
        // Leaves only this row's request in the log, so that the count below can be exactly one.
        server.clearLog();
        ASSERT_TRUE(run(client->health()));
        auto requests = server.requests("GET", "/v1/health");
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].header("Authorization"), c.header);
    }
}

TEST_F(ApiClientTest, StatusesOutsideTwoHundredsFailWithTheServersErrorOrTheHttpCode)
{
    struct Case {
        int status;
        std::string body;
        bool ok;
        std::string code;
    };
    // The 300 row has a body that would decode, so the status alone decides. A text code in the
    // body wins over the http_ form; a body without one, one that is not JSON, or a numeric code
    // falls back to the status, as 400 with code 7 gives http_400.
    const Case cases[] = {
        { 200, R"({"status":"ok","db":true})", true, "" },
        { 299, R"({"status":"ok","db":true})", true, "" },
        { 300, R"({"status":"ok","db":true})", false, "http_300" },
        { 302, "", false, "http_302" },
        { 403, R"({"title":"No","detail":"Nope"})", false, "http_403" },
        { 409, R"({"code":"email_taken","title":"Taken"})", false, "email_taken" },
        { 500, "<html>oops</html>", false, "http_500" },
        { 502, "null", false, "http_502" },
        { 400, R"({"code":7})", false, "http_400" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        HttpReply reply { c.status, c.body, { { "Content-Type", "application/json" } } };
        // The target would answer normally, so a client that followed it would report success and
        // add one more request to the final count.
        if (c.status == 302)
            reply.headers.emplace_back("Location", server.baseURL() + "/health");
        server.failNext("GET", "/v1/health", Fault::answer(reply));
        auto answer = run(api->health());
        EXPECT_EQ(answer.has_value(), c.ok);
        if (!c.ok) {
            ASSERT_FALSE(answer);
            // Null when the failure is not the server's refusal, so it is checked before the
            // fields are read.
            ASSERT_NE(answer.error().apiError(), nullptr) << answer.error().description();
            EXPECT_EQ(answer.error().apiError()->status, c.status);
            EXPECT_EQ(answer.error().apiError()->code, c.code);
        }
    }
    // The redirect was not followed: nothing asked for the Location.
    EXPECT_EQ(server.requests("GET", "/v1/health").size(), std::size(cases));
}

TEST_F(ApiClientTest, ErrorAnswersCarryTheirRateLimitHeaders)
{
    // The lower-case header name and the spaces around 12 show that names match in any letter case
    // and that values are trimmed.
    server.failNext("POST", "/v1/friends/f1/reactions",
        Fault::answer(HttpReply { .status = 429,
            .body = R"({"code":"rate_limited","title":"Slow down"})",
            .headers = { { "retry-after", " 12 " }, { "RateLimit-Limit", "30" },
                { "RateLimit-Remaining", "0" }, { "RateLimit-Reset", "40" } } }));
    auto answer = run(api->postReaction("f1", "id-1", "🔥"));
    ASSERT_FALSE(answer);
    ASSERT_NE(answer.error().apiError(), nullptr);
    const ApiError expected { .status = 429,
        .code = "rate_limited",
        .title = "Slow down",
        .detail = std::nullopt,
        .type = std::nullopt,
        .rateLimit
        = RateLimitInfo { .limit = 30, .remaining = 0, .resetSeconds = 40, .retryAfterSeconds = 12 } };
    EXPECT_EQ(*answer.error().apiError(), expected);
    EXPECT_TRUE(answer.error().apiError()->isRateLimited());
    // The 12 of Retry-After is preferred to the 40 of RateLimit-Reset.
    EXPECT_EQ(answer.error().apiError()->rateLimit->backoffSeconds(), 12);
}

TEST_F(ApiClientTest, EmptySuccessCompletesVerbsWithoutAResultAndFailsTheOthers)
{
    server.route(
        "DELETE", "/v1/friends/f1", [](const test::RecordedRequest&) { return HttpReply::empty(204); });
    server.route("POST", "/v1/friend-requests/r1/decline",
        [](const test::RecordedRequest&) { return HttpReply::empty(204); });
    server.route("DELETE", "/v1/me/now", [](const test::RecordedRequest&) { return HttpReply::empty(204); });
    EXPECT_TRUE(run(api->unfriend("f1")));
    EXPECT_TRUE(run(api->declineFriendRequest("r1")));
    // This verb has a value to decode, so an empty 204 is a decoding error for it. The two calls
    // above return nothing and accept the same answer.
    auto now = run(api->deleteNow());
    ASSERT_FALSE(now);
    EXPECT_EQ(now.error().kind(), VidarNetError::Kind::decoding);
    EXPECT_TRUE(now.error().text().starts_with("WireNowOut: ")) << now.error().text();
    // A DELETE goes out without a body, while a POST with nothing to say still sends an empty
    // object.
    EXPECT_EQ(server.requests("DELETE", "/v1/me/now").at(0).body, "");
    EXPECT_EQ(server.requests("POST", "/v1/friend-requests/r1/decline").at(0).body, "{}");
}

TEST_F(ApiClientTest, AnAnswerOfTheWrongShapeIsADecodingErrorNamingTheType)
{
    // The db field is left out, so the type cannot be filled although the status is a success and
    // the body is valid JSON.
    server.failNext("GET", "/v1/health", Fault::answer(HttpReply::json({ { "status", "ok" } })));
    auto answer = run(api->health());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().kind(), VidarNetError::Kind::decoding);
    EXPECT_TRUE(answer.error().text().starts_with("WireHealth: ")) << answer.error().text();
}

TEST_F(ApiClientTest, TransportFailuresAndNonHttpAnswersAreToldApart)
{
    server.failNext("GET", "/v1/health", Fault::drop());
    auto dropped = run(api->health());
    ASSERT_FALSE(dropped);
    EXPECT_EQ(dropped.error().kind(), VidarNetError::Kind::transport);
    EXPECT_FALSE(dropped.error().text().empty());

    // Here bytes do arrive but are not HTTP, which gives another kind of error than the dropped
    // connection above.
    server.failNext("GET", "/v1/health", Fault::notHttp());
    auto garbage = run(api->health());
    ASSERT_FALSE(garbage);
    EXPECT_EQ(garbage.error().kind(), VidarNetError::Kind::invalidResponse) << garbage.error().description();

    // Nothing listens on a port that was just closed.
    std::string closedBase;
    {
        test::LoopbackServer gone;
        closedBase = gone.baseURL();
    }
    auto refused = run(ApiClient::create(*Url::parse(closedBase))->health());
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), VidarNetError::Kind::transport);

    // The client stays usable after every failure.
    EXPECT_TRUE(run(api->health()));
}

TEST_F(ApiClientTest, TheTimeoutCountsSilenceNotTheLengthOfTheExchange)
{
    auto transport = std::make_shared<CurlTransport>(CurlTransport::Options { .idleTimeoutSeconds = 2 });
    auto client = ApiClient::create(*Url::parse(server.baseURL()), transport);

    // Three seconds of a slowly moving body (38 bytes, 80 ms apart), longer than the timeout, and never
    // silent for anything near two seconds, however busy the machine.
    server.failNext("GET", "/v1/health",
        Fault::trickle(HttpReply::json({ { "status", "slow-but-steady" }, { "db", true } }), 0.08));
    auto slow = test::await(time.queue, client->health());
    ASSERT_TRUE(slow) << slow.error().description();
    EXPECT_EQ(slow->status, "slow-but-steady");

    // A server that says nothing at all is given up after the two seconds.
    server.failNext("GET", "/v1/health", Fault::hold());
    auto silent = test::await(time.queue, client->health());
    ASSERT_FALSE(silent);
    // The same kind as for a broken connection; a timeout has no kind of its own.
    EXPECT_EQ(silent.error().kind(), VidarNetError::Kind::transport);
}

TEST_F(ApiClientTest, AnAnswerThatTricklesFailsAtTheDeadlineWithOneLine)
{
    // The mutex covers a sink called away from the main thread. Both it and the lines are captured
    // by reference, so they are declared before the transport and outlive it.
    std::mutex mutex;
    std::vector<std::string> lines;
    core::LogSink log([&](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    });
    // An idle limit of 60 s lies far above the deadline of 2 s, so only the deadline can end this
    // request in time.
    auto transport = std::make_shared<CurlTransport>(
        CurlTransport::Options { .idleTimeoutSeconds = 60, .deadlineSeconds = 2, .log = log });
    // A request without query items keeps the base's query, so this token reaches the URL. The log
    // line must show it as *** instead.
    auto client = ApiClient::create(*Url::parse(server.baseURL() + "?token=s3cr3t"), transport);
    // An answer begun and then moving a byte every 0.2 s: never silent, never done within the deadline.
    server.failNext(
        "GET", "/v1/health", Fault::trickle(HttpReply::json({ { "items", std::string(200, ' ') } }), 0.2));
    // The body holds more than 200 bytes at 0.2 s each, over 40 s in all, so the deadline of 2 s
    // passes long before its end.
    auto trickled = test::await(time.queue, client->health());
    ASSERT_FALSE(trickled);
    EXPECT_EQ(trickled.error().kind(), VidarNetError::Kind::transport);
    EXPECT_NE(trickled.error().description().find("no complete answer within 2 s"), std::string::npos)
        << trickled.error().description();
    std::lock_guard lock(mutex);
    // Comparing the whole list also shows that the failure is logged once and not again when the
    // task ends.
    EXPECT_EQ(lines,
        (std::vector<std::string> { "[net] GET " + server.baseURL()
            + "/health?token=***: нет полного ответа за 2 с — запрос прерван" }));
}

TEST_F(ApiClientTest, RequestsRunConcurrently)
{
    // The server holds every answer back until all eight requests have reached it: one after the other
    // they never would.
    server.failNext("GET", "/v1/health", Fault::hold(), 8);
    std::vector<core::Task<NetResult<WireHealth>>> tasks;
    for (int i = 0; i < 8; ++i) {
        tasks.push_back(api->health());
        // Sets the request going without waiting for its answer, so the loop can start all eight.
        tasks.back().start();
    }
    ASSERT_TRUE(test::waitUntil(time.queue, [&] { return server.heldRequests() == 8; }))
        << server.heldRequests() << " requests in flight together";
    server.releaseHeld();
    auto allDone
        = [&] { return std::all_of(tasks.begin(), tasks.end(), [](auto& t) { return t.isDone(); }); };
    // Tasks finish on the main queue, so it has to run until all are done before the results can
    // be read.
    ASSERT_TRUE(time.queue.runUntil(allDone, test::kPatience));
    for (auto& task : tasks)
        EXPECT_TRUE(task.result());
}

TEST_F(ApiClientTest, RefusesPathSegmentsThatWouldChangeThePathBeforeSendingAnything)
{
    // Escaping cannot rescue these: dots are ordinary characters in a URL, so "." and ".." would
    // be taken as steps in the path, and an empty identifier would leave a path without its last
    // segment.
    const std::string refused[] = { "", ".", ".." };
    for (const auto& id : refused) {
        SCOPED_TRACE(id);
        auto answer = run(api->getRoom(id));
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error().kind(), VidarNetError::Kind::invalidRequest);
        auto invite = run(api->acceptInvite(id));
        ASSERT_FALSE(invite);
        EXPECT_EQ(invite.error().kind(), VidarNetError::Kind::invalidRequest);
    }
    // Three values through two verbs make six calls, none of which reached the server.
    EXPECT_TRUE(server.requests().empty());

    // Hostile identifiers stay inside their one segment.
    struct Case {
        std::string id, target;
    };
    // The percent sign is escaped too: "%2e%2e" becomes "%252e%252e", which decodes once to the
    // literal text and not to two dots.
    const Case hostile[] = {
        { "../x", "/v1/rooms/..%2Fx" },
        { "a/../../admin", "/v1/rooms/a%2F..%2F..%2Fadmin" },
        { "r?x=1#f", "/v1/rooms/r%3Fx%3D1%23f" },
        { "%2e%2e", "/v1/rooms/%252e%252e" },
        { "комната 1", "/v1/rooms/%D0%BA%D0%BE%D0%BC%D0%BD%D0%B0%D1%82%D0%B0%201" },
    };
    for (const auto& c : hostile) {
        SCOPED_TRACE(c.id);
        server.clearLog();
        auto answer = run(api->getRoom(c.id));
        ASSERT_EQ(server.requests().size(), 1u);
        EXPECT_EQ(server.requests()[0].target, c.target);
    }
}

// The refresh hook as a test controls it: counts its calls and answers after a main-queue hop.
struct FakeRefresh {
    int calls { 0 };
    bool answer { true };
    // Runs after the suspension and before the answer, the moment at which a test can swap the
    // token.
    std::function<void()> beforeAnswer;

    // The hook points back to this object, which therefore has to outlive the requests that may
    // call it.
    ApiClient::RefreshHook hook()
    {
        // A coroutine made by a lambda does not copy the captures into its frame, so the hook
        // object has to stay alive until the task has ended.
        return [this]() -> core::Task<bool> {
            // Counted before the suspension, so that a call shows even if the task is never
            // resumed.
            ++calls;
            co_await core::sleepFor(0);
            if (beforeAnswer)
                beforeAnswer();
            co_return answer;
        };
    }
};

TEST_F(ApiClientTest, TokenExpiredRefreshesOnceAndRepeatsWithTheNewToken)
{
    std::string token = "old";
    // Reads the variable each time it is asked, so the repeated request picks up the token that
    // beforeAnswer has put there.
    api->setTokenProvider([&] { return std::optional(token); });
    FakeRefresh refresh;
    refresh.beforeAnswer = [&] { token = "new"; };
    api->setRefreshHook(refresh.hook());
    server.failNext("GET", "/v1/health", Fault::answer(HttpReply::error(401, "token_expired")));

    auto answer = run(api->health());
    ASSERT_TRUE(answer);
    EXPECT_EQ(refresh.calls, 1);
    auto requests = server.requests("GET", "/v1/health");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].header("Authorization"), "Bearer old");
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer new");
}

TEST_F(ApiClientTest, TheRefreshRuleAppliesOnceAndNeverOnSignInPaths)
{
    struct Case {
        std::string name;
        std::string method, path;
        std::function<core::Task<NetResult<void>>(ApiClient&)> call;
        // How many answers in a row the server refuses with token_expired before it handles the
        // request normally.
        int expiredAnswers;
        bool hookInstalled;
        bool hookAnswer;
        int hookCalls;
        int requests;
        std::optional<std::string> code; // nothing: success
    };
    // Brings tasks with different results to one type, so that they fit a single table; the error
    // passes through unchanged. The task is taken by value and so lives in this coroutine's frame
    // across the suspension.
    auto ignore = [](auto task) -> core::Task<NetResult<void>> {
        auto result = co_await std::move(task);
        if (!result)
            co_return std::unexpected(result.error());
        co_return NetResult<void> {};
    };
    // With two expired answers the hook is called once, and the second refusal goes to the caller,
    // so a request is sent at most twice. Login and the token request bypass the hook: a hook that
    // itself renews the session could otherwise call itself. Logout is not among them and is
    // repeated like the rest.
    const Case cases[] = {
        { "me refreshed", "GET", "/v1/me", [&](ApiClient& c) { return ignore(c.getMe()); }, 1, true, true, 1,
            2, "unauthorized" }, // the repeat reaches the server, which refuses a request without a token
        { "expired twice", "GET", "/v1/health", [&](ApiClient& c) { return ignore(c.health()); }, 2, true,
            true, 1, 2, "token_expired" },
        { "hook says no", "GET", "/v1/health", [&](ApiClient& c) { return ignore(c.health()); }, 1, true,
            false, 1, 1, "token_expired" },
        { "no hook", "GET", "/v1/health", [&](ApiClient& c) { return ignore(c.health()); }, 1, false, true, 0,
            1, "token_expired" },
        { "login", "POST", "/v1/auth/login",
            [&](ApiClient& c) {
                return ignore(c.login("a@b", "pw", WireDeviceInfo { .platform = "macos" }));
            },
            1, true, true, 0, 1, "token_expired" },
        { "token", "POST", "/v1/auth/token", [&](ApiClient& c) { return ignore(c.refreshSession("rt")); }, 1,
            true, true, 0, 1, "token_expired" },
        { "logout", "POST", "/v1/auth/logout", [](ApiClient& c) { return c.logout(); }, 1, true, true, 1, 2,
            "unauthorized" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each row, since an installed hook would otherwise carry over to the row
        // that expects none.
        auto client = ApiClient::create(*Url::parse(server.baseURL()));
        FakeRefresh refresh;
        refresh.answer = c.hookAnswer;
        if (c.hookInstalled)
            client->setRefreshHook(refresh.hook());
        server.clearLog();
        // Each row sends at least as many requests as it queues refusals, so none is left over for
        // the next row.
        server.failNext(
            c.method, c.path, Fault::answer(HttpReply::error(401, "token_expired")), c.expiredAnswers);
        auto result = run(c.call(*client));
        EXPECT_EQ(refresh.calls, c.hookCalls);
        EXPECT_EQ(server.requests(c.method, c.path).size(), static_cast<size_t>(c.requests));
        ASSERT_FALSE(result);
        ASSERT_NE(result.error().apiError(), nullptr);
        // The caller gets the server's latest answer: token_expired when nothing was repeated, and
        // the answer to the repeat otherwise.
        EXPECT_EQ(result.error().apiError()->code, c.code);
    }
} // namespace

TEST_F(ApiClientTest, UnauthorizedFailsAtOnceWithoutTheHook)
{
    FakeRefresh refresh;
    api->setRefreshHook(refresh.hook());
    // The same status as an expired token but another code: the code decides on a refresh, not the
    // 401.
    server.failNext("GET", "/v1/health", Fault::answer(HttpReply::error(401, "unauthorized")));
    auto answer = run(api->health());
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error().apiError()->code, "unauthorized");
    EXPECT_EQ(refresh.calls, 0);
}

TEST_F(ApiClientTest, AnswersResumeOnTheMainThreadOnlyWhenTheQueueRuns)
{
    auto task = api->health();
    // Nothing waits on the queue before the task is started.
    EXPECT_EQ(time.queue.pendingCount(), 0u);
    task.start();
    // The answer has come and waits on the main queue; nothing completed behind the main thread's back.
    ASSERT_TRUE(test::waitWithoutRunning([&] { return time.queue.pendingCount() > 0; }));
    // The queue has not run yet, so a finished task here would mean that it had resumed on another
    // thread.
    EXPECT_FALSE(task.isDone());
    ASSERT_TRUE(time.queue.runUntil([&] { return task.isDone(); }, test::kPatience));
    EXPECT_TRUE(task.result());
}

TEST_F(ApiClientTest, AClientReleasedWhileARequestIsInFlightStillAnswers)
{
    // Gives the block below time to end, so that the client is let go before the answer comes.
    server.failNext("GET", "/v1/health", Fault::delay(0.2));
    std::optional<NetResult<WireHealth>> result;
    {
        auto client = ApiClient::create(*Url::parse(server.baseURL()));
        // Detached, the task no longer depends on a variable in this block. What the request still
        // needs has to be kept alive by the request itself once the client's last reference here
        // is gone.
        client->health().detach([&](NetResult<WireHealth> r) { result = std::move(r); });
    }
    ASSERT_TRUE(time.queue.runUntil([&] { return result.has_value(); }, test::kPatience));
    // The optional tells that the callback ran; the result inside it tells that the request
    // succeeded.
    EXPECT_TRUE(*result);
}

TEST(CurlTransport, ShuttingDownEndsTransfersInFlightWithAFailure)
{
    test::LoopbackServer server;
    server.failNext("GET", "/v1/health", Fault::hold());
    // Declared outside the block, because the callback can run while the transport is being
    // destroyed at the block's end.
    std::promise<HttpResult> promise;
    {
        CurlTransport transport;
        transport.send({ "GET", server.baseURL() + "/health", {}, std::nullopt },
            [&](HttpResult result) { promise.set_value(std::move(result)); });
        // Shut down while the server holds the answer back.
        ASSERT_TRUE(test::waitWithoutRunning([&] { return server.heldRequests() == 1; }));
    }
    // Relies on shutdown calling the callback: without that call this would block forever.
    auto result = promise.get_future().get();
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().description, "cancelled");
}

// A callback may hold the transport's last owner: let go there, on the worker itself, the transport
// cannot join its worker and must still end whole instead of ending the program.
TEST(CurlTransport, ATransportLetGoOnItsOwnWorkerEndsWhole)
{
    test::LoopbackServer server;
    auto transport = std::make_shared<CurlTransport>();
    // Watches the transport without keeping it alive.
    const std::weak_ptr<CurlTransport> watch = transport;
    std::promise<HttpResult> answered;
    // Moving the shared pointer into the callback leaves transport null, so the call goes through
    // this pointer. From then on the callback holds the test's only owning reference.
    auto* sender = transport.get();
    sender->send({ "GET", server.baseURL() + "/health", {}, std::nullopt },
        [keep = std::move(transport), &answered](HttpResult result) mutable {
            // Let go before the result is passed on, so the test thread wakes only after the
            // callback has given up its reference.
            keep.reset();
            answered.set_value(std::move(result));
        });
    auto result = answered.get_future().get();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(test::waitWithoutRunning([&] { return watch.expired(); }));
}

// libcurl is loaded when the first transport is made: where it cannot be, every request fails at once
// with the reason, and nothing waits for a worker that never started.
TEST(CurlTransport, WithoutTheLibraryEveryRequestFailsSayingWhy)
{
    const auto missing = CurlLibrary::open("libvidar-missing-curl.so.4");
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().find("libvidar-missing-curl.so.4"), std::string::npos) << missing.error();

    // Takes the failed load in place of a library, and later answers each request with that same
    // error text.
    CurlTransport transport(missing, {});
    std::vector<HttpResult> results;
    for (int i = 0; i < 2; ++i)
        transport.send({ "GET", "http://127.0.0.1:9/health", {}, std::nullopt },
            [&](HttpResult result) { results.push_back(std::move(result)); });
    // Checked straight away without a wait or a lock, since the callbacks have already run by the
    // time send() returns.
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, HttpFailure::Kind::transport);
        EXPECT_EQ(result.error().description, missing.error());
    }
}

TEST(CurlTransport, RefusesSchemesOtherThanHttp)
{
    std::promise<HttpResult> promise;
    CurlTransport transport;
    // libcurl itself can handle further schemes, file among them, so the limit to HTTP has to be
    // set on purpose. The refusal still arrives through the callback, like the end of an ordinary
    // request.
    transport.send({ .method = "GET", .url = "file:///etc/passwd", .headers = {}, .body = std::nullopt },
        [&](HttpResult result) { promise.set_value(std::move(result)); });
    auto result = promise.get_future().get();
    ASSERT_FALSE(result);
}

} // namespace
