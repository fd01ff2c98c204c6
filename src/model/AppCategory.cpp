/*
 * Ties the categories to their raw texts through one table, which is read in both directions, so
 * writing and reading cannot disagree.
 */
#include "model/AppCategory.h"

namespace vidar {

namespace {

// A new case needs a row here and an entry in kAllCases; without the row its raw value is empty.
constexpr RawValueTable<AppCategory::Value, 5> kRawValues { {
    { AppCategory::coding, "coding" },
    { AppCategory::drawing, "drawing" },
    { AppCategory::gaming, "gaming" },
    { AppCategory::listening, "listening" },
    { AppCategory::neutral, "neutral" },
} };

constexpr std::array<AppCategory, 5> kAllCases { AppCategory::coding, AppCategory::drawing,
    AppCategory::gaming, AppCategory::listening, AppCategory::neutral };

} // namespace

std::string_view AppCategory::rawValue() const
{
    return rawValueIn(kRawValues, m_value);
}

std::optional<AppCategory> AppCategory::fromRawValue(std::string_view raw)
{
    auto value = caseIn(kRawValues, raw);
    if (!value)
        return std::nullopt;
    return AppCategory(*value);
}

std::span<const AppCategory> AppCategory::allCases()
{
    return kAllCases;
}

} // namespace vidar
