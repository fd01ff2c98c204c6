/*
 * Checks which variables survive the relaunch that follows a sign-out. The test starts the probe
 * with a hand-made environment, the probe starts itself again without an argument, and that second
 * process writes its argument count and variables to the file named in VIDAR_PROBE_OUT. The test
 * then reads the file back into a map and compares it whole, so an added variable fails as surely
 * as a lost one.
 */
#include "ProcessSupport.h"
#include "core/MainQueue.h"
#include "kit/gtk/GlibMainQueue.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace {

// The relaunched process reports the environment it was started with.
TEST(RelaunchEnvironment, TheRelaunchedProcessGetsEverythingButTheCredentialsAndTheTriggers)
{
    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    test::TempDir dir { "vidar-relaunch" };
    const auto out = dir / "report.txt";
    std::map<std::string, std::string> environment {
        { "VIDAR_BACKEND", "live" },
        { "VIDAR_STATE_DIR", "/tmp/state dir" },
        { "VIDAR_EMAIL", "owner@example.com" },
        { "VIDAR_PASSWORD", "secret" },
        { "VIDAR_INVITE", "accept:Ab3dEf" },
        { "VIDAR_FRIEND", "accept" },
        { "VIDAR_REPRISE", "1" },
        { "VIDAR_OWNER", "dnd:on" },
        { "VIDAR_PROBE_OUT", out.string() },
        { "LANG", "ru_RU.UTF-8" },
        { "NOT_VIDAR", "a=b" },
    };
    // The sanitizers' settings reach the probes as they reach the tests.
    for (const char* name : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" }) {
        if (const char* value = std::getenv(name))
            environment[name] = value;
    }

    // The probe also returns 0 when its wait for the report runs out, so the file's existence is
    // checked separately.
    ASSERT_EQ(test::runProcess(queue, { APP_RELAUNCH_PROBE, "relaunch" }, environment), 0);
    ASSERT_TRUE(std::filesystem::exists(out));
    std::map<std::string, std::string> got;
    std::ifstream file(out);
    for (std::string line; std::getline(file, line);) {
        // Splitting at the first equals sign keeps later ones in the value: NOT_VIDAR=a=b gives
        // "a=b".
        const auto equals = line.find('=');
        if (equals != std::string::npos)
            got[line.substr(0, equals)] = line.substr(equals + 1);
    }
    // The count is no variable, so it leaves the map before the comparison.
    EXPECT_EQ(got["arguments"], "0");
    got.erase("arguments");
    auto expected = environment;
    // Names go one by one, not by prefix: VIDAR_BACKEND, VIDAR_STATE_DIR and VIDAR_PROBE_OUT stay.
    for (const char* dropped :
        { "VIDAR_EMAIL", "VIDAR_PASSWORD", "VIDAR_INVITE", "VIDAR_FRIEND", "VIDAR_REPRISE", "VIDAR_OWNER" })
        expected.erase(dropped);
    EXPECT_EQ(got, expected);
    core::MainQueue::setMain(nullptr);
}

} // namespace
