/*
 * Maps the sign-in, registration and token refresh messages to and from JSON objects. Each decode
 * hands the JSON to an ObjectReader, fills the struct field by field and lets finish() produce the
 * value or the error. Each encode starts from an empty object and puts the same keys back. The
 * three request bodies are only ever written, so they have no decode. Nested messages, the device
 * and the account, go through the same helpers as plain fields.
 */
#include "wire/WireAuth.h"

#include "wire/WireRules.h"

namespace vidar {

using wire::ObjectReader;
using wire::put;
using wire::putIfPresent;

// Designated initialisers run in the order written, which C++ requires to be the order of
// declaration, so moving a field in the struct means moving it here too. The name is the one field
// read as optional.
core::Expected<WireDeviceInfo, WireDecodeError> WireDeviceInfo::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireDeviceInfo device {
        .platform = reader.required<std::string>("platform"),
        .name = reader.optional<std::string>("name"),
    };
    return reader.finish(std::move(device));
}

nlohmann::json WireDeviceInfo::encode() const
{
    // A default-constructed nlohmann::json is null, so the object is asked for explicitly.
    auto json = nlohmann::json::object();
    put(json, "platform", platform);
    putIfPresent(json, "name", name);
    return json;
}

// Registration and login send the same three keys, so both build their body here; a key added for
// one is sent by the other as well.
static nlohmann::json encodeSignIn(
    const std::string& email, const std::string& password, const WireDeviceInfo& device)
{
    auto json = nlohmann::json::object();
    put(json, "email", email);
    put(json, "password", password);
    put(json, "device", device);
    return json;
}

nlohmann::json WireRegisterRequest::encode() const
{
    return encodeSignIn(email, password, device);
}

nlohmann::json WireLoginRequest::encode() const
{
    return encodeSignIn(email, password, device);
}

nlohmann::json WireRefreshRequest::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "refreshToken", refreshToken);
    return json;
}

core::Expected<WireAccountOut, WireDecodeError> WireAccountOut::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireAccountOut account {
        .id = reader.required<std::string>("id"),
        .onboarded = reader.required<bool>("onboarded"),
        .isNew = reader.required<bool>("isNew"),
    };
    return reader.finish(std::move(account));
}

nlohmann::json WireAccountOut::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "id", id);
    put(json, "onboarded", onboarded);
    put(json, "isNew", isNew);
    return json;
}

// The account is read as a nested message by its own type. accountId and account.id are separate
// keys, both required, and each is taken as sent.
core::Expected<WireTokenPair, WireDecodeError> WireTokenPair::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireTokenPair pair {
        .accountId = reader.required<std::string>("accountId"),
        .deviceId = reader.required<std::string>("deviceId"),
        .accessToken = reader.required<std::string>("accessToken"),
        .refreshToken = reader.required<std::string>("refreshToken"),
        .account = reader.required<WireAccountOut>("account"),
    };
    return reader.finish(std::move(pair));
}

nlohmann::json WireTokenPair::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "accountId", accountId);
    put(json, "deviceId", deviceId);
    put(json, "accessToken", accessToken);
    put(json, "refreshToken", refreshToken);
    put(json, "account", account);
    return json;
}

// Both tokens are required, so an answer with a new access token alone does not decode. There are
// no account or device identifiers here, unlike in WireTokenPair, so a caller that needs them has
// to keep those from sign-in.
core::Expected<WireAccessRefresh, WireDecodeError> WireAccessRefresh::decode(const nlohmann::json& json)
{
    ObjectReader reader(json, kTypeName);
    WireAccessRefresh refresh {
        .accessToken = reader.required<std::string>("accessToken"),
        .refreshToken = reader.required<std::string>("refreshToken"),
    };
    return reader.finish(std::move(refresh));
}

nlohmann::json WireAccessRefresh::encode() const
{
    auto json = nlohmann::json::object();
    put(json, "accessToken", accessToken);
    put(json, "refreshToken", refreshToken);
    return json;
}

} // namespace vidar
