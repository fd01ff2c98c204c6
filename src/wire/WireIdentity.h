#pragma once

#include "wire/WireCoding.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// The answer of GET /handles/{handle}/available.
struct WireHandleAvailability {
    static constexpr std::string_view kTypeName { "WireHandleAvailability" };

    std::string handle;
    bool available { false };
    std::vector<std::string> suggestions;

    static core::Expected<WireHandleAvailability, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireHandleAvailability&) const = default;
};

// Body of POST /handles/reserve and POST /handles/commit.
struct WireHandleBody {
    std::string handle;

    nlohmann::json encode() const;
};

// The answer of POST /handles/reserve.
struct WireReservationOut {
    static constexpr std::string_view kTypeName { "WireReservationOut" };

    std::string handle;
    std::string expiresAt;

    static core::Expected<WireReservationOut, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireReservationOut&) const = default;
};

// The answer of POST /handles/commit.
struct WireHandleCommitted {
    static constexpr std::string_view kTypeName { "WireHandleCommitted" };

    std::string handle;

    static core::Expected<WireHandleCommitted, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireHandleCommitted&) const = default;
};

// The answer of POST /account/onboarded.
struct WireOnboardedOut {
    static constexpr std::string_view kTypeName { "WireOnboardedOut" };

    bool onboarded { false };

    static core::Expected<WireOnboardedOut, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireOnboardedOut&) const = default;
};

// Body of PATCH /me. With `explicitNulls` an absent name, tagline or status is written as null (remove it on
// the server); without, it is left out (leave it as it is). Absent tags and dnd are always left out, and
// `explicitNulls` itself is never written.
struct WireIdentityPatch {
    std::optional<std::string> name;
    std::optional<std::string> tagline;
    std::optional<std::string> status;
    std::optional<std::vector<std::string>> tags;
    std::optional<bool> dnd;
    bool explicitNulls { false };

    nlohmann::json encode() const;
    bool operator==(const WireIdentityPatch&) const = default;
};

} // namespace vidar
