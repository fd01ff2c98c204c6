/*
 * Sorts a date into an age bucket by testing from newest to oldest, and maps buckets to raw
 * numbers and Russian labels.
 */
#include "model/Freshness.h"

#include <array>

namespace vidar {

namespace {

constexpr std::array<Freshness, 4> kAllCases { Freshness::justNow, Freshness::today, Freshness::yesterday,
    Freshness::earlier };

constexpr double kJustNowSeconds = 900;

} // namespace

std::optional<Freshness> Freshness::fromRawValue(int raw)
{
    // Checked before the cast, so no Freshness holds a number outside the four cases.
    if (raw < 0 || raw > 3)
        return std::nullopt;
    return Freshness(static_cast<Value>(raw));
}

std::span<const Freshness> Freshness::allCases()
{
    return kAllCases;
}

std::string_view Freshness::labelRU() const
{
    switch (m_value) {
    case justNow:
        return "только что";
    case today:
        return "сегодня";
    case yesterday:
        return "вчера";
    case earlier:
        return "раньше";
    }
    return {};
}

Freshness Freshness::of(Date date, Date now, const Calendar& calendar)
{
    // Tested before the calendar: at 00:05 an entry from 23:55 is 600 s old and stays justNow.
    if (now - date < kJustNowSeconds)
        return justNow;
    if (calendar.isSameDay(date, now))
        return today;
    // Without a computable previous day the result is earlier.
    if (auto dayBefore = calendar.addingDays(-1, now); dayBefore && calendar.isSameDay(date, *dayBefore))
        return yesterday;
    return earlier;
}

} // namespace vidar
