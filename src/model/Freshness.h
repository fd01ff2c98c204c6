#pragma once

#include "model/Calendar.h"
#include "model/CaseEnumeration.h"
#include "model/Date.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace vidar {

// The age bucket the history groups its entries by, ordered from newest to oldest.
class Freshness {
public:
    enum Value : uint8_t { justNow = 0, today = 1, yesterday = 2, earlier = 3 };

    constexpr Freshness(Value value)
        : m_value(value)
    {
    }
    constexpr operator Value() const { return m_value; }

    constexpr int rawValue() const { return m_value; }
    static std::optional<Freshness> fromRawValue(int);
    static std::span<const Freshness> allCases();

    std::string_view labelRU() const;

    // Under 900 s old (or in the future): justNow; else the same calendar day as `now`: today;
    // else the calendar day before `now` (calendar days, not 86,400 s): yesterday; else earlier.
    static Freshness of(Date date, Date now, const Calendar&);

private:
    Value m_value;
};

} // namespace vidar
