/*
 * Converts the messages about handles, onboarding and identity changes to and from JSON. The
 * answers have both decode and encode, which use the same keys, so a key changed in one has to
 * change in the other or an encoded answer no longer decodes. WireHandleBody and WireIdentityPatch
 * are only encoded here, and the patch is the one whose output depends on which members are set.
 */
#include "wire/WireIdentity.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;
using wire::putIfPresent;

core::Expected<WireHandleAvailability, WireDecodeError> WireHandleAvailability::decode(
    const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // All three members are required, `suggestions` included, even when the handle is available.
    WireHandleAvailability availability {
        .handle = reader.required<std::string>("handle"),
        .available = reader.required<bool>("available"),
        .suggestions = reader.required<std::vector<std::string>>("suggestions"),
    };
    return reader.finish(std::move(availability));
}

nlohmann::json WireHandleAvailability::encode() const
{
    // Writes all three members unconditionally, as decode requires each of them.
    auto json = nlohmann::json::object();
    put(json, "handle", handle);
    put(json, "available", available);
    put(json, "suggestions", suggestions);
    return json;
}

nlohmann::json WireHandleBody::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "handle", handle);
    return json;
}

core::Expected<WireReservationOut, WireDecodeError> WireReservationOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    // The expiry stays the text received and is not checked to be a date here.
    WireReservationOut reservation {
        .handle = reader.required<std::string>("handle"),
        .expiresAt = reader.required<std::string>("expiresAt"),
    };
    return reader.finish(std::move(reservation));
}

nlohmann::json WireReservationOut::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "handle", handle);
    put(json, "expiresAt", expiresAt);
    return json;
}

core::Expected<WireHandleCommitted, WireDecodeError> WireHandleCommitted::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireHandleCommitted committed { .handle = reader.required<std::string>("handle") };
    return reader.finish(std::move(committed));
}

nlohmann::json WireHandleCommitted::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "handle", handle);
    return json;
}

core::Expected<WireOnboardedOut, WireDecodeError> WireOnboardedOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireOnboardedOut onboardedOut { .onboarded = reader.required<bool>("onboarded") };
    return reader.finish(std::move(onboardedOut));
}

nlohmann::json WireOnboardedOut::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "onboarded", onboarded);
    return json;
}

// An absent member means "leave as it is" unless explicitNulls is set, and then only for the three
// texts.
nlohmann::json WireIdentityPatch::encode() const
{
    auto json = nlohmann::json::object();
    // With name "Ann" and no other member set, the result is {"name":"Ann"}; with explicitNulls it
    // is {"name":"Ann","status":null,"tagline":null}. An empty string counts as a value and is
    // written as such.
    auto putText = [&](const char* key, const std::optional<std::string>& value) {
        if (value)
            put(json, key, *value);
        else if (explicitNulls)
            json[key] = nullptr;
    };
    putText("name", name);
    putText("tagline", tagline);
    putText("status", status);
    // These two are left out when absent, whatever explicitNulls says, so they are never sent as
    // null; an empty tag list that is set is still a value.
    putIfPresent(json, "tags", tags);
    putIfPresent(json, "dnd", dnd);
    return json;
}

} // namespace vidar
