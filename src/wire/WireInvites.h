#pragma once

#include "wire/WireCoding.h"
#include "wire/WireProfile.h"
#include "wire/WireRoster.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// Body of POST /invites.
struct WireInviteBody {
    std::string scope;
    std::int64_t maxUses { 0 };
    std::int64_t ttlHours { 0 };

    nlohmann::json encode() const;
    bool operator==(const WireInviteBody&) const = default;
};

// The answer of POST /invites.
struct WireInviteOut {
    static constexpr std::string_view kTypeName { "WireInviteOut" };

    std::string code;
    std::string url;
    std::string scope;
    std::int64_t maxUses { 0 };
    std::int64_t uses { 0 };
    std::string expiresAt;
    std::string createdAt;

    static core::Expected<WireInviteOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInviteOut&) const = default;
};

// The person who made an invitation, as shown to the one invited.
struct WireInviteInviter {
    static constexpr std::string_view kTypeName { "WireInviteInviter" };

    std::string userId;
    std::optional<std::string> handle;
    std::optional<std::string> displayName;
    std::int64_t appearanceVersion { 0 };
    std::optional<WireAppearance> appearance;

    static core::Expected<WireInviteInviter, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInviteInviter&) const = default;
};

// The answer of GET /invites/{code}.
struct WireInvitePreview {
    static constexpr std::string_view kTypeName { "WireInvitePreview" };

    std::string code;
    std::string scope;
    WireInviteInviter invitedBy;
    bool valid { false };
    std::string expiresAt;

    static core::Expected<WireInvitePreview, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInvitePreview&) const = default;
};

// The answer of POST /invites/{code}/accept.
struct WireInviteAccepted {
    static constexpr std::string_view kTypeName { "WireInviteAccepted" };

    WireFriendCard friend_;

    static core::Expected<WireInviteAccepted, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInviteAccepted&) const = default;
};

// Body of POST /blocks, built by name with both members given. Both are stored unchanged; an absent one is
// left out.
struct WireBlockBody {
    std::optional<std::string> handle;
    std::optional<std::string> userId;

    nlohmann::json encode() const;
    bool operator==(const WireBlockBody&) const = default;
};

// One block, as answered on creation and as listed.
struct WireBlockOut {
    static constexpr std::string_view kTypeName { "WireBlockOut" };

    std::string userId;
    std::optional<std::string> handle;
    std::string blockedAt;

    static core::Expected<WireBlockOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireBlockOut&) const = default;
};

// The answer of GET /blocks: one page.
struct WireBlockList {
    static constexpr std::string_view kTypeName { "WireBlockList" };

    std::vector<WireBlockOut> items;
    std::optional<std::string> nextCursor;

    static core::Expected<WireBlockList, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireBlockList&) const = default;
};

} // namespace vidar
