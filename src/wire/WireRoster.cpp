#include "wire/WireRoster.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;

core::Expected<WireFriendCard, WireDecodeError> WireFriendCard::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireFriendCard card {
        reader.required<std::string>("friendId"),
        reader.optional<std::string>("handle"),
        reader.optional<std::string>("displayName"),
        reader.optional<std::string>("tagline"),
        reader.required<std::vector<std::string>>("tags"),
        reader.required<std::int64_t>("appearanceVersion"),
        reader.required<bool>("inCircle"),
        reader.required<std::string>("addedAt"),
        reader.optional<bool>("bot"),
    };
    return reader.finish(std::move(card));
}

core::Expected<WireRoster, WireDecodeError> WireRoster::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRoster roster {
        reader.required<std::int64_t>("circleLimit"),
        reader.required<std::string>("circleId"),
        reader.required<std::vector<WireFriendCard>>("items"),
        reader.optional<std::string>("nextCursor"),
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
