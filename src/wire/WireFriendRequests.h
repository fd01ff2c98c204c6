#pragma once

#include "wire/WireCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// Body of POST /friend-requests, built by name with both members given. Both are stored unchanged; an absent
// one is left out, so a body with neither is {}.
struct WireFriendRequestBody {
    std::optional<std::string> handle;
    std::optional<std::string> userId;

    nlohmann::json encode() const;
    bool operator==(const WireFriendRequestBody&) const = default;
};

// The answer of POST /friend-requests.
struct WireFriendRequestOut {
    static constexpr std::string_view kTypeName { "WireFriendRequestOut" };

    std::string requestId;
    std::string direction;
    std::string status;
    std::optional<std::string> handle;
    std::string createdAt;

    static core::Expected<WireFriendRequestOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireFriendRequestOut&) const = default;
};

// The other person of a listed request.
struct WireRequestUser {
    static constexpr std::string_view kTypeName { "WireRequestUser" };

    std::string userId;
    std::optional<std::string> handle;
    std::optional<std::string> displayName;
    std::optional<std::string> tagline;
    std::vector<std::string> tags;
    std::int64_t appearanceVersion { 0 };

    static core::Expected<WireRequestUser, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireRequestUser&) const = default;
};

// One request in a list.
struct WireFriendRequestItem {
    static constexpr std::string_view kTypeName { "WireFriendRequestItem" };

    std::string requestId;
    std::string direction;
    std::string status;
    std::string createdAt;
    std::optional<std::string> handle;
    std::optional<WireRequestUser> user;

    static core::Expected<WireFriendRequestItem, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireFriendRequestItem&) const = default;
};

// The answer of GET /friend-requests: one page.
struct WireFriendRequestList {
    static constexpr std::string_view kTypeName { "WireFriendRequestList" };

    std::vector<WireFriendRequestItem> items;
    std::optional<std::string> nextCursor;

    static core::Expected<WireFriendRequestList, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireFriendRequestList&) const = default;
};

// The answer of POST /friend-requests/{requestId}/accept: the new friend, a roster card without `bot`.
struct WireFriendAccepted {
    static constexpr std::string_view kTypeName { "WireFriendAccepted" };

    std::string friendId;
    std::optional<std::string> handle;
    std::optional<std::string> displayName;
    std::optional<std::string> tagline;
    std::vector<std::string> tags;
    std::int64_t appearanceVersion { 0 };
    bool inCircle { false };
    std::string addedAt;

    static core::Expected<WireFriendAccepted, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireFriendAccepted&) const = default;
};

// One user found by a search.
struct WireSearchItem {
    static constexpr std::string_view kTypeName { "WireSearchItem" };

    std::string userId;
    std::optional<std::string> handle;
    std::optional<std::string> displayName;
    std::optional<std::string> tagline;
    std::int64_t appearanceVersion { 0 };
    std::string relation;
    std::optional<bool> bot;

    static core::Expected<WireSearchItem, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireSearchItem&) const = default;
};

// The answer of GET /users/search: one page.
struct WireSearchResponse {
    static constexpr std::string_view kTypeName { "WireSearchResponse" };

    std::vector<WireSearchItem> items;
    std::optional<std::string> nextCursor;

    static core::Expected<WireSearchResponse, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireSearchResponse&) const = default;
};

} // namespace vidar
