/*
 * Checks which file the user defaults are kept in: defaults.json inside the state directory when
 * one is set, otherwise the standard path handed in.
 */
#include "app/UserDefaultsLocation.h"

#include "net/BackendConfig.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(UserDefaultsLocation, AStateDirectoryKeepsTheWindowPositionsToo)
{
    test::TempDir dir { "vidar-defaults-place" };
    // Only a path, never created by the test, so its absence at the end shows that working out a
    // location leaves the standard place untouched.
    const std::filesystem::path standard = dir / "config" / "Vidar" / "defaults.json";
    struct Case {
        const char* name;
        vidar::BackendConfig::Environment env;
        std::filesystem::path expected;
    };
    // An empty variable counts as unset, and the live backend changes nothing about the choice.
    const Case cases[] = {
        { "no state directory", { { "HOME", dir.path().string() } }, standard },
        { "an empty state directory", { { "VIDAR_STATE_DIR", "" } }, standard },
        { "a state directory", { { "VIDAR_STATE_DIR", (dir / "state").string() } },
            dir / "state" / "defaults.json" },
        { "the live mode's state directory",
            { { "VIDAR_STATE_DIR", (dir / "live").string() }, { "VIDAR_BACKEND", "live" } },
            dir / "live" / "defaults.json" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The variables are passed in as a value, so the test's own environment plays no part.
        const auto config = vidar::BackendConfig::fromEnvironment(c.env, core::LogSink {});
        EXPECT_EQ(vidar::userDefaultsLocation(config, standard), c.expected);
    }
    // The state directory is made for it, owner only, as for every state file.
    EXPECT_EQ(std::filesystem::status(dir / "state").permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_all);
    EXPECT_FALSE(std::filesystem::exists(dir / "config"));
}

} // namespace
