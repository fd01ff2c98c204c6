#pragma once

#include "model/AppCategory.h"
#include "model/CaseEnumeration.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vidar {

// What the simulation shows of one simulated friend after a step: the record the mock adapter turns
// into a card state. A plain value.
struct FriendSnapshot {
    // What the friend is doing, from the simulation's phase.
    class Activity {
    public:
        enum Value : uint8_t { active, idle, away, night };

        constexpr Activity(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }

        // Equal to the case name.
        std::string_view rawValue() const;
        static std::optional<Activity> fromRawValue(std::string_view);
        static std::span<const Activity> allCases();

    private:
        Value m_value;
    };

    std::string name {};
    Activity activity { Activity::active };
    std::optional<AppCategory> now {};
    bool music { false };
    double minutesAway { 0 };
    bool appeared { false };
    std::optional<std::string> status {};
    // Simulated minutes since the status last changed; present exactly when the status is.
    std::optional<double> statusAgeMinutes {};

    bool operator==(const FriendSnapshot&) const = default;
};

} // namespace vidar
