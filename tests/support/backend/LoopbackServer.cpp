/*
 * Runs an HTTP and WebSocket server on a free loopback port, with one thread driving every
 * connection as a coroutine. A request is logged, answered by a queued fault, a test's route or
 * the built-in backend, and the events it caused are then pushed to the open WebSocket sessions.
 * Test threads change the shared state under one mutex and reach sessions only by posting work to
 * the server's thread and waiting for it. The mutex must be free during that wait, because the
 * server's thread may need it to get to the work.
 */
#include "support/backend/LoopbackServer.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <variant>

namespace test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
// Makes co_await return the error code in a tuple instead of throwing, so a lost connection or a
// cancelled timer is an ordinary result that the caller can test or ignore.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

namespace {

// These three bounds keep the request, frame and accept loops finite; reaching one simply ends
// that loop.
constexpr int kMaxRequestsPerConnection = 1'000'000;
constexpr int kMaxFramesPerConnection = 100'000;
constexpr int kMaxConnections = 100'000;
// Restarted for each HTTP read and write, and also the longest silence allowed on a WebSocket,
// where no keep-alive pings are sent.
constexpr auto kIdleTimeout = std::chrono::seconds(30);

} // namespace

// One open realtime connection. Lives on the server's thread; writes go through one queue, one at a time.
class WsSession : public std::enable_shared_from_this<WsSession> {
public:
    explicit WsSession(beast::tcp_stream stream, int index)
        : ws(std::move(stream))
        , index(index)
    {
    }

    void send(std::string text) { enqueue({ .kind = Item::Kind::text, .text = std::move(text), .code = 0 }); }
    // The close takes its place in the same queue as the texts, so frames queued earlier still go
    // out before it.
    void close(int code) { enqueue({ .kind = Item::Kind::close, .text = {}, .code = code }); }
    // Cuts the connection without a close frame. `closed` is set first so that nothing more is
    // queued or written, and a stalled session's timer is cancelled so that its coroutine can
    // finish. Socket errors are ignored because the peer may already be gone.
    void drop()
    {
        closed = true;
        if (stallTimer)
            stallTimer->cancel();
        beast::error_code ignored;
        beast::get_lowest_layer(ws).socket().shutdown(tcp::socket::shutdown_both, ignored);
        beast::get_lowest_layer(ws).socket().close(ignored);
    }

    websocket::stream<beast::tcp_stream> ws;
    int index;
    std::string account; // known once the hello's token is
    std::set<std::string> rooms; // subscribed with "sub"
    bool live { false }; // greeted and replayed: new inbox events go out at once
    // Set by drop(), stall(), a close that reaches the front of the queue, and the end of the read
    // loop. From then on enqueue() discards items and liveSessions() leaves the session out.
    bool closed { false };
    // Stalled: the bytes of a frame's beginning went out and nothing else ever will; the connection stays
    // open and unread until the server goes.
    bool stalled { false };
    // Exists only once a stalled session's read loop has parked itself; drop() cancels it to wake
    // that loop.
    std::shared_ptr<asio::steady_timer> stallTimer;

    // Sends `bytes` as they are, under the WebSocket framing, and then falls silent for good: whatever
    // the client sends is never read, so not even a close frame is answered.
    void stall(std::string bytes)
    {
        // Setting `closed` stops the normal queue from adding a frame after the unfinished one,
        // and `stalled` lets the read loop tell this cancelled read from a real connection error.
        closed = true;
        stalled = true;
        beast::error_code ignored;
        // The pending read ends; the session's loop sees `stalled` and waits instead of closing.
        beast::get_lowest_layer(ws).socket().cancel(ignored);
        // async_write only refers to the bytes, so the completion handler shares ownership of the
        // string; it also holds the session until the write ends.
        auto raw = std::make_shared<std::string>(std::move(bytes));
        asio::async_write(beast::get_lowest_layer(ws).socket(), asio::buffer(*raw),
            [self = shared_from_this(), raw](beast::error_code, size_t) {});
    }

private:
    struct Item {
        enum class Kind { text, close } kind;
        std::string text;
        int code;
    };

    // Starts a write only when none is running; otherwise the running write's handler picks the
    // item up later. No lock is needed because callers are on the server's thread.
    void enqueue(Item item)
    {
        if (closed)
            return;
        m_outbox.push_back(std::move(item));
        if (!m_writing)
            writeNext();
    }

    // Sends the front item and is called again from its completion handler, so texts leave in
    // order and two writes never overlap, which a Beast stream does not allow.
    void writeNext()
    {
        if (m_outbox.empty() || closed) {
            m_writing = false;
            return;
        }
        m_writing = true;
        auto self = shared_from_this();
        if (m_outbox.front().kind == Item::Kind::close) {
            // Set before the handshake starts, so that later sends are refused. Texts already
            // queued behind the close are thrown away when it completes.
            closed = true;
            ws.async_close(websocket::close_code(m_outbox.front().code), [self](beast::error_code) {
                self->m_outbox.clear();
                self->m_writing = false;
            });
            return;
        }
        ws.text(true);
        ws.async_write(asio::buffer(m_outbox.front().text), [self](beast::error_code error, size_t) {
            // The item is removed only now because the write was using its string in place.
            // Appending to a deque does not move existing elements, so enqueue() may run during
            // the write.
            self->m_outbox.pop_front();
            if (error) {
                self->m_outbox.clear();
                self->m_writing = false;
                return;
            }
            self->writeNext();
        });
    }

    std::deque<Item> m_outbox;
    // True from the start of a write until its handler finds nothing more to send or fails.
    bool m_writing { false };
};

struct LoopbackServer::Impl : std::enable_shared_from_this<LoopbackServer::Impl> {
    // Requests match on the exact method and the exact path without the query; there are no
    // wildcards. The defaulted comparison orders by method, then path, as the maps below need.
    struct RouteKey {
        std::string method;
        std::string path;
        auto operator<=>(const RouteKey&) const = default;
    };
    // A queued fault and the number of matching requests it still applies to.
    struct PendingFault {
        Fault fault;
        int remaining;
    };

    // Declared before the acceptor, which is constructed from it.
    asio::io_context io;
    tcp::acceptor acceptor { io };
    std::thread thread;
    std::uint16_t port { 0 };

    // Guards the fields below except the two lists marked for the server's thread. It is not
    // recursive, so helpers that expect it held, such as builtIn() and authorize(), must not lock
    // it again.
    mutable std::mutex mutex;
    std::vector<RecordedRequest> log;
    std::map<RouteKey, Handler> routes;
    std::map<RouteKey, std::deque<PendingFault>> faults;
    // The timers of held requests, cancelled on the server's thread to release them.
    std::vector<std::shared_ptr<asio::steady_timer>> held;
    std::map<std::string, std::pair<std::string, std::string>> accounts; // email -> (id, password)
    std::map<std::string, std::string> accessTokens; // token -> account id
    // Expired tokens also stay in accessTokens, which is how an expired token gets a different
    // answer from an unknown one.
    std::set<std::string> expiredAccess;
    std::map<std::string, std::string> refreshTokens; // token -> account id
    // Remembers exchanged refresh tokens after they leave refreshTokens, so that a second use can
    // be recognised.
    std::set<std::string> usedRefresh;
    int nextToken { 1 };
    BackendState state;
    WebSocketBehaviour behaviour;
    // One list per WebSocket connection, at the position given by WsSession::index.
    std::vector<std::vector<std::string>> frames;
    int wsConnections { 0 };
    std::vector<int> closeCodes;
    std::vector<std::weak_ptr<WsSession>> sessions; // server thread only
    std::vector<std::weak_ptr<beast::tcp_stream>> httpStreams; // server thread only

    // Creates a new sign-in for the account; earlier tokens stay valid. One counter numbers all
    // three names, so the first call gives device-1, at-1 and rt-1 and the next device-2, at-2 and
    // rt-2. Needs the mutex held.
    Tokens issue(const std::string& accountId)
    {
        Tokens tokens;
        tokens.accountId = accountId;
        tokens.deviceId = "device-" + std::to_string(nextToken);
        tokens.accessToken = "at-" + std::to_string(nextToken);
        tokens.refreshToken = "rt-" + std::to_string(nextToken);
        ++nextToken;
        accessTokens[tokens.accessToken] = accountId;
        refreshTokens[tokens.refreshToken] = accountId;
        return tokens;
    }

    nlohmann::json pairJSON(const Tokens& tokens, bool isNew)
    {
        // The state may not know the account, as signIn() accepts any id; it is then reported as
        // onboarded.
        const auto* user = state.user(tokens.accountId);
        return { { "accountId", tokens.accountId }, { "deviceId", tokens.deviceId },
            { "accessToken", tokens.accessToken }, { "refreshToken", tokens.refreshToken },
            { "account",
                { { "id", tokens.accountId }, { "onboarded", user ? user->onboarded : true },
                    { "isNew", isNew } } } };
    }

    // The account a request is authorised for, or the answer when it may not go on. Called with the mutex
    // held.
    std::variant<std::string, HttpReply> authorize(const RecordedRequest& request)
    {
        // The header's name is matched without regard to case, but the "Bearer " scheme must be
        // spelled exactly so. Its seven characters are what substr(7) removes.
        auto header = request.header("Authorization");
        if (!header || !header->starts_with("Bearer "))
            return HttpReply::error(401, "unauthorized");
        const std::string token = header->substr(7);
        auto account = accessTokens.find(token);
        if (account == accessTokens.end())
            return HttpReply::error(401, "unauthorized");
        // Checked after the lookup, so a token that is both unknown and expired, for example after
        // a logout, answers "unauthorized".
        if (expiredAccess.contains(token))
            return HttpReply::error(401, "token_expired");
        return account->second;
    }

    static nlohmann::json frameJSON(const InboxEvent& event)
    {
        return { { "t", event.wsType }, { "ch", "inbox" }, { "seq", event.seq }, { "id", event.id },
            { "ts", event.createdAt }, { "d", event.wsBody } };
    }

    // An email already present gets a new id and password here; the register route refuses
    // duplicates before calling this. Needs the mutex held.
    std::string registerAccount(const std::string& email, const std::string& password)
    {
        const std::string id = state.addUser();
        accounts[email] = { id, password };
        return id;
    }

    // The built-in backend. Called with the mutex held.
    HttpReply builtIn(const RecordedRequest& request)
    {
        const auto& m = request.method;
        const auto& p = request.path;
        // Null when the body is not JSON. The is_object() checks below matter because value()
        // throws on anything but an object; a missing body thus acts like empty fields.
        auto body = request.jsonBody();
        if (m == "GET" && p == "/v1/health")
            return HttpReply::json({ { "status", "ok" }, { "db", true } });
        if (m == "POST" && p == "/v1/auth/register") {
            const std::string email = body.is_object() ? body.value("email", "") : "";
            if (accounts.contains(email))
                return HttpReply::error(409, "email_taken");
            const std::string id = registerAccount(email, body.is_object() ? body.value("password", "") : "");
            return HttpReply::json(201, pairJSON(issue(id), true));
        }
        if (m == "POST" && p == "/v1/auth/login") {
            auto it = accounts.find(body.is_object() ? body.value("email", "") : "");
            // An unknown email and a wrong password get the same answer, so a client cannot tell
            // them apart.
            if (it == accounts.end()
                || it->second.second != (body.is_object() ? body.value("password", "") : ""))
                return HttpReply::error(401, "invalid_credentials");
            return HttpReply::json(pairJSON(issue(it->second.first), false));
        }
        if (m == "POST" && p == "/v1/auth/token") {
            const std::string token = body.is_object() ? body.value("refreshToken", "") : "";
            // Must precede the lookup below: a used token is no longer in refreshTokens and would
            // otherwise answer "invalid_grant". Exchanging rt-1 succeeds once, and sending rt-1
            // again gives "refresh_reused".
            if (usedRefresh.contains(token))
                return HttpReply::error(401, "refresh_reused");
            auto it = refreshTokens.find(token);
            if (it == refreshTokens.end())
                return HttpReply::error(401, "invalid_grant");
            usedRefresh.insert(token);
            // Copied before the erase, which invalidates the iterator.
            const std::string accountId = it->second;
            refreshTokens.erase(it);
            auto tokens = issue(accountId);
            return HttpReply::json(
                { { "accessToken", tokens.accessToken }, { "refreshToken", tokens.refreshToken } });
        }
        // Everything past this point needs a valid access token, so an unknown path under /v1/
        // answers 401 without one and 404 with one.
        if (!p.starts_with("/v1/"))
            return HttpReply::error(404, "not_found");
        auto authorised = authorize(request);
        if (auto* refused = std::get_if<HttpReply>(&authorised))
            return *refused;
        const auto& account = std::get<std::string>(authorised);
        // Only the access token is removed; the session's refresh token can still be exchanged.
        if (m == "POST" && p == "/v1/auth/logout") {
            // As the service does: the session's access token is dead from here on.
            if (auto header = request.header("Authorization"))
                accessTokens.erase(header->substr(7));
            return HttpReply::empty(204);
        }
        // The state's paths carry no version prefix, so "/v1/rooms" is passed on as "/rooms". The
        // change is made on a copy, and `target` keeps the full text.
        RecordedRequest local = request;
        local.path = p.substr(3);
        if (auto answered = state.answer(local, account))
            return *answered;
        return HttpReply::error(404, "not_found");
    }

    // What to do with one request: a fault, a test's route or the built-in backend.
    std::pair<std::optional<Fault>, HttpReply> answer(const RecordedRequest& request)
    {
        Handler handler;
        {
            std::lock_guard lock(mutex);
            // Logged before any fault is chosen, so dropped and delayed requests appear in the log
            // too.
            log.push_back(request);
            // Faults for one key are used in the order they were queued: A with two times followed
            // by B gives A, A, B, then normal answers.
            auto it = faults.find({ .method = request.method, .path = request.path });
            if (it != faults.end() && !it->second.empty()) {
                Fault fault = it->second.front().fault;
                // The fault was copied above because this may remove it. A count of one or less
                // serves exactly one request.
                if (--it->second.front().remaining <= 0)
                    it->second.pop_front();
                // These faults replace the handling altogether: neither a route nor the built-in
                // backend runs, so the request has no effect on the state. A lost answer is not
                // among them, since its effect must remain.
                if (fault.reply || fault.dropSocket || fault.garbage)
                    return { fault, fault.reply.value_or(HttpReply {}) };
                // A pure delay or trickle answers normally afterwards.
                auto routed = routes.find({ .method = request.method, .path = request.path });
                if (routed == routes.end())
                    return { fault, builtIn(request) };
                handler = routed->second;
                auto reply = handler(request);
                return { fault, reply };
            }
            auto routed = routes.find({ .method = request.method, .path = request.path });
            if (routed == routes.end())
                return { std::nullopt, builtIn(request) };
            // Copied so that, on this path, the handler runs after the mutex is released and may
            // call methods that lock it, such as requests(). It runs on the server's thread, so it
            // must not call anything that waits for that thread.
            handler = routed->second;
        }
        return { std::nullopt, handler(request) };
    }

    // Suspends the request until releaseHeld() (or until the server goes).
    asio::awaitable<void> holdUntilReleased()
    {
        auto timer = std::make_shared<asio::steady_timer>(co_await asio::this_coro::executor);
        // Never expires by itself; only a cancel ends the wait, and kNoThrow turns that into a
        // normal return.
        timer->expires_at(asio::steady_timer::time_point::max());
        {
            std::lock_guard lock(mutex);
            // Adding the timer and starting the wait happen without giving up the thread. The
            // cancel in releaseHeld() is posted to the same thread, so it cannot fall between the
            // two and be lost.
            held.push_back(timer);
        }
        co_await timer->async_wait(kNoThrow);
    }

    asio::awaitable<void> wait(double seconds)
    {
        asio::steady_timer timer(co_await asio::this_coro::executor);
        timer.expires_after(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(seconds)));
        co_await timer.async_wait(kNoThrow);
    }

    // Writes the response head by hand for the trickle, which sends the body separately. It
    // announces the full body length, so the client knows more is coming, and a close, since the
    // connection ends afterwards.
    static std::string rawHead(const HttpReply& reply, size_t length)
    {
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " Status\r\n";
        for (const auto& [name, value] : reply.headers)
            head += name + ": " + value + "\r\n";
        head += "Content-Length: " + std::to_string(length) + "\r\nConnection: close\r\n\r\n";
        return head;
    }

    // Serves requests on one connection until an error, a fault that ends it, or a reply without
    // keep-alive. A WebSocket upgrade hands the stream over to webSocketSession().
    asio::awaitable<void> httpSession(tcp::socket socket)
    {
        // The coroutine owns the stream; httpStreams holds only weak pointers, through which the
        // destructor closes connections still open. Entries of finished connections are cleared
        // whenever a new one arrives.
        auto stream = std::make_shared<beast::tcp_stream>(std::move(socket));
        std::erase_if(httpStreams, [](const auto& weak) { return weak.expired(); });
        httpStreams.push_back(stream);

        // Lives outside the loop because a read may already have taken in the start of the next
        // request.
        beast::flat_buffer buffer;
        for (int handled = 0; handled < kMaxRequestsPerConnection; ++handled) {
            http::request_parser<http::string_body> parser;
            // Bodies over 8 MiB make the read fail, which ends the connection without a reply.
            parser.body_limit(8u << 20);
            stream->expires_after(kIdleTimeout);
            auto [readError, read] = co_await http::async_read(*stream, buffer, parser, kNoThrow);
            if (readError)
                co_return;
            auto request = parser.release();
            if (websocket::is_upgrade(request)) {
                // The WebSocket stream applies its own timeouts, so the deadline set for the HTTP
                // read must not stay active beneath them.
                stream->expires_never();
                co_await webSocketSession(std::move(*stream), std::move(request));
                co_return;
            }

            RecordedRequest recorded;
            recorded.method = std::string(request.method_string());
            recorded.target = std::string(request.target());
            const auto question = recorded.target.find('?');
            // Without a "?" the position is npos and substr() takes the whole target.
            // "/v1/rooms?limit=5" splits into "/v1/rooms" and "limit=5".
            recorded.path = recorded.target.substr(0, question);
            recorded.query = question == std::string::npos ? "" : recorded.target.substr(question + 1);
            for (const auto& field : request)
                recorded.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
            recorded.body = request.body();
            recorded.receivedAt = std::chrono::steady_clock::now();

            auto [fault, reply] = answer(recorded);
            // Events caused by the request go out before its reply, and before any hold or delay
            // below, so a client can hear of its own change while the answer is still pending.
            // answer() has released the mutex by now, which this call locks itself.
            deliverPending();
            // The request has already been handled here, so a hold postpones only the answer. A
            // fault that combines settings is held first, then delayed, then kept at its gate, and
            // only then dropped or answered.
            if (fault && fault->held)
                co_await holdUntilReleased();
            if (fault && fault->delaySeconds > 0)
                co_await wait(fault->delaySeconds);
            if (fault && fault->gate) {
                // The gate is a plain flag that cannot wake anyone, so it is polled every 5 ms.
                // The wait suspends only this coroutine, and other connections go on.
                while (!fault->gate->isReleased() && !io.stopped())
                    co_await wait(0.005);
            }
            // Both cases look the same to the client; they differ in whether answer() ran the
            // handling.
            if (fault && (fault->dropSocket || fault->loseAnswer)) {
                beast::error_code ignored;
                stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
                stream->socket().close(ignored);
                co_return;
            }
            if (fault && fault->garbage) {
                static const std::string garbage = "NOT HTTP AT ALL\r\n\r\n";
                co_await asio::async_write(stream->socket(), asio::buffer(garbage), kNoThrow);
                beast::error_code ignored;
                stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
                co_return;
            }
            // Each byte is its own write after its own wait, so a 10-byte body at 0.1 seconds
            // takes about one second. A failed write means the client has gone and ends the
            // session.
            if (fault && fault->trickleInterval > 0) {
                const std::string head = rawHead(reply, reply.body.size());
                co_await asio::async_write(stream->socket(), asio::buffer(head), kNoThrow);
                for (char byte : reply.body) {
                    co_await wait(fault->trickleInterval);
                    auto [error, n]
                        = co_await asio::async_write(stream->socket(), asio::buffer(&byte, 1), kNoThrow);
                    if (error)
                        co_return;
                }
                beast::error_code ignored;
                stream->socket().shutdown(tcp::socket::shutdown_both, ignored);
                co_return;
            }

            http::response<http::string_body> response { static_cast<http::status>(reply.status),
                request.version() };
            for (const auto& [name, value] : reply.headers)
                response.set(name, value);
            response.body() = reply.body;
            // Follows the client's wish to keep the connection; prepare_payload() then sets the
            // length header from the body, so it must come after the body is assigned.
            response.keep_alive(request.keep_alive());
            response.prepare_payload();
            stream->expires_after(kIdleTimeout);
            auto [writeError, written] = co_await http::async_write(*stream, response, kNoThrow);
            if (writeError || !response.keep_alive())
                co_return;
        }
    }

    asio::awaitable<void> webSocketSession(beast::tcp_stream stream, http::request<http::string_body> request)
    {
        // The index and its slot in `frames` are made under one lock, so frames[index] exists for
        // every session. Numbering starts at 0 and also counts connections whose handshake then
        // fails.
        int index;
        {
            std::lock_guard lock(mutex);
            index = wsConnections++;
            frames.emplace_back();
        }
        auto session = std::make_shared<WsSession>(std::move(stream), index);
        // Registered as a weak pointer: this coroutine and pending writes keep the session alive,
        // not the list.
        sessions.push_back(session);
        auto& ws = session->ws;
        websocket::stream_base::timeout timeouts {};
        timeouts.handshake_timeout = std::chrono::seconds(5);
        timeouts.idle_timeout = kIdleTimeout;
        timeouts.keep_alive_pings = false;
        ws.set_option(timeouts);
        ws.read_message_max(1u << 20);
        // The upgrade request was already read by the HTTP parser, so it is passed in instead of
        // being read from the socket again.
        auto [acceptError] = co_await ws.async_accept(request, kNoThrow);
        if (acceptError)
            co_return;

        bool greeted = false;
        beast::flat_buffer buffer;
        for (int count = 0; count < kMaxFramesPerConnection; ++count) {
            auto [error, n] = co_await ws.async_read(buffer, kNoThrow);
            // Must come before the general error branch: stall() cancels the read on purpose.
            // Waiting here keeps the session, and with it the socket, alive until drop() cancels
            // the timer.
            if (error && session->stalled) {
                session->stallTimer = std::make_shared<asio::steady_timer>(io);
                session->stallTimer->expires_at(asio::steady_timer::time_point::max());
                co_await session->stallTimer->async_wait(kNoThrow);
                co_return;
            }
            if (error) {
                std::lock_guard lock(mutex);
                // Records the client's close code after a proper close, and -1 when the connection
                // ended in another way, such as a drop.
                closeCodes.push_back(
                    error == websocket::error::closed ? static_cast<int>(ws.reason().code) : -1);
                break;
            }
            std::string text = beast::buffers_to_string(buffer.data());
            // The buffer is reused and each read appends to it, so without this the next text
            // would begin with the old one.
            buffer.consume(buffer.size());
            if (!ws.got_text())
                continue;
            {
                std::lock_guard lock(mutex);
                // Texts are recorded before they are parsed, so a test also sees malformed ones;
                // binary frames are skipped above.
                frames[index].push_back(text);
            }
            auto frame = nlohmann::json::parse(text, nullptr, false);
            if (frame.is_discarded() || !frame.is_object())
                continue;
            const std::string type = frame.value("t", "");
            if (!greeted && type != "hello") {
                // As the backend does: the first frame of a connection must be its hello.
                session->close(4008);
                continue;
            }
            if (type == "hello" && !greeted) {
                // Set whatever greet() decides, so a second hello matches no branch and is
                // ignored.
                greeted = true;
                greet(*session, frame);
            } else if (type == "sub" && frame.contains("d")) {
                if (frame["d"].is_object() && frame["d"].contains("roomId")
                    && frame["d"]["roomId"].is_string())
                    session->rooms.insert(frame["d"]["roomId"].get<std::string>());
                // The acknowledgement returns `d` unchanged, and is sent even when it names no
                // room and nothing was subscribed.
                session->send(nlohmann::json({ { "t", "subAck" }, { "d", frame["d"] } }).dump());
            } else if (type == "unsub" && frame.contains("d") && frame["d"].is_object()
                && frame["d"].contains("roomId") && frame["d"]["roomId"].is_string()) {
                session->rooms.erase(frame["d"]["roomId"].get<std::string>());
            }
        }
        // Pending write handlers may keep the session alive a little longer; this keeps it out of
        // liveSessions().
        session->closed = true;
    }

    void greet(WsSession& session, const nlohmann::json& hello)
    {
        // Held throughout, which is harmless to the sends: they only queue frames and do not wait
        // for the network.
        std::lock_guard lock(mutex);
        if (behaviour.closeAfterHello) {
            session.close(*behaviour.closeAfterHello);
            return;
        }
        const auto& d = hello.contains("d") && hello["d"].is_object() ? hello["d"] : nlohmann::json::object();
        const std::string access = d.value("access", "");
        // The account is learnt even when tokens are not validated. An unknown token then leaves
        // it empty, and the connection continues without snapshots.
        if (auto account = accessTokens.find(access); account != accessTokens.end())
            session.account = account->second;
        if (behaviour.validateToken) {
            if (!accessTokens.contains(access)) {
                session.close(4003);
                return;
            }
            if (expiredAccess.contains(access)) {
                session.close(4001);
                return;
            }
        }
        if (behaviour.sendReady) {
            session.send(nlohmann::json(
                { { "t", "ready" },
                    { "d",
                        { { "connectionId", "conn-" + std::to_string(session.index) },
                            { "heartbeatSec", behaviour.heartbeatSec },
                            { "channels", { "inbox", "presence" } }, { "circleId", "circle-1" } } } })
                             .dump());
        }
        if (behaviour.sendSnapshots && !session.account.empty()) {
            session.send(snapshotFrame("presenceSnapshot", "friends", state.presenceItems(session.account)));
            session.send(snapshotFrame("pairsSnapshot", "pairs", state.pairs(session.account)));
        }
        // Without the replay `live` stays false, so this connection gets no inbox events later,
        // though room pushes still reach it.
        if (!behaviour.replayInbox)
            return;
        std::int64_t cursor = 0;
        if (d.contains("resume") && d["resume"].is_object() && d["resume"].contains("inbox")
            && d["resume"]["inbox"].is_number_integer())
            cursor = d["resume"]["inbox"].get<std::int64_t>();
        // Starts at the client's cursor, so with nothing to replay that same number is returned.
        // With cursor 5 and events 5, 6 and 7, where 6 belongs to another account, only 7 is sent
        // and upToSeq is 7.
        std::int64_t upTo = cursor;
        for (const auto& event : state.inbox()) {
            if (event.seq <= cursor || !reaches(event, session))
                continue;
            session.send(frameJSON(event).dump());
            upTo = event.seq;
        }
        session.send(nlohmann::json({ { "t", "resumeComplete" }, { "d", { { "upToSeq", upTo } } } }).dump());
        session.live = true;
    }

    static std::string snapshotFrame(const std::string& type, const std::string& key, nlohmann::json items)
    {
        return nlohmann::json({ { "t", type }, { "ch", "presence" }, { "d", { { key, std::move(items) } } } })
            .dump();
    }

    // An event without a recipient goes to everyone, including connections with no known account.
    static bool reaches(const InboxEvent& event, const WsSession& session)
    {
        return event.recipient.empty() || event.recipient == session.account;
    }

    // Sends the events the state recorded since the last call to the greeted connections of their
    // accounts. Server thread only.
    void deliverPending()
    {
        std::vector<InboxEvent> events;
        std::vector<BackendState::Push> pushes;
        {
            // Both lists are taken under the lock and sent after it is released.
            std::lock_guard lock(mutex);
            events = state.takeUndelivered();
            pushes = state.takePushes();
        }
        for (const auto& push : pushes) {
            for (auto& session : liveSessions()) {
                // A room push needs the matching account and a subscription to the room, but not a
                // finished replay.
                if (session->account == push.account && session->rooms.contains(push.roomId))
                    session->send(push.text);
            }
        }
        for (const auto& event : events) {
            const auto text = frameJSON(event).dump();
            for (auto& session : liveSessions()) {
                if (session->live && reaches(event, *session))
                    session->send(text);
            }
        }
    }

    // To every open connection of the account; from any thread but the server's.
    void sendToAccount(const std::string& account, const std::string& text)
    {
        onServerThread([&] {
            for (auto& session : liveSessions()) {
                if (session->account == account)
                    session->send(text);
            }
        });
    }

    asio::awaitable<void> acceptLoop()
    {
        for (int accepted = 0; accepted < kMaxConnections; ++accepted) {
            auto [error, socket] = co_await acceptor.async_accept(kNoThrow);
            if (error)
                co_return;
            asio::co_spawn(io, httpSession(std::move(socket)), asio::detached);
        }
    }

    // Runs `work` on the server's thread and blocks until it is done, which is why capturing
    // locals by reference is valid. Calling it from the server's thread would wait forever, as
    // would calling it when the loop no longer runs, or with the mutex held if the work locks it.
    template <typename F> void onServerThread(F work)
    {
        std::promise<void> done;
        asio::post(io, [&] {
            work();
            done.set_value();
        });
        done.get_future().wait();
    }

    // Returns owning pointers, so no session can vanish while the caller goes through the list.
    // Stalled sessions count as closed and are left out. Server thread only.
    std::vector<std::shared_ptr<WsSession>> liveSessions()
    {
        std::vector<std::shared_ptr<WsSession>> out;
        for (auto& weak : sessions) {
            if (auto session = weak.lock(); session && !session->closed)
                out.push_back(session);
        }
        return out;
    }
};

LoopbackServer::LoopbackServer()
    : m_impl(std::make_shared<Impl>())
{
    // Port 0 lets the system choose a free port, so several servers can run at once; the real
    // number can be read only after bind().
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), 0);
    m_impl->acceptor.open(endpoint.protocol());
    m_impl->acceptor.set_option(asio::socket_base::reuse_address(true));
    m_impl->acceptor.bind(endpoint);
    m_impl->acceptor.listen();
    m_impl->port = m_impl->acceptor.local_endpoint().port();
    // Spawned before the thread starts, because run() returns at once when it has no work.
    asio::co_spawn(m_impl->io, m_impl->acceptLoop(), asio::detached);
    // The raw pointer is enough since the destructor joins the thread before giving up m_impl.
    m_impl->thread = std::thread([impl = m_impl.get()] { impl->io.run(); });
}

LoopbackServer::~LoopbackServer()
{
    // Must run while the loop is still alive, so it precedes stop(). It walks `sessions` directly
    // rather than through liveSessions(), so that stalled connections are dropped too.
    m_impl->onServerThread([&] {
        beast::error_code ignored;
        m_impl->acceptor.close(ignored);
        for (auto& weak : m_impl->sessions) {
            if (auto session = weak.lock())
                session->drop();
        }
        for (auto& weak : m_impl->httpStreams) {
            if (auto stream = weak.lock())
                stream->socket().close(ignored);
        }
    });
    m_impl->io.stop();
    m_impl->thread.join();
}

std::uint16_t LoopbackServer::port() const
{
    // Needs no lock: it is written once, before the server's thread exists.
    return m_impl->port;
}

std::string LoopbackServer::baseURL() const
{
    return "http://127.0.0.1:" + std::to_string(port()) + "/v1";
}

std::string LoopbackServer::wsURL() const
{
    return "ws://127.0.0.1:" + std::to_string(port()) + "/v1/ws";
}

void LoopbackServer::route(std::string method, std::string path, Handler handler)
{
    std::lock_guard lock(m_impl->mutex);
    // Replaces an earlier handler for the same key. The path is the one the client sends, so it
    // includes "/v1".
    m_impl->routes[{ .method = std::move(method), .path = std::move(path) }] = std::move(handler);
}

void LoopbackServer::failNext(std::string method, std::string path, Fault fault, int times)
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->faults[{ .method = std::move(method), .path = std::move(path) }].push_back(
        { .fault = std::move(fault), .remaining = times });
}

int LoopbackServer::heldRequests() const
{
    std::lock_guard lock(m_impl->mutex);
    // Counts requests stopped by a `held` fault, not those behind a gate. Each has already been
    // handled when it is counted, so its effect is in the state.
    return static_cast<int>(m_impl->held.size());
}

void LoopbackServer::releaseHeld()
{
    // Timers may not be touched from two threads at once, so the cancelling is done where they are
    // waited on. The swap empties the list, and later holds need a new call.
    m_impl->onServerThread([&] {
        std::vector<std::shared_ptr<asio::steady_timer>> released;
        {
            std::lock_guard lock(m_impl->mutex);
            released.swap(m_impl->held);
        }
        for (auto& timer : released)
            timer->cancel();
    });
}

std::vector<RecordedRequest> LoopbackServer::requests() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->log;
}

std::vector<RecordedRequest> LoopbackServer::requests(std::string_view method, std::string_view path) const
{
    std::lock_guard lock(m_impl->mutex);
    std::vector<RecordedRequest> out;
    for (const auto& request : m_impl->log) {
        if (request.method == method && request.path == path)
            out.push_back(request);
    }
    return out;
}

void LoopbackServer::clearLog()
{
    std::lock_guard lock(m_impl->mutex);
    m_impl->log.clear();
}

std::string LoopbackServer::addAccount(std::string email, std::string password)
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->registerAccount(email, password);
}

LoopbackServer::Tokens LoopbackServer::signIn(const std::string& accountId)
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->issue(accountId);
}

void LoopbackServer::expireAccessTokens()
{
    std::lock_guard lock(m_impl->mutex);
    // Affects only tokens issued so far; refresh tokens still work and yield fresh access tokens.
    for (const auto& [token, account] : m_impl->accessTokens)
        m_impl->expiredAccess.insert(token);
}

void LoopbackServer::revokeRefreshTokens()
{
    std::lock_guard lock(m_impl->mutex);
    // Leaves usedRefresh alone, so a revoked token answers "invalid_grant" while an already
    // exchanged one still answers "refresh_reused".
    m_impl->refreshTokens.clear();
}

bool LoopbackServer::isValidAccess(const std::string& token) const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->accessTokens.contains(token) && !m_impl->expiredAccess.contains(token);
}

std::int64_t LoopbackServer::appendInbox(std::string type, nlohmann::json payload)
{
    std::int64_t seq = 0;
    // The change runs before withState() returns, so `seq` is set by the time it is returned.
    withState([&](BackendState& state) {
        seq = state.deliver("", type, "00000000-0000-4000-8000-00000000f00d", payload, type, payload);
    });
    return seq;
}

std::int64_t LoopbackServer::latestSeq() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->state.inbox().empty() ? 0 : m_impl->state.inbox().back().seq;
}

void LoopbackServer::withState(const std::function<void(BackendState&)>& change)
{
    {
        // Released before the post below: deliverPending() locks the mutex on the server's thread
        // while this thread waits, and holding it would block both. For the same reason `change`
        // must not call methods of the server that lock it.
        std::lock_guard lock(m_impl->mutex);
        change(m_impl->state);
    }
    m_impl->onServerThread([&] { m_impl->deliverPending(); });
}

void LoopbackServer::pushPresenceSnapshot(const std::string& accountId)
{
    std::string text;
    {
        // Only the text is built under the lock; sendToAccount() waits for the server's thread and
        // must be called without it.
        std::lock_guard lock(m_impl->mutex);
        text = Impl::snapshotFrame("presenceSnapshot", "friends", m_impl->state.presenceItems(accountId));
    }
    m_impl->sendToAccount(accountId, text);
}

void LoopbackServer::pushPairsSnapshot(const std::string& accountId)
{
    std::string text;
    {
        std::lock_guard lock(m_impl->mutex);
        text = Impl::snapshotFrame("pairsSnapshot", "pairs", m_impl->state.pairs(accountId));
    }
    m_impl->sendToAccount(accountId, text);
}

void LoopbackServer::setWebSocketBehaviour(WebSocketBehaviour behaviour)
{
    std::lock_guard lock(m_impl->mutex);
    // Read when a hello arrives, so connections already greeted keep what they were given.
    m_impl->behaviour = behaviour;
}

void LoopbackServer::pushFrame(std::string text)
{
    m_impl->onServerThread([&] {
        // The text goes out unchanged, also to connections that have not been greeted.
        for (auto& session : m_impl->liveSessions())
            session->send(text);
    });
}

void LoopbackServer::stallWebSocketsMidFrame(std::size_t declaredBytes, std::size_t sentBytes)
{
    // An unmasked text frame's header with a 16-bit or 64-bit length, then the first bytes of its payload.
    std::string bytes;
    bytes += static_cast<char>(0x81);
    // A length of 1000 is written as 126, 0x03, 0xE8, high byte first; 65536 no longer fits in 16
    // bits and takes 127 followed by eight bytes.
    if (declaredBytes < 65536) {
        bytes += static_cast<char>(126);
        for (int shift = 8; shift >= 0; shift -= 8)
            bytes += static_cast<char>((declaredBytes >> shift) & 0xff);
    } else {
        bytes += static_cast<char>(127);
        for (int shift = 56; shift >= 0; shift -= 8)
            bytes += static_cast<char>((static_cast<std::uint64_t>(declaredBytes) >> shift) & 0xff);
    }
    // Sending fewer bytes than declared leaves the client waiting for the rest of the frame; with
    // 1000 and 10 it gets the header and ten bytes.
    bytes += std::string(std::min(sentBytes, declaredBytes), 'x');
    m_impl->onServerThread([&] {
        for (auto& session : m_impl->liveSessions())
            session->stall(bytes);
    });
}

void LoopbackServer::closeWebSockets(int code)
{
    m_impl->onServerThread([&] {
        // Returns once the closes are queued, not when the clients have answered them.
        for (auto& session : m_impl->liveSessions())
            session->close(code);
    });
}

void LoopbackServer::dropWebSockets()
{
    m_impl->onServerThread([&] {
        for (auto& session : m_impl->liveSessions())
            session->drop();
    });
}

std::vector<std::vector<std::string>> LoopbackServer::framesReceived() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->frames;
}

std::vector<int> LoopbackServer::closeCodesReceived() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->closeCodes;
}

int LoopbackServer::webSocketConnections() const
{
    std::lock_guard lock(m_impl->mutex);
    return m_impl->wsConnections;
}

int LoopbackServer::openWebSockets() const
{
    int open = 0;
    // The session list belongs to the server's thread, so it is counted there. Sessions are listed
    // before their handshake, so one still being accepted counts as open.
    const_cast<Impl&>(*m_impl).onServerThread(
        [&] { open = static_cast<int>(m_impl->liveSessions().size()); });
    return open;
}

} // namespace test
