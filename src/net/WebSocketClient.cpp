/*
 * Runs one self-renewing realtime session as two nested coroutines on the main queue. runLoop
 * repeats connectOnce, which fetches a token, opens a socket, sends hello and passes each text
 * frame to handle() until a close code comes out; runLoop turns that code into a token refresh, a
 * new sign-in, a back-off or the end. Both hold the client weakly and lock it again after an
 * await, so it can be destroyed while they wait. Two generation counters tell a superseded loop or
 * watchdog timer that it is no longer current. Outgoing room frames pass through send(), which
 * holds them back until hello has gone out.
 */
#include "net/WebSocketClient.h"

#include "net/SecretMasking.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace vidar {

namespace {

double drawUniform()
{
    // One engine per thread, seeded on that thread's first call, so no lock is needed.
    thread_local std::mt19937_64 generator { std::random_device {}() };
    return std::uniform_real_distribution<double>(0.0, 1.0)(generator);
}

// Turns the callback-style receive into something a coroutine can await, for one message per call.
// The connection is taken by value because a reference could dangle while the coroutine is
// suspended.
core::Task<RealtimeConnection::Message> receiveFrom(std::shared_ptr<RealtimeConnection> connection)
{
    auto start = [connection](core::Completion<RealtimeConnection::Message> done) {
        connection->receive([done](RealtimeConnection::Message message) { done(std::move(message)); });
    };
    co_return co_await core::awaitCallback<RealtimeConnection::Message>(std::move(start));
}

// A heartbeat the watchdog can sleep on: at least 1 s, at most a day.
double clampHeartbeat(double seconds)
{
    // Written as a negated comparison so that NaN also ends up at 1; a plain "seconds < 1" would
    // let it through.
    if (!(seconds >= 1))
        return 1;
    return std::min(seconds, 86400.0);
}

} // namespace

std::shared_ptr<WebSocketClient> WebSocketClient::create(Url url,
    std::shared_ptr<RealtimeTransport> transport, Handlers handlers, Providers providers, Options options)
{
    // The constructor is private, so std::make_shared cannot reach it. The shared_ptr has to exist
    // before start() is called, because the loop and the watchdog get their weak pointers from
    // weak_from_this().
    return std::shared_ptr<WebSocketClient>(new WebSocketClient(
        std::move(url), std::move(transport), std::move(handlers), std::move(providers), std::move(options)));
}

WebSocketClient::WebSocketClient(Url url, std::shared_ptr<RealtimeTransport> transport, Handlers handlers,
    Providers providers, Options options)
    : m_url(std::move(url))
    , m_transport(std::move(transport))
    , m_handlers(std::move(handlers))
    , m_providers(std::move(providers))
    , m_options(std::move(options))
    , m_lastFrameAt(core::MainQueue::main().now())
{
    // An empty std::function throws when called, so a missing source of jitter is replaced here
    // and runLoop can call it unchecked.
    if (!m_options.random)
        m_options.random = drawUniform;
    if (!m_options.log)
        m_options.log = core::LogSink::standardOutput();
}

WebSocketClient::~WebSocketClient()
{
    // Nothing may outlive the client on the network: the loop finds it gone at its next step.
    if (m_task)
        m_task->close(CloseCode::goingAway);
    stopLiveness();
    if (m_sleepWork)
        m_sleepWork->cancel();
    // Cancelling the timer alone would leave the loop's coroutine suspended for good. Waking it
    // lets it find the weak pointer expired and finish.
    if (m_wake)
        (*m_wake)();
}

std::string WebSocketClient::helloFrame(
    const std::string& access, std::int64_t inboxSeq, const std::vector<std::string>& rooms)
{
    // Made an array explicitly: a default json value is null, and without rooms the frame would
    // carry null instead of [].
    auto roomList = nlohmann::json::array();
    for (const auto& room : rooms)
        roomList.push_back({ { "roomId", room } });
    nlohmann::json frame = { { "t", "hello" },
        { "d", { { "access", access }, { "resume", { { "inbox", inboxSeq }, { "rooms", roomList } } } } } };
    return dumpJSON(frame);
}

std::string WebSocketClient::pongFrame(const std::optional<std::string>& echoTs)
{
    // Starts as an empty object, so a ping without a timestamp is answered with "d": {} and not
    // "d": null.
    nlohmann::json body = nlohmann::json::object();
    if (echoTs)
        body["echoTs"] = *echoTs;
    return dumpJSON({ { "t", "pong" }, { "d", body } });
}

std::string WebSocketClient::subFrame(const std::string& roomId)
{
    return dumpJSON({ { "t", "sub" }, { "d", { { "roomId", roomId } } } });
}

std::string WebSocketClient::unsubFrame(const std::string& roomId)
{
    return dumpJSON({ { "t", "unsub" }, { "d", { { "roomId", roomId } } } });
}

// Exponential back-off with full jitter: the power of two is only the upper bound, and the jitter
// picks a point below it. Attempt 3 with jitter 0.5 gives min(8, 30) × 0.5 = 4 s; from attempt 5
// on, 2^5 = 32 is already cut to 30.
double WebSocketClient::backoffDelay(int attempt, std::optional<double> jitter)
{
    const int n = std::clamp(attempt, 0, 20);
    const double j = std::clamp(jitter.value_or(drawUniform()), 0.0, 1.0);
    return std::min(std::ldexp(1.0, n), kMaxBackoffSeconds) * j;
}

std::string WebSocketClient::errorFrameLogLine(const std::string& frame)
{
    // Masked before the cut, so that a cut can never leave part of a secret unrecognised.
    const std::string text = maskSecrets(frame);
    constexpr size_t kMaxCharacters = 300;
    std::string shown;
    size_t characters = 0;
    // The limit counts characters, not bytes: an escaped control character or a whole UTF-8
    // sequence adds one to the count, whatever its length in the output.
    for (size_t i = 0; i < text.size() && characters < kMaxCharacters; ++characters) {
        const unsigned char c = text[i];
        // Escaping keeps the frame on a single log line, so that a line break inside it cannot
        // look like a new entry.
        if (c < 0x20 || c == 0x7F) {
            char escaped[8];
            switch (c) {
            case '\n':
                shown += "\\n";
                break;
            case '\r':
                shown += "\\r";
                break;
            case '\t':
                shown += "\\t";
                break;
            default:
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                shown += escaped;
            }
            ++i;
            continue;
        }
        // Whole UTF-8 sequences only, so that the cut never splits a character.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
        // A sequence cut short at the end of the text must not carry the index past it.
        length = std::min(length, text.size() - i);
        shown.append(text, i, length);
        i += length;
    }
    if (characters >= kMaxCharacters && shown.size() < text.size())
        shown += "…";
    return "[ws] error-фрейм (не фатально): " + shown;
}

void WebSocketClient::start()
{
    if (m_runTaskExists)
        return;
    m_runTaskExists = true;
    m_stopped = false;
    // The flags are set before the launch because the loop's first step is to check isStopped().
    // The new generation retires a loop from before a stop() that is still suspended: m_stopped is
    // false again by now, so only the number tells it to end.
    runLoop(weak_from_this(), ++m_loopGeneration).detach();
}

void WebSocketClient::stop()
{
    m_stopped = true;
    if (m_task)
        m_task->close(CloseCode::goingAway);
    stopLiveness();
    m_runTaskExists = false;
    if (m_sleepWork)
        m_sleepWork->cancel();
    m_sleepWork = nullptr;
    // Cancelling the timer means it will not complete the sleep, so the loop is woken by hand and
    // ends at its next check. The callback is moved out first, so that the loop can reset m_wake
    // without destroying the callback being run.
    if (auto wake = std::exchange(m_wake, std::nullopt))
        (*wake)();
}

void WebSocketClient::watch(const std::string& roomId)
{
    // The set is the lasting record of wanted rooms. A frame sent now may be lost with its
    // connection, but handle() subscribes the whole set again after each valid "ready". A repeated
    // watch sends nothing.
    if (!m_wantedRooms.insert(roomId).second)
        return;
    send(subFrame(roomId));
}

void WebSocketClient::unwatch(const std::string& roomId)
{
    if (m_wantedRooms.erase(roomId) == 0)
        return;
    send(unsubFrame(roomId));
}

void WebSocketClient::send(std::string text)
{
    // A send between connections goes to the one that ended and fails quietly; "ready" subscribes again.
    if (!m_task)
        return;
    // Hello must be the first frame on a connection. connectOnce sends the held frames in order
    // right after it.
    if (!m_greeted) {
        m_held.push_back(std::move(text));
        return;
    }
    m_task->send(std::move(text), [](bool) {});
}

// Replaces a running watchdog, so at most one is current. It is called once after hello with the
// default heartbeat and again on "ready" with the server's own.
void WebSocketClient::startLiveness(std::shared_ptr<RealtimeConnection> connection, double heartbeat)
{
    stopLiveness();
    scheduleLivenessCheck(connection, clampHeartbeat(heartbeat), ++m_livenessGeneration);
}

// Arms a single timer that arms itself again while frames keep coming. The connection is held
// weakly, so a pending check does not keep an ended socket alive.
void WebSocketClient::scheduleLivenessCheck(
    std::weak_ptr<RealtimeConnection> connection, double heartbeat, std::uint64_t generation)
{
    std::weak_ptr<WebSocketClient> weak = weak_from_this();
    m_livenessWork = core::MainQueue::main().asyncAfter(heartbeat, [weak, connection, heartbeat, generation] {
        auto self = weak.lock();
        if (!self || self->m_livenessGeneration != generation)
            return;
        // A heartbeat of 25 s allows 60 s of silence. As the check runs once per heartbeat, the
        // close can come later than that: with the last frame at 0, the check at 50 s passes and
        // the one at 75 s closes.
        const double deadline = 2 * heartbeat + 10;
        const double silent = core::MainQueue::main().now() - self->m_lastFrameAt;
        if (silent > deadline) {
            self->log(
                "[ws] нет фреймов > " + std::to_string(static_cast<long long>(deadline)) + " c — рву сокет");
            self->m_livenessWork = nullptr;
            // Only the socket is closed here. The receive loop in connectOnce sees the closed
            // message and ends the attempt, which leads to the reconnect.
            if (auto open = connection.lock())
                open->close(CloseCode::goingAway);
            return;
        }
        self->scheduleLivenessCheck(connection, heartbeat, generation);
    });
}

void WebSocketClient::stopLiveness()
{
    // Raised as well as cancelling, so that a check which still gets to run finds a different
    // number and does nothing.
    ++m_livenessGeneration;
    if (m_livenessWork)
        m_livenessWork->cancel();
    m_livenessWork = nullptr;
}

// Dispatches one text frame. An empty result means carry on; a value ends the connection, and
// runLoop treats it like a close code from the socket. Text that does not parse as an envelope is
// ignored.
std::optional<int> WebSocketClient::handle(
    const std::string& text, const std::shared_ptr<RealtimeConnection>& connection)
{
    auto envelope = WireEnvelope::parse(text);
    if (!envelope)
        return std::nullopt;
    const std::string& t = envelope->t;

    if (t == "ready") {
        auto ready = envelope->body<WireReady>();
        if (!ready)
            return std::nullopt;
        // Set only once the body has parsed, since this flag resets the back-off in runLoop. A
        // malformed "ready" leaves the default watchdog running and the attempt counted as failed.
        m_lastReachedReady = true;
        startLiveness(connection, static_cast<double>(ready->heartbeatSec));
        m_handlers.onReady(*ready);
        m_handlers.onConnectionChange(true);
        for (const auto& room : m_wantedRooms)
            send(subFrame(room));
        return std::nullopt;
    }
    if (t == "presenceSnapshot") {
        if (auto snapshot = envelope->body<WirePresenceSnapshotWS>())
            m_handlers.onPresenceSnapshot(snapshot->friends);
        return std::nullopt;
    }
    if (t == "pairsSnapshot") {
        if (auto snapshot = envelope->body<WirePairsSnapshotWS>())
            m_handlers.onPairsSnapshot(snapshot->pairs);
        return std::nullopt;
    }
    if (t == "ping") {
        auto ping = envelope->body<WirePing>();
        // Answers on the connection that pinged, past send() and its queue. A ping whose body does
        // not parse still gets a pong, just without the echo.
        connection->send(pongFrame(ping ? ping->ts : std::nullopt), [](bool) {});
        return std::nullopt;
    }
    if (t == "pong")
        return std::nullopt;
    if (t == "backfillViaRest") {
        // The flag is set even if the body does not parse. Durable frames after this one are
        // passed on as live, those before it as replay.
        m_resumeCompleted = true;
        if (auto backfill = envelope->body<WireBackfill>())
            m_handlers.onBackfillNeeded(backfill->sinceSeq);
        return std::nullopt;
    }
    if (t == "resumeComplete") {
        m_resumeCompleted = true;
        if (auto complete = envelope->body<WireResumeComplete>())
            m_handlers.onResumeComplete(complete->upToSeq);
        return std::nullopt;
    }
    if (t == "inRoomReaction" || t == "inRoomGesture" || t == "inRoomBubble") {
        if (auto event = envelope->body<WireInRoomEvent>())
            m_handlers.onRoomEvent(t, *event);
        return std::nullopt;
    }
    if (t == "subAck")
        return std::nullopt;
    if (t == "error") {
        log(errorFrameLogLine(text));
        return std::nullopt;
    }
    if (t == "close") {
        auto close = envelope->body<WireCloseFrame>();
        // The code is checked before it is narrowed to int. A value such as 5000000000 becomes
        // 4008, for which runLoop has no special branch, so it simply backs off and reconnects.
        if (!close || close->code < INT32_MIN || close->code > INT32_MAX)
            return CloseCode::protocolError;
        return static_cast<int>(close->code);
    }
    // Returned as 4003, so a revoked session takes the path of a refresh first and a new sign-in
    // if that fails.
    if (t == "sessionRevoked")
        return CloseCode::forbidden;
    // Reached by types not handled above. Without a sequence number such a frame is dropped
    // silently, so unknown types do no harm to the connection.
    if (envelope->seq)
        m_handlers.onInboxFrame(*envelope, m_resumeCompleted);
    return std::nullopt;
}

// Runs one connection from token to close and returns the code that ended it, or -1 where there is
// none, such as a failed hello or a stopped client. runLoop answers -1 with an ordinary back-off.
core::Task<int> WebSocketClient::connectOnce(std::weak_ptr<WebSocketClient> weak, std::uint64_t generation)
{
    // Each provider is copied into this frame before it is called, so that its closure outlives the await
    // even when the client goes away meanwhile.
    decltype(Providers::token) tokenProvider;
    std::optional<core::Task<std::optional<std::string>>> tokenTask;
    if (auto self = weak.lock()) {
        tokenProvider = self->m_providers.token;
        tokenTask = tokenProvider();
    } else {
        co_return -1;
    }
    const auto token = co_await std::move(*tokenTask);
    // No socket is opened without a token. Reporting 4003 sends runLoop to the refresh and,
    // failing that, the sign-in.
    if (!token)
        co_return CloseCode::forbidden;

    std::shared_ptr<RealtimeConnection> connection;
    decltype(Providers::resumeCursor) cursorProvider;
    std::optional<core::Task<std::int64_t>> cursorTask;
    if (auto self = weak.lock()) {
        self->m_resumeCompleted = false;
        connection = self->m_transport->open(self->m_url);
        // Stored before the cursor is awaited, so that stop() can close this connection during the
        // wait and send() starts holding frames for it.
        self->m_task = connection;
        self->m_greeted = false;
        // Frames held for an earlier connection are dropped. The rooms they concern are still in
        // m_wantedRooms and go out after "ready".
        self->m_held.clear();
        cursorProvider = self->m_providers.resumeCursor;
        cursorTask = cursorProvider();
    } else {
        co_return -1;
    }
    const std::int64_t cursor = co_await std::move(*cursorTask);

    const std::vector<std::string> noRooms;
    auto greet = [weak, connection, hello = helloFrame(*token, cursor, noRooms)](
                     core::Completion<bool> done) mutable {
        connection->send(std::move(hello), [done](bool sent) { done(sent); });
        // The connection sends in order: whatever was held goes out right behind the hello.
        if (auto self = weak.lock(); self && self->m_task == connection) {
            self->m_greeted = true;
            for (auto& held : std::exchange(self->m_held, {}))
                connection->send(std::move(held), [](bool) {});
        }
    };
    const bool greeted = co_await core::awaitCallback<bool>(std::move(greet));
    if (!greeted) {
        connection->close(CloseCode::goingAway);
        co_return -1;
    }
    {
        auto self = weak.lock();
        if (!self) {
            connection->close(CloseCode::goingAway);
            co_return -1;
        }
        // Silence is measured from the hello. Otherwise the time spent in the back-off would count
        // against the new connection.
        self->m_lastFrameAt = core::MainQueue::main().now();
        self->startLiveness(connection, kDefaultHeartbeatSec);
        // stop() may have been called during any of the awaits above, so the result is checked
        // before the first receive.
        if (self->isStopped(generation)) {
            connection->close(CloseCode::goingAway);
            self->stopLiveness();
            co_return -1;
        }
    }

    while (true) {
        auto message = co_await receiveFrom(connection);
        auto self = weak.lock();
        if (!self) {
            connection->close(CloseCode::goingAway);
            co_return -1;
        }
        if (message.kind == RealtimeConnection::Message::Kind::closed) {
            self->stopLiveness();
            co_return message.closeCode == 0 ? -1 : message.closeCode;
        }
        self->m_lastFrameAt = core::MainQueue::main().now();
        if (message.kind == RealtimeConnection::Message::Kind::tooLarge) {
            // Dropped, not fatal: ending the connection would only have the server send it again. The drop is
            // reported in its place among the frames, so that a durable event in it is fetched through the
            // REST backfill, which has no such limit, before the events after it move the cursor past it.
            self->log("[ws] фрейм больше 4 МиБ (" + std::to_string(message.size)
                + " байт) пропущен — события доберёт бэкфилл через REST");
            self->m_handlers.onFrameDropped(message.size);
        }
        if (message.kind == RealtimeConnection::Message::Kind::text) {
            if (auto code = self->handle(message.text, connection)) {
                // The socket closes with 1001, but the frame's own code is returned, because that
                // is what runLoop decides on.
                connection->close(CloseCode::goingAway);
                self->stopLiveness();
                co_return *code;
            }
        }
        // Handlers run synchronously and may have called stop(), so this is checked before waiting
        // for another message.
        if (self->isStopped(generation)) {
            self->stopLiveness();
            co_return -1;
        }
    }
}

// The reconnect loop. The providers live outside the while so that their closures outlast the
// tasks awaited further down.
core::Task<void> WebSocketClient::runLoop(std::weak_ptr<WebSocketClient> weak, std::uint64_t generation)
{
    int attempt = 0;
    decltype(Providers::refresh) refreshProvider;
    decltype(Providers::relogin) reloginProvider;
    while (true) {
        if (auto self = weak.lock()) {
            if (self->isStopped(generation))
                co_return;
            self->m_lastReachedReady = false;
        } else {
            co_return;
        }

        const int code = co_await connectOnce(weak, generation);

        std::optional<core::Task<bool>> refreshTask;
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            // Reported before the stop check, so that a stopped client's handler also learns that
            // the connection has ended.
            self->m_handlers.onConnectionChange(false);
            if (self->isStopped(generation))
                co_return;
            if (code == CloseCode::tokenExpired) {
                self->log("[ws] 4001 token_expired — обновляю токен");
                refreshProvider = self->m_providers.refresh;
                refreshTask = refreshProvider();
            } else if (code == CloseCode::forbidden) {
                refreshProvider = self->m_providers.refresh;
                refreshTask = refreshProvider();
            } else if (code == CloseCode::replaced) {
                self->log("[ws] 4010 replaced — не переподключаюсь");
                // Returns without clearing m_runTaskExists, so start() has no effect until stop()
                // has been called.
                co_return;
            }
        }
        if (refreshTask) {
            const bool refreshed = co_await std::move(*refreshTask);
            // After 4001 the result of the refresh is not looked at and the loop just reconnects.
            // After 4003 it decides: true reconnects with the new token, false signs in again
            // first.
            if (code == CloseCode::forbidden) {
                std::optional<core::Task<void>> reloginTask;
                if (auto self = weak.lock()) {
                    if (refreshed) {
                        self->log("[ws] 4003 — сессия ротирована, обновил токен, переподключаюсь");
                    } else {
                        self->log("[ws] 4003 forbidden — релогин");
                        reloginProvider = self->m_providers.relogin;
                        reloginTask = reloginProvider();
                    }
                } else {
                    co_return;
                }
                if (reloginTask)
                    co_await std::move(*reloginTask);
            }
        }

        double delay;
        {
            auto self = weak.lock();
            if (!self)
                co_return;
            // A connection that got as far as "ready" resets the count, giving a delay of at most
            // 1 s. The first failure in a row gives at most 2 s, the next 4 s.
            attempt = self->m_lastReachedReady ? 0 : attempt + 1;
            delay = backoffDelay(attempt, self->m_options.random());
            char line[96];
            std::snprintf(line, sizeof line, "[ws] реконнект через %.1f c (n=%d)", delay, attempt);
            self->log(line);
            // A stop() during the refresh or sign-in found no sleep to cut short, so it has to be
            // noticed before one begins.
            if (self->isStopped(generation))
                co_return;
        }

        auto sleep = [weak, delay](core::Completion<void> done) {
            auto self = weak.lock();
            if (!self)
                return done();
            // Set before the timer is armed, so that stop() and the destructor can complete the
            // sleep early.
            self->m_wake = done;
            self->m_sleepWork = core::MainQueue::main().asyncAfter(delay, [done] { done(); });
        };
        co_await core::awaitCallback<void>(std::move(sleep));
        if (auto self = weak.lock()) {
            self->m_wake.reset();
            self->m_sleepWork = nullptr;
        }
    }
}

} // namespace vidar
