/*
 * Reads and writes a now-status on three nested levels: elements within a status, and the status
 * within the service's answer. Each encode mirrors its decode key for key, so a key changed on one
 * side has to change on the other.
 */
#include "wire/WireNowStatus.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;
using wire::putIfPresent;

core::Expected<WireNowElement, WireDecodeError> WireNowElement::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireNowElement element {
        .key = reader.required<std::string>("key"),
        .text = reader.optional<std::string>("text"),
    };
    return reader.finish(std::move(element));
}

nlohmann::json WireNowElement::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "key", key);
    putIfPresent(json, "text", text);
    return json;
}

core::Expected<WireNowStatus, WireDecodeError> WireNowStatus::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // Only the activity is required: {"activity": {"key": "x"}} decodes with the other four
    // absent, while {"mood": {"key": "x"}} fails.
    WireNowStatus status {
        .activity = reader.required<WireNowElement>("activity"),
        .availability = reader.optional<WireNowElement>("availability"),
        .mood = reader.optional<WireNowElement>("mood"),
        .intent = reader.optional<WireNowElement>("intent"),
        .place = reader.optional<WireNowElement>("place"),
    };
    return reader.finish(std::move(status));
}

nlohmann::json WireNowStatus::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "activity", activity);
    putIfPresent(json, "availability", availability);
    putIfPresent(json, "mood", mood);
    putIfPresent(json, "intent", intent);
    putIfPresent(json, "place", place);
    return json;
}

core::Expected<WireNowOut, WireDecodeError> WireNowOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // Both members are optional, so an empty object decodes to an answer without status or time.
    WireNowOut out {
        .nowStatus = reader.optional<WireNowStatus>("nowStatus"),
        .updatedAt = reader.optional<std::string>("updatedAt"),
    };
    return reader.finish(std::move(out));
}

nlohmann::json WireNowOut::encode() const
{
    auto json = nlohmann::json::object();
    // Absent members are left out rather than written as null, so a null that was read does not
    // come back as one.
    putIfPresent(json, "nowStatus", nowStatus);
    putIfPresent(json, "updatedAt", updatedAt);
    return json;
}

} // namespace vidar
