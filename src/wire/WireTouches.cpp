#include "wire/WireTouches.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;

static nlohmann::json encodeTouch(const std::string& id, const char* key, const std::string& value)
{
    auto json = nlohmann::json::object();
    put(json, "id", id);
    put(json, key, value);
    return json;
}

nlohmann::json WireReactionBody::encode() const
{
    return encodeTouch(id, "emoji", emoji);
}

nlohmann::json WireGestureBody::encode() const
{
    return encodeTouch(id, "gesture", gesture);
}

nlohmann::json WireBubbleBody::encode() const
{
    return encodeTouch(id, "text", text);
}

core::Expected<WireTouchOut, WireDecodeError> WireTouchOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireTouchOut out {
        .id = reader.required<std::string>("id"),
        .seq = reader.required<std::int64_t>("seq"),
        .createdAt = reader.required<std::string>("createdAt"),
    };
    return reader.finish(std::move(out));
}

nlohmann::json WireInboxSeenBody::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "eventIds", eventIds);
    return json;
}

core::Expected<WireSeenItem, WireDecodeError> WireSeenItem::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireSeenItem item {
        .eventId = reader.required<std::string>("eventId"),
        .seenAt = reader.required<std::string>("seenAt"),
    };
    return reader.finish(std::move(item));
}

core::Expected<WireInboxSeenOut, WireDecodeError> WireInboxSeenOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInboxSeenOut out {
        .seen = reader.required<std::vector<WireSeenItem>>("seen"),
        .unknownIds = reader.required<std::vector<std::string>>("unknownIds"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireReadOut, WireDecodeError> WireReadOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireReadOut out { .readCount = reader.required<std::int64_t>("readCount") };
    return reader.finish(std::move(out));
}

} // namespace vidar
