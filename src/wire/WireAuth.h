#pragma once

#include "wire/WireCoding.h"

#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// The device that signs in; sent with every registration and login.
struct WireDeviceInfo {
    static constexpr std::string_view kTypeName { "WireDeviceInfo" };

    std::string platform;
    std::optional<std::string> name {};

    static core::Expected<WireDeviceInfo, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireDeviceInfo&) const = default;
};

// Body of POST /auth/register.
struct WireRegisterRequest {
    std::string email;
    std::string password;
    WireDeviceInfo device;

    nlohmann::json encode() const;
};

// Body of POST /auth/login.
struct WireLoginRequest {
    std::string email;
    std::string password;
    WireDeviceInfo device;

    nlohmann::json encode() const;
};

// Body of POST /auth/token.
struct WireRefreshRequest {
    std::string refreshToken;

    nlohmann::json encode() const;
};

// The account summary inside a token pair.
struct WireAccountOut {
    static constexpr std::string_view kTypeName { "WireAccountOut" };

    std::string id;
    bool onboarded { false };
    bool isNew { false };

    static core::Expected<WireAccountOut, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireAccountOut&) const = default;
};

// The answer of POST /auth/register and POST /auth/login.
struct WireTokenPair {
    static constexpr std::string_view kTypeName { "WireTokenPair" };

    std::string accountId;
    std::string deviceId;
    std::string accessToken;
    std::string refreshToken;
    WireAccountOut account;

    static core::Expected<WireTokenPair, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireTokenPair&) const = default;
};

// The answer of POST /auth/token.
struct WireAccessRefresh {
    static constexpr std::string_view kTypeName { "WireAccessRefresh" };

    std::string accessToken;
    std::string refreshToken;

    static core::Expected<WireAccessRefresh, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireAccessRefresh&) const = default;
};

} // namespace vidar
