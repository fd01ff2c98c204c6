/*
 * Builds the body for sending a friend request and decodes the answers about requests, accepted
 * friends and user searches. Each decode reads its members by key through an ObjectReader and
 * hands the filled struct to finish, which answers with the value or the error. Lists decode their
 * items through the item type's own decode, so an item's schema is kept in one place.
 */
#include "wire/WireFriendRequests.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::putIfPresent;

namespace wire {

// Takes the two values rather than a body struct, so any body that names a person by these keys
// can share it.
nlohmann::json encodePersonBody(
    const std::optional<std::string>& handle, const std::optional<std::string>& userId)
{
    // Starts from an explicit object because a default nlohmann::json is null: with neither value
    // given the body must be {} and not null.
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
    // Designated initializers have to follow the order in which the struct declares its members,
    // so moving a field in the header means moving it here too. `direction` and `status` stay
    // plain text: a word unknown to the client still decodes, and the code that uses it has to
    // cope.
    WireFriendRequestOut out {
        .requestId = reader.required<std::string>("requestId"),
        .direction = reader.required<std::string>("direction"),
        .status = reader.required<std::string>("status"),
        .handle = reader.optional<std::string>("handle"),
        .createdAt = reader.required<std::string>("createdAt"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireRequestUser, WireDecodeError> WireRequestUser::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // `tags` is required and `tagline` is not: a person without tags is expected to come with an
    // empty list.
    WireRequestUser user {
        .userId = reader.required<std::string>("userId"),
        .handle = reader.optional<std::string>("handle"),
        .displayName = reader.optional<std::string>("displayName"),
        .tagline = reader.optional<std::string>("tagline"),
        .tags = reader.required<std::vector<std::string>>("tags"),
        .appearanceVersion = reader.required<std::int64_t>("appearanceVersion"),
    };
    return reader.finish(std::move(user));
}

core::Expected<WireFriendRequestItem, WireDecodeError> WireFriendRequestItem::decode(
    const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // `createdAt` is kept as the text received, so a malformed date does not fail the item;
    // WireDate::parseISO8601 reports it when the text is read as a time. `user` is decoded by
    // WireRequestUser and may be absent.
    WireFriendRequestItem item {
        .requestId = reader.required<std::string>("requestId"),
        .direction = reader.required<std::string>("direction"),
        .status = reader.required<std::string>("status"),
        .createdAt = reader.required<std::string>("createdAt"),
        .handle = reader.optional<std::string>("handle"),
        .user = reader.optional<WireRequestUser>("user"),
    };
    return reader.finish(std::move(item));
}

core::Expected<WireFriendRequestList, WireDecodeError> WireFriendRequestList::decode(
    const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // `items` is required, so a page with nothing on it needs an empty list. `nextCursor` is
    // optional, and a page without one still decodes.
    WireFriendRequestList list {
        .items = reader.required<std::vector<WireFriendRequestItem>>("items"),
        .nextCursor = reader.optional<std::string>("nextCursor"),
    };
    return reader.finish(std::move(list));
}

core::Expected<WireFriendAccepted, WireDecodeError> WireFriendAccepted::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // Here the person's id comes under "friendId", where WireRequestUser and WireSearchItem read
    // "userId".
    WireFriendAccepted accepted {
        .friendId = reader.required<std::string>("friendId"),
        .handle = reader.optional<std::string>("handle"),
        .displayName = reader.optional<std::string>("displayName"),
        .tagline = reader.optional<std::string>("tagline"),
        .tags = reader.required<std::vector<std::string>>("tags"),
        .appearanceVersion = reader.required<std::int64_t>("appearanceVersion"),
        .inCircle = reader.required<bool>("inCircle"),
        .addedAt = reader.required<std::string>("addedAt"),
    };
    return reader.finish(std::move(accepted));
}

core::Expected<WireSearchItem, WireDecodeError> WireSearchItem::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // `bot` stays an optional so that an absent flag can be told from an explicit false.
    // `relation` is required but, being plain text, is not checked against a list of known words.
    WireSearchItem item {
        .userId = reader.required<std::string>("userId"),
        .handle = reader.optional<std::string>("handle"),
        .displayName = reader.optional<std::string>("displayName"),
        .tagline = reader.optional<std::string>("tagline"),
        .appearanceVersion = reader.required<std::int64_t>("appearanceVersion"),
        .relation = reader.required<std::string>("relation"),
        .bot = reader.optional<bool>("bot"),
    };
    return reader.finish(std::move(item));
}

core::Expected<WireSearchResponse, WireDecodeError> WireSearchResponse::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireSearchResponse response {
        .items = reader.required<std::vector<WireSearchItem>>("items"),
        .nextCursor = reader.optional<std::string>("nextCursor"),
    };
    return reader.finish(std::move(response));
}

} // namespace vidar
