#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test {

using Headers = std::vector<std::pair<std::string, std::string>>;

// One HTTP request as the server received it.
struct RecordedRequest {
    std::string method;
    std::string target; // as sent: path and query, escapes untouched
    std::string path; // the target up to "?"
    std::string query; // after "?", or empty
    Headers headers;
    std::string body;

    std::optional<std::string> header(std::string_view name) const;
    nlohmann::json jsonBody() const; // null when the body is not JSON
};

struct HttpReply {
    int status { 200 };
    std::string body;
    Headers headers;

    static HttpReply json(int status, const nlohmann::json& body);
    static HttpReply json(const nlohmann::json& body) { return json(200, body); }
    // {"code": code, "title": ...}
    static HttpReply error(int status, std::string code);
    static HttpReply empty(int status = 204);
};

// What to do with the next matching request instead of answering it normally.
struct Fault {
    std::optional<HttpReply> reply; // answer this
    double delaySeconds { 0 }; // wait this long first
    bool dropSocket { false }; // close the connection without answering
    bool garbage { false }; // answer bytes that are not HTTP
    double trickleInterval { 0 }; // send the body one byte at a time, this far apart
    bool held { false }; // answer only once the test calls releaseHeld()

    static Fault answer(HttpReply reply)
    {
        Fault fault;
        fault.reply = std::move(reply);
        return fault;
    }
    static Fault delay(double seconds)
    {
        Fault fault;
        fault.delaySeconds = seconds;
        return fault;
    }
    static Fault drop()
    {
        Fault fault;
        fault.dropSocket = true;
        return fault;
    }
    static Fault notHttp()
    {
        Fault fault;
        fault.garbage = true;
        return fault;
    }
    static Fault trickle(HttpReply reply, double interval)
    {
        Fault fault;
        fault.reply = std::move(reply);
        fault.trickleInterval = interval;
        return fault;
    }
    static Fault hold()
    {
        Fault fault;
        fault.held = true;
        return fault;
    }
};

// How the realtime endpoint greets a client.
struct WebSocketBehaviour {
    bool validateToken { true }; // unknown token: close 4003; expired: close 4001
    bool sendReady { true };
    std::int64_t heartbeatSec { 25 };
    bool replayInbox { true }; // events after the hello's cursor, then "resumeComplete"
    std::optional<int> closeAfterHello; // close with this code instead of greeting
};

// A backend for the tests on 127.0.0.1 and an ephemeral port: HTTP and the realtime WebSocket (Boost.Beast on
// one thread of its own), in-memory accounts, tokens and inbox, a log of everything received and faults on
// demand. Every connection is bounded in requests and frames and times out when idle.
//
// Built-in routes under /v1: GET /health; POST /auth/register, /auth/login, /auth/token, /auth/logout;
// GET /inbox?since=&limit=; POST /inbox/ack; the WebSocket at /v1/ws. Routes set by a test come first.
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

    // The inbox: appends an event and sends it to every greeted WebSocket. Returns its sequence number.
    std::int64_t appendInbox(std::string type, nlohmann::json payload);
    std::int64_t latestSeq() const;

    // The realtime endpoint.
    void setWebSocketBehaviour(WebSocketBehaviour);
    void pushFrame(std::string text); // to every open connection
    void closeWebSockets(int code); // with a close frame
    void dropWebSockets(); // the TCP connection goes without a close frame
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
