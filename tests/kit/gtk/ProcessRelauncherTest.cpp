/*
 * Runs a probe program with a made-up environment through `test::runProcess` and compares what its
 * relaunched copy reports with what that copy should have been given. The report comes back
 * through a file of NAME=value lines, read into a map. The last test needs no probe or session
 * bus: it reads this process's own environment.
 */
#include "kit/gtk/ProcessRelauncher.h"

#include "ProcessSupport.h"
#include "core/MainQueue.h"
#include "kit/gtk/GlibMainQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>

namespace {

// The probe relaunches itself; the relaunched copy reports its arguments, whether it became the
// program's instance (the first gave its registration up before relaunching) and its environment.
class ProcessRelauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        if (!bus || !*bus)
            GTEST_SKIP() << "no session bus: run under dbus-run-session (scripts/test does)";
        core::MainQueue::setMain(&queue);
        static int s_serial = 0;
        // Process id and serial keep files and application ids apart: the first test of process
        // 4321 ends its id in 4321N1, the second in 4321N2. The N separates the two numbers, which
        // could otherwise run together alike.
        ++s_serial;
        out = std::filesystem::temp_directory_path()
            / ("vidar-relaunch-" + std::to_string(::getpid()) + "-" + std::to_string(s_serial) + ".txt");
        // A file left by an earlier process with the same id would otherwise pass for this test's
        // report.
        std::filesystem::remove(out);
        environment = {
            { "VIDAR_BACKEND", "live" },
            { "VIDAR_STATE_DIR", "/tmp/state dir" },
            { "VIDAR_EMAIL", "owner@example.com" },
            { "VIDAR_PASSWORD", "secret" },
            { "VIDAR_PROBE_OUT", out.string() },
            { "VIDAR_PROBE_APP_ID",
                "org.vidar.KitTest.Relaunch" + std::to_string(::getpid()) + "N" + std::to_string(s_serial) },
            { "DBUS_SESSION_BUS_ADDRESS", bus },
            { "LANG", "ru_RU.UTF-8" },
            { "NOT_VIDAR", "a=b" },
        };
        // The sanitizers' settings reach the probes as they reach the tests.
        for (const char* name : { "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS" }) {
            if (const char* value = std::getenv(name))
                environment[name] = value;
        }
    }
    void TearDown() override
    {
        std::filesystem::remove(out);
        // The queue is a member and dies with the fixture, so it must not stay installed.
        core::MainQueue::setMain(nullptr);
    }

    // The relaunched process's report, once it is there.
    std::map<std::string, std::string> report()
    {
        std::map<std::string, std::string> lines;
        std::ifstream file(out);
        std::string line;
        while (std::getline(file, line)) {
            // Only the first equals sign separates, so NOT_VIDAR=a=b gives the value a=b. A line
            // without one is dropped, and a missing file gives an empty map.
            const auto equals = line.find('=');
            if (equals != std::string::npos)
                lines[line.substr(0, equals)] = line.substr(equals + 1);
        }
        return lines;
    }

    kit::GlibMainQueue queue;
    std::filesystem::path out;
    std::map<std::string, std::string> environment;
};

TEST_F(ProcessRelauncherTest, RelaunchesWithTheWholeEnvironmentLessTheCredentials)
{
    // A probe that did not start, ran out of time or was killed by a signal gives no value, which
    // is unequal to 0 as well.
    ASSERT_EQ(test::runProcess(queue, { KIT_RELAUNCH_PROBE, "relaunch" }, environment), 0);
    ASSERT_TRUE(std::filesystem::exists(out));
    auto got = report();
    EXPECT_EQ(got["arguments"], "0");
    EXPECT_EQ(got["role"], "primary");
    // These two lines are the probe's own, not variables. With them gone the maps compare whole,
    // so an extra variable fails as surely as a missing one.
    got.erase("arguments");
    got.erase("role");
    auto expected = environment;
    expected.erase("VIDAR_EMAIL");
    expected.erase("VIDAR_PASSWORD");
    EXPECT_EQ(got, expected);
}

TEST_F(ProcessRelauncherTest, RelaunchesWithExactlyTheEnvironmentGiven)
{
    ASSERT_EQ(test::runProcess(queue, { KIT_RELAUNCH_PROBE, "relaunch-vidar-only" }, environment), 0);
    ASSERT_TRUE(std::filesystem::exists(out));
    auto got = report();
    EXPECT_EQ(got["arguments"], "0");
    got.erase("arguments");
    // Without the session bus's address it finds no other instance and is its own.
    EXPECT_EQ(got["role"], "primary");
    got.erase("role");
    EXPECT_EQ(got,
        (std::map<std::string, std::string> { { "VIDAR_BACKEND", "live" },
            { "VIDAR_STATE_DIR", "/tmp/state dir" }, { "VIDAR_PROBE_OUT", out.string() },
            { "VIDAR_PROBE_APP_ID", environment["VIDAR_PROBE_APP_ID"] } }));
}

TEST(ProcessRelauncher, ReadsTheCurrentEnvironment)
{
    ::setenv("VIDAR_RELAUNCH_TEST", "значение=с знаком", 1);
    // Copied before the variable is unset and checked afterwards, so that a failed check cannot
    // leave it set for later tests.
    const auto environment = kit::ProcessRelauncher::currentEnvironment();
    ::unsetenv("VIDAR_RELAUNCH_TEST");
    ASSERT_EQ(environment.count("VIDAR_RELAUNCH_TEST"), 1u);
    EXPECT_EQ(environment.at("VIDAR_RELAUNCH_TEST"), "значение=с знаком");
}

} // namespace
