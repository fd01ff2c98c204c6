/*
 * Checks what OwnerStorage reads at launch and what reaches disk afterwards, for the owner's
 * profile and the history. Each test works in its own temporary directory with a clock fixed at
 * one instant, opens a store there, acts on it, then looks at the files or reads them back through
 * a second object. The two files follow different timing: a changed profile is written during the
 * call, while an appended history entry waits for a later save or for the flush at quit. Stopping
 * persistence, or having no locations at all, keeps both off the disk.
 */
#include "app/OwnerStorage.h"

#include "core/AtomicFile.h"
#include "model/HistoryEntry.h"
#include "net/BackendConfig.h"
#include "support/TestOutput.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using vidar::Date;
using vidar::HistoryEntry;
using vidar::HistoryLog;
using vidar::OwnerStorage;
using vidar::StorageLocations;

// Serves both as the load time and as the answer of the store's clock, so advancing virtual time
// runs pending work without ageing the entries.
constexpr Date kNow { 700'000'000 };

class OwnerStorageTest : public test::VirtualTimeTest {
protected:
    StorageLocations locations() const
    {
        return StorageLocations { .history = dir / "history.json", .profile = dir / "profile.json" };
    }
    // Calling this twice with the same locations stands for two launches, since the second store
    // can know only what the first left on disk.
    std::unique_ptr<OwnerStorage> open(StorageLocations where)
    {
        return std::make_unique<OwnerStorage>(
            std::move(where), kNow, [] { return kNow; }, core::LogSink());
    }
    // The random id is what tells entries apart: two bubbles made here share the same timestamp,
    // friend and name.
    static HistoryEntry bubble(const char* text)
    {
        return HistoryEntry { .id = core::randomUuid(),
            .ts = kNow - 5,
            .friendIndex = 1,
            .name = "Аня",
            .kind = HistoryEntry::Kind::bubble(text),
            .performed = true };
    }
    // Differs from the default in the look, the name and one setting, so a reload can be checked
    // in each part. It is built afresh from the default on every call, so a second call gives an
    // equal value to compare against.
    static vidar::OwnerProfileData changedProfile()
    {
        auto profile = vidar::OwnerProfileData::default_();
        profile.appearance.hairStyle += 1;
        profile.name = "Вида";
        profile.settings.compact = true;
        return profile;
    }

    test::TempDir dir { "vidar-owner-storage" };
};

TEST_F(OwnerStorageTest, AFirstLaunchStartsFromTheDefaultProfileAndWritesNothing)
{
    auto storage = open(locations());
    EXPECT_TRUE(storage->firstLaunch());
    EXPECT_EQ(storage->profile(), vidar::OwnerProfileData::default_());
    EXPECT_EQ(storage->profileLine(), "[profile] внешность: дефолт (первый запуск)");
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "history.json"));
}

TEST_F(OwnerStorageTest, AChangedProfileIsWrittenAndTheNextLaunchLoadsIt)
{
    {
        // The inner block destroys this store before the next one opens, as a real quit would.
        auto storage = open(locations());
        storage->ownerProfileChanged(changedProfile());
        // Checked while the store is alive and before any time passes, so the write comes from the
        // change itself and not from a timer or the destructor.
        EXPECT_TRUE(std::filesystem::exists(dir / "profile.json"));
    }
    auto next = open(locations());
    EXPECT_FALSE(next->firstLaunch());
    EXPECT_EQ(next->profile().appearance, changedProfile().appearance);
    EXPECT_EQ(next->profile().name, "Вида");
    EXPECT_TRUE(next->profile().settings.compact);
    EXPECT_EQ(next->profileLine(), "[profile] внешность: загружена с диска");
}

TEST_F(OwnerStorageTest, QuittingWritesTheHistoryThatWasStillWaitingForItsSave)
{
    auto storage = open(locations());
    auto first = storage->history()->append(bubble("привет"));
    auto second = storage->history()->append(bubble("как дела"));
    // The history's own save is still pending: nothing is on disk before the quit.
    ASSERT_FALSE(std::filesystem::exists(dir / "history.json"));

    // No virtual time is advanced here, so the flush has to write the waiting entries itself.
    storage->flushAtQuit();
    storage.reset();

    auto reread = HistoryLog::create(
        dir / "history.json", kNow, [] { return kNow; }, core::LogSink());
    ASSERT_EQ(reread->entries().size(), 2u);
    EXPECT_TRUE(reread->entry(first.id));
    EXPECT_TRUE(reread->entry(second.id));
}

TEST_F(OwnerStorageTest, AfterPersistenceStopsNeitherFileIsWritten)
{
    auto storage = open(locations());
    storage->history()->append(bubble("привет"));
    // The entry is appended before the stop and the profile changes after it, which covers both a
    // save already waiting and a new one.
    storage->stopPersisting();
    storage->ownerProfileChanged(changedProfile());
    storage->flushAtQuit();
    // Gives a history save that was still scheduled the time to fire; the files must be missing
    // even then.
    time.advance(60);
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "history.json"));
}

TEST_F(OwnerStorageTest, ADemoRunHasNoLocationsAndTouchesNoFile)
{
    vidar::BackendConfig config;
    // A state directory is set on purpose: the demo flag must win over it and still give empty
    // locations.
    config.stateDir = dir.path();
    EXPECT_EQ(StorageLocations::forLaunch(true, config), StorageLocations {});

    auto storage = open(StorageLocations::forLaunch(true, config));
    // No profile location: no first launch to detect.
    EXPECT_FALSE(storage->firstLaunch());
    storage->history()->append(bubble("привет"));
    storage->ownerProfileChanged(changedProfile());
    storage->flushAtQuit();
    // Looks at the whole directory, so a file under an unexpected name would fail the test too.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST_F(OwnerStorageTest, TheStateDirectoryHoldsBothFiles)
{
    vidar::BackendConfig config;
    config.stateDir = dir / "state";
    auto where = StorageLocations::forLaunch(false, config);
    EXPECT_EQ(where.history, dir / "state" / "history.json");
    EXPECT_EQ(where.profile, dir / "state" / "profile.json");

    vidar::BackendConfig home;
    // The state directory is used as it is, whereas the data home gets a "Vidar" folder of its own
    // below it.
    home.dataHome = dir / "data";
    EXPECT_EQ(StorageLocations::forLaunch(false, home).profile, dir / "data" / "Vidar" / "profile.json");
}

TEST_F(OwnerStorageTest, TheProfileLineSaysFirstLaunchOnlyWhenThereWasNoFile)
{
    struct Case {
        const char* name;
        std::optional<std::string> file;
        std::string line;
        bool firstLaunch;
        // A file that did not read whole says so in a line of its own.
        bool damaged;
    };
    // In the file cut short, the text ends inside the name, after the appearance object has
    // closed. The look is therefore still loaded, yet the damage is reported.
    const Case cases[] = {
        { "no file", std::nullopt, "[profile] внешность: дефолт (первый запуск)", true, false },
        { "a file with the default look", vidar::OwnerProfileData::default_().toJson().dump(),
            "[profile] внешность: загружена с диска", false, false },
        { "an empty file", "", "[profile] внешность: дефолт (файл профиля не прочитан)", false, true },
        { "a file cut short", R"({"appearance": {"skinIndex": 2}, "name": "Ол)",
            "[profile] внешность: загружена с диска", false, true },
        // Everything else in it is read: nothing to set aside.
        { "a file without a look", R"({"name": "Оля", "onboarded": true})",
            "[profile] внешность: дефолт (в файле профиля её нет)", false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Emptied for each case, so neither the previous profile nor anything left beside it can
        // affect the next launch.
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directories(dir.path());
        std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all);
        // No value means no file is created, which differs from the empty string: that one creates
        // an empty file and is not a first launch.
        if (c.file) {
            ASSERT_TRUE(core::AtomicFile::write(dir / "profile.json", *c.file));
        }
        std::vector<std::string> lines;
        OwnerStorage storage(
            locations(), kNow, [] { return kNow; }, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(storage.profileLine(), c.line);
        EXPECT_EQ(storage.firstLaunch(), c.firstLaunch);
        // Damage gives exactly one line, beginning with the profile's path; a readable or absent
        // file gives none.
        EXPECT_EQ(lines.size(), c.damaged ? 1u : 0u);
        for (const auto& line : lines)
            EXPECT_TRUE(line.starts_with("[profile] " + (dir / "profile.json").string() + " ")) << line;
    }
}

} // namespace
