#pragma once

#include "support/backend/BackendState.h"
#include "support/backend/HttpExchange.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace test {

// How the realtime endpoint greets a client.
struct WebSocketBehaviour {
    bool validateToken { true }; // unknown token: close 4003; expired: close 4001
    bool sendReady { true };
    std::int64_t heartbeatSec { 25 };
    bool replayInbox { true }; // events after the hello's cursor, then "resumeComplete"
    std::optional<int> closeAfterHello; // close with this code instead of greeting
    // After "ready": "presenceSnapshot" and "pairsSnapshot" with what the account may see.
    bool sendSnapshots { true };
};

// A backend for the tests on 127.0.0.1 and an ephemeral port: HTTP and the realtime WebSocket (Boost.Beast on
// one thread of its own), in-memory accounts and tokens, the service's state (BackendState: profiles,
// presence, friends, requests, search, invitations, blocks, touches, inboxes, rooms), a log of everything
// received and faults on demand. Every connection is bounded in requests and frames and times out when idle.
//
// Built-in routes under /v1: GET /health; POST /auth/register, /auth/login, /auth/token, /auth/logout; every
// route of BackendState for an authenticated account; the WebSocket at /v1/ws, which greets with "ready",
// the presence and pairs snapshots, the inbox after the hello's cursor and "resumeComplete", then pushes each
// new event of the account's inbox. Routes set by a test come first.
class LoopbackServer {
public:
    struct Tokens {
        std::string accountId;
        std::string deviceId;
        std::string accessToken;
        std::string refreshToken;
    };
    using Handler = std::function<HttpReply(const RecordedRequest&)>;

    LoopbackServer();
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::uint16_t port() const;
    std::string baseURL() const; // http://127.0.0.1:<port>/v1
    std::string wsURL() const; // ws://127.0.0.1:<port>/v1/ws

    // HTTP: handlers run on the server's thread. Paths are the full paths ("/v1/me").
    void route(std::string method, std::string path, Handler handler);
    void failNext(std::string method, std::string path, Fault fault, int times = 1);
    // Requests held by Fault::hold() and not yet released: all of them are open at the same time.
    int heldRequests() const;
    // Lets every held request be answered.
    void releaseHeld();
    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(std::string_view method, std::string_view path) const;
    void clearLog();

    // Accounts and tokens.
    std::string addAccount(std::string email, std::string password);
    Tokens signIn(const std::string& accountId);
    // Every access token issued so far answers "token_expired" from now on.
    void expireAccessTokens();
    // Every refresh token issued so far is refused with 401 "invalid_grant".
    void revokeRefreshTokens();
    bool isValidAccess(const std::string& token) const;

    // The inbox: appends an event for every account, with the same type and body in both forms, and sends it
    // to every greeted WebSocket. Returns its sequence number.
    std::int64_t appendInbox(std::string type, nlohmann::json payload);
    std::int64_t latestSeq() const;

    // The service's state, under the server's lock; inbox events it records go out to the open WebSockets of
    // their accounts afterwards. `change` must not call back into the server.
    void withState(const std::function<void(BackendState&)>& change);
    template <typename F> auto inState(F read) -> decltype(read(std::declval<BackendState&>()))
    {
        using Result = decltype(read(std::declval<BackendState&>()));
        if constexpr (std::is_void_v<Result>) {
            withState(read);
        } else {
            std::optional<Result> result;
            withState([&](BackendState& state) { result.emplace(read(state)); });
            return std::move(*result);
        }
    }

    // The realtime endpoint.
    void setWebSocketBehaviour(WebSocketBehaviour);
    void pushFrame(std::string text); // to every open connection
    // What the account may see now, to its open connections.
    void pushPresenceSnapshot(const std::string& accountId);
    void pushPairsSnapshot(const std::string& accountId);
    void closeWebSockets(int code); // with a close frame
    void dropWebSockets(); // the TCP connection goes without a close frame
    // Every open connection gets the header of a text frame of `declaredBytes` and the first `sentBytes` of
    // its payload, and then nothing ever again: the connection stays open, unread and silent.
    void stallWebSocketsMidFrame(std::size_t declaredBytes, std::size_t sentBytes);
    // Every text frame received, per connection in order of connection.
    std::vector<std::vector<std::string>> framesReceived() const;
    // How each ended connection ended: the client's close code, or -1 without a close frame.
    std::vector<int> closeCodesReceived() const;
    int webSocketConnections() const; // accepted so far
    int openWebSockets() const;

private:
    struct Impl;
    std::shared_ptr<Impl> m_impl;
};

} // namespace test
