#include "model/Calendar.h"

#include <gtest/gtest.h>

namespace {

using vidar::Calendar;
using vidar::Date;

// 2024-05-09 21:10 UTC, which is 2024-05-10 00:10 in Moscow (UTC+3 all year).
constexpr Date kMoscowJustAfterMidnight = Date::fromUnixTime(1715289000);

TEST(Date, CountsFromTheReferenceDate)
{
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
    ASSERT_TRUE(Calendar::withTimeZone("Europe/Moscow").has_value());
    EXPECT_EQ(Calendar::withTimeZone("Europe/Moscow")->timeZoneIdentifier(), "Europe/Moscow");
    EXPECT_EQ(Calendar::withTimeZone("Mars/Olympus_Mons"), std::nullopt);
    EXPECT_FALSE(Calendar::current().timeZoneIdentifier().empty());
}

TEST(Calendar, DayBoundariesFollowTheTimeZone)
{
    const auto moscow = *Calendar::withTimeZone("Europe/Moscow");
    const auto utc = *Calendar::withTimeZone("UTC");
    const Date twentyMinutesEarlier = kMoscowJustAfterMidnight - 1200;
    EXPECT_FALSE(moscow.isSameDay(twentyMinutesEarlier, kMoscowJustAfterMidnight));
    EXPECT_TRUE(utc.isSameDay(twentyMinutesEarlier, kMoscowJustAfterMidnight));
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
    EXPECT_EQ(utc.addingDays(-1, noonMarch31), noonMarch31 - 86400);
    EXPECT_EQ(utc.addingDays(2, noonMarch31), noonMarch31 + 2 * 86400);
}

TEST(Calendar, CopiesAreIndependentValues)
{
    auto calendar = *Calendar::withTimeZone("Europe/Moscow");
    Calendar copy = calendar;
    calendar = *Calendar::withTimeZone("UTC");
    EXPECT_EQ(copy.timeZoneIdentifier(), "Europe/Moscow");
    EXPECT_EQ(calendar.timeZoneIdentifier(), "UTC");
}

} // namespace
