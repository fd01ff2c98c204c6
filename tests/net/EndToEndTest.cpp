/*
 * Runs the session, the inbox cursor and the realtime channel together against the loopback test
 * server. The channel reaches the other two through provider coroutines over weak pointers, and
 * inbox frames come back through a handler that asks the cursor whether to apply them. The
 * reconnect delay and the cursor save wait on a clock that the tests advance by hand, while
 * network traffic is awaited with runUntil. Both tests sign in before they start the channel,
 * because its token comes from the session.
 */
#include "net/EventCursorStore.h"
#include "net/NetTestSupport.h"
#include "net/SessionManager.h"
#include "net/WebSocketClient.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

using namespace vidar;

// The live layer's wiring in miniature: a session over the REST client, the realtime channel whose
// providers are built over the session and the inbox cursor, and an inbox handler that applies what the
// cursor admits.
class EndToEndTest : public test::LoopbackTest {
protected:
    // The weak pointer is taken by value, so it lives in the coroutine frame and stays valid after
    // the provider lambda has returned. Once the session is gone the answer is no token.
    static core::Task<std::optional<std::string>> tokenOf(std::weak_ptr<SessionManager> weak)
    {
        auto session = weak.lock();
        co_return session ? session->currentAccess() : std::nullopt;
    }
    // The locked pointer stays in the coroutine frame across the co_await, so the session cannot
    // be destroyed while its refresh is suspended. A session that is already gone counts as a
    // failed refresh.
    static core::Task<bool> refreshOf(std::weak_ptr<SessionManager> weak)
    {
        auto session = weak.lock();
        co_return session ? co_await session->refresh() : false;
    }
    static core::Task<void> reloginOf(std::weak_ptr<SessionManager> weak)
    {
        if (auto session = weak.lock())
            co_await session->forceRelogin();
    }
    // Falls back to 0 when the store is gone or the weak pointer was empty from the start, which
    // is how the second test runs without a store.
    static core::Task<std::int64_t> cursorOf(std::weak_ptr<EventCursorStore> weak)
    {
        auto cursor = weak.lock();
        co_return cursor ? cursor->cursor() : 0;
    }

    test::TempDir temp;
};

TEST_F(EndToEndTest, SignInReceiveDropReconnectWithTheCursorNoFrameLostOrTwice)
{
    auto session = SessionManager::create(api, std::make_unique<FileTokenStore>(temp.path() / "session.json"),
        SessionManager::Credentials { .email = "owner@example.com", .password = "secret" },
        WireDeviceInfo { .platform = "macos" });
    session->attach(*api);
    auto account = run(session->ensureSession());
    ASSERT_TRUE(account);
    auto cursor = EventCursorStore::create(temp.path() / "inbox-cursor.json");

    // delivered takes every sequence number the handler sees, applied only those the cursor
    // admits, so a repeated frame shows up as a difference between the two.
    std::vector<std::int64_t> delivered;
    std::vector<std::int64_t> applied;
    std::vector<std::string> logs;
    int ups = 0;
    WebSocketClient::Handlers handlers;
    // The handler dereferences seq directly, so each inbox frame sent in this test has to carry
    // one.
    handlers.onInboxFrame = [&](const WireEnvelope& envelope, bool) {
        delivered.push_back(*envelope.seq);
        if (cursor->admit(*envelope.seq))
            applied.push_back(*envelope.seq);
    };
    handlers.onConnectionChange = [&](bool up) { ups += up ? 1 : 0; };
    std::weak_ptr<SessionManager> weakSession = session;
    std::weak_ptr<EventCursorStore> weakCursor = cursor;
    WebSocketClient::Providers providers;
    providers.token = [weakSession] { return tokenOf(weakSession); };
    providers.refresh = [weakSession] { return refreshOf(weakSession); };
    providers.resumeCursor = [weakCursor] { return cursorOf(weakCursor); };
    providers.relogin = [weakSession] { return reloginOf(weakSession); };
    auto transport = std::make_shared<BeastRealtimeTransport>();
    // The first function returns a constant to keep the reconnect delay predictable: with 0.5 the
    // first retry is expected after 0.5 s, which the log line and the clock step below rely on.
    auto ws = WebSocketClient::create(*Url::parse(server.wsURL()), transport, handlers, providers,
        { [] { return 0.5; }, [&](const std::string& line) { logs.push_back(line); } });
    ws->start();
    ASSERT_TRUE(time.queue.runUntil([&] { return ups == 1; }, test::kPatience));

    for (int i = 1; i <= 10; ++i)
        server.appendInbox("touch", { { "n", i } });
    // Waiting for all ten before the drop pins the cursor at 10, the value the second hello has to
    // report.
    ASSERT_TRUE(time.queue.runUntil([&] { return applied.size() == 10; }, test::kPatience));

    server.dropWebSockets();
    // The log line shows that the drop was noticed and the retry is scheduled. Advancing the clock
    // before that would spend the delay too early.
    ASSERT_TRUE(time.queue.runUntil([&] { return !logs.empty(); }, test::kPatience));
    EXPECT_EQ(logs.back(), "[ws] реконнект через 0.5 c (n=0)");
    // While the channel is down the inbox goes on.
    for (int i = 11; i <= 25; ++i)
        server.appendInbox("touch", { { "n", i } });
    time.advance(0.5);
    ASSERT_TRUE(time.queue.runUntil([&] { return applied.size() == 25; }, test::kPatience));

    // A frame the server sends again is delivered but not applied twice.
    server.pushFrame(R"({"t":"touch","ch":"inbox","seq":17,"d":{}})");
    // Event 26 follows the repeated 17 on the same connection, so once it is applied the repeat
    // has already passed through the handler and the counts below are final.
    server.appendInbox("touch", { { "n", 26 } });
    ASSERT_TRUE(time.queue.runUntil([&] { return applied.size() == 26; }, test::kPatience));

    std::vector<std::int64_t> expected(26);
    std::iota(expected.begin(), expected.end(), 1);
    // Comparing with the whole run 1 to 26 catches a lost, a doubled and a misplaced event at
    // once.
    EXPECT_EQ(applied, expected);
    EXPECT_EQ(std::count(delivered.begin(), delivered.end(), 17), 2);
    EXPECT_EQ(cursor->cursor(), 26);

    // The second hello resumed from the cursor of the first connection.
    auto frames = server.framesReceived();
    // The frames are grouped by connection, and the first one in each group is the hello.
    ASSERT_EQ(frames.size(), 2u);
    const auto hello1 = nlohmann::json::parse(frames[0].at(0));
    const auto hello2 = nlohmann::json::parse(frames[1].at(0));
    EXPECT_EQ(hello1["d"]["resume"]["inbox"], 0);
    EXPECT_EQ(hello2["d"]["resume"]["inbox"], 10);
    EXPECT_EQ(hello2["d"]["access"], *session->currentAccess());

    // The cursor reaches its file a second after the last event.
    time.advance(1.0);
    // A second store starts from the file, so the 26 it reports was really saved and is not the
    // first store's memory.
    auto reloaded = EventCursorStore::create(temp.path() / "inbox-cursor.json");
    EXPECT_EQ(reloaded->cursor(), 26);
    ws->stop();
}

TEST_F(EndToEndTest, AnExpiredTokenOnTheChannelIsRefreshedThroughTheSession)
{
    auto session = SessionManager::create(api, std::make_unique<FileTokenStore>(temp.path() / "session.json"),
        SessionManager::Credentials { .email = "owner@example.com", .password = "secret" },
        WireDeviceInfo { .platform = "macos" });
    session->attach(*api);
    ASSERT_TRUE(run(session->ensureSession()));
    const auto firstToken = *session->currentAccess();
    // Expiring the token after sign-in but before start makes the channel present a stale token on
    // its first attempt, which is refused with 4001.
    server.expireAccessTokens();

    int ups = 0;
    std::vector<std::string> logs;
    WebSocketClient::Handlers handlers;
    handlers.onConnectionChange = [&](bool up) { ups += up ? 1 : 0; };
    std::weak_ptr<SessionManager> weakSession = session;
    WebSocketClient::Providers providers;
    providers.token = [weakSession] { return tokenOf(weakSession); };
    providers.refresh = [weakSession] { return refreshOf(weakSession); };
    providers.resumeCursor = [] { return cursorOf({}); };
    providers.relogin = [weakSession] { return reloginOf(weakSession); };
    auto ws = WebSocketClient::create(*Url::parse(server.wsURL()), std::make_shared<BeastRealtimeTransport>(),
        handlers, providers, { [] { return 0.0; }, [&](const std::string& line) { logs.push_back(line); } });
    ws->start();
    ASSERT_TRUE(time.queue.runUntil([&] { return ups == 1; }, test::kPatience));
    EXPECT_EQ(logs.front(), "[ws] 4001 token_expired — обновляю токен");
    EXPECT_NE(*session->currentAccess(), firstToken);
    // Sign-in does not use this path, so the single request is the refresh that the channel asked
    // for.
    EXPECT_EQ(server.requests("POST", "/v1/auth/token").size(), 1u);
    ws->stop();
}

} // namespace
