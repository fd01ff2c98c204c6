#pragma once

#include "model/AppCategory.h"
#include "model/CaseEnumeration.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vidar {

struct OwnerNowStatus;

// The kinds of props a head can show around it: what the person is doing, judged from the
// activity of their now-status or else from the application in front. No scene at all is an
// absent family, never a case.
class SceneFamily {
public:
    enum Value : uint8_t { deskWork, gaming, media, food, sleep, motion, ambient, vibing, altered };

    constexpr SceneFamily(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    // What an activity key outside the table maps to.
    static constexpr Value fallback = vibing;

    // Equal to the case name.
    std::string_view rawValue() const;
    // Exactly the nine case names, case-sensitive.
    static std::optional<SceneFamily> fromRawValue(std::string_view);
    static std::span<const SceneFamily> allCases();

    // The Russian title of the family.
    std::string_view title() const;

    // The family of a now-status activity key; any key outside the table, the empty one included,
    // gives the fallback.
    static SceneFamily forActivity(std::string_view key);
    // The family of an application category; none for neutral and for no category.
    static std::optional<SceneFamily> forCategory(std::optional<AppCategory>);
    // An activity key, when there is one (even an empty one), decides alone; otherwise the
    // category does. The shelf asks this for every head it shows.
    static std::optional<SceneFamily> resolve(
        std::optional<std::string_view> activity, std::optional<AppCategory> category);
    // The same with the key of the status's activity element; no status counts as no activity.
    static std::optional<SceneFamily> resolve(
        const std::optional<OwnerNowStatus>& status, std::optional<AppCategory> category);

private:
    Value m_value;
};

} // namespace vidar
