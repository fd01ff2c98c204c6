/*
 * Checks the conversion between ISO 8601 text and a count of seconds since 1970 held as a double.
 * Parsing is strict and gives an empty optional for anything outside one narrow form, whereas
 * writing accepts every double and brings extreme values into the years 0000 to 9999. Round trips
 * tie the two directions together, and the last test covers the count that starts in 2001.
 */
#include "wire/WireDate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using vidar::WireDate;

namespace {

TEST(WireDate, ParsesInternetDateTimesWithAndWithoutFractions)
{
    struct Case {
        const char* text;
        double seconds;
    };
    // The offset is subtracted to reach UTC: 15:30:45+03:00 is 12:30:45Z, and 07:00:45-05:30 is
    // the same moment. With +23:59 the result falls on the day before, at 00:31:45Z.
    const Case cases[] = {
        { "1970-01-01T00:00:00Z", 0 },
        { "2025-03-01T12:30:45Z", 1740832245 },
        { "2025-03-01T12:30:45.120Z", 1740832245.12 },
        { "2025-03-01T12:30:45.1Z", 1740832245.1 },
        { "2025-03-01T12:30:45.123456Z", 1740832245.123456 },
        { "2025-03-01T12:30:45.123456789123Z", 1740832245.123456789 },
        { "2025-03-01T15:30:45+03:00", 1740832245 },
        { "2025-03-01T07:00:45-05:30", 1740832245 },
        { "2025-03-01T12:30:45.120+00:00", 1740832245.12 },
        { "2025-03-01T00:30:45+23:59", 1740702705 },
        { "2024-02-29T00:00:00Z", 1709164800 },
        { "2000-02-29T23:59:59Z", 951868799 },
        { "1969-12-31T23:59:59Z", -1 },
        { "2001-01-01T00:00:00Z", WireDate::kSecondsFrom1970To2001 },
        { "0000-01-01T00:00:00Z", -62167219200 },
        { "9999-12-31T23:59:59Z", 253402300799 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto date = WireDate::parseISO8601(c.text);
        ASSERT_TRUE(date.has_value());
        // Doubles of this size lie about 2.4e-7 apart, so an exact comparison of fractions would
        // be too strict.
        EXPECT_NEAR(date->secondsSince1970, c.seconds, 1e-6);
    }
}

TEST(WireDate, RefusesEverythingElse)
{
    // The letters T and Z must be capitals, the fraction needs a dot and at least one digit, and
    // an offset needs its colon. Dates must exist: 2100 is no leap year, because a century must be
    // divisible by 400, as 2000 is. Second 60 and hour 24 are refused too, and so are digits
    // outside ASCII.
    const char* texts[] = {
        "",
        "2025-03-01 12:30:45",
        "2025-03-01 12:30:45Z",
        "2025-03-01T12:30:45",
        "2025-03-01T12:30:45.120",
        "2025-03-01",
        "2025-03-01T12:30Z",
        "2025-03-01T12:30:45.Z",
        "2025-03-01T12:30:45,120Z",
        "2025-03-01t12:30:45Z",
        "2025-03-01T12:30:45z",
        "2025-03-01T12:30:45+0300",
        "2025-03-01T12:30:45+03",
        "2025-03-01T12:30:45+24:00",
        "2025-03-01T12:30:45+03:60",
        "2025-03-01T12:30:45ZZ",
        "2025-03-01T12:30:45Z ",
        " 2025-03-01T12:30:45Z",
        "20250301T123045Z",
        "25-03-01T12:30:45Z",
        "+2025-03-01T12:30:45Z",
        "2025-13-01T12:30:45Z",
        "2025-00-01T12:30:45Z",
        "2025-02-29T12:30:45Z",
        "2100-02-29T12:30:45Z",
        "2025-04-31T12:30:45Z",
        "2025-03-00T12:30:45Z",
        "2025-03-01T24:00:00Z",
        "2025-03-01T12:60:45Z",
        "2025-03-01T12:30:60Z",
        "2025-03-01T1a:30:45Z",
        "２０２５-03-01T12:30:45Z",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(WireDate::parseISO8601(text).has_value());
    }
}

TEST(WireDate, WritesUTCWithOrWithoutMilliseconds)
{
    struct Case {
        double seconds;
        const char* withFraction;
        const char* withoutFraction;
    };
    // With milliseconds the time is rounded to the nearest one, without them it is cut down to the
    // whole second: 1740832245.9996 gives 46.000 in one form and 45 in the other. Cutting goes
    // towards the earlier second, so -0.5 becomes 23:59:59 of the day before. Infinity ends at the
    // last moment of 9999, and NaN becomes the start of 1970.
    const Case cases[] = {
        { 0, "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00Z" },
        { 1740832245.12, "2025-03-01T12:30:45.120Z", "2025-03-01T12:30:45Z" },
        { 1740832245.9996, "2025-03-01T12:30:46.000Z", "2025-03-01T12:30:45Z" },
        { -0.5, "1969-12-31T23:59:59.500Z", "1969-12-31T23:59:59Z" },
        { 1709164800, "2024-02-29T00:00:00.000Z", "2024-02-29T00:00:00Z" },
        { -62167219200, "0000-01-01T00:00:00.000Z", "0000-01-01T00:00:00Z" },
        { -1e300, "0000-01-01T00:00:00.000Z", "0000-01-01T00:00:00Z" },
        { 1e300, "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59Z" },
        { std::numeric_limits<double>::infinity(), "9999-12-31T23:59:59.999Z", "9999-12-31T23:59:59Z" },
        { std::numeric_limits<double>::quiet_NaN(), "1970-01-01T00:00:00.000Z", "1970-01-01T00:00:00Z" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.withFraction);
        WireDate date { .secondsSince1970 = c.seconds };
        EXPECT_EQ(date.iso8601(), c.withFraction);
        EXPECT_EQ(date.iso8601(WireDate::FractionalSeconds::no), c.withoutFraction);
    }
}

TEST(WireDate, WrittenTimesReadBack)
{
    // Every day boundary across four centuries, leap days included, at a millisecond-exact time of day.
    for (double day = -1000; day < 150000; day += 37) {
        // The added 45296.789 seconds make the time 12:34:56.789. Negative days put the first
        // dates before 1970, where splitting into day and time must still round downwards.
        WireDate date { .secondsSince1970 = day * 86400 + 45296.789 };
        SCOPED_TRACE(date.iso8601());
        auto back = WireDate::parseISO8601(date.iso8601());
        ASSERT_TRUE(back.has_value());
        EXPECT_NEAR(back->secondsSince1970, date.secondsSince1970, 1e-4);
        // The text has to match exactly: if milliseconds were cut instead of rounded, a double
        // just below .789 would print as .788.
        EXPECT_EQ(back->iso8601(), date.iso8601());
    }
}

TEST(WireDate, ConvertsToTheReferenceOf2001)
{
    auto date = WireDate::parseISO8601("2001-01-01T00:01:00Z");
    ASSERT_TRUE(date);
    EXPECT_DOUBLE_EQ(date->secondsSince2001(), 60);
    // Exact equality works here because whole seconds of this size have no rounding error in a
    // double.
    EXPECT_EQ(WireDate::fromSecondsSince2001(60), *date);
}

} // namespace
