#pragma once

#include "core/LogSink.h"
#include "core/MainQueue.h"
#include "core/Task.h"
#include "net/RealtimeTransport.h"
#include "net/Url.h"
#include "wire/Wire.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace vidar {

// The one realtime connection to the backend, self-healing. Greets each new connection with "hello" (the
// access token and the inbox resume cursor), dispatches every frame to its handler in arrival order,
// answers pings, subscribes the wanted rooms after "ready", closes a connection that stays silent too long,
// and reconnects with a randomised back-off of at most 30 s, refreshing the token after 4001, refreshing or
// signing in again after 4003, and never reconnecting after 4010.
//
// Main thread: the loop, the watchdog and every handler and provider run there (handlers synchronously, in
// frame order); the socket lives on the transport's Asio thread. Owned by the live layer, which calls stop()
// before dropping it; the loop holds the client weakly.
class WebSocketClient final : public std::enable_shared_from_this<WebSocketClient> {
public:
    struct Handlers {
        std::function<void(const WireReady&)> onReady = [](const WireReady&) {};
        std::function<void(const std::vector<WirePresenceItem>&)> onPresenceSnapshot
            = [](const std::vector<WirePresenceItem>&) {};
        std::function<void(const std::vector<WirePresencePair>&)> onPairsSnapshot
            = [](const std::vector<WirePresencePair>&) {};
        // Every durable frame (one that carries "seq" and is of no other handled type), with whether the
        // server's replay on this connection is over.
        std::function<void(const WireEnvelope&, bool live)> onInboxFrame = [](const WireEnvelope&, bool) {};
        std::function<void(const std::string& type, const WireInRoomEvent&)> onRoomEvent
            = [](const std::string&, const WireInRoomEvent&) {};
        std::function<void(std::int64_t upToSeq)> onResumeComplete = [](std::int64_t) {};
        std::function<void(std::int64_t sinceSeq)> onBackfillNeeded = [](std::int64_t) {};
        // True after a valid "ready"; false each time a connection attempt has ended.
        std::function<void(bool)> onConnectionChange = [](bool) {};
        // A message dropped unread for its size (in bytes), in its place among the frames. It may have been
        // a durable event, so the inbox must be fetched over REST from the last event applied.
        std::function<void(std::uint64_t size)> onFrameDropped = [](std::uint64_t) {};
    };

    // Asked on the main thread; none may fail.
    struct Providers {
        std::function<core::Task<std::optional<std::string>>()> token; // no token: no session
        std::function<core::Task<bool>()> refresh; // a new access token was obtained
        std::function<core::Task<std::int64_t>()> resumeCursor; // the inbox cursor
        std::function<core::Task<void>()> relogin; // sign in again
    };

    struct CloseCode {
        static constexpr int normal = 1000;
        static constexpr int goingAway = 1001; // every close this client makes
        static constexpr int tokenExpired = 4001;
        static constexpr int forbidden = 4003;
        static constexpr int protocolError = 4008;
        static constexpr int replaced = 4010;
    };

    struct Options {
        // Uniform in [0, 1): the back-off jitter. Defaults to a seeded generator.
        std::function<double()> random;
        // The "[ws] ..." lines. Defaults to standard output.
        core::LogSink log;
    };

    static constexpr double kDefaultHeartbeatSec = 25;
    static constexpr double kMaxBackoffSeconds = 30;

    static std::shared_ptr<WebSocketClient> create(Url url, std::shared_ptr<RealtimeTransport> transport,
        Handlers handlers, Providers providers, Options options = {});
    ~WebSocketClient();

    // Starts the reconnect loop unless one exists (also a finished one, after 4010, until stop()).
    void start();
    // Closes the connection with 1001, ends the watchdog and the loop (at once, also during the back-off).
    void stop();
    // Adds a room whose in-room events are wanted and subscribes it when it is new.
    void watch(const std::string& roomId);
    // Removes it and unsubscribes it when it was there.
    void unwatch(const std::string& roomId);
    const std::set<std::string>& wantedRooms() const { return m_wantedRooms; }

    // The texts of the frames the client sends.
    static std::string helloFrame(
        const std::string& access, std::int64_t inboxSeq, const std::vector<std::string>& rooms);
    static std::string pongFrame(const std::optional<std::string>& echoTs);
    static std::string subFrame(const std::string& roomId);
    static std::string unsubFrame(const std::string& roomId);
    // min(2^min(n, 20), 30) × jitter, n below 0 counting as 0 and jitter clamped to [0, 1]; without a jitter
    // one is drawn uniformly from [0, 1).
    static double backoffDelay(int attempt, std::optional<double> jitter = std::nullopt);

    // "[ws] error-фрейм (не фатально): " and the frame, secrets masked (see maskSecrets), control characters
    // escaped and cut to 300 characters.
    static std::string errorFrameLogLine(const std::string& frame);

private:
    WebSocketClient(Url url, std::shared_ptr<RealtimeTransport> transport, Handlers handlers,
        Providers providers, Options options);

    static core::Task<void> runLoop(std::weak_ptr<WebSocketClient> weak, std::uint64_t generation);
    static core::Task<int> connectOnce(std::weak_ptr<WebSocketClient> weak, std::uint64_t generation);
    bool isStopped(std::uint64_t generation) const { return m_stopped || generation != m_loopGeneration; }
    std::optional<int> handle(const std::string& text, const std::shared_ptr<RealtimeConnection>& connection);
    void startLiveness(std::shared_ptr<RealtimeConnection> connection, double heartbeat);
    void scheduleLivenessCheck(
        std::weak_ptr<RealtimeConnection> connection, double heartbeat, std::uint64_t generation);
    void stopLiveness();
    void send(std::string text);
    void log(const std::string& line) const { m_options.log(line); }

    Url m_url;
    std::shared_ptr<RealtimeTransport> m_transport;
    Handlers m_handlers;
    Providers m_providers;
    Options m_options;
    std::shared_ptr<RealtimeConnection> m_task; // the latest connection, kept after it ended
    // Frames sent while the latest connection has not had its "hello" yet: the server closes a connection
    // whose first frame is anything else, so they wait for it.
    bool m_greeted { false };
    std::vector<std::string> m_held;
    bool m_runTaskExists { false };
    std::uint64_t m_loopGeneration { 0 };
    bool m_stopped { false };
    bool m_lastReachedReady { false };
    double m_lastFrameAt { 0 };
    bool m_resumeCompleted { false };
    std::set<std::string> m_wantedRooms;
    std::shared_ptr<core::WorkItem> m_livenessWork;
    std::uint64_t m_livenessGeneration { 0 };
    std::optional<core::Completion<void>> m_wake; // ends the back-off sleep early
    std::shared_ptr<core::WorkItem> m_sleepWork;
};

} // namespace vidar
