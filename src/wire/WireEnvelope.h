#pragma once

#include "wire/JSONValue.h"
#include "wire/WireCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// One frame of the realtime channel. Decoded leniently: only `t` is required; every other member falls back
// to its default when it is missing, null or of the wrong type, so one odd member never costs the frame.
struct WireEnvelope {
    static constexpr std::string_view kTypeName { "WireEnvelope" };

    std::string t;
    std::string ch { "sys" };
    std::optional<std::int64_t> seq;
    std::optional<std::string> id;
    std::optional<std::string> ts;
    JSONValue d { JSONValue::Object {} };

    // The envelope of one frame text; nothing when the text is not JSON, not an object or has no text "t".
    static std::optional<WireEnvelope> parse(std::string_view text);
    static core::Expected<WireEnvelope, WireDecodeError> decode(const nlohmann::json&);

    // `d` read as a body type; nothing when it does not decode.
    template <WireDecodable T> std::optional<T> body() const { return d.decoded<T>(); }

    bool operator==(const WireEnvelope&) const = default;
};

// The body of "ready".
struct WireReady {
    static constexpr std::string_view kTypeName { "WireReady" };

    std::string connectionId;
    std::int64_t heartbeatSec { 0 };
    std::vector<std::string> channels;
    std::string circleId;

    static core::Expected<WireReady, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireReady&) const = default;
};

// The body of "ping": the server's timestamp, echoed in the answering "pong".
struct WirePing {
    static constexpr std::string_view kTypeName { "WirePing" };

    std::optional<std::string> ts;

    static core::Expected<WirePing, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WirePing&) const = default;
};

// The body of "backfillViaRest": fetch the inbox over REST from `sinceSeq`.
struct WireBackfill {
    static constexpr std::string_view kTypeName { "WireBackfill" };

    std::int64_t sinceSeq { 0 };
    std::optional<std::string> reason;

    static core::Expected<WireBackfill, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireBackfill&) const = default;
};

// The body of "resumeComplete".
struct WireResumeComplete {
    static constexpr std::string_view kTypeName { "WireResumeComplete" };

    std::int64_t upToSeq { 0 };

    static core::Expected<WireResumeComplete, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireResumeComplete&) const = default;
};

// The body of "close": the code with which the client is to end the connection.
struct WireCloseFrame {
    static constexpr std::string_view kTypeName { "WireCloseFrame" };

    std::int64_t code { 0 };
    std::optional<std::string> reason;

    static core::Expected<WireCloseFrame, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireCloseFrame&) const = default;
};

} // namespace vidar
