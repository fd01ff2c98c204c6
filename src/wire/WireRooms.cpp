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
        reader.required<std::string>("roomId"),
        reader.optional<std::string>("pairId"),
        reader.required<std::string>("status"),
        reader.required<std::string>("activity"),
        reader.optional<std::string>("customLabel"),
        reader.optional<std::string>("topic"),
        reader.optional<bool>("openDoor"),
        reader.required<std::string>("inviterId"),
        reader.optional<std::string>("inviteeId"),
        reader.optional<std::string>("expiresAt"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireTransitionOut, WireDecodeError> WireTransitionOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireTransitionOut out {
        reader.required<std::string>("roomId"),
        reader.required<std::string>("status"),
        reader.optional<std::string>("expiresAt"),
        reader.optional<std::int64_t>("seq"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireKnockOut, WireDecodeError> WireKnockOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireKnockOut out {
        reader.required<std::string>("roomId"),
        reader.required<bool>("delivered"),
        reader.optional<std::int64_t>("seq"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireParticipant, WireDecodeError> WireParticipant::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireParticipant participant {
        reader.required<std::string>("userId"),
        reader.required<std::string>("role"),
    };
    return reader.finish(std::move(participant));
}

core::Expected<WireRoomState, WireDecodeError> WireRoomState::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoomState state {
        reader.required<std::string>("roomId"),
        reader.optional<std::string>("pairId"),
        reader.required<std::string>("status"),
        reader.required<std::string>("activity"),
        reader.optional<std::string>("topic"),
        reader.optional<std::string>("customLabel"),
        reader.optional<bool>("openDoor"),
        reader.optional<std::vector<WireParticipant>>("participants"),
        reader.optional<std::vector<std::string>>("invited"),
        reader.optional<std::string>("startedAt"),
        reader.optional<std::int64_t>("seq"),
    };
    return reader.finish(std::move(state));
}

core::Expected<WireRoomListItem, WireDecodeError> WireRoomListItem::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoomListItem item {
        reader.required<std::string>("roomId"),
        reader.optional<std::string>("pairId"),
        reader.required<std::string>("status"),
        reader.required<std::string>("activity"),
        reader.required<std::string>("role"),
        reader.optional<std::string>("partnerId"),
        reader.optional<std::string>("startedAt"),
        reader.optional<std::string>("expiresAt"),
    };
    return reader.finish(std::move(item));
}

core::Expected<WireRoomList, WireDecodeError> WireRoomList::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoomList list { reader.required<std::vector<WireRoomListItem>>("items") };
    return reader.finish(std::move(list));
}

core::Expected<WireInRoomOut, WireDecodeError> WireInRoomOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInRoomOut out {
        reader.required<std::string>("roomId"),
        reader.required<std::string>("type"),
        reader.required<std::string>("value"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireInRoomEvent, WireDecodeError> WireInRoomEvent::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInRoomEvent event {
        reader.required<std::string>("roomId"),
        reader.required<std::string>("fromFriend"),
        reader.required<std::string>("value"),
    };
    return reader.finish(std::move(event));
}

} // namespace vidar
