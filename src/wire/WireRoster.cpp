#include "wire/WireRoster.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;

core::Expected<WireFriendCard, WireDecodeError> WireFriendCard::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireFriendCard card {
        .friendId = reader.required<std::string>("friendId"),
        .handle = reader.optional<std::string>("handle"),
        .displayName = reader.optional<std::string>("displayName"),
        .tagline = reader.optional<std::string>("tagline"),
        .tags = reader.required<std::vector<std::string>>("tags"),
        .appearanceVersion = reader.required<std::int64_t>("appearanceVersion"),
        .inCircle = reader.required<bool>("inCircle"),
        .addedAt = reader.required<std::string>("addedAt"),
        .bot = reader.optional<bool>("bot"),
    };
    return reader.finish(std::move(card));
}

core::Expected<WireRoster, WireDecodeError> WireRoster::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoster roster {
        .circleLimit = reader.required<std::int64_t>("circleLimit"),
        .circleId = reader.required<std::string>("circleId"),
        .items = reader.required<std::vector<WireFriendCard>>("items"),
        .nextCursor = reader.optional<std::string>("nextCursor"),
    };
    return reader.finish(std::move(roster));
}

nlohmann::json WireCirclePatch::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "inCircle", inCircle);
    return json;
}

} // namespace vidar
