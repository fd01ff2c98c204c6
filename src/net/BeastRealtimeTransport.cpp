#include "net/RealtimeTransport.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <atomic>
#include <chrono>
#include <deque>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace vidar {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// How much of a message one read takes at most.
constexpr std::size_t kReadChunkBytes = 64u << 10;

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

std::chrono::steady_clock::duration toDuration(double seconds)
{
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(seconds));
}

} // namespace

class SessionBase;

struct BeastRealtimeTransport::Engine {
    explicit Engine(Timeouts t)
        : timeouts(t)
        , tls(asio::ssl::context::tls_client)
    {
        tls.set_default_verify_paths();
        tls.set_verify_mode(asio::ssl::verify_peer);
    }

    Timeouts timeouts;
    asio::io_context io;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work { io.get_executor() };
    asio::ssl::context tls;
    std::thread thread;
    // Set by the Asio thread when its loop has returned.
    std::promise<void> ended;
    // Set on the main thread before the Asio thread is joined; after that, connections answer at once.
    std::atomic<bool> stopped { false };
    std::vector<std::weak_ptr<SessionBase>> sessions; // Asio thread only
};

// What the engine needs of a connection of either kind.
class SessionBase : public RealtimeConnection {
public:
    virtual void abort() = 0;
};

// One connection; `Secure` selects wss. Every member is touched on the Asio thread only; the public
// operations post there.
template <bool Secure>
class BeastSession final : public SessionBase, public std::enable_shared_from_this<BeastSession<Secure>> {
public:
    using Layer = std::conditional_t<Secure, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

    BeastSession(std::shared_ptr<BeastRealtimeTransport::Engine> engine, Url url)
        : m_engine(std::move(engine))
        , m_url(std::move(url))
        , m_resolver(m_engine->io)
        , m_timer(m_engine->io)
        , m_ws(makeStream())
    {
    }

    void start()
    {
        auto self = this->shared_from_this();
        asio::co_spawn(
            m_engine->io, [self]() { return self->run(); }, asio::detached);
    }

    void send(std::string text, std::function<void(bool)> done) override
    {
        if (m_engine->stopped)
            return done(false);
        asio::post(m_engine->io,
            [self = this->shared_from_this(), text = std::move(text), done = std::move(done)]() mutable {
                if (self->m_finished)
                    return done(false);
                self->m_outbox.push_back({ std::move(text), std::move(done) });
                self->pump();
            });
    }

    void receive(std::function<void(Message)> done) override
    {
        if (m_engine->stopped)
            return done(Message { .kind = Message::Kind::closed, .text = {}, .closeCode = -1 });
        asio::post(m_engine->io, [self = this->shared_from_this(), done = std::move(done)]() mutable {
            if (!self->m_inbox.empty()) {
                auto message = std::move(self->m_inbox.front());
                self->m_inbox.pop_front();
                return done(std::move(message));
            }
            if (self->m_finished)
                return done(Message { Message::Kind::closed, {}, self->m_closeCode });
            self->m_receiver = std::move(done);
        });
    }

    void close(int code) override
    {
        if (m_engine->stopped)
            return;
        asio::post(m_engine->io, [self = this->shared_from_this(), code] {
            if (self->m_finished)
                return;
            self->finish(code);
            self->m_closeRequested = code;
            if (!self->m_opened) {
                self->abort();
                return;
            }
            self->pump();
        });
    }

    void abort() override
    {
        finish(-1);
        m_resolver.cancel();
        m_timer.cancel();
        // Closes the socket and cancels the stream's expiry timer, so that nothing keeps the thread busy.
        beast::get_lowest_layer(m_ws).close();
    }

private:
    struct Outgoing {
        std::string text;
        std::function<void(bool)> done;
    };

    websocket::stream<Layer> makeStream()
    {
        if constexpr (Secure)
            return websocket::stream<Layer>(m_engine->io, m_engine->tls);
        else
            return websocket::stream<Layer>(m_engine->io);
    }

    asio::awaitable<void> run()
    {
        auto self = this->shared_from_this();
        const auto& timeouts = m_engine->timeouts;
        const std::string host = m_url.hostName();
        const std::string port = std::to_string(m_url.effectivePort());

        // Name resolution has no time limit of its own: a timer cancels it.
        m_timer.expires_after(toDuration(timeouts.resolve));
        m_timer.async_wait([weak = this->weak_from_this()](beast::error_code error) {
            if (auto session = weak.lock(); session && !error)
                session->m_resolver.cancel();
        });
        auto [resolveError, endpoints] = co_await m_resolver.async_resolve(host, port, kNoThrow);
        m_timer.cancel();
        if (resolveError || m_finished)
            co_return fail();

        auto& lowest = beast::get_lowest_layer(m_ws);
        lowest.expires_after(toDuration(timeouts.connect));
        auto [connectError, endpoint] = co_await lowest.async_connect(endpoints, kNoThrow);
        if (connectError || m_finished)
            co_return fail();

        if constexpr (Secure) {
            auto& tls = m_ws.next_layer();
            if (!SSL_set_tlsext_host_name(tls.native_handle(), host.c_str()))
                co_return fail();
            tls.set_verify_callback(asio::ssl::host_name_verification(host));
            lowest.expires_after(toDuration(timeouts.tls));
            auto [tlsError] = co_await tls.async_handshake(asio::ssl::stream_base::client, kNoThrow);
            if (tlsError || m_finished)
                co_return fail();
        }

        // The handshakes are bounded by the TCP stream's own expiry, which closing the stream cancels; an
        // open connection has no limit (the client's watchdog decides) and sends no pings of its own.
        websocket::stream_base::timeout limits {};
        limits.handshake_timeout = websocket::stream_base::none();
        limits.idle_timeout = websocket::stream_base::none();
        limits.keep_alive_pings = false;
        m_ws.set_option(limits);
        lowest.expires_after(toDuration(timeouts.handshake));
        // The size limit is ours: a message over it is read through and dropped rather than ending the
        // connection, since the server would send it again on every reconnect.
        m_ws.read_message_max(0);
        std::string hostHeader = m_url.host;
        if (m_url.port)
            hostHeader += ":" + std::to_string(*m_url.port);
        std::string target = m_url.path.empty() ? "/" : m_url.path;
        if (m_url.query)
            target += "?" + *m_url.query;
        auto [handshakeError] = co_await m_ws.async_handshake(hostHeader, target, kNoThrow);
        if (handshakeError || m_finished)
            co_return fail();

        lowest.expires_never();
        m_opened = true;
        m_ws.text(true);
        pump();

        beast::flat_buffer buffer;
        std::uint64_t messageBytes = 0;
        while (true) {
            auto [readError, bytes] = co_await m_ws.async_read_some(buffer, kReadChunkBytes, kNoThrow);
            if (readError) {
                // A close frame from the peer carries its code; anything else is an end without one.
                finish(readError == websocket::error::closed ? static_cast<int>(m_ws.reason().code) : -1);
                break;
            }
            messageBytes += bytes;
            const bool tooLarge = messageBytes > kMaxMessageBytes;
            if (tooLarge)
                buffer.consume(buffer.size());
            if (!m_ws.is_message_done())
                continue;
            Message message;
            if (tooLarge) {
                message.kind = Message::Kind::tooLarge;
                message.size = messageBytes;
            } else {
                message.kind = m_ws.got_text() ? Message::Kind::text : Message::Kind::binary;
                message.text = beast::buffers_to_string(buffer.data());
            }
            buffer.consume(buffer.size());
            messageBytes = 0;
            deliver(std::move(message));
        }
        lowest.close();
    }

    void fail()
    {
        finish(-1);
        beast::get_lowest_layer(m_ws).close();
    }

    void deliver(Message message)
    {
        if (m_finished)
            return;
        if (m_receiver) {
            auto receiver = std::move(m_receiver);
            m_receiver = nullptr;
            receiver(std::move(message));
            return;
        }
        m_inbox.push_back(std::move(message));
    }

    // The connection has ended for its user: pending and later receives get `closed(code)`, unsent
    // messages fail. The socket itself may still finish a closing handshake.
    void finish(int code)
    {
        if (m_finished)
            return;
        m_finished = true;
        m_closeCode = code;
        if (m_receiver) {
            auto receiver = std::move(m_receiver);
            m_receiver = nullptr;
            receiver(Message { .kind = Message::Kind::closed, .text = {}, .closeCode = code });
        }
        // Only the write in progress, if any, stays in the queue; its handler answers it.
        while (m_outbox.size() > (m_writing ? 1u : 0u)) {
            auto done = std::move(m_outbox.back().done);
            m_outbox.pop_back();
            done(false);
        }
    }

    // Starts the next write, or the closing handshake once nothing is being written: Beast allows one
    // write (a close included) at a time.
    void pump()
    {
        if (m_writing || !m_opened)
            return;
        if (m_closeRequested) {
            m_writing = true;
            auto self = this->shared_from_this();
            // The closing handshake may wait on a peer that no longer answers: bounded like the opening one.
            beast::get_lowest_layer(m_ws).expires_after(toDuration(m_engine->timeouts.handshake));
            m_ws.async_close(websocket::close_reason(static_cast<std::uint16_t>(*m_closeRequested)),
                [self](beast::error_code) { beast::get_lowest_layer(self->m_ws).close(); });
            m_closeRequested.reset();
            return;
        }
        if (m_outbox.empty() || m_finished)
            return;
        m_writing = true;
        auto self = this->shared_from_this();
        m_ws.async_write(asio::buffer(m_outbox.front().text), [self](beast::error_code error, std::size_t) {
            auto done = std::move(self->m_outbox.front().done);
            self->m_outbox.pop_front();
            self->m_writing = false;
            done(!error);
            if (error)
                self->finish(-1);
            self->pump();
        });
    }

    std::shared_ptr<BeastRealtimeTransport::Engine> m_engine;
    Url m_url;
    tcp::resolver m_resolver;
    asio::steady_timer m_timer;
    websocket::stream<Layer> m_ws;
    std::deque<Outgoing> m_outbox;
    std::deque<Message> m_inbox;
    std::function<void(Message)> m_receiver;
    std::optional<int> m_closeRequested;
    bool m_opened { false };
    bool m_writing { false };
    bool m_finished { false };
    int m_closeCode { -1 };
};

// A connection whose URL cannot be used: it has ended before it began.
class FailedConnection final : public RealtimeConnection {
public:
    void send(std::string, std::function<void(bool)> done) override { done(false); }
    void receive(std::function<void(Message)> done) override
    {
        done(Message { .kind = Message::Kind::closed, .text = {}, .closeCode = -1 });
    }
    void close(int) override { }
};

BeastRealtimeTransport::BeastRealtimeTransport()
    : BeastRealtimeTransport(Timeouts {})
{
}

BeastRealtimeTransport::BeastRealtimeTransport(Timeouts timeouts)
    : m_engine(std::make_shared<Engine>(timeouts))
{
    // The thread keeps the engine alive: when the transport is let go on this very thread (a callback
    // held its last owner) it cannot be joined, so it is detached and runs out of work on its own.
    m_engine->thread = std::thread([engine = m_engine] {
        engine->io.run();
        engine->ended.set_value();
    });
}

BeastRealtimeTransport::~BeastRealtimeTransport()
{
    m_engine->stopped = true;
    asio::post(m_engine->io, [engine = m_engine.get()] {
        for (auto& weak : engine->sessions) {
            if (auto session = weak.lock())
                session->abort();
        }
        engine->sessions.clear();
    });
    // Every socket and timer is cancelled, so the thread runs out of work and ends.
    m_engine->work.reset();
    if (std::this_thread::get_id() == m_engine->thread.get_id()) {
        // The posted aborts and whatever follows them run once the current handler returns.
        m_engine->thread.detach();
        return;
    }
    // Every socket and timer is cancelled, so the loop runs out of work within moments. Should anything
    // still wait (an operation that closing its socket does not end, a name lookup that hangs in the
    // system's resolver), quitting does not wait with it: the loop is stopped outright, and a thread that
    // still does not end (a handler that never returns) is left to itself, keeping what it uses alive.
    auto ended = m_engine->ended.get_future();
    const auto limit = std::chrono::duration<double>(kShutdownLimit);
    if (ended.wait_for(limit) != std::future_status::ready) {
        m_engine->io.stop();
        if (ended.wait_for(limit) != std::future_status::ready) {
            m_engine->thread.detach();
            return;
        }
        m_engine->thread.join();
        // What kept the loop busy may hold up the loop's own end too (the system resolver's thread is
        // joined there): that end is left to a thread of its own.
        std::thread([engine = std::move(m_engine)]() mutable { engine.reset(); }).detach();
        return;
    }
    m_engine->thread.join();
    // Whatever was posted meanwhile runs here and sees `stopped`.
    m_engine->io.restart();
    m_engine->io.poll();
}

std::shared_ptr<RealtimeConnection> BeastRealtimeTransport::open(const Url& url)
{
    const std::string scheme = url.normalizedScheme();
    if (m_engine->stopped || url.host.empty() || (scheme != "ws" && scheme != "wss"))
        return std::make_shared<FailedConnection>();
    std::shared_ptr<SessionBase> session;
    auto start = [&](auto typed) {
        session = typed;
        asio::post(m_engine->io, [engine = m_engine.get(), typed] {
            std::erase_if(engine->sessions, [](const auto& weak) { return weak.expired(); });
            engine->sessions.push_back(typed);
            typed->start();
        });
    };
    if (scheme == "wss")
        start(std::make_shared<BeastSession<true>>(m_engine, url));
    else
        start(std::make_shared<BeastSession<false>>(m_engine, url));
    return session;
}

} // namespace vidar
