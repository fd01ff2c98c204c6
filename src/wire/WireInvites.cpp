/*
 * Turns the invitation and block messages into JSON and back: request bodies are only written,
 * answers only read. Each decode takes the same path, in which an ObjectReader over the JSON
 * yields the members one by one and finish returns either the filled struct or a WireDecodeError.
 * Nested messages, such as the inviter in a preview or the blocks in a list, are read by naming
 * their type as the reader's template argument.
 */
#include "wire/WireInvites.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;

nlohmann::json WireInviteBody::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "scope", scope);
    put(json, "maxUses", maxUses);
    put(json, "ttlHours", ttlHours);
    return json;
}

core::Expected<WireInviteOut, WireDecodeError> WireInviteOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // Designated initializers run in the order written and must follow the declaration order, so a
    // member moved in the header has to move here too.
    WireInviteOut out {
        .code = reader.required<std::string>("code"),
        .url = reader.required<std::string>("url"),
        .scope = reader.required<std::string>("scope"),
        .maxUses = reader.required<std::int64_t>("maxUses"),
        .uses = reader.required<std::int64_t>("uses"),
        .expiresAt = reader.required<std::string>("expiresAt"),
        .createdAt = reader.required<std::string>("createdAt"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireInviteInviter, WireDecodeError> WireInviteInviter::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // appearanceVersion is required even when no appearance comes with it.
    WireInviteInviter inviter {
        .userId = reader.required<std::string>("userId"),
        .handle = reader.optional<std::string>("handle"),
        .displayName = reader.optional<std::string>("displayName"),
        .appearanceVersion = reader.required<std::int64_t>("appearanceVersion"),
        .appearance = reader.optional<WireAppearance>("appearance"),
    };
    return reader.finish(std::move(inviter));
}

core::Expected<WireInvitePreview, WireDecodeError> WireInvitePreview::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInvitePreview preview {
        .code = reader.required<std::string>("code"),
        .scope = reader.required<std::string>("scope"),
        .invitedBy = reader.required<WireInviteInviter>("invitedBy"),
        .valid = reader.required<bool>("valid"),
        .expiresAt = reader.required<std::string>("expiresAt"),
    };
    return reader.finish(std::move(preview));
}

core::Expected<WireInviteAccepted, WireDecodeError> WireInviteAccepted::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // The member has a trailing underscore because friend is a C++ keyword; the JSON key has none.
    WireInviteAccepted accepted { .friend_ = reader.required<WireFriendCard>("friend") };
    return reader.finish(std::move(accepted));
}

nlohmann::json WireBlockBody::encode() const
{
    // Both arguments are optional strings, so swapping them would still compile.
    return wire::encodePersonBody(handle, userId);
}

core::Expected<WireBlockOut, WireDecodeError> WireBlockOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireBlockOut block {
        .userId = reader.required<std::string>("userId"),
        .handle = reader.optional<std::string>("handle"),
        .blockedAt = reader.required<std::string>("blockedAt"),
    };
    return reader.finish(std::move(block));
}

core::Expected<WireBlockList, WireDecodeError> WireBlockList::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // A page without blocks still needs its "items" key; only the cursor may be absent.
    WireBlockList list {
        .items = reader.required<std::vector<WireBlockOut>>("items"),
        .nextCursor = reader.optional<std::string>("nextCursor"),
    };
    return reader.finish(std::move(list));
}

} // namespace vidar
