/*
 * Maps mood buckets to and from their raw names through one table, so both directions stay in
 * step; a name the table lookup cannot match gives no mood at all, not a fallback bucket.
 */
#include "model/Mood.h"

namespace vidar {

namespace {

constexpr RawValueTable<Mood::Value, 4> kRawValues { {
    { Mood::sunny, "sunny" },
    { Mood::neutral, "neutral" },
    { Mood::tired, "tired" },
    { Mood::down, "down" },
} };

constexpr std::array<Mood, 4> kAllCases { Mood::sunny, Mood::neutral, Mood::tired, Mood::down };

} // namespace

std::string_view Mood::rawValue() const
{
    return rawValueIn(kRawValues, m_value);
}

std::optional<Mood> Mood::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kRawValues, raw);
    if (!value)
        return std::nullopt;
    return Mood(*value);
}

std::span<const Mood> Mood::allCases()
{
    return kAllCases;
}

} // namespace vidar
