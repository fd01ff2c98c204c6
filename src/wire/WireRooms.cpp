#include "wire/WireRooms.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;
using wire::putIfPresent;

nlohmann::json WireCreateRoomBody::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "activity", activity);
    putIfPresent(json, "inviteeId", inviteeId);
    putIfPresent(json, "customLabel", customLabel);
    putIfPresent(json, "topic", topic);
    putIfPresent(json, "openDoor", openDoor);
    putIfPresent(json, "invite", invite);
    return json;
}

nlohmann::json WireDeclineBody::encode() const
{
    auto json = nlohmann::json::object();
    putIfPresent(json, "reason", reason);
    return json;
}

nlohmann::json WireInviteToRoomBody::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "userIds", userIds);
    return json;
}

nlohmann::json WireInRoomBody::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "value", value);
    return json;
}

core::Expected<WireRoomOut, WireDecodeError> WireRoomOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoomOut out {
        .roomId = reader.required<std::string>("roomId"),
        .pairId = reader.optional<std::string>("pairId"),
        .status = reader.required<std::string>("status"),
        .activity = reader.required<std::string>("activity"),
        .customLabel = reader.optional<std::string>("customLabel"),
        .topic = reader.optional<std::string>("topic"),
        .openDoor = reader.optional<bool>("openDoor"),
        .inviterId = reader.required<std::string>("inviterId"),
        .inviteeId = reader.optional<std::string>("inviteeId"),
        .expiresAt = reader.optional<std::string>("expiresAt"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireTransitionOut, WireDecodeError> WireTransitionOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireTransitionOut out {
        .roomId = reader.required<std::string>("roomId"),
        .status = reader.required<std::string>("status"),
        .expiresAt = reader.optional<std::string>("expiresAt"),
        .seq = reader.optional<std::int64_t>("seq"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireKnockOut, WireDecodeError> WireKnockOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireKnockOut out {
        .roomId = reader.required<std::string>("roomId"),
        .delivered = reader.required<bool>("delivered"),
        .seq = reader.optional<std::int64_t>("seq"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireParticipant, WireDecodeError> WireParticipant::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireParticipant participant {
        .userId = reader.required<std::string>("userId"),
        .role = reader.required<std::string>("role"),
    };
    return reader.finish(std::move(participant));
}

core::Expected<WireRoomState, WireDecodeError> WireRoomState::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoomState state {
        .roomId = reader.required<std::string>("roomId"),
        .pairId = reader.optional<std::string>("pairId"),
        .status = reader.required<std::string>("status"),
        .activity = reader.required<std::string>("activity"),
        .topic = reader.optional<std::string>("topic"),
        .customLabel = reader.optional<std::string>("customLabel"),
        .openDoor = reader.optional<bool>("openDoor"),
        .participants = reader.optional<std::vector<WireParticipant>>("participants"),
        .invited = reader.optional<std::vector<std::string>>("invited"),
        .startedAt = reader.optional<std::string>("startedAt"),
        .seq = reader.optional<std::int64_t>("seq"),
    };
    return reader.finish(std::move(state));
}

core::Expected<WireRoomListItem, WireDecodeError> WireRoomListItem::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoomListItem item {
        .roomId = reader.required<std::string>("roomId"),
        .pairId = reader.optional<std::string>("pairId"),
        .status = reader.required<std::string>("status"),
        .activity = reader.required<std::string>("activity"),
        .role = reader.required<std::string>("role"),
        .partnerId = reader.optional<std::string>("partnerId"),
        .startedAt = reader.optional<std::string>("startedAt"),
        .expiresAt = reader.optional<std::string>("expiresAt"),
    };
    return reader.finish(std::move(item));
}

core::Expected<WireRoomList, WireDecodeError> WireRoomList::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoomList list { .items = reader.required<std::vector<WireRoomListItem>>("items") };
    return reader.finish(std::move(list));
}

core::Expected<WireInRoomOut, WireDecodeError> WireInRoomOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInRoomOut out {
        .roomId = reader.required<std::string>("roomId"),
        .type = reader.required<std::string>("type"),
        .value = reader.required<std::string>("value"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireInRoomEvent, WireDecodeError> WireInRoomEvent::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInRoomEvent event {
        .roomId = reader.required<std::string>("roomId"),
        .fromFriend = reader.required<std::string>("fromFriend"),
        .value = reader.required<std::string>("value"),
    };
    return reader.finish(std::move(event));
}

} // namespace vidar
