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
    WireInviteOut out {
        reader.required<std::string>("code"),
        reader.required<std::string>("url"),
        reader.required<std::string>("scope"),
        reader.required<std::int64_t>("maxUses"),
        reader.required<std::int64_t>("uses"),
        reader.required<std::string>("expiresAt"),
        reader.required<std::string>("createdAt"),
    };
    return reader.finish(std::move(out));
}

core::Expected<WireInviteInviter, WireDecodeError> WireInviteInviter::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInviteInviter inviter {
        reader.required<std::string>("userId"),
        reader.optional<std::string>("handle"),
        reader.optional<std::string>("displayName"),
        reader.required<std::int64_t>("appearanceVersion"),
        reader.optional<WireAppearance>("appearance"),
    };
    return reader.finish(std::move(inviter));
}

core::Expected<WireInvitePreview, WireDecodeError> WireInvitePreview::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInvitePreview preview {
        reader.required<std::string>("code"),
        reader.required<std::string>("scope"),
        reader.required<WireInviteInviter>("invitedBy"),
        reader.required<bool>("valid"),
        reader.required<std::string>("expiresAt"),
    };
    return reader.finish(std::move(preview));
}

core::Expected<WireInviteAccepted, WireDecodeError> WireInviteAccepted::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireInviteAccepted accepted { reader.required<WireFriendCard>("friend") };
    return reader.finish(std::move(accepted));
}

nlohmann::json WireBlockBody::encode() const
{
    return wire::encodePersonBody(handle, userId);
}

core::Expected<WireBlockOut, WireDecodeError> WireBlockOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireBlockOut block {
        reader.required<std::string>("userId"),
        reader.optional<std::string>("handle"),
        reader.required<std::string>("blockedAt"),
    };
    return reader.finish(std::move(block));
}

core::Expected<WireBlockList, WireDecodeError> WireBlockList::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireBlockList list {
        reader.required<std::vector<WireBlockOut>>("items"),
        reader.optional<std::string>("nextCursor"),
    };
    return reader.finish(std::move(list));
}

} // namespace vidar
