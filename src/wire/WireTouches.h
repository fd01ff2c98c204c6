#pragma once

#include "wire/WireCoding.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// Body of POST /friends/{friendId}/reactions. `id` is the touch's lower-case UUID, reused on retry.
struct WireReactionBody {
    std::string id;
    std::string emoji;

    nlohmann::json encode() const;
    bool operator==(const WireReactionBody&) const = default;
};

// Body of POST /friends/{friendId}/gestures, with the gesture's lower-camel-case name ("hiFive").
struct WireGestureBody {
    std::string id;
    std::string gesture;

    nlohmann::json encode() const;
    bool operator==(const WireGestureBody&) const = default;
};

// Body of POST /friends/{friendId}/bubbles.
struct WireBubbleBody {
    std::string id;
    std::string text;

    nlohmann::json encode() const;
    bool operator==(const WireBubbleBody&) const = default;
};

// The answer of the three touch requests.
struct WireTouchOut {
    static constexpr std::string_view kTypeName { "WireTouchOut" };

    std::string id;
    std::int64_t seq { 0 };
    std::string createdAt;

    static core::Expected<WireTouchOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireTouchOut&) const = default;
};

// Body of POST /inbox/seen; an empty list is still written.
struct WireInboxSeenBody {
    std::vector<std::string> eventIds;

    nlohmann::json encode() const;
    bool operator==(const WireInboxSeenBody&) const = default;
};

// One entry of `seen`.
struct WireSeenItem {
    static constexpr std::string_view kTypeName { "WireSeenItem" };

    std::string eventId;
    std::string seenAt;

    static core::Expected<WireSeenItem, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireSeenItem&) const = default;
};

// The answer of POST /inbox/seen.
struct WireInboxSeenOut {
    static constexpr std::string_view kTypeName { "WireInboxSeenOut" };

    std::vector<WireSeenItem> seen;
    std::vector<std::string> unknownIds;

    static core::Expected<WireInboxSeenOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInboxSeenOut&) const = default;
};

// How many inbox events were marked read.
struct WireReadOut {
    static constexpr std::string_view kTypeName { "WireReadOut" };

    std::int64_t readCount { 0 };

    static core::Expected<WireReadOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireReadOut&) const = default;
};

} // namespace vidar
