#pragma once

#include "model/Date.h"

#include <unicode/uversion.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

U_NAMESPACE_BEGIN
class Calendar;
U_NAMESPACE_END

namespace vidar {

// A Gregorian calendar in one time zone: it decides where a day begins and what "a day earlier"
// means across daylight-saving changes. Backed by ICU; a value, copied freely. Thread-compatible.
class Calendar {
public:
    // The calendar of the system's time zone.
    static Calendar current();
    // A calendar in the named IANA time zone ("Europe/Moscow", "UTC"); none for an unknown name.
    static std::optional<Calendar> withTimeZone(std::string_view identifier);

    Calendar(const Calendar&);
    Calendar& operator=(const Calendar&);
    Calendar(Calendar&&) noexcept;
    Calendar& operator=(Calendar&&) noexcept;
    ~Calendar();

    std::string timeZoneIdentifier() const;

    // Whether both dates fall on the same calendar day in this calendar's time zone.
    bool isSameDay(Date a, Date b) const;
    // The date moved by whole calendar days (same wall-clock time where it exists), not by
    // multiples of 86,400 s; none when the calendar cannot compute it.
    std::optional<Date> addingDays(int days, Date date) const;
    // The wall-clock time of day of the date as hours with a fraction: the hour plus the minute / 60
    // (seconds ignored). An hour the calendar cannot give counts as 12, a minute as 0, so a failing
    // calendar reads as midday rather than as night.
    double hourOfDay(Date date) const;

private:
    explicit Calendar(std::unique_ptr<icu::Calendar>);

    std::unique_ptr<icu::Calendar> m_calendar;
};

} // namespace vidar
