#pragma once

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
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
    std::chrono::steady_clock::time_point receivedAt; // when the server had read it whole

    std::optional<std::string> header(std::string_view name) const;
    nlohmann::json jsonBody() const; // null when the body is not JSON
    // The first value of a query item, percent-decoded ("+" is a space); none when the item is missing.
    std::optional<std::string> queryValue(std::string_view name) const;
    // The path's segments after `prefix` ("/rooms/r%201/join" after "/rooms" gives "r 1", "join"), each
    // percent-decoded; none when the path does not start with the prefix.
    std::optional<std::vector<std::string>> segmentsAfter(std::string_view prefix) const;
};

// "%41+b" -> "A b"; a "%" not followed by two hexadecimal digits stays as it is.
std::string percentDecoded(std::string_view text, bool plusIsSpace);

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

// A latch a test opens: an answer held behind it waits until release() (or the server's end).
class Gate {
public:
    void release() { m_released = true; }
    bool isReleased() const { return m_released; }

private:
    std::atomic<bool> m_released { false };
};

// What to do with the next matching request instead of answering it normally.
struct Fault {
    std::optional<HttpReply> reply; // answer this
    double delaySeconds { 0 }; // wait this long first
    bool dropSocket { false }; // close the connection without answering
    bool garbage { false }; // answer bytes that are not HTTP
    double trickleInterval { 0 }; // send the body one byte at a time, this far apart
    // Handle the request as usual (the service keeps its effect), then close the connection without the
    // answer: the client cannot tell whether anything happened.
    bool loseAnswer { false };
    // Keep the answer until the gate opens.
    std::shared_ptr<Gate> gate;
    bool held { false }; // answer only once the test calls LoopbackServer::releaseHeld()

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
    static Fault lostAnswer()
    {
        Fault fault;
        fault.loseAnswer = true;
        return fault;
    }
    static Fault hold()
    {
        Fault fault;
        fault.held = true;
        return fault;
    }
    static Fault hold(std::shared_ptr<Gate> gate)
    {
        Fault fault;
        fault.gate = std::move(gate);
        return fault;
    }
    static Fault trickle(HttpReply reply, double interval)
    {
        Fault fault;
        fault.reply = std::move(reply);
        fault.trickleInterval = interval;
        return fault;
    }
};

} // namespace test
