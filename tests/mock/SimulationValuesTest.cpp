/*
 * Checks how the seed and the timescale of the simulation are parsed from text, with one table of
 * inputs for each parser. Both must use up the whole text or answer nullopt, so surrounding
 * spaces, trailing letters and a second sign are all refused.
 */
#include "mock/SimulationValues.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(SimulationValues, SeedsAreUnsignedDecimalIntegers)
{
    struct Case {
        std::string text;
        std::optional<uint64_t> seed;
    };
    // 18446744073709551615 is 2^64 - 1, the largest seed. One more must be refused rather than
    // wrapped around to 0.
    const Case cases[] = {
        { "0", 0 },
        { "42", 42 },
        { "+42", 42 },
        { "007", 7 },
        { "18446744073709551615", UINT64_MAX },
        { "18446744073709551616", std::nullopt },
        { "-1", std::nullopt },
        { "+-1", std::nullopt },
        { "", std::nullopt },
        { "+", std::nullopt },
        { " 5", std::nullopt },
        { "5 ", std::nullopt },
        { "0x10", std::nullopt },
        { "1e3", std::nullopt },
        { "seed", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vidar::parseSeed(c.text), c.seed);
    }
}

TEST(SimulationValues, TimescalesAreFiniteNonNegativeNumbers)
{
    struct Case {
        std::string text;
        std::optional<double> timescale;
    };
    // 1e400 is too large for a double, so it is refused like a written infinity. The row for "-0"
    // does not fix the sign of the result, because -0.0 == 0.0.
    const Case cases[] = {
        { "10", 10.0 },
        { "60", 60.0 },
        { "+2.5", 2.5 },
        { "1e2", 100.0 },
        { "0.5E-1", 0.05 },
        { ".5", 0.5 },
        // Zero stops the clock; it is a valid choice.
        { "0", 0.0 },
        { "-0", 0.0 },
        { "-1", std::nullopt },
        { "-1e-9", std::nullopt },
        { "+-0", std::nullopt },
        { "inf", std::nullopt },
        { "-infinity", std::nullopt },
        { "nan", std::nullopt },
        { "1e400", std::nullopt },
        { "", std::nullopt },
        { "10x", std::nullopt },
        { " 10", std::nullopt },
        { "десять", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(vidar::parseTimescale(c.text), c.timescale);
    }
}

} // namespace
