#pragma once

#include "wire/JSONValue.h"
#include "wire/WireCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// One durable event of the owner's inbox as GET /inbox lists it. A missing payload reads as an empty object;
// a "readAt" that is missing, null or not a string reads as absent.
struct WireInboxItem {
    static constexpr std::string_view kTypeName { "WireInboxItem" };

    std::string id;
    std::int64_t seq { 0 };
    std::string type;
    std::string from;
    JSONValue payload { JSONValue::Object {} };
    std::string createdAt;
    std::optional<std::string> readAt;

    static core::Expected<WireInboxItem, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInboxItem&) const = default;
};

// The answer of GET /inbox: one page.
struct WireInboxPage {
    static constexpr std::string_view kTypeName { "WireInboxPage" };

    std::vector<WireInboxItem> items;
    std::optional<std::int64_t> nextCursor;
    std::int64_t latestSeq { 0 };

    static core::Expected<WireInboxPage, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInboxPage&) const = default;
};

// Body of POST /inbox/ack.
struct WireAckBody {
    std::int64_t seq { 0 };

    nlohmann::json encode() const;
    bool operator==(const WireAckBody&) const = default;
};

// The answer of POST /inbox/ack.
struct WireAckOut {
    static constexpr std::string_view kTypeName { "WireAckOut" };

    std::int64_t cursor { 0 };

    static core::Expected<WireAckOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireAckOut&) const = default;
};

} // namespace vidar
