#pragma once

#include "wire/WireCoding.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// Body of POST /rooms. A pair carries activity and inviteeId (and a label when given); a group room carries
// activity, topic when given, and always openDoor and invite. Absent members are left out, never null.
struct WireCreateRoomBody {
    std::string activity;
    std::optional<std::string> inviteeId;
    std::optional<std::string> customLabel;
    std::optional<std::string> topic;
    std::optional<bool> openDoor;
    std::optional<std::vector<std::string>> invite;

    nlohmann::json encode() const;
    bool operator==(const WireCreateRoomBody&) const = default;
};

// Body of POST /rooms/{roomId}/decline; without a reason it is {}.
struct WireDeclineBody {
    std::optional<std::string> reason;

    nlohmann::json encode() const;
    bool operator==(const WireDeclineBody&) const = default;
};

// Body of POST /rooms/{roomId}/invite; an empty list is still written.
struct WireInviteToRoomBody {
    std::vector<std::string> userIds;

    nlohmann::json encode() const;
    bool operator==(const WireInviteToRoomBody&) const = default;
};

// Body of the three in-room POSTs: the emoji, gesture name or bubble text.
struct WireInRoomBody {
    std::string value;

    nlohmann::json encode() const;
    bool operator==(const WireInRoomBody&) const = default;
};

// The answer of POST /rooms and POST /rooms/{roomId}/invite.
struct WireRoomOut {
    static constexpr std::string_view kTypeName { "WireRoomOut" };

    std::string roomId;
    std::optional<std::string> pairId;
    std::string status;
    std::string activity;
    std::optional<std::string> customLabel;
    std::optional<std::string> topic;
    std::optional<bool> openDoor;
    std::string inviterId;
    std::optional<std::string> inviteeId;
    std::optional<std::string> expiresAt;

    static core::Expected<WireRoomOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireRoomOut&) const = default;
};

// The answer of decline, cancel, revive and leave.
struct WireTransitionOut {
    static constexpr std::string_view kTypeName { "WireTransitionOut" };

    std::string roomId;
    std::string status;
    std::optional<std::string> expiresAt;
    std::optional<std::int64_t> seq;

    static core::Expected<WireTransitionOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireTransitionOut&) const = default;
};

// The answer of POST /rooms/{roomId}/knock.
struct WireKnockOut {
    static constexpr std::string_view kTypeName { "WireKnockOut" };

    std::string roomId;
    bool delivered { false };
    std::optional<std::int64_t> seq;

    static core::Expected<WireKnockOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireKnockOut&) const = default;
};

// One person inside a room.
struct WireParticipant {
    static constexpr std::string_view kTypeName { "WireParticipant" };

    std::string userId;
    std::string role;

    static core::Expected<WireParticipant, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireParticipant&) const = default;
};

// The answer of GET /rooms/{roomId}, POST /rooms/{roomId}/join and POST /rooms/{roomId}/accept.
struct WireRoomState {
    static constexpr std::string_view kTypeName { "WireRoomState" };

    std::string roomId;
    std::optional<std::string> pairId;
    std::string status;
    std::string activity;
    std::optional<std::string> topic;
    std::optional<std::string> customLabel;
    std::optional<bool> openDoor;
    std::optional<std::vector<WireParticipant>> participants;
    std::optional<std::vector<std::string>> invited;
    std::optional<std::string> startedAt;
    std::optional<std::int64_t> seq;

    static core::Expected<WireRoomState, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireRoomState&) const = default;
};

// One entry of GET /rooms.
struct WireRoomListItem {
    static constexpr std::string_view kTypeName { "WireRoomListItem" };

    std::string roomId;
    std::optional<std::string> pairId;
    std::string status;
    std::string activity;
    std::string role;
    std::optional<std::string> partnerId;
    std::optional<std::string> startedAt;
    std::optional<std::string> expiresAt;

    static core::Expected<WireRoomListItem, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireRoomListItem&) const = default;
};

// The answer of GET /rooms.
struct WireRoomList {
    static constexpr std::string_view kTypeName { "WireRoomList" };

    std::vector<WireRoomListItem> items;

    static core::Expected<WireRoomList, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireRoomList&) const = default;
};

// The answer of the three in-room POSTs.
struct WireInRoomOut {
    static constexpr std::string_view kTypeName { "WireInRoomOut" };

    std::string roomId;
    std::string type;
    std::string value;

    static core::Expected<WireInRoomOut, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInRoomOut&) const = default;
};

// "d" of the realtime frames "inRoomReaction", "inRoomGesture" and "inRoomBubble"; only the frame type says
// which kind `value` is.
struct WireInRoomEvent {
    static constexpr std::string_view kTypeName { "WireInRoomEvent" };

    std::string roomId;
    std::string fromFriend;
    std::string value;

    static core::Expected<WireInRoomEvent, WireDecodeError> decode(const nlohmann::json&);
    bool operator==(const WireInRoomEvent&) const = default;
};

} // namespace vidar
