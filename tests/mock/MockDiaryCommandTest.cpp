/*
 * Runs the command whose path is compiled in as VIDAR_MOCK_DIARY and compares its printed text and
 * exit code with a director stepped in this process. Both sides get the same seed, starting hour,
 * time scale and tick, so their diaries must match to the character. Without the macro the tests
 * are skipped in SetUp.
 */
#include "mock/MockPresenceDirector.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace {

struct Output {
    std::string text;
    // Stays -1 when the pipe does not open or the command ends other than by exiting, so neither
    // passes for exit code 0 or 2.
    int status { -1 };
};

Output runDiary(const std::string& arguments)
{
#ifdef VIDAR_MOCK_DIARY
    Output output;
    // The arguments go in unquoted, so the shell splits "42 9 10 0.5" into four. Error output is
    // dropped, so text holds standard output only.
    const std::string command = std::string(VIDAR_MOCK_DIARY) + " " + arguments + " 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t read = 0;
    while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.text.append(buffer, read);
    const int status = ::pclose(pipe);
    output.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
#else
    (void)arguments;
    return {};
#endif
}

// The same day stepped here: every line of the director's diary until 24 simulated hours passed.
std::string expectedDay(uint64_t seed, double hour, double timescale, double tick)
{
    std::string text;
    vidar::MockPresenceDirector director(seed, hour, [&](std::string_view line) {
        text += line;
        text += '\n';
    });
    director.setTimescale(timescale);
    // At time scale 0 the simulated minutes would never reach 24 * 60 and the loop would not end.
    if (timescale > 0) {
        while (director.simMinutes() < 24 * 60)
            director.advance(tick);
    }
    return text;
}

class MockDiaryCommand : public testing::Test {
protected:
    void SetUp() override
    {
#ifndef VIDAR_MOCK_DIARY
        GTEST_SKIP() << "the mock-diary command is not part of this build";
#endif
    }
};

TEST_F(MockDiaryCommand, PrintsOneSimulatedDayForASeedAnHourAndATimeScale)
{
    struct Case {
        std::string arguments;
        uint64_t seed;
        double hour;
        double timescale;
        double tick;
    };
    const Case cases[] = {
        { "42 9 10 0.5", 42, 9, 10, 0.5 },
        // The default tick is a frame of 1/24 s.
        { "5 21 60", 5, 21, 60, 1 / 24.0 },
        { "+7 07:45 60 0.5", 7, 7.75, 60, 0.5 },
        { "18446744073709551615 23.5 600 1", UINT64_MAX, 23.5, 600, 1 },
        // A stopped clock shows only how the day starts.
        { "3 12 0", 3, 12, 0, 1 / 24.0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments);
        const Output first = runDiary(c.arguments);
        EXPECT_EQ(first.status, 0);
        EXPECT_EQ(first.text, expectedDay(c.seed, c.hour, c.timescale, c.tick));
        EXPECT_FALSE(first.text.empty());
        // One seed, one day.
        EXPECT_EQ(runDiary(c.arguments).text, first.text);
    }
    EXPECT_NE(runDiary("42 9 10 0.5").text, runDiary("43 9 10 0.5").text);
}

TEST_F(MockDiaryCommand, RefusesArgumentsItCannotRead)
{
    // An hour of 24, minutes of 75 and a tick of 0 are refused, while a time scale of 0 is
    // accepted above.
    for (const char* arguments : { "", "42 9", "x 9 10", "-1 9 10", "42 24 10", "42 9:75 10", "42 -1 10",
             "42 9 -5", "42 9 inf", "42 9 nan", "42 9 10 0", "42 9 10 -1", "42 9 1e-9", "42 9 10 1 extra" }) {
        SCOPED_TRACE(arguments);
        const Output output = runDiary(arguments);
        EXPECT_EQ(output.status, 2);
        EXPECT_EQ(output.text, "");
    }
}

} // namespace
