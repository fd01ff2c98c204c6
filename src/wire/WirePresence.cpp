/*
 * Writes the heartbeat body and reads the presence messages that come back, over REST or as
 * realtime frames. The body carries its mood as a MoodPatch from constructor to encode, because an
 * optional string could not tell "leave it" from "remove it". Both transports share the item and
 * pair decoders and differ in the envelope: the frames bring friends and pairs separately, the
 * REST answer brings them together.
 */
#include "wire/WirePresence.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;
using wire::putIfPresent;

// The kind decides, not the text: a set patch with an empty text returns an engaged optional
// holding "". Since keep and clear both return nothing, a caller who must tell them apart has to
// ask kind().
std::optional<std::string> WireHeartbeatBody::MoodPatch::mood() const
{
    if (m_case == Case::set)
        return m_text;
    return std::nullopt;
}

// This overload cannot produce a clear patch: std::nullopt for the mood means keep. Removing the
// mood takes the overload with a MoodPatch.
WireHeartbeatBody::WireHeartbeatBody(std::string state, std::optional<std::string> now, bool music,
    std::optional<std::string> mood, std::optional<std::string> tz)
    : state(std::move(state))
    , now(std::move(now))
    , music(music)
    , moodPatch(mood ? MoodPatch::set(std::move(*mood)) : MoodPatch::keep())
    , tz(std::move(tz))
{
}

WireHeartbeatBody::WireHeartbeatBody(std::string state, std::optional<std::string> now, bool music,
    MoodPatch moodPatch, std::optional<std::string> tz)
    : state(std::move(state))
    , now(std::move(now))
    , music(music)
    , moodPatch(std::move(moodPatch))
    , tz(std::move(tz))
{
}

nlohmann::json WireHeartbeatBody::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "state", state);
    put(json, "music", music);
    putIfPresent(json, "now", now);
    // For example, set("") writes "mood": "", keep writes no "mood" key, and clear writes "mood":
    // null.
    switch (moodPatch.kind()) {
    case MoodPatch::Case::set:
        // The dereference relies on mood() being engaged whenever the kind is set.
        put(json, "mood", *moodPatch.mood());
        break;
    case MoodPatch::Case::keep:
        break;
    case MoodPatch::Case::clear:
        // The null is assigned directly, since the key must appear in the body even though there
        // is no text.
        json["mood"] = nullptr;
        break;
    }
    putIfPresent(json, "tz", tz);
    return json;
}

core::Expected<WireHeartbeatOut, WireDecodeError> WireHeartbeatOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireHeartbeatOut out {
        .acceptedAt = reader.required<std::string>("acceptedAt"),
        .freshness = reader.required<std::string>("freshness"),
        .nextHeartbeatSec = reader.required<std::int64_t>("nextHeartbeatSec"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WirePresenceItem, WireDecodeError> WirePresenceItem::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WirePresenceItem item {
        .friendId = reader.required<std::string>("friendId"),
        .freshness = reader.required<std::string>("freshness"),
        .mode = reader.required<std::string>("mode"),
        .dim = reader.required<double>("dim"),
        .now = reader.optional<std::string>("now"),
        .music = reader.required<bool>("music"),
        .mood = reader.optional<std::string>("mood"),
        .status = reader.optional<std::string>("status"),
        .nowStatus = reader.optional<WireNowStatus>("nowStatus"),
        .nowUpdatedAt = reader.optional<std::string>("nowUpdatedAt"),
    };
    return reader.finish(std::move(item));
}

core::Expected<WirePresencePair, WireDecodeError> WirePresencePair::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WirePresencePair pair {
        .a = reader.required<std::string>("a"),
        .b = reader.required<std::string>("b"),
        .activity = reader.required<std::string>("activity"),
        .label = reader.optional<std::string>("label"),
        .startedAt = reader.required<std::string>("startedAt"),
    };
    return reader.finish(std::move(pair));
}

core::Expected<WirePresenceSnapshotWS, WireDecodeError> WirePresenceSnapshotWS::decode(
    const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // "friends" is required, so a frame without it is an error and not an empty circle.
    WirePresenceSnapshotWS snapshot { .friends = reader.required<std::vector<WirePresenceItem>>("friends") };
    return reader.finish(std::move(snapshot));
}

core::Expected<WirePairsSnapshotWS, WireDecodeError> WirePairsSnapshotWS::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WirePairsSnapshotWS snapshot { .pairs = reader.required<std::vector<WirePresencePair>>("pairs") };
    return reader.finish(std::move(snapshot));
}

core::Expected<WirePresenceSnapshotREST, WireDecodeError> WirePresenceSnapshotREST::decode(
    const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // Unlike in the pairs frame, "pairs" may be missing here. The member is a plain vector, so
    // callers cannot tell a missing list from an empty one.
    WirePresenceSnapshotREST snapshot {
        .serverTime = reader.required<std::string>("serverTime"),
        .items = reader.required<std::vector<WirePresenceItem>>("items"),
        .pairs
        = reader.optional<std::vector<WirePresencePair>>("pairs").value_or(std::vector<WirePresencePair> {}),
    };
    return reader.finish(std::move(snapshot));
}

} // namespace vidar
