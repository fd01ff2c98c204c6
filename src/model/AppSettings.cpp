/*
 * Converts the settings to and from JSON. The boolean fields go through one table of keys and
 * member pointers that both directions loop over, while nowPrivacy is handled apart because it
 * travels as text. Reading starts from a default value and overwrites only the fields whose
 * entries fit.
 */
#include "model/AppSettings.h"

#include <nlohmann/json.hpp>

#include <array>

namespace vidar {

namespace {

constexpr RawValueTable<AppSettings::NowPrivacy::Value, 2> kPrivacyRawValues { {
    { AppSettings::NowPrivacy::friends, "friends" },
    { AppSettings::NowPrivacy::nobody, "nobody" },
} };
constexpr std::array<AppSettings::NowPrivacy, 2> kPrivacies { AppSettings::NowPrivacy::friends,
    AppSettings::NowPrivacy::nobody };

// The boolean settings with their keys, in field order around nowPrivacy.
struct Switch {
    const char* key;
    bool AppSettings::*field;
};
// A boolean field without a row here is neither written nor read back, so it would return to its
// default on each load. Changing a key makes values stored under the old one be ignored.
constexpr std::array<Switch, 9> kSwitches { {
    { "showPresence", &AppSettings::showPresence },
    { "showEvents", &AppSettings::showEvents },
    { "quietHours", &AppSettings::quietHours },
    { "alwaysOnTop", &AppSettings::alwaysOnTop },
    { "compact", &AppSettings::compact },
    { "showTogether", &AppSettings::showTogether },
    { "demoDismissed", &AppSettings::demoDismissed },
    { "demoPending", &AppSettings::demoPending },
    { "systemNotifications", &AppSettings::systemNotifications },
} };

} // namespace

std::string_view AppSettings::NowPrivacy::rawValue() const
{
    return rawValueIn(kPrivacyRawValues, m_value);
}

std::optional<AppSettings::NowPrivacy> AppSettings::NowPrivacy::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kPrivacyRawValues, raw);
    if (!value)
        return std::nullopt;
    return NowPrivacy(*value);
}

std::span<const AppSettings::NowPrivacy> AppSettings::NowPrivacy::allCases()
{
    return kPrivacies;
}

// Built on the first call and shared by all callers afterwards.
const AppSettings& AppSettings::default_()
{
    static const AppSettings settings {};
    return settings;
}

nlohmann::json AppSettings::toJson() const
{
    nlohmann::json object = nlohmann::json::object();
    for (const auto& entry : kSwitches)
        object[entry.key] = this->*entry.field;
    object["nowPrivacy"] = nowPrivacy.rawValue();
    return object;
}

AppSettings AppSettings::fromJson(const nlohmann::json& value)
{
    AppSettings settings;
    if (!value.is_object())
        return settings;
    for (const auto& entry : kSwitches) {
        auto found = value.find(entry.key);
        // The type is tested first because get<bool> throws on a JSON value that is not a boolean,
        // such as null or 1.
        if (found != value.end() && found->is_boolean())
            settings.*entry.field = found->get<bool>();
    }
    // The temporary string lives until fromRawValue has returned, and the result holds an enum
    // value rather than a view into it.
    if (auto found = value.find("nowPrivacy"); found != value.end() && found->is_string()) {
        if (auto privacy = NowPrivacy::fromRawValue(found->get<std::string>()))
            settings.nowPrivacy = *privacy;
    }
    return settings;
}

} // namespace vidar
