/*
 * Answers day and hour questions by handing dates to an ICU Gregorian calendar that carries the
 * time zone. Each calculation sets the date on a clone of the held calendar, so the held one keeps
 * its state. A Calendar can be without an ICU object, after a move or when ICU could not create
 * one, and every method that uses it tests for that first.
 */
#include "model/Calendar.h"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <array>

namespace vidar {

namespace {

// Dates count seconds, ICU counts milliseconds: 1.5 becomes 1500.
UDate toUDate(Date date)
{
    return date.unixTime() * 1000.0;
}

// Takes ownership of the zone, which the ICU calendar adopts; null selects ICU's default time
// zone. Gives null when ICU reports a failure.
std::unique_ptr<icu::Calendar> makeGregorian(icu::TimeZone* zone)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Calendar> calendar;
    if (zone)
        calendar = std::make_unique<icu::GregorianCalendar>(zone, status);
    else
        calendar = std::make_unique<icu::GregorianCalendar>(status);
    if (U_FAILURE(status))
        return nullptr;
    return calendar;
}

} // namespace

Calendar::Calendar(std::unique_ptr<icu::Calendar> calendar)
    : m_calendar(std::move(calendar))
{
}

Calendar Calendar::current()
{
    auto calendar = makeGregorian(nullptr);
    // Without ICU's data there is no calendar at all; fall back to UTC rules rather than crash.
    if (!calendar)
        calendar = makeGregorian(icu::TimeZone::getGMT()->clone());
    return Calendar(std::move(calendar));
}

std::optional<Calendar> Calendar::withTimeZone(std::string_view identifier)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(
        icu::StringPiece(identifier.data(), static_cast<int32_t>(identifier.size())))));
    // For a name it doesn't know, ICU returns its "unknown" zone, which behaves like GMT, rather
    // than null. Without the comparison a misspelt name would pass as a working calendar.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return std::nullopt;
    auto calendar = makeGregorian(zone.release());
    if (!calendar)
        return std::nullopt;
    return Calendar(std::move(calendar));
}

Calendar::Calendar(const Calendar& other)
    : m_calendar(other.m_calendar ? other.m_calendar->clone() : nullptr)
{
}

Calendar& Calendar::operator=(const Calendar& other)
{
    if (this != &other)
        m_calendar.reset(other.m_calendar ? other.m_calendar->clone() : nullptr);
    return *this;
}

// Defaulted here rather than in the header, where icu::Calendar is only declared and unique_ptr
// could not delete it.
Calendar::Calendar(Calendar&&) noexcept = default;
Calendar& Calendar::operator=(Calendar&&) noexcept = default;
Calendar::~Calendar() = default;

std::string Calendar::timeZoneIdentifier() const
{
    if (!m_calendar)
        return {};
    icu::UnicodeString identifier;
    m_calendar->getTimeZone().getID(identifier);
    std::string result;
    identifier.toUTF8String(result);
    return result;
}

bool Calendar::isSameDay(Date a, Date b) const
{
    if (!m_calendar)
        return false;
    // ICU calendars change state when asked for fields; work on a copy so this stays const.
    std::unique_ptr<icu::Calendar> calendar(m_calendar->clone());
    UErrorCode status = U_ZERO_ERROR;
    auto dayOf = [&](Date date) {
        calendar->setTime(toUDate(date), status);
        // The day of the year alone would match the same day in different years, so era and year
        // are compared too.
        return std::array<int32_t, 3> { calendar->get(UCAL_ERA, status),
            calendar->get(UCAL_EXTENDED_YEAR, status), calendar->get(UCAL_DAY_OF_YEAR, status) };
    };
    const auto first = dayOf(a);
    const auto second = dayOf(b);
    // ICU calls do nothing once the status holds a failure, so one test at the end covers both
    // dates.
    return U_SUCCESS(status) && first == second;
}

std::optional<Date> Calendar::addingDays(int days, Date date) const
{
    if (!m_calendar)
        return std::nullopt;
    std::unique_ptr<icu::Calendar> calendar(m_calendar->clone());
    UErrorCode status = U_ZERO_ERROR;
    calendar->setTime(toUDate(date), status);
    // Adding to the date field keeps the wall-clock time: one day back from noon is noon, even if
    // a clock change made that 23 or 25 hours.
    calendar->add(UCAL_DATE, days, status);
    const UDate moved = calendar->getTime(status);
    if (U_FAILURE(status))
        return std::nullopt;
    return Date::fromUnixTime(moved / 1000.0);
}

double Calendar::hourOfDay(Date date) const
{
    int32_t hour = 12;
    int32_t minute = 0;
    if (m_calendar) {
        std::unique_ptr<icu::Calendar> calendar(m_calendar->clone());
        UErrorCode status = U_ZERO_ERROR;
        calendar->setTime(toUDate(date), status);
        if (U_SUCCESS(status)) {
            // Hour and minute have separate statuses so that a failure of one leaves the other's
            // reading in use. 14:45 gives 14 + 45 / 60 = 14.75; if setTime fails, the result is
            // 12.
            UErrorCode hourStatus = U_ZERO_ERROR;
            const int32_t readHour = calendar->get(UCAL_HOUR_OF_DAY, hourStatus);
            if (U_SUCCESS(hourStatus))
                hour = readHour;
            UErrorCode minuteStatus = U_ZERO_ERROR;
            const int32_t readMinute = calendar->get(UCAL_MINUTE, minuteStatus);
            if (U_SUCCESS(minuteStatus))
                minute = readMinute;
        }
    }
    return hour + minute / 60.0;
}

} // namespace vidar
