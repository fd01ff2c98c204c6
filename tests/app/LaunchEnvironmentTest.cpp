#include "app/LaunchEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using vidar::LaunchEnvironment;
using vidar::TickLoop;

struct Caught {
    std::vector<std::string> lines;
    core::LogSink sink()
    {
        return core::LogSink([this](const std::string& line) { lines.push_back(line); });
    }
};

LaunchEnvironment readWith(const LaunchEnvironment::Environment& environment, Caught& caught)
{
    return LaunchEnvironment::read(environment, caught.sink());
}

TEST(LaunchEnvironmentTest, AnEmptyEnvironmentGivesEveryDefault)
{
    Caught caught;
    auto launch = readWith({}, caught);
    EXPECT_EQ(launch, LaunchEnvironment {});
    EXPECT_EQ(launch.cardCount, 5);
    EXPECT_FALSE(launch.demo);
    EXPECT_FALSE(launch.forcedOnboarding);
    EXPECT_FALSE(launch.seed);
    EXPECT_FALSE(launch.timescale);
    EXPECT_FALSE(launch.pinnedProfile);
    EXPECT_FALSE(launch.snapDirectory);
    EXPECT_TRUE(caught.lines.empty());
}

struct CardsCase {
    std::string text;
    int64_t cards;
    bool warns;
};

TEST(LaunchEnvironmentTest, CardCountReadsSignedDecimalsAndKeepsTheShelfInRange)
{
    const std::vector<CardsCase> cases {
        { "3", 3, false },
        { "+3", 3, false },
        { "0", 0, false },
        { "-0", 0, false },
        { "12", 12, false },
        { "007", 7, false },
        { "", 5, false },
        { "3 ", 5, false },
        { " 3", 5, false },
        { "three", 5, false },
        { "3.0", 5, false },
        { "+", 5, false },
        { "-", 5, false },
        { "+-3", 5, false },
        { "0x3", 5, false },
        { "99999999999999999999", 5, false },
        { "13", 5, true },
        { "-1", 5, true },
        { "-9223372036854775808", 5, true },
        { "9223372036854775807", 5, true },
    };
    for (const auto& row : cases) {
        Caught caught;
        auto launch = readWith({ { "VIDAR_CARDS", row.text } }, caught);
        EXPECT_EQ(launch.cardCount, row.cards) << '"' << row.text << '"';
        ASSERT_EQ(caught.lines.size(), row.warns ? 1u : 0u) << '"' << row.text << '"';
        if (row.warns) {
            EXPECT_TRUE(caught.lines[0].starts_with("[config] VIDAR_CARDS=")) << caught.lines[0];
        }
    }
}

TEST(LaunchEnvironmentTest, SignedDecimalsCoverTheWhole64BitRange)
{
    EXPECT_EQ(vidar::readSignedDecimal("-9223372036854775808"), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(vidar::readSignedDecimal("+9223372036854775807"), std::numeric_limits<int64_t>::max());
    EXPECT_EQ(vidar::readSignedDecimal("9223372036854775808"), std::nullopt);
    EXPECT_EQ(vidar::readSignedDecimal("-9223372036854775809"), std::nullopt);
}

TEST(LaunchEnvironmentTest, DemoIsPresenceOnlyAndKeepsItsValue)
{
    Caught caught;
    auto empty = readWith({ { "VIDAR_DEMO", "" } }, caught);
    EXPECT_TRUE(empty.demo);
    EXPECT_EQ(empty.demoScene, "");
    auto named = readWith({ { "VIDAR_DEMO", "reply" } }, caught);
    EXPECT_TRUE(named.demo);
    EXPECT_EQ(named.demoScene, "reply");
}

TEST(LaunchEnvironmentTest, OnboardingIsForcedOnlyByExactlyOne)
{
    const std::vector<std::pair<std::string, bool>> cases {
        { "1", true },
        { "", false },
        { "true", false },
        { "01", false },
        { "1 ", false },
        { "yes", false },
        { "0", false },
    };
    for (const auto& [text, forced] : cases) {
        Caught caught;
        EXPECT_EQ(readWith({ { "VIDAR_ONBOARDING", text } }, caught).forcedOnboarding, forced) << text;
    }
}

TEST(LaunchEnvironmentTest, SeedReadsUnsigned64BitDecimalsWithAnOptionalPlus)
{
    const std::vector<std::pair<std::string, std::optional<uint64_t>>> cases {
        { "0", 0 },
        { "42", 42 },
        { "+42", 42 },
        { "18446744073709551615", std::numeric_limits<uint64_t>::max() },
        { "18446744073709551616", std::nullopt },
        { "-1", std::nullopt },
        { "", std::nullopt },
        { "42 ", std::nullopt },
        { "4x2", std::nullopt },
        { "seed", std::nullopt },
        { "++1", std::nullopt },
    };
    for (const auto& [text, seed] : cases) {
        Caught caught;
        auto launch = readWith({ { "VIDAR_SEED", text } }, caught);
        EXPECT_EQ(launch.seed, seed) << '"' << text << '"';
    }
}

TEST(LaunchEnvironmentTest, AGivenSeedIsUsedAndAMissingOneIsDrawnAtLeastOne)
{
    Caught caught;
    EXPECT_EQ(readWith({ { "VIDAR_SEED", "0" } }, caught).seedOrRandom(), 0u);
    auto drawn = readWith({ { "VIDAR_SEED", "not a number" } }, caught);
    std::set<uint64_t> seeds;
    for (int i = 0; i < 64; ++i) {
        uint64_t seed = drawn.seedOrRandom();
        EXPECT_GE(seed, 1u);
        EXPECT_LT(seed, std::numeric_limits<uint64_t>::max());
        seeds.insert(seed);
    }
    // Drawn from the device, not a constant.
    EXPECT_GT(seeds.size(), 1u);
}

TEST(LaunchEnvironmentTest, TimescaleReadsNumbersAndIgnoresPacesThatCannotRun)
{
    const std::vector<std::pair<std::string, std::optional<double>>> cases {
        { "60", 60.0 },
        { "+60", 60.0 },
        { "0.5", 0.5 },
        { "1e1", 10.0 },
        { "2.5E-1", 0.25 },
        { "0x1p3", 8.0 },
        { "0", 0.0 },
        { "-0", -0.0 },
        { "1e-400", 0.0 },
        { "-1", std::nullopt },
        { "inf", std::nullopt },
        { "infinity", std::nullopt },
        { "nan", std::nullopt },
        { "1e400", std::nullopt },
        { "", std::nullopt },
        { "fast", std::nullopt },
        { "60 ", std::nullopt },
        { " 60", std::nullopt },
        { "6O", std::nullopt },
        { "+-1", std::nullopt },
    };
    for (const auto& [text, timescale] : cases) {
        Caught caught;
        auto launch = readWith({ { "VIDAR_TIMESCALE", text } }, caught);
        EXPECT_EQ(launch.timescale, timescale) << '"' << text << '"';
        // A pace that is ignored, or that freezes the simulation, is said in one line.
        EXPECT_EQ(caught.lines.size(), timescale && *timescale != 0 ? 0u : 1u) << '"' << text << '"';
    }
}

TEST(LaunchEnvironmentTest, APaceThatIsIgnoredOrFreezesTheSimulationIsSaidInOneLine)
{
    struct Case {
        const char* text;
        std::optional<double> timescale;
        std::string line;
    };
    const Case cases[] = {
        { "nan", std::nullopt,
            "[config] VIDAR_TIMESCALE=nan is not a pace the simulation can run; it keeps its own" },
        { "inf", std::nullopt,
            "[config] VIDAR_TIMESCALE=inf is not a pace the simulation can run; it keeps its own" },
        { "-2.5", std::nullopt,
            "[config] VIDAR_TIMESCALE=-2.5 is not a pace the simulation can run; it keeps its own" },
        { "fast", std::nullopt,
            "[config] VIDAR_TIMESCALE is not a number; the simulation keeps its own pace" },
        { "0", 0.0, "[config] VIDAR_TIMESCALE=0 freezes the simulation: friends stand still" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Caught caught;
        auto launch = readWith({ { "VIDAR_TIMESCALE", c.text } }, caught);
        EXPECT_EQ(launch.timescale, c.timescale);
        EXPECT_EQ(caught.lines, std::vector<std::string> { c.line });
    }
}

TEST(LaunchEnvironmentTest, TimescaleIsBoundedByTheMenusLargestWithOneLine)
{
    struct Case {
        const char* text;
        double timescale;
        std::optional<std::string> line;
    };
    const Case cases[] = {
        { "60", 60, std::nullopt },
        { "60.5", 60, "[config] VIDAR_TIMESCALE=60.5 is above 60; the simulation runs at 60×" },
        { "1e2", 60, "[config] VIDAR_TIMESCALE=100 is above 60; the simulation runs at 60×" },
        { "1e308", 60, "[config] VIDAR_TIMESCALE=1e+308 is above 60; the simulation runs at 60×" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Caught caught;
        auto launch = readWith({ { "VIDAR_TIMESCALE", c.text } }, caught);
        EXPECT_EQ(launch.timescale, c.timescale);
        EXPECT_EQ(caught.lines, c.line ? std::vector<std::string> { *c.line } : std::vector<std::string> {});
    }
}

TEST(LaunchEnvironmentTest, FloatingPointAcceptsTheInfinityAndNotANumberForms)
{
    EXPECT_EQ(vidar::readFloatingPoint("inf"), std::numeric_limits<double>::infinity());
    EXPECT_EQ(vidar::readFloatingPoint("-Infinity"), -std::numeric_limits<double>::infinity());
    auto nan = vidar::readFloatingPoint("nan");
    ASSERT_TRUE(nan);
    EXPECT_TRUE(std::isnan(*nan));
    EXPECT_EQ(vidar::readFloatingPoint("--1"), std::nullopt);
    EXPECT_EQ(vidar::readFloatingPoint("."), std::nullopt);
}

TEST(LaunchEnvironmentTest, TimescaleLineShowsTheValue)
{
    EXPECT_EQ(vidar::timescaleLine(60), "[mock] timescale=60.0× (VIDAR_TIMESCALE)");
    EXPECT_EQ(vidar::timescaleLine(0.5), "[mock] timescale=0.5× (VIDAR_TIMESCALE)");
    EXPECT_EQ(vidar::timescaleLine(0), "[mock] timescale=0.0× (VIDAR_TIMESCALE)");
}

TEST(LaunchEnvironmentTest, ProfilePinsOnlyANamedProfile)
{
    const std::vector<std::pair<std::string, std::optional<TickLoop::Profile>>> cases {
        { "ambient", TickLoop::Profile::ambient },
        { "onset", TickLoop::Profile::onset },
        { "frozen", TickLoop::Profile::frozen },
        { "night", TickLoop::Profile::night },
        { "ownerIdle", TickLoop::Profile::ownerIdle },
        { "compact", TickLoop::Profile::compact },
        { "owneridle", std::nullopt },
        { "Ambient", std::nullopt },
        { "", std::nullopt },
        { "fast", std::nullopt },
    };
    for (const auto& [text, profile] : cases) {
        Caught caught;
        EXPECT_EQ(readWith({ { "VIDAR_PROFILE", text } }, caught).pinnedProfile, profile) << text;
    }
}

TEST(LaunchEnvironmentTest, SnapIsPresenceAndNamesTheDirectory)
{
    Caught caught;
    EXPECT_EQ(readWith({ { "VIDAR_SNAP", "/tmp/snaps" } }, caught).snapDirectory, "/tmp/snaps");
    EXPECT_EQ(readWith({ { "VIDAR_SNAP", "" } }, caught).snapDirectory, "");
}

TEST(LaunchEnvironmentTest, HeadsComeFromRiveAndStyle)
{
    Caught caught;
    using Style = vidar::HeadChoice::Style;
    EXPECT_EQ(readWith({}, caught).heads, vidar::HeadChoice {});
    EXPECT_EQ(readWith({ { "VIDAR_RIVE", "1" }, { "VIDAR_STYLE", "mix" } }, caught).heads,
        (vidar::HeadChoice { .vectorHeads = true, .style = Style::mix }));
    EXPECT_EQ(readWith({ { "VIDAR_RIVE", "yes" }, { "VIDAR_STYLE", "hybrid" } }, caught).heads,
        (vidar::HeadChoice { .vectorHeads = false, .style = Style::hybrid }));
    EXPECT_TRUE(caught.lines.empty());
}

} // namespace
