/*
 * Maps the activity cases to their text and back through one table, so both directions agree.
 */
#include "mock/FriendSnapshot.h"

#include <array>

namespace vidar {

namespace {

using Activity = FriendSnapshot::Activity;

constexpr RawValueTable<Activity::Value, 4> kRawValues { {
    { Activity::active, "active" },
    { Activity::idle, "idle" },
    { Activity::away, "away" },
    { Activity::night, "night" },
} };

// Static storage, so the span that allCases returns stays valid for the whole run.
constexpr std::array<Activity, 4> kAllCases { Activity::active, Activity::idle, Activity::away,
    Activity::night };

} // namespace

std::string_view FriendSnapshot::Activity::rawValue() const
{
    return rawValueIn(kRawValues, m_value);
}

std::optional<FriendSnapshot::Activity> FriendSnapshot::Activity::fromRawValue(std::string_view raw)
{
    // Text that matches no case gives none rather than a default activity.
    auto value = caseIn(kRawValues, raw);
    if (!value)
        return std::nullopt;
    return Activity(*value);
}

std::span<const FriendSnapshot::Activity> FriendSnapshot::Activity::allCases()
{
    return kAllCases;
}

} // namespace vidar
