/*
 * Converts between ISO 8601 text and seconds since 1970 with its own integer calendar arithmetic,
 * using no locale and no time zone data. Reading goes from a Scanner over the text through range
 * checks to a day number from daysFromCivil, then to UTC seconds with the fraction added last.
 * Writing goes the other way: clamp, split into days and time of day, then civilFromDays. The two
 * calendar functions are inverses and must keep the same day shift and the same year starting in
 * March.
 */
#include "wire/WireDate.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace vidar {

// Days from 1970-01-01 to the given civil date of the proleptic Gregorian calendar.
static std::int64_t daysFromCivil(std::int64_t year, unsigned month, unsigned day)
{
    // The year is counted from March so that the leap day falls at its very end; January and
    // February belong to the year before. 2025-01-15 is counted in 2024.
    year -= month <= 2;
    // Integer division cuts toward zero, so a negative year is shifted first to round down: year
    // -1 gives era -1 and yearOfEra 399, never a negative remainder.
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const auto yearOfEra = static_cast<unsigned>(year - era * 400);
    // From March on, month lengths repeat in groups of five months with 153 days. March gives (0 +
    // 2) / 5 = 0 days before it, April (153 + 2) / 5 = 31, May (306 + 2) / 5 = 61.
    const unsigned dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const unsigned dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
    // 1970-01-01 the era is 4 and dayOfEra 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(dayOfEra) - 719468;
}

struct CivilDate {
    std::int64_t year;
    unsigned month;
    unsigned day;
};

static CivilDate civilFromDays(std::int64_t days)
{
    days += 719468;
    // Rounds down for days before 0000-03-01 as well: -1 gives era -1 and dayOfEra 146096.
    const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const auto dayOfEra = static_cast<unsigned>(days - era * 146097);
    // Takes the leap days out before dividing by 365. The last term matters only on the final day
    // of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give 400.
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    // Inverse of the month formula, with March as 0: day 30 gives 152 / 153 = 0, still March, and
    // day 31 gives 157 / 153 = 1, April.
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    const unsigned day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const unsigned month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    return {
        .year = static_cast<std::int64_t>(yearOfEra) + era * 400 + (month <= 2), .month = month, .day = day
    };
}

static bool isLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

static unsigned daysInMonth(int year, unsigned month)
{
    // The month must be 1 to 12, as it indexes the table unchecked.
    static constexpr unsigned kDays[] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

namespace {

// Walks the text one character at a time; every read checks the end itself.
class Scanner {
public:
    explicit Scanner(std::string_view text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_position == m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_position]; }

    // A mismatch leaves the position alone, so a caller can try one character after another, as
    // the zone parsing does with Z, + and -.
    bool literal(char expected)
    {
        // peek answers '\0' at the end, which a real NUL in the text would equal; atEnd tells the
        // two apart.
        if (peek() != expected || atEnd())
            return false;
        ++m_position;
        return true;
    }

    // Exactly `count` decimal digits.
    bool digits(int count, int& out)
    {
        // On failure `out` is untouched, but digits already read stay consumed, so the caller has
        // to give up rather than try something else.
        int value = 0;
        for (int i = 0; i < count; ++i) {
            char c = peek();
            if (atEnd() || c < '0' || c > '9')
                return false;
            value = value * 10 + (c - '0');
            ++m_position;
        }
        out = value;
        return true;
    }

    // One or more decimal digits as a fraction of a second; digits past the ninth add nothing we keep.
    bool fraction(double& out)
    {
        std::int64_t numerator = 0;
        std::int64_t denominator = 1;
        int count = 0;
        while (!atEnd() && peek() >= '0' && peek() <= '9') {
            // Nine digits keep both integers far from overflow. "120" gives 120 / 1000 = 0.12.
            if (count < 9) {
                numerator = numerator * 10 + (peek() - '0');
                denominator *= 10;
            }
            ++count;
            ++m_position;
        }
        if (count == 0)
            return false;
        out = static_cast<double>(numerator) / static_cast<double>(denominator);
        return true;
    }

private:
    std::string_view m_text;
    std::size_t m_position { 0 };
};

} // namespace

std::optional<WireDate> WireDate::parseISO8601(std::string_view text)
{
    Scanner scanner(text);
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    if (!scanner.digits(4, year) || !scanner.literal('-') || !scanner.digits(2, month)
        || !scanner.literal('-') || !scanner.digits(2, day) || !scanner.literal('T')
        || !scanner.digits(2, hour) || !scanner.literal(':') || !scanner.digits(2, minute)
        || !scanner.literal(':') || !scanner.digits(2, second))
        return std::nullopt;
    // The month is checked first because daysInMonth relies on it. 2023-02-29 is refused, and so
    // is a leap second written as 60.
    if (month < 1 || month > 12 || day < 1 || static_cast<unsigned>(day) > daysInMonth(year, month)
        || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;

    double fraction = 0;
    // Without a dot the fraction stays 0; a dot with no digit after it, as in "45.Z", refuses the
    // text.
    if (scanner.literal('.') && !scanner.fraction(fraction))
        return std::nullopt;

    int offsetSeconds = 0;
    if (scanner.literal('Z')) {
        offsetSeconds = 0;
    } else {
        int sign = 0;
        if (scanner.literal('+'))
            sign = 1;
        else if (scanner.literal('-'))
            sign = -1;
        else
            return std::nullopt;
        int offsetHours = 0, offsetMinutes = 0;
        if (!scanner.digits(2, offsetHours) || !scanner.literal(':') || !scanner.digits(2, offsetMinutes))
            return std::nullopt;
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        // "-02:30" gives -(7200 + 1800) = -9000.
        offsetSeconds = sign * (offsetHours * 3600 + offsetMinutes * 60);
    }
    if (!scanner.atEnd())
        return std::nullopt;

    // A local time minus its offset is UTC.
    const std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
    // 1970-01-01T02:00:00+02:00 gives 7200 - 7200 = 0. The fraction counts forward even before
    // 1970: 1969-12-31T23:59:59.5Z is -1 + 0.5 = -0.5.
    const std::int64_t seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
    return WireDate { .secondsSince1970 = static_cast<double>(seconds) + fraction };
}

std::string WireDate::iso8601(FractionalSeconds fractional) const
{
    // 0000-01-01T00:00:00Z and 9999-12-31T23:59:59.999Z bound what four year digits can say.
    constexpr std::int64_t kFirstMillisecond = -62167219200000;
    constexpr std::int64_t kLastMillisecond = 253402300799999;

    // NaN compares false with both bounds and would pass the clamps below into an integer cast
    // that is undefined for it. The clamps do the same service for infinities and huge values.
    double seconds = std::isnan(secondsSince1970) ? 0.0 : secondsSince1970;
    if (seconds < kFirstMillisecond / 1000.0)
        seconds = kFirstMillisecond / 1000.0;
    if (seconds > kLastMillisecond / 1000.0)
        seconds = kLastMillisecond / 1000.0;
    // Whole seconds are cut, not rounded, so a time written without a fraction never moves into the next
    // second; milliseconds are rounded to the nearest.
    std::int64_t milliseconds = fractional == FractionalSeconds::yes
        ? static_cast<std::int64_t>(std::round(seconds * 1000.0))
        : static_cast<std::int64_t>(std::floor(seconds)) * 1000;
    // Clamped again as an integer, where floating-point rounding can no longer carry the time out
    // of the range.
    if (milliseconds < kFirstMillisecond)
        milliseconds = kFirstMillisecond;
    if (milliseconds > kLastMillisecond)
        milliseconds = kLastMillisecond;

    std::int64_t days = milliseconds / 86400000;
    std::int64_t rest = milliseconds % 86400000;
    // The remainder of a negative time is negative, so a day is borrowed: -1 ms becomes day -1
    // with 86399999 ms, which is 1969-12-31T23:59:59.999Z.
    if (rest < 0) {
        rest += 86400000;
        --days;
    }
    const CivilDate date = civilFromDays(days);
    const int hour = static_cast<int>(rest / 3600000);
    const int minute = static_cast<int>(rest / 60000 % 60);
    const int second = static_cast<int>(rest / 1000 % 60);
    const int millisecond = static_cast<int>(rest % 1000);

    // The clamped year has at most four digits, so the longest text is 24 characters and its
    // terminator.
    char buffer[40];
    if (fractional == FractionalSeconds::yes)
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02d.%03dZ",
            static_cast<int>(date.year), date.month, date.day, hour, minute, second, millisecond);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year),
            date.month, date.day, hour, minute, second);
    return buffer;
}

} // namespace vidar
