#pragma once

#include "net/Url.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace vidar {

// One WebSocket connection as the realtime client needs it. Callbacks come on the transport's own thread;
// each is called exactly once.
class RealtimeConnection {
public:
    struct Message {
        // `tooLarge`: a message over kMaxMessageBytes, read through to its end and dropped, its size in
        // `size`; the connection stays open.
        enum class Kind { text, binary, closed, tooLarge };
        Kind kind { Kind::closed };
        std::string text;
        // For `closed`: the code of the close frame (ours when we closed it), or -1 without one.
        int closeCode { -1 };
        std::uint64_t size { 0 };
    };

    // The largest message delivered whole.
    static constexpr std::uint64_t kMaxMessageBytes = 4u << 20;

    virtual ~RealtimeConnection() = default;
    // Sends one text message after the ones before it (one write at a time); `done(true)` once it went out,
    // `done(false)` when the connection failed or ended first.
    virtual void send(std::string text, std::function<void(bool sent)> done) = 0;
    // The next message. Once the connection has ended, every receive answers `closed` with the same code.
    virtual void receive(std::function<void(Message)> done) = 0;
    // Ends the connection with this close code and no reason: receives end at once with `closed(code)`; the
    // closing handshake finishes in the background, bounded in time.
    virtual void close(int code) = 0;
};

// Opens realtime connections: no subprotocol, no extra header.
class RealtimeTransport {
public:
    virtual ~RealtimeTransport() = default;
    // Starts connecting in the background and returns at once; messages sent meanwhile wait for the
    // handshake.
    virtual std::shared_ptr<RealtimeConnection> open(const Url& url) = 0;
};

// WebSocket over Boost.Beast on one Asio thread, for ws and wss URLs. TLS always verifies the peer and the
// host name against the system's trust store. Name resolution, TCP connect, the TLS handshake and the
// WebSocket handshake each have a time limit; an open connection has none (the client's watchdog decides).
class BeastRealtimeTransport final : public RealtimeTransport {
public:
    struct Timeouts {
        double resolve { 10 };
        double connect { 10 };
        double tls { 10 };
        double handshake { 10 }; // also bounds the closing handshake
    };

    BeastRealtimeTransport();
    explicit BeastRealtimeTransport(Timeouts timeouts);
    // How long the end waits for the Asio thread to run out of work before it stops the thread's loop.
    static constexpr double kShutdownLimit = 2.0;

    // Aborts every connection (their receives end with -1) and joins the Asio thread, within twice
    // kShutdownLimit whatever the peers do; let go on that thread itself (from a callback), it leaves the
    // thread to finish alone.
    ~BeastRealtimeTransport() override;
    BeastRealtimeTransport(const BeastRealtimeTransport&) = delete;
    BeastRealtimeTransport& operator=(const BeastRealtimeTransport&) = delete;

    std::shared_ptr<RealtimeConnection> open(const Url& url) override;

    struct Engine;

private:
    std::shared_ptr<Engine> m_engine;
};

} // namespace vidar
