#pragma once

#include "wire/WireCoding.h"
#include "wire/WireNowStatus.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// The look of one head: fifteen indices and a style name, carried unchecked.
struct WireAppearance {
    static constexpr std::string_view kTypeName { "WireAppearance" };

    std::int64_t skinIndex { 0 };
    std::int64_t hairStyle { 0 };
    std::int64_t hairIndex { 0 };
    std::int64_t hoodieIndex { 0 };
    std::int64_t blush { 0 };
    std::int64_t tattoo { 0 };
    std::int64_t beard { 0 };
    std::int64_t earring { 0 };
    std::int64_t glasses { 0 };
    std::int64_t eyeSymbol { 0 };
    std::int64_t chestIcon { 0 };
    std::int64_t browWeight { 0 };
    std::int64_t jaw { 0 };
    std::int64_t eyeScale { 0 };
    std::int64_t noseSize { 0 };
    std::string styleRaw;

    static core::Expected<WireAppearance, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireAppearance&) const = default;
};

// The settings the service keeps for the account. A missing or null "showTogether" reads as true.
struct WireSettings {
    static constexpr std::string_view kTypeName { "WireSettings" };

    bool showPresence { false };
    bool showEvents { false };
    bool quietHours { false };
    std::string nowPrivacy;
    bool showTogether { true };

    static core::Expected<WireSettings, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireSettings&) const = default;
};

// The account's push-notification switches.
struct WirePushPrefs {
    static constexpr std::string_view kTypeName { "WirePushPrefs" };

    bool touches { false };
    bool goldenWindow { false };
    bool appeared { false };
    bool evenAtNight { false };
    bool masterOff { false };

    static core::Expected<WirePushPrefs, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WirePushPrefs&) const = default;
};

// The owner's account as GET /me and PATCH /me return it. Missing or null lists read as empty, and a
// now-status that does not decode is dropped instead of failing the profile.
struct WireProfileMe {
    static constexpr std::string_view kTypeName { "WireProfileMe" };

    std::string accountId;
    std::optional<std::string> handle;
    bool onboarded { false };
    std::optional<std::string> name;
    std::optional<std::string> tagline;
    std::vector<std::string> tags;
    std::optional<std::string> status;
    bool dnd { false };
    WireAppearance appearance;
    WireSettings settings;
    WirePushPrefs pushPrefs;
    std::optional<WireNowStatus> nowStatus;
    std::optional<std::string> nowUpdatedAt;
    std::vector<std::string> unlocks;

    static core::Expected<WireProfileMe, WireDecodeError> decode(const nlohmann::json&);
    nlohmann::json encode() const;
    bool operator==(const WireProfileMe&) const = default;
};

} // namespace vidar
