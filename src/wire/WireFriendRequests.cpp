#include "wire/WireFriendRequests.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::putIfPresent;

namespace wire {

nlohmann::json encodePersonBody(
    const std::optional<std::string>& handle, const std::optional<std::string>& userId)
{
    auto json = nlohmann::json::object();
    putIfPresent(json, "handle", handle);
    putIfPresent(json, "userId", userId);
    return json;
}

} // namespace wire

nlohmann::json WireFriendRequestBody::encode() const
{
    return wire::encodePersonBody(handle, userId);
}

core::Expected<WireFriendRequestOut, WireDecodeError> WireFriendRequestOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireFriendRequestOut out {
        reader.required<std::string>("requestId"),
        reader.required<std::string>("direction"),
        reader.required<std::string>("status"),
        reader.optional<std::string>("handle"),
        reader.required<std::string>("createdAt"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireRequestUser, WireDecodeError> WireRequestUser::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireRequestUser user {
        reader.required<std::string>("userId"),
        reader.optional<std::string>("handle"),
        reader.optional<std::string>("displayName"),
        reader.optional<std::string>("tagline"),
        reader.required<std::vector<std::string>>("tags"),
        reader.required<std::int64_t>("appearanceVersion"),
    };
    return reader.finish(std::move(user));
}

core::Expected<WireFriendRequestItem, WireDecodeError> WireFriendRequestItem::decode(
    const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireFriendRequestItem item {
        reader.required<std::string>("requestId"),
        reader.required<std::string>("direction"),
        reader.required<std::string>("status"),
        reader.required<std::string>("createdAt"),
        reader.optional<std::string>("handle"),
        reader.optional<WireRequestUser>("user"),
    };
    return reader.finish(std::move(item));
}

core::Expected<WireFriendRequestList, WireDecodeError> WireFriendRequestList::decode(
    const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireFriendRequestList list {
        reader.required<std::vector<WireFriendRequestItem>>("items"),
        reader.optional<std::string>("nextCursor"),
    };
    return reader.finish(std::move(list));
}

core::Expected<WireFriendAccepted, WireDecodeError> WireFriendAccepted::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireFriendAccepted accepted {
        reader.required<std::string>("friendId"),
        reader.optional<std::string>("handle"),
        reader.optional<std::string>("displayName"),
        reader.optional<std::string>("tagline"),
        reader.required<std::vector<std::string>>("tags"),
        reader.required<std::int64_t>("appearanceVersion"),
        reader.required<bool>("inCircle"),
        reader.required<std::string>("addedAt"),
    };
    return reader.finish(std::move(accepted));
}

core::Expected<WireSearchItem, WireDecodeError> WireSearchItem::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireSearchItem item {
        reader.required<std::string>("userId"),
        reader.optional<std::string>("handle"),
        reader.optional<std::string>("displayName"),
        reader.optional<std::string>("tagline"),
        reader.required<std::int64_t>("appearanceVersion"),
        reader.required<std::string>("relation"),
        reader.optional<bool>("bot"),
    };
    return reader.finish(std::move(item));
}

core::Expected<WireSearchResponse, WireDecodeError> WireSearchResponse::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireSearchResponse response {
        reader.required<std::vector<WireSearchItem>>("items"),
        reader.optional<std::string>("nextCursor"),
    };
    return reader.finish(std::move(response));
}

} // namespace vidar
