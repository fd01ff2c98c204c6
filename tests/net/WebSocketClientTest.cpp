/*
 * Drives the realtime WebSocket client against a loopback server and checks what it sends,
 * reports, logs and does next. The first tests call the static frame, backoff and log helpers
 * directly; most of the others use a fixture whose handlers and providers write into plain members
 * that the tests then compare. Two clocks are at work: timers such as backoff and watchdog run on
 * virtual time moved by time.advance, while socket traffic takes real time and has to be awaited
 * with waitFor. Fixture state such as token, cursor and jitter is read when the client asks for
 * it, so a test can steer a client that already exists.
 */
#include "net/WebSocketClient.h"

#include "net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using namespace vidar;
using nlohmann::json;

// Both sides are parsed before they are compared, so key order and spacing in the built text do
// not matter, only its structure and values.
TEST(WebSocketFrames, HelloPongAndSubscriptionTexts)
{
    EXPECT_EQ(json::parse(WebSocketClient::helloFrame("at-1", 42, {})),
        json::parse(R"({"t":"hello","d":{"access":"at-1","resume":{"inbox":42,"rooms":[]}}})"));
    // A cursor of 0 is still written out as a number, and each room id becomes an object of its
    // own inside the rooms array.
    EXPECT_EQ(json::parse(WebSocketClient::helloFrame("at-1", 0, { "r1", "r2" })),
        json::parse(
            R"({"t":"hello","d":{"access":"at-1","resume":{"inbox":0,"rooms":[{"roomId":"r1"},{"roomId":"r2"}]}}})"));
    // Without a timestamp the pong keeps an empty "d" object; it neither drops "d" nor sends a
    // null echoTs.
    EXPECT_EQ(json::parse(WebSocketClient::pongFrame(std::nullopt)), json::parse(R"({"t":"pong","d":{}})"));
    EXPECT_EQ(json::parse(WebSocketClient::pongFrame("2024-01-01T00:00:00Z")),
        json::parse(R"({"t":"pong","d":{"echoTs":"2024-01-01T00:00:00Z"}})"));
    // The quote inside the room id must come out escaped: pasted in raw it would end the string
    // early and the parse would throw.
    EXPECT_EQ(
        json::parse(WebSocketClient::subFrame("r\"1")), json::parse(R"({"t":"sub","d":{"roomId":"r\"1"}})"));
    EXPECT_EQ(
        json::parse(WebSocketClient::unsubFrame("r1")), json::parse(R"({"t":"unsub","d":{"roomId":"r1"}})"));
}

// The expected delay is min(2^attempt, 30) * jitter, with negative attempts taken as 0 and the
// jitter held within 0 to 1. The cap comes before the jitter: attempt 5 with 0.5 gives min(32, 30)
// * 0.5 = 15, not 16. Attempt -3 with jitter 1 gives 2^0 = 1, and attempt 3 with jitter -1 gives
// 0.
TEST(WebSocketBackoff, GrowsExponentiallyToThirtySecondsTimesTheJitter)
{
    struct Case {
        int attempt;
        double jitter;
        double delay;
    };
    const Case cases[] = {
        { 0, 0.5, 0.5 },
        { 4, 0.9375, 15 },
        { 100, 1, 30 },
        { 3, -1, 0 },
        { 5, 2, 30 },
        { -3, 1, 1 },
        { 1, 0.25, 0.5 },
        { 4, 1, 16 },
        { 5, 0.5, 15 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.attempt) + " " + std::to_string(c.jitter));
        EXPECT_DOUBLE_EQ(WebSocketClient::backoffDelay(c.attempt, c.jitter), c.delay);
    }
    // Without a jitter argument the function draws its own. For attempt 3 the ceiling is 2^3 = 8
    // seconds, and the upper bound is exclusive; a hundred draws check the range, not the
    // distribution.
    for (int i = 0; i < 100; ++i) {
        const double drawn = WebSocketClient::backoffDelay(3);
        EXPECT_GE(drawn, 0);
        EXPECT_LT(drawn, 8);
    }
}

TEST(WebSocketErrorFrame, IsLoggedWithControlCharactersEscapedAndCut)
{
    EXPECT_EQ(WebSocketClient::errorFrameLogLine(R"({"t":"error","d":{"m":"x"}})"),
        R"([ws] error-фрейм (не фатально): {"t":"error","d":{"m":"x"}})");
    EXPECT_EQ(WebSocketClient::errorFrameLogLine("a\nb\x1b[31mc\td"),
        "[ws] error-фрейм (не фатально): a\\nb\\u001b[31mc\\td");
    // Each letter takes two bytes in UTF-8, so this tells a cut by characters from a cut by bytes:
    // 300 letters, or 600 bytes, survive of 400. The ellipsis comes on top of the 300, and the log
    // prefix is not counted towards them.
    std::string longText;
    for (int i = 0; i < 400; ++i)
        longText += "ж";
    const std::string line = WebSocketClient::errorFrameLogLine(longText);
    std::string expected = "[ws] error-фрейм (не фатально): ";
    for (int i = 0; i < 300; ++i)
        expected += "ж";
    EXPECT_EQ(line, expected + "…");
}

// The WebSocket transport, counting the messages its connections hand to the client. A frame the client
// handles without a trace (a pong) still shows here once it is on its way to the client's loop. Messages
// are handed over one at a time, in order.
class CountingTransport final : public RealtimeTransport {
public:
    // Atomic because the counts go up wherever the inner connection runs its callback, while the
    // test thread reads them.
    struct Counts {
        std::atomic<int> begun { 0 };
        std::atomic<int> delivered { 0 };
    };

    // Every connection opened here shares one set of counts, so the totals run on across
    // reconnects; a test that wants to see one message has to compare with a value taken earlier.
    std::shared_ptr<RealtimeConnection> open(const Url& url) override
    {
        return std::make_shared<Connection>(m_inner->open(url), m_counts);
    }
    // Messages whose handing over has begun: every message that has reached the client is among them.
    int begun() const { return m_counts->begun.load(); }
    // Messages handed over: each of them waits on the client's main queue, or has run there.
    int delivered() const { return m_counts->delivered.load(); }

private:
    class Connection final : public RealtimeConnection {
    public:
        Connection(std::shared_ptr<RealtimeConnection> inner, std::shared_ptr<Counts> counts)
            : m_inner(std::move(inner))
            , m_counts(std::move(counts))
        {
        }
        void send(std::string text, std::function<void(bool sent)> done) override
        {
            m_inner->send(std::move(text), std::move(done));
        }
        void receive(std::function<void(Message)> done) override
        {
            // The callback captures the shared counts instead of this, so a receive still pending
            // when the wrapper is destroyed has valid counters to write to. The two increments
            // must stay on either side of done: begun rises before the client can see the message,
            // delivered only after it has been handed on. A closing message is counted like any
            // other.
            m_inner->receive([done = std::move(done), counts = m_counts](Message message) {
                ++counts->begun;
                done(std::move(message));
                ++counts->delivered;
            });
        }
        void close(int code) override { m_inner->close(code); }

    private:
        std::shared_ptr<RealtimeConnection> m_inner;
        std::shared_ptr<Counts> m_counts;
    };

    // The real transport does the work, so the tests run over actual sockets; this class only
    // observes.
    std::shared_ptr<RealtimeTransport> m_inner { std::make_shared<BeastRealtimeTransport>() };
    std::shared_ptr<Counts> m_counts { std::make_shared<Counts>() };
};

// A realtime client on the loopback server, with providers and handlers that record what happens.
class WebSocketClientTest : public test::LoopbackTest {
protected:
    // The account and its access token must exist before a client starts, since the token provider
    // hands out whatever the member holds at that moment.
    void SetUp() override
    {
        accountId = server.addAccount("owner@example.com", "pw");
        token = server.signIn(accountId).accessToken;
    }
    // The handlers and providers point back at this fixture, so the client is stopped and released
    // here, while the members they write to still exist. The check is needed because some tests
    // create no client or have already let theirs go.
    void TearDown() override
    {
        if (client)
            client->stop();
        client = nullptr;
        transport = nullptr;
    }

    // Builds a client on the current transport and stores it in the fixture without starting it,
    // so a test can still add watched rooms before start(). The callbacks read the fixture's
    // members at each call, so changes made after this point take effect too.
    std::shared_ptr<WebSocketClient> makeClient()
    {
        WebSocketClient::Handlers handlers;
        handlers.onReady
            = [this](const WireReady& ready) { events.push_back("ready " + ready.connectionId); };
        handlers.onPresenceSnapshot = [this](const std::vector<WirePresenceItem>& friends) {
            events.push_back("presence " + std::to_string(friends.size()));
        };
        handlers.onPairsSnapshot = [this](const std::vector<WirePresencePair>& pairs) {
            events.push_back("pairs " + std::to_string(pairs.size()));
        };
        // The sequence number is dereferenced without a check, which relies on the client passing
        // on only inbox frames that have one; the dispatch test sends one without and expects no
        // event for it.
        handlers.onInboxFrame = [this](const WireEnvelope& envelope, bool live) {
            events.push_back(
                "inbox " + envelope.t + " " + std::to_string(*envelope.seq) + (live ? " live" : " replay"));
            inboxSeqs.push_back(*envelope.seq);
        };
        handlers.onRoomEvent = [this](const std::string& type, const WireInRoomEvent& event) {
            events.push_back("room " + type + " " + event.roomId + " " + event.value);
        };
        handlers.onResumeComplete
            = [this](std::int64_t upTo) { events.push_back("resumed " + std::to_string(upTo)); };
        handlers.onBackfillNeeded
            = [this](std::int64_t since) { events.push_back("backfill " + std::to_string(since)); };
        // Down is reported for an attempt that never connected as well as for a connection that
        // was lost, so attemptsEnded counts finished attempts and not only dropped connections.
        handlers.onConnectionChange = [this](bool up) {
            events.push_back(up ? "up" : "down");
            if (!up)
                ++attemptsEnded;
        };
        handlers.onFrameDropped
            = [this](std::uint64_t size) { events.push_back("dropped " + std::to_string(size)); };

        WebSocketClient::Providers providers;
        providers.token = [this]() -> core::Task<std::optional<std::string>> { co_return token; };
        // Success is decided by refreshGives alone. The new token is stored before the result is
        // returned, so the next attempt that asks for a token already gets the new one.
        providers.refresh = [this]() -> core::Task<bool> {
            ++refreshCalls;
            if (refreshGives)
                token = *refreshGives;
            co_return refreshGives.has_value();
        };
        // With holdCursor set, the coroutine parks its completion in cursorAnswer and stays
        // suspended until the test calls it. That the optional is filled also tells the test that
        // the client has got as far as asking for the cursor.
        providers.resumeCursor = [this]() -> core::Task<std::int64_t> {
            if (!holdCursor)
                co_return cursor;
            // Answers only when the test calls the completion, as a store still loading would.
            auto hold = [this](core::Completion<std::int64_t> done) { cursorAnswer = done; };
            co_return co_await core::awaitCallback<std::int64_t>(std::move(hold));
        };
        providers.relogin = [this]() -> core::Task<void> {
            ++reloginCalls;
            co_return;
        };

        WebSocketClient::Options options;
        // A fixed jitter makes every delay predictable. The default of 0 turns each backoff into
        // zero seconds, so tests that need a visible pause set jitter themselves.
        options.random = [this] { return jitter; };
        options.log = [this](const std::string& line) { logs.push_back(line); };
        client
            = WebSocketClient::create(*Url::parse(server.wsURL()), transport, handlers, providers, options);
        return client;
    }

    // Returns whether the condition came true within the given time, with the client's queue
    // handed to the wait. Checks that something does not happen pass a short time, because they
    // have to sit it out in full.
    bool waitFor(const std::function<bool()>& condition, double seconds = test::kPatience)
    {
        return test::waitUntil(time.queue, condition, seconds);
    }
    bool hasEvent(const std::string& event) const
    {
        return std::find(events.begin(), events.end(), event) != events.end();
    }
    bool hasLog(const std::string& line) const
    {
        return std::find(logs.begin(), logs.end(), line) != logs.end();
    }
    // Gives an empty list while the server does not know the connection yet, so it can be polled
    // from the very start. Connections are numbered from 0 in the order the server lists them.
    std::vector<json> framesOf(int connection) const
    {
        std::vector<json> out;
        auto all = server.framesReceived();
        if (connection < static_cast<int>(all.size())) {
            for (const auto& text : all[connection])
                out.push_back(json::parse(text));
        }
        return out;
    }

    std::string accountId;
    std::optional<std::string> token;
    // Empty means that a refresh fails, which is what sends the client on to a relogin.
    std::optional<std::string> refreshGives;
    std::int64_t cursor { 0 };
    bool holdCursor { false };
    std::optional<core::Completion<std::int64_t>> cursorAnswer;
    double jitter { 0 };
    int refreshCalls { 0 };
    int reloginCalls { 0 };
    int attemptsEnded { 0 };
    std::vector<std::string> events;
    std::vector<std::int64_t> inboxSeqs;
    std::vector<std::string> logs;
    std::shared_ptr<CountingTransport> transport { std::make_shared<CountingTransport>() };
    std::shared_ptr<WebSocketClient> client;
};

TEST_F(WebSocketClientTest, GreetsWithTheTokenAndResumeCursorThenSubscribesWantedRoomsAfterReady)
{
    // The three events get sequence numbers 1 to 3. With the cursor at 1 only 2 and 3 are
    // replayed, and the replay ends with "resumed 3".
    server.appendInbox("touch", { { "emoji", "🔥" } });
    server.appendInbox("touch", { { "emoji", "👋" } });
    server.appendInbox("touch", { { "emoji", "✨" } });
    cursor = 1;
    makeClient();
    client->watch("room-a");
    client->watch("room-b");
    client->watch("room-a"); // already wanted: nothing more
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 3"); }));
    // The replay and the client's subscriptions travel in opposite directions, so seeing the one
    // says nothing about the other; both have to be awaited.
    ASSERT_TRUE(waitFor([&] { return framesOf(0).size() >= 3; }));

    const auto frames = framesOf(0);
    // Three frames are the hello and one subscription per room: the repeated watch added nothing.
    // The assertion also guards the indexing below.
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0],
        json::parse(R"({"t":"hello","d":{"access":")" + *token + R"(","resume":{"inbox":1,"rooms":[]}}})"));
    // The two subscriptions are compared as a set, because the order in which wanted rooms are
    // subscribed is not part of what is promised.
    std::set<json> subs { frames[1], frames[2] };
    EXPECT_EQ(subs,
        (std::set<json> { json::parse(WebSocketClient::subFrame("room-a")),
            json::parse(WebSocketClient::subFrame("room-b")) }));
    // The server greets with the presence and pairs the account may see (nobody yet), then replays.
    EXPECT_EQ(events,
        (std::vector<std::string> { "ready conn-0", "up", "presence 0", "pairs 0", "inbox touch 2 replay",
            "inbox touch 3 replay", "resumed 3" }));

    // Live events after the replay carry the live flag; watching a new room subscribes at once.
    server.appendInbox("gesture", { { "gesture", "wave" } });
    client->watch("room-c");
    client->unwatch("room-a");
    client->unwatch("room-zzz"); // never wanted: nothing sent
    ASSERT_TRUE(waitFor([&] { return hasEvent("inbox gesture 4 live") && framesOf(0).size() >= 5; }));
    const auto later = framesOf(0);
    ASSERT_EQ(later.size(), 5u);
    EXPECT_EQ(later[3], json::parse(WebSocketClient::subFrame("room-c")));
    EXPECT_EQ(later[4], json::parse(WebSocketClient::unsubFrame("room-a")));
}

TEST_F(WebSocketClientTest, DispatchesEachFrameTypeToItsHandlerInArrivalOrder)
{
    // With the server's own replay and snapshots switched off, what is recorded after "up" comes
    // from the frames pushed below, and the client still regards itself as replaying until one of
    // them says otherwise.
    test::WebSocketBehaviour quiet;
    quiet.replayInbox = false;
    quiet.sendSnapshots = false;
    server.setWebSocketBehaviour(quiet);
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("up"); }));
    events.clear();

    const json presenceItem = { { "friendId", "f1" }, { "freshness", "live" }, { "mode", "awake" },
        { "dim", 0.0 }, { "music", false } };
    // The order matters. Touch 10 comes before backfillViaRest and is marked as a replay; touch 11
    // comes after it and is live, although that frame's body is malformed and no backfill is
    // reported. Unreadable, incomplete or unhandled frames in between must leave no event and must
    // not stop the frames behind them.
    const std::vector<std::string> frames = {
        "not json at all", R"({"d":{}})",
        json({ { "t", "presenceSnapshot" }, { "seq", 99 },
                 { "d", { { "friends", { presenceItem, presenceItem } } } } })
            .dump(),
        R"({"t":"presenceSnapshot","d":{"friends":[{"friendId":1}]}})", // malformed: dropped
        R"({"t":"pairsSnapshot","d":{"pairs":[{"a":"x","b":"y","activity":"study","startedAt":"2024-01-01T00:00:00Z"}]}})",
        R"({"t":"ping","d":{"ts":"T1"}})", R"({"t":"ping","d":{"ts":5}})", R"({"t":"pong"})",
        R"({"t":"subAck","seq":7})", R"({"t":"touch","ch":"inbox","seq":10,"id":"e10","d":{"emoji":"🔥"}})",
        R"({"t":"touch","ch":"inbox","d":{"emoji":"no seq"}})",
        R"({"t":"inRoomGesture","d":{"roomId":"r1","fromFriend":"f1","value":"wave"}})",
        R"({"t":"inRoomBubble","d":{"roomId":"r1","fromFriend":"f1"}})", // malformed: dropped
        R"({"t":"error","d":{"message":"slow down"}})",
        R"({"t":"backfillViaRest","d":{"reason":"gap"}})", // malformed, but the replay is over all the same
        R"({"t":"touch","ch":"inbox","seq":11,"id":"e11","d":{}})",
        R"({"t":"resumeComplete","d":{"upToSeq":11}})",
        R"({"t":"ready","d":{"connectionId":"c2"}})", // malformed: no second "ready"
    };
    for (const auto& frame : frames)
        server.pushFrame(frame);
    // Frames are handled in arrival order, so once this event is seen every frame listed before
    // resumeComplete has been dealt with.
    ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 11"); }));

    EXPECT_EQ(events,
        (std::vector<std::string> { "presence 2", "pairs 1", "inbox touch 10 replay",
            "room inRoomGesture r1 wave", "inbox touch 11 live", "resumed 11" }));
    EXPECT_TRUE(hasLog(R"([ws] error-фрейм (не фатально): {"t":"error","d":{"message":"slow down"}})"));
    ASSERT_TRUE(waitFor([&] { return framesOf(0).size() >= 3; }));
    const auto sent = framesOf(0);
    // Both pings are answered. A ts that is a string is echoed, while the numeric one cannot be
    // and gets an empty body; the incoming pong and the subAck call for no reply.
    ASSERT_EQ(sent.size(), 3u); // hello and two pongs
    EXPECT_EQ(sent[1], json::parse(R"({"t":"pong","d":{"echoTs":"T1"}})"));
    EXPECT_EQ(sent[2], json::parse(R"({"t":"pong","d":{}})"));
    EXPECT_EQ(server.webSocketConnections(), 1);
}

TEST_F(WebSocketClientTest, ADroppedConnectionReconnectsAndTheLiveFlagStartsOverFalse)
{
    jitter = 0.5;
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 0"); }));
    server.dropWebSockets();
    ASSERT_TRUE(waitFor([&] { return attemptsEnded == 1; }));
    // A connection that had reached "ready": n=0, below one second.
    EXPECT_EQ(logs.back(), "[ws] реконнект через 0.5 c (n=0)");
    // The retry waits on virtual time: n=0 with jitter 0.5 gives 1 * 0.5 = 0.5 seconds, so no
    // second connection can appear before the clock is moved.
    EXPECT_EQ(server.webSocketConnections(), 1);
    time.advance(0.5);
    ASSERT_TRUE(waitFor([&] {
        return server.webSocketConnections() == 2 && std::count(events.begin(), events.end(), "up") == 2;
    }));
    // The frame names no channel and still reaches the inbox handler. The server had no inbox
    // events to replay, so the first number recorded must be this one.
    server.pushFrame(R"({"t":"touch","seq":5,"d":{}})");
    ASSERT_TRUE(waitFor([&] { return !inboxSeqs.empty(); }));
    // The server replays nothing newer, then says so; frames before that are replays.
    EXPECT_EQ(events.back(), "inbox touch 5 live");
}

// Expected next steps: 4001 refreshes the token and reconnects; 4003 and sessionRevoked refresh
// first and ask for a relogin only if that fails; 4010 ends the loop until stop() and start(); any
// other ending simply reconnects. Each attempt had reached "ready", hence n=0 throughout.
TEST_F(WebSocketClientTest, ReactsToCloseCodesFromTheServerAndFromCloseFrames)
{
    struct Case {
        std::string name;
        std::function<void(test::LoopbackServer&)> end;
        std::optional<std::string> refreshGives;
        std::vector<std::string> logs; // after the attempt ended, in order
        int refreshCalls;
        int reloginCalls;
        bool reconnects;
    };
    const Case cases[] = {
        { "4001 from the server", [](auto& s) { s.closeWebSockets(4001); }, "fresh",
            { "[ws] 4001 token_expired — обновляю токен", "[ws] реконнект через 0.0 c (n=0)" }, 1, 0, true },
        { "4003 refreshed", [](auto& s) { s.closeWebSockets(4003); }, "fresh",
            { "[ws] 4003 — сессия ротирована, обновил токен, переподключаюсь",
                "[ws] реконнект через 0.0 c (n=0)" },
            1, 0, true },
        { "4003 not refreshed", [](auto& s) { s.closeWebSockets(4003); }, std::nullopt,
            { "[ws] 4003 forbidden — релогин", "[ws] реконнект через 0.0 c (n=0)" }, 1, 1, true },
        { "sessionRevoked", [](auto& s) { s.pushFrame(R"({"t":"sessionRevoked"})"); }, std::nullopt,
            { "[ws] 4003 forbidden — релогин", "[ws] реконнект через 0.0 c (n=0)" }, 1, 1, true },
        { "4010 from the server", [](auto& s) { s.closeWebSockets(4010); }, std::nullopt,
            { "[ws] 4010 replaced — не переподключаюсь" }, 0, 0, false },
        { "close frame 4010",
            [](auto& s) { s.pushFrame(R"({"t":"close","d":{"code":4010,"reason":"other device"}})"); },
            std::nullopt, { "[ws] 4010 replaced — не переподключаюсь" }, 0, 0, false },
        { "close frame without code", [](auto& s) { s.pushFrame(R"({"t":"close","d":{"reason":"?"}})"); },
            std::nullopt, { "[ws] реконнект через 0.0 c (n=0)" }, 0, 0, true },
        { "1000", [](auto& s) { s.closeWebSockets(1000); }, std::nullopt,
            { "[ws] реконнект через 0.0 c (n=0)" }, 0, 0, true },
        { "dropped", [](auto& s) { s.dropWebSockets(); }, std::nullopt,
            { "[ws] реконнект через 0.0 c (n=0)" }, 0, 0, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own server so that connection counts and close codes start from
        // nothing. It is declared before the client and is therefore destroyed after it.
        test::LoopbackServer own;
        const std::string account = own.addAccount("a@b", "pw");
        token = own.signIn(account).accessToken;
        // A second sign-in gives another valid token for the same account, so the connection made
        // after a refresh is accepted as well.
        refreshGives = c.refreshGives ? std::optional(own.signIn(account).accessToken) : std::nullopt;
        refreshCalls = reloginCalls = attemptsEnded = 0;
        logs.clear();
        events.clear();
        WebSocketClient::Handlers handlers;
        // Only "up" goes into events here, so the size of the list is the number of connections
        // that became ready; endings go into the counter.
        handlers.onConnectionChange
            = [this](bool up) { up ? events.push_back("up") : (void)++attemptsEnded; };
        WebSocketClient::Providers providers;
        providers.token = [this]() -> core::Task<std::optional<std::string>> { co_return token; };
        providers.refresh = [this]() -> core::Task<bool> {
            ++refreshCalls;
            if (refreshGives)
                token = *refreshGives;
            co_return refreshGives.has_value();
        };
        providers.resumeCursor = []() -> core::Task<std::int64_t> { co_return 0; };
        providers.relogin = [this]() -> core::Task<void> {
            ++reloginCalls;
            co_return;
        };
        // Zero jitter makes the retry due at once, so the reconnecting cases need no time.advance.
        WebSocketClient::Options options { [] { return 0.0; },
            [this](const std::string& line) { logs.push_back(line); } };
        auto ws = WebSocketClient::create(*Url::parse(own.wsURL()), transport, handlers, providers, options);
        ws->start();
        // The connection must be up before it is ended: an attempt that never became ready would
        // count as a failure and log a higher n.
        ASSERT_TRUE(waitFor([&] { return events.size() == 1; }));
        c.end(own);
        ASSERT_TRUE(waitFor([&] { return attemptsEnded == 1; }));
        // Work already queued is run before the comparison, so a late extra log line or provider
        // call would show up.
        time.queue.drain();
        EXPECT_EQ(logs, c.logs);
        EXPECT_EQ(refreshCalls, c.refreshCalls);
        EXPECT_EQ(reloginCalls, c.reloginCalls);
        if (c.reconnects) {
            EXPECT_TRUE(waitFor([&] { return events.size() == 2; }));
            EXPECT_EQ(own.webSocketConnections(), 2);
        } else {
            // Nothing more happens, and start() does nothing until stop().
            ws->start();
            // Sixty seconds is twice the longest backoff, so a retry that had been scheduled by
            // mistake would be due by now. The short real wait then gives it time to reach the
            // server.
            time.advance(60);
            EXPECT_FALSE(waitFor([&] { return own.webSocketConnections() > 1; }, 0.3));
            EXPECT_EQ(attemptsEnded, 1);
            ws->stop();
            ws->start();
            EXPECT_TRUE(waitFor([&] { return own.webSocketConnections() == 2; }));
        }
        ws->stop();
        // The client always closes with 1001, whatever code decided its next step.
        ASSERT_TRUE(waitFor([&] { return !own.closeCodesReceived().empty(); }));
        // In these cases the server only pushed a frame and the client began the close, so the
        // first code received is the client's own choice.
        if (c.name.starts_with("close frame") || c.name == "sessionRevoked") {
            EXPECT_EQ(own.closeCodesReceived()[0], 1001);
        }
    }
}

// Without a token an attempt ends like a 4003: refresh, then relogin, then backoff. None of them
// gets to "ready", so n is 1 after the first and keeps growing. With jitter 0.999 the delays are
// 1.998, 3.996, 7.992 and 15.984 seconds, then 29.97 from n=5 on, where 32 is capped to 30.
TEST_F(WebSocketClientTest, WithoutATokenNoConnectionIsOpenedAndTheBackoffGrowsToThirtySeconds)
{
    token = std::nullopt;
    jitter = 0.999;
    makeClient();
    client->start();
    for (int n = 1; n <= 7; ++n) {
        // Runs the attempt that start(), or the advance at the end of the previous round, has made
        // due.
        time.queue.drain();
        ASSERT_EQ(attemptsEnded, n);
        const double expected = std::min(std::ldexp(1.0, n), 30.0) * 0.999;
        char line[80];
        std::snprintf(line, sizeof line, "[ws] реконнект через %.1f c (n=%d)", expected, n);
        EXPECT_EQ(logs.back(), line);
        // The relogin line comes directly before the reconnect line: the session is dealt with
        // first, and only then is the pause chosen.
        EXPECT_EQ(logs[logs.size() - 2], "[ws] 4003 forbidden — релогин");
        // Moves the clock by exactly the computed delay, so a client that waited longer would miss
        // its attempt and fail the count in the next round.
        time.advance(expected);
    }
    // The last advance ran the eighth attempt.
    EXPECT_EQ(refreshCalls, 8);
    EXPECT_EQ(reloginCalls, 8);
    EXPECT_EQ(server.webSocketConnections(), 0);
    EXPECT_EQ(std::count(events.begin(), events.end(), "down"), 8);
}

TEST_F(WebSocketClientTest, StopDuringTheBackoffEndsTheLoopAtOnce)
{
    token = std::nullopt;
    jitter = 0.5;
    makeClient();
    client->start();
    time.queue.drain();
    ASSERT_EQ(attemptsEnded, 1);
    client->stop();
    // The pending pause was 2 * 0.5 = 1 second. Going far beyond it shows that stop() cancelled
    // the retry, and the unchanged counter shows that the same attempt is not reported as ended
    // twice.
    time.advance(100);
    EXPECT_EQ(attemptsEnded, 1);
    EXPECT_EQ(refreshCalls, 1);
}

TEST_F(WebSocketClientTest, StopDuringAConnectionClosesItWithGoingAway)
{
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("up"); }));
    client->stop();
    ASSERT_TRUE(waitFor([&] { return !server.closeCodesReceived().empty(); }));
    // Exactly one close is expected, with 1001, the standard code for an endpoint that is going
    // away.
    EXPECT_EQ(server.closeCodesReceived(), std::vector<int> { 1001 });
    ASSERT_TRUE(waitFor([&] { return attemptsEnded == 1; }));
    time.advance(60);
    EXPECT_FALSE(waitFor([&] { return server.webSocketConnections() > 1; }, 0.3));
}

// A heartbeat of 10 seconds gives a check every 10 seconds and a limit of 30. The limit has to be
// exceeded, not just reached, so silence of exactly 30 seconds is still accepted.
TEST_F(WebSocketClientTest, TheWatchdogClosesASilentConnectionAtTheFirstCheckPastTheDeadline)
{
    test::WebSocketBehaviour behaviour;
    behaviour.heartbeatSec = 10;
    server.setWebSocketBehaviour(behaviour);
    jitter = 0.5;
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 0"); }));
    // Checks at 10, 20 and 30 s find at most 30 s of silence; the one at 40 s closes.
    time.advance(30);
    // The clock has moved, but a close would still need real time to come back from the socket,
    // hence the short wait before concluding that none happened.
    EXPECT_FALSE(waitFor([&] { return attemptsEnded > 0; }, 0.3));
    time.advance(10);
    ASSERT_TRUE(waitFor([&] { return attemptsEnded == 1; }));
    EXPECT_EQ(logs[0], "[ws] нет фреймов > 30 c — рву сокет");
    EXPECT_EQ(logs[1], "[ws] реконнект через 0.5 c (n=0)");
}

TEST_F(WebSocketClientTest, AnyFrameResetsTheWatchdogAndTheDefaultDeadlineIsSixtySeconds)
{
    test::WebSocketBehaviour behaviour;
    behaviour.sendReady = false; // greeted only: the 25-second watchdog stays
    server.setWebSocketBehaviour(behaviour);
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 0"); }));
    time.advance(50);
    // Every message before the pong has begun to reach the client; once one more has been handed over,
    // the pong waits on the main queue, and is handled at 50 s.
    const int before = transport->begun();
    server.pushFrame(R"({"t":"pong"})");
    ASSERT_TRUE(waitFor([&] { return transport->delivered() > before; }));
    // The pong has to be handled before the clock moves on, otherwise its arrival would be
    // measured at a later time than 50 seconds.
    time.queue.drain();
    // The pong at 50 s moved the measure: the check at 75 s sees 25 s.
    time.advance(25);
    EXPECT_FALSE(waitFor([&] { return attemptsEnded > 0; }, 0.3));
    // Moves from 75 to 125 seconds. The check at 100 finds 50 seconds since the pong and lets it
    // pass; the one at 125 finds 75, more than 60, and closes. Without the pong the check at 75
    // would already have closed the connection.
    time.advance(50);
    ASSERT_TRUE(waitFor([&] { return attemptsEnded == 1; }));
    EXPECT_EQ(logs[0], "[ws] нет фреймов > 60 c — рву сокет");
    // Being connected and receiving a replay is not enough for "up"; that takes the server's ready
    // frame, which this server holds back.
    EXPECT_FALSE(hasEvent("up"));
}

TEST_F(WebSocketClientTest, AClientDroppedWithoutStopEndsItsLoop)
{
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("up"); }));
    std::weak_ptr<WebSocketClient> weak = client;
    client = nullptr;
    // Checked straight after the release, with nothing run in between: the running loop and the
    // open connection must not own the client, or it would keep itself alive.
    EXPECT_TRUE(weak.expired());
    // Any close code will do here; what matters is that letting go of the client also ends its
    // socket.
    ASSERT_TRUE(waitFor([&] { return !server.closeCodesReceived().empty(); }));
    time.advance(60);
    EXPECT_EQ(server.webSocketConnections(), 1);
}

TEST_F(WebSocketClientTest, AnErrorFrameIsLoggedWithItsSecretsMasked)
{
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 0"); }));

    // Three dot-separated parts make up the shape that has to be recognised inside running text,
    // where no key name points to it.
    const std::string jwt = "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiJ1LTEiLCJleHAiOjE3MDAwMDAwMDB9."
                            "dozjgNryP4J3jVmNHl0w5N_XgL0n3I9PlFUP0THsR8U";
    const std::string refresh = "rt_7Qm2Xk9pL4vN8sT1wZ6yB3cF5hJ0dG";
    // Two ways of masking are covered. The values of refreshToken and password are hidden because
    // of their keys, however short they are; the token inside the message and the one under the
    // neutral key "hint" are hidden because of their form. The plain identifier in the message has
    // to stay readable.
    server.pushFrame(R"({"t":"error","d":{"message":"bad token )" + jwt
        + R"( for 0b7c0d1e-aaaa-4bbb-8ccc-123456789abc","refreshToken":"short","password":"hunter2","hint":")"
        + refresh + R"("}})");
    ASSERT_TRUE(waitFor([&] { return !logs.empty(); }));

    EXPECT_EQ(logs.at(0),
        R"([ws] error-фрейм (не фатально): {"t":"error","d":{"message":"bad token *** for )"
        R"(0b7c0d1e-aaaa-4bbb-8ccc-123456789abc","refreshToken":"***","password":"***","hint":"***"}})");
    EXPECT_EQ(server.webSocketConnections(), 1);
}

TEST_F(WebSocketClientTest, HelloIsTheFirstFrameEvenWhenARoomIsWatchedWhileTheCursorIsLoading)
{
    holdCursor = true;
    makeClient();
    client->start();
    // The connection is open and waits for the cursor: a room watched now must not go before the hello.
    ASSERT_TRUE(waitFor([&] { return cursorAnswer.has_value(); }));
    // These three calls come while the hello still lacks its cursor, so their frames must be held
    // back and sent after it.
    client->watch("room-a");
    client->watch("room-b");
    client->unwatch("room-b");
    (*cursorAnswer)(0);
    ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 0"); }));
    ASSERT_TRUE(waitFor([&] { return framesOf(0).size() >= 5; }));

    const auto frames = framesOf(0);
    // The five are the hello, the three held frames and the renewal for room-a. Room-b is no
    // longer wanted when "ready" arrives, so it is not renewed.
    ASSERT_EQ(frames.size(), 5u);
    EXPECT_EQ(frames[0].at("t"), "hello");
    // The held frames in the order they were sent, then the subscription that "ready" renews.
    EXPECT_EQ(frames[1], json::parse(WebSocketClient::subFrame("room-a")));
    EXPECT_EQ(frames[2], json::parse(WebSocketClient::subFrame("room-b")));
    EXPECT_EQ(frames[3], json::parse(WebSocketClient::unsubFrame("room-b")));
    EXPECT_EQ(frames[4], json::parse(WebSocketClient::subFrame("room-a")));
    EXPECT_EQ(server.webSocketConnections(), 1);
    EXPECT_EQ(attemptsEnded, 0);
}

TEST_F(WebSocketClientTest, AFrameOverTheReadLimitIsDroppedAndTheConnectionStays)
{
    makeClient();
    client->start();
    ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 0"); }));

    // A durable event padded past 4 MiB, then an ordinary one.
    const std::string padding(RealtimeConnection::kMaxMessageBytes, 'x');
    const std::string huge = R"({"t":"touch","ch":"inbox","seq":7,"d":{"pad":")" + padding + R"("}})";
    server.pushFrame(huge);
    server.pushFrame(R"({"t":"touch","ch":"inbox","seq":8,"d":{}})");
    ASSERT_TRUE(waitFor([&] { return !inboxSeqs.empty(); }));

    // Event 7 was inside the oversized frame and never reaches the handler, while event 8 arrives
    // on the same connection.
    EXPECT_EQ(inboxSeqs, std::vector<std::int64_t> { 8 });
    // The drop is reported in its place, before the event behind it, so that the inbox can be fetched from
    // the cursor the event before it left.
    auto dropped = std::find(events.begin(), events.end(), "dropped " + std::to_string(huge.size()));
    auto next = std::find(events.begin(), events.end(), "inbox touch 8 live");
    ASSERT_NE(dropped, events.end());
    EXPECT_LT(dropped, next);
    // One oversized frame makes one report, however many pieces its bytes were read in.
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                  [](const std::string& e) { return e.starts_with("dropped"); }),
        1);
    EXPECT_TRUE(hasLog("[ws] фрейм больше 4 МиБ (" + std::to_string(huge.size())
        + " байт) пропущен — события доберёт бэкфилл через REST"));
    EXPECT_EQ(attemptsEnded, 0);
    EXPECT_EQ(server.webSocketConnections(), 1);
    EXPECT_EQ(server.openWebSockets(), 1);
}

TEST_F(WebSocketClientTest, AnUnreachableServerIsAnOrdinaryDisconnect)
{
    // Takes the address of a server that is destroyed at the end of the block, which leaves a
    // well-formed URL that no longer has this server behind it.
    std::string closedURL;
    {
        test::LoopbackServer gone;
        closedURL = gone.wsURL();
    }
    WebSocketClient::Providers providers;
    providers.token = []() -> core::Task<std::optional<std::string>> { co_return std::string("t"); };
    providers.refresh = []() -> core::Task<bool> { co_return false; };
    providers.resumeCursor = []() -> core::Task<std::int64_t> { co_return 0; };
    providers.relogin = []() -> core::Task<void> { co_return; };
    WebSocketClient::Handlers handlers;
    handlers.onConnectionChange = [this](bool up) { up ? void() : (void)++attemptsEnded; };
    client = WebSocketClient::create(*Url::parse(closedURL), transport, handlers, providers,
        { [] { return 0.25; }, [this](const std::string& line) { logs.push_back(line); } });
    client->start();
    ASSERT_TRUE(waitFor([&] { return attemptsEnded == 1; }));
    // Nothing but the retry is logged, so no refresh or relogin line appears. The attempt never
    // became ready, hence n=1 and 2 * 0.25 = 0.5 seconds.
    EXPECT_EQ(logs, (std::vector<std::string> { "[ws] реконнект через 0.5 c (n=1)" }));
}

// A server that sent the beginning of a frame and then nothing: the watchdog gives the connection up, and
// quitting must end at once, whatever that connection's socket is still waiting for.
TEST_F(WebSocketClientTest, AConnectionStalledMidFrameNeitherHoldsTheReconnectNorTheEnd)
{
    enum class QuitWhen { stalled, givenUp, reconnected };
    struct Case {
        std::string name;
        QuitWhen when;
    };
    const Case cases[] = {
        { "while the frame is awaited", QuitWhen::stalled },
        { "once the watchdog gave the connection up", QuitWhen::givenUp },
        { "after the next connection came up", QuitWhen::reconnected },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        events.clear();
        logs.clear();
        // The previous round gave its transport away to be destroyed, so each round needs a new
        // one. The server is shared between rounds, which is why connections are counted from a
        // baseline.
        transport = std::make_shared<CountingTransport>();
        test::WebSocketBehaviour behaviour;
        behaviour.heartbeatSec = 8;
        server.setWebSocketBehaviour(behaviour);
        const int connectionsBefore = server.webSocketConnections();
        makeClient();
        client->start();
        ASSERT_TRUE(waitFor([&] { return hasEvent("resumed 0"); }));
        server.stallWebSocketsMidFrame(5000, 28);
        if (c.when != QuitWhen::stalled) {
            // The stalled frame is never whole: only the watchdog ends the connection.
            for (int step = 0; step < 8 && !hasEvent("down"); ++step) {
                time.advance(8);
                // Gives the close a little real time to come back before the clock moves again.
                // The loop ends as soon as "down" is seen, or after 8 steps of 8 seconds.
                waitFor([&] { return hasEvent("down"); }, 0.2);
            }
            ASSERT_TRUE(hasEvent("down"));
            EXPECT_TRUE(std::ranges::any_of(logs, [](const std::string& line) {
                return line.starts_with("[ws] нет фреймов > ") && line.ends_with(" — рву сокет");
            }));
        }
        if (c.when == QuitWhen::reconnected) {
            // The fixture's jitter is 0 here, so the retry is due at once and one second is ample.
            // "resumed 0" must be the last event, because the first connection has already left
            // one further up the list.
            time.advance(1);
            ASSERT_TRUE(waitFor([&] {
                return server.webSocketConnections() == connectionsBefore + 2 && events.back() == "resumed 0";
            }));
        }

        // Quitting: the client stops and the transport goes, on another thread so that a hang fails the
        // test instead of holding it.
        client->stop();
        // The client has to go first: as long as it held the transport, the release on the other
        // thread would not be the last one and would not shut anything down.
        client = nullptr;
        // Shared ownership, because after a hang the detached thread may still write to the flag
        // when this function has returned.
        auto ended = std::make_shared<std::atomic<bool>>(false);
        const auto started = std::chrono::steady_clock::now();
        // The exchange leaves the fixture's pointer empty and makes the thread the holder of the
        // transport, so its destruction, with whatever waiting that involves, happens there.
        std::thread quitting([transport = std::exchange(transport, nullptr), ended]() mutable {
            transport = nullptr;
            *ended = true;
        });
        if (!test::waitUntil(
                time.queue, [&] { return ended->load(); }, test::kPatience)) {
            // Detaching must come before FAIL, which returns from the function: destroying a
            // thread that is still joinable ends the whole program.
            quitting.detach();
            FAIL() << "the realtime transport did not end";
        }
        quitting.join();
        // The bound holds with room to spare for a busy machine.
        EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(),
            BeastRealtimeTransport::kShutdownLimit + 10.0);
    }
}

// A callback can hold the transport's last owner; let go there, on the transport's own thread, the
// transport cannot join that thread and must still shut down whole instead of ending the program.
TEST_F(WebSocketClientTest, ATransportLetGoOnItsOwnThreadShutsDown)
{
    auto beast = std::make_shared<BeastRealtimeTransport>();
    const std::weak_ptr<BeastRealtimeTransport> watch = beast;
    auto connection = beast->open(*Url::parse(server.wsURL()));
    std::atomic<bool> answered { false };
    // The captured pointer is the second owner of the transport. The lambda is mutable so that it
    // can release that owner from inside the callback.
    connection->receive([keep = beast, &answered](RealtimeConnection::Message message) mutable {
        EXPECT_EQ(message.kind, RealtimeConnection::Message::Kind::closed);
        keep.reset();
        answered = true;
    });
    // The test's own pointer must go before close() triggers the callback; otherwise the reset in
    // there would not be the last one and the case would not be exercised.
    beast.reset();
    connection->close(1000);
    // Waiting for both also keeps the local flag alive until the callback, which refers to it, has
    // written to it.
    ASSERT_TRUE(waitFor([&] { return answered.load() && watch.expired(); }));
    // The connection outlives its transport and answers at once from then on.
    std::atomic<bool> again { false };
    connection->receive([&](RealtimeConnection::Message message) {
        EXPECT_EQ(message.kind, RealtimeConnection::Message::Kind::closed);
        again = true;
    });
    EXPECT_TRUE(waitFor([&] { return again.load(); }));
}

} // namespace
