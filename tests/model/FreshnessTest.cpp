/*
 * Checks how a date is sorted into just now, today, yesterday or earlier relative to a given
 * `now`. In the tables a date less than 900 seconds old, or in the future, is just now; past that,
 * the calendar day decides. Both moments and the time zones are fixed, so the results do not
 * depend on the clock or zone of the machine. The last test pins the raw numbers, the Russian
 * labels and the order.
 */
#include "model/Freshness.h"

#include <gtest/gtest.h>

namespace {

using vidar::Calendar;
using vidar::Date;
using vidar::Freshness;

// 2024-05-10 00:10 and 12:00 in Moscow (UTC+3 all year).
constexpr Date kJustAfterMidnight = Date::fromUnixTime(1715289000);
constexpr Date kNoon = Date::fromUnixTime(1715331600);

TEST(Freshness, BucketsByAgeAndCalendarDay)
{
    const auto moscow = *Calendar::withTimeZone("Europe/Moscow");
    struct Case {
        const char* name;
        Date date, now;
        Freshness freshness;
    };
    // From 00:10, going back 600 s reaches today's midnight and another 86400 s reaches
    // yesterday's. One second after that point is still yesterday, one second before it is already
    // earlier.
    const Case cases[] = {
        { "899 s ago", kNoon - 899, kNoon, Freshness::justNow },
        { "900 s ago on the same day", kNoon - 900, kNoon, Freshness::today },
        { "in the future", kNoon + 3600, kNoon, Freshness::justNow },
        { "early the same day", kNoon - 11.5 * 3600, kNoon, Freshness::today },
        { "a minute before midnight", kNoon - 12 * 3600 - 60, kNoon, Freshness::yesterday },
        { "before midnight, seen after midnight", kJustAfterMidnight - 1200, kJustAfterMidnight,
            Freshness::yesterday },
        { "start of yesterday", kJustAfterMidnight - 600 - 86400 + 1, kJustAfterMidnight,
            Freshness::yesterday },
        { "two days back", kNoon - 2 * 86400, kNoon, Freshness::earlier },
        { "the end of the day before yesterday", kJustAfterMidnight - 600 - 86400 - 1, kJustAfterMidnight,
            Freshness::earlier },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Freshness::of(c.date, c.now, moscow), c.freshness);
    }
}

TEST(Freshness, TheCalendarDecidesTheDay)
{
    // Twenty minutes before 00:10 in Moscow is yesterday there, but the same day in UTC.
    const Date date = kJustAfterMidnight - 1200;
    // The two moments are 23:50 and 00:10 in Moscow but 20:50 and 21:10 in UTC, so only the Moscow
    // calendar sees midnight between them.
    EXPECT_EQ(Freshness::of(date, kJustAfterMidnight, *Calendar::withTimeZone("Europe/Moscow")),
        Freshness::yesterday);
    EXPECT_EQ(Freshness::of(date, kJustAfterMidnight, *Calendar::withTimeZone("UTC")), Freshness::today);
}

TEST(Freshness, RawValuesLabelsAndOrder)
{
    const std::pair<Freshness, const char*> cases[] = {
        { Freshness::justNow, "только что" },
        { Freshness::today, "сегодня" },
        { Freshness::yesterday, "вчера" },
        { Freshness::earlier, "раньше" },
    };
    ASSERT_EQ(Freshness::allCases().size(), 4u);
    // `raw` serves both as the raw value and as the position in `allCases()`, so reordering the
    // cases breaks this loop.
    for (int raw = 0; raw < 4; ++raw) {
        SCOPED_TRACE(raw);
        EXPECT_EQ(Freshness::allCases()[raw], cases[raw].first);
        EXPECT_EQ(cases[raw].first.rawValue(), raw);
        EXPECT_EQ(Freshness::fromRawValue(raw), cases[raw].first);
        EXPECT_EQ(cases[raw].first.labelRU(), cases[raw].second);
    }
    EXPECT_EQ(Freshness::fromRawValue(4), std::nullopt);
    EXPECT_EQ(Freshness::fromRawValue(-1), std::nullopt);
    EXPECT_LT(Freshness(Freshness::justNow), Freshness(Freshness::today));
    EXPECT_LT(Freshness(Freshness::yesterday), Freshness(Freshness::earlier));
}

} // namespace
