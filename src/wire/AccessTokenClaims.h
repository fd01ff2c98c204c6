#pragma once

#include "wire/WireDate.h"

#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// What an access token says about its holder, read without checking the signature. Unverified, so good for
// display and for scheduling a refresh only: nothing may decide access or pick the account from it.
struct AccessTokenClaims {
    std::optional<std::string> accountId;
    std::optional<std::string> sessionId;
    std::optional<std::string> deviceId;
    std::optional<WireDate> expiresAt;

    // The claims of the token's middle piece; nothing when the token cannot be read.
    static std::optional<AccessTokenClaims> decode(std::string_view token);

    bool operator==(const AccessTokenClaims&) const = default;
};

} // namespace vidar
