#pragma once

#include "model/CaseEnumeration.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vidar {

// The owner's local settings, kept in profile.json. A plain value, copied freely; a value made
// with no fields given is the default.
struct AppSettings {
    // Who may see the owner's now-status.
    class NowPrivacy {
    public:
        enum Value : uint8_t { friends, nobody };

        constexpr NowPrivacy(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }

        std::string_view rawValue() const;
        // Exactly "friends" or "nobody".
        static std::optional<NowPrivacy> fromRawValue(std::string_view);
        static std::span<const NowPrivacy> allCases();

    private:
        Value m_value;
    };

    // `default`, renamed because `default` is a keyword.
    static const AppSettings& default_();

    // All ten keys; nowPrivacy as its raw value, the others as booleans.
    nlohmann::json toJson() const;
    // Key by key: a key that is absent, null, of another type or (nowPrivacy) not one of the two
    // names takes its own default, so that one bad value costs only itself. A value that is not
    // an object gives the default settings.
    static AppSettings fromJson(const nlohmann::json&);

    bool operator==(const AppSettings&) const = default;

    bool showPresence { true };
    bool showEvents { true };
    bool quietHours { false };
    bool alwaysOnTop { true };
    NowPrivacy nowPrivacy { NowPrivacy::friends };
    bool compact { false };
    bool showTogether { true };
    bool demoDismissed { false };
    bool demoPending { false };
    bool systemNotifications { true };
};

} // namespace vidar
