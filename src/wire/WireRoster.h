#pragma once

#include "wire/WireCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// One friend of the owner. An absent `bot` is not the same value as false.
struct WireFriendCard {
    static constexpr std::string_view kTypeName { "WireFriendCard" };

    std::string friendId;
    std::optional<std::string> handle;
    std::optional<std::string> displayName;
    std::optional<std::string> tagline;
    std::vector<std::string> tags;
    std::int64_t appearanceVersion { 0 };
    bool inCircle { false };
    std::string addedAt;
    std::optional<bool> bot;

    static core::Expected<WireFriendCard, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireFriendCard&) const = default;
};

// The answer of GET /friends. One malformed item fails the whole roster.
struct WireRoster {
    static constexpr std::string_view kTypeName { "WireRoster" };

    std::int64_t circleLimit { 0 };
    std::string circleId;
    std::vector<WireFriendCard> items;
    std::optional<std::string> nextCursor;

    static core::Expected<WireRoster, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireRoster&) const = default;
};

// Body of PATCH /friends/{friendId}: move the friend into (true) or out of (false) the circle.
struct WireCirclePatch {
    bool inCircle { false };

    nlohmann::json encode() const;
    bool operator==(const WireCirclePatch&) const = default;
};

} // namespace vidar
