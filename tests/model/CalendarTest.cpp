/*
 * Checks dates as plain seconds and the calendar rules that depend on a time zone: which day a
 * moment falls on, moving by whole days, and the hour of the day. Most cases view one fixed moment
 * from several zones, so the expected results differ only through the zone. The rest cover unknown
 * zone names and what copying or moving a calendar leaves behind.
 */
#include "model/Calendar.h"

#include <gtest/gtest.h>

namespace {

using vidar::Calendar;
using vidar::Date;

// 2024-05-09 21:10 UTC, which is 2024-05-10 00:10 in Moscow (UTC+3 all year).
constexpr Date kMoscowJustAfterMidnight = Date::fromUnixTime(1715289000);

TEST(Date, CountsFromTheReferenceDate)
{
    // 978307200 is the Unix time of 1 January 2001, 00:00 UTC, the zero point of
    // sinceReferenceDate.
    EXPECT_EQ(Date::fromUnixTime(978307200).sinceReferenceDate, 0);
    EXPECT_EQ(Date { 10 }.unixTime(), 978307210);
    EXPECT_EQ(Date { 5 } - Date { 2 }, 3);
    EXPECT_EQ(Date { 5 } + 2.5, Date { 7.5 });
    EXPECT_LT(Date { 1 }, Date { 2 });
    // The system clock reads a date after this file was written.
    EXPECT_GT(vidar::systemDate(), kMoscowJustAfterMidnight);
}

TEST(Calendar, KnowsTimeZonesByName)
{
    // Ends the test if the zone is not found, since the next line dereferences the optional.
    ASSERT_TRUE(Calendar::withTimeZone("Europe/Moscow").has_value());
    EXPECT_EQ(Calendar::withTimeZone("Europe/Moscow")->timeZoneIdentifier(), "Europe/Moscow");
    EXPECT_EQ(Calendar::withTimeZone("Mars/Olympus_Mons"), std::nullopt);
    EXPECT_FALSE(Calendar::current().timeZoneIdentifier().empty());
}

TEST(Calendar, DayBoundariesFollowTheTimeZone)
{
    const auto moscow = *Calendar::withTimeZone("Europe/Moscow");
    const auto utc = *Calendar::withTimeZone("UTC");
    // In Moscow this is 23:50 on 9 May, the day before; in UTC it is 20:50, the same day as 21:10.
    const Date twentyMinutesEarlier = kMoscowJustAfterMidnight - 1200;
    EXPECT_FALSE(moscow.isSameDay(twentyMinutesEarlier, kMoscowJustAfterMidnight));
    EXPECT_TRUE(utc.isSameDay(twentyMinutesEarlier, kMoscowJustAfterMidnight));
    // 23 hours after 00:10 is 23:10 on the same Moscow day; 24 hours after is 00:10 on the next.
    EXPECT_TRUE(moscow.isSameDay(kMoscowJustAfterMidnight, kMoscowJustAfterMidnight + 23 * 3600));
    EXPECT_FALSE(moscow.isSameDay(kMoscowJustAfterMidnight, kMoscowJustAfterMidnight + 24 * 3600));
}

TEST(Calendar, AddsCalendarDaysAcrossDaylightSavingChanges)
{
    const auto berlin = *Calendar::withTimeZone("Europe/Berlin");
    // Noon on 31 March 2024 (summer time) back one day is noon on 30 March (winter time): 23 hours.
    const Date noonMarch31 = Date::fromUnixTime(1711965600) - 86400;
    EXPECT_EQ(berlin.addingDays(-1, noonMarch31), Date::fromUnixTime(1711796400));
    const auto utc = *Calendar::withTimeZone("UTC");
    // UTC has no clock changes, so there a calendar day is exactly 86400 seconds.
    EXPECT_EQ(utc.addingDays(-1, noonMarch31), noonMarch31 - 86400);
    EXPECT_EQ(utc.addingDays(2, noonMarch31), noonMarch31 + 2 * 86400);
}

TEST(Calendar, CopiesAreIndependentValues)
{
    auto calendar = *Calendar::withTimeZone("Europe/Moscow");
    Calendar copy = calendar;
    // Replacing the original must leave the copy's zone alone.
    calendar = *Calendar::withTimeZone("UTC");
    EXPECT_EQ(copy.timeZoneIdentifier(), "Europe/Moscow");
    EXPECT_EQ(calendar.timeZoneIdentifier(), "UTC");
}

} // namespace

TEST(Calendar, HourOfDayIsTheLocalHourPlusMinutesWithoutSeconds)
{
    const auto moscow = Calendar::withTimeZone("Europe/Moscow");
    const auto utc = Calendar::withTimeZone("UTC");
    const auto losAngeles = Calendar::withTimeZone("America/Los_Angeles");
    ASSERT_TRUE(moscow && utc && losAngeles);
    struct Case {
        // A reference, so the optionals above must outlive the table.
        const Calendar& calendar;
        Date date;
        double hour;
    };
    const Case cases[] = {
        { *moscow, kMoscowJustAfterMidnight, 10 / 60.0 },
        { *utc, kMoscowJustAfterMidnight, 21 + 10 / 60.0 },
        // Seconds do not count: 21:10:59 is still 21:10.
        { *utc, kMoscowJustAfterMidnight + 59, 21 + 10 / 60.0 },
        { *utc, kMoscowJustAfterMidnight + 50 * 60, 22.0 },
        // Daylight saving time in May: UTC-7.
        { *losAngeles, kMoscowJustAfterMidnight, 14 + 10 / 60.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.sinceReferenceDate);
        // Allows a tiny rounding difference, since 10 / 60 has no exact double and the calendar
        // may reach the sum by another route.
        EXPECT_DOUBLE_EQ(c.calendar.hourOfDay(c.date), c.hour);
    }
}

TEST(Calendar, HourOfDayOfACalendarWithoutRulesIsMidday)
{
    auto calendar = *Calendar::withTimeZone("UTC");
    const Calendar moved = std::move(calendar);
    // A moved-from calendar has nothing to compute with: it reads as 12:00, never as night.
    EXPECT_EQ(calendar.hourOfDay(kMoscowJustAfterMidnight), 12.0); // NOLINT(bugprone-use-after-move)
    // The rules went along with the move, so the new calendar still gives 21:10.
    EXPECT_DOUBLE_EQ(moved.hourOfDay(kMoscowJustAfterMidnight), 21 + 10 / 60.0);
}
