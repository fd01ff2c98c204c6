#include "app/OwnerStorage.h"

#include "model/HistoryEntry.h"
#include "net/BackendConfig.h"
#include "support/TestOutput.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using vidar::Date;
using vidar::HistoryEntry;
using vidar::HistoryLog;
using vidar::OwnerStorage;
using vidar::StorageLocations;

constexpr Date kNow { 700'000'000 };

class OwnerStorageTest : public test::VirtualTimeTest {
protected:
    StorageLocations locations() const
    {
        return StorageLocations { .history = dir / "history.json", .profile = dir / "profile.json" };
    }
    std::unique_ptr<OwnerStorage> open(StorageLocations where)
    {
        return std::make_unique<OwnerStorage>(
            std::move(where), kNow, [] { return kNow; }, core::LogSink());
    }
    static HistoryEntry bubble(const char* text)
    {
        return HistoryEntry { .id = core::randomUuid(),
            .ts = kNow - 5,
            .friendIndex = 1,
            .name = "Аня",
            .kind = HistoryEntry::Kind::bubble(text),
            .performed = true };
    }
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
        auto storage = open(locations());
        storage->ownerProfileChanged(changedProfile());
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
    storage->stopPersisting();
    storage->ownerProfileChanged(changedProfile());
    storage->flushAtQuit();
    time.advance(60);
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.json"));
    EXPECT_FALSE(std::filesystem::exists(dir / "history.json"));
}

TEST_F(OwnerStorageTest, ADemoRunHasNoLocationsAndTouchesNoFile)
{
    vidar::BackendConfig config;
    config.stateDir = dir.path();
    EXPECT_EQ(StorageLocations::forLaunch(true, config), StorageLocations {});

    auto storage = open(StorageLocations::forLaunch(true, config));
    // No profile location: no first launch to detect.
    EXPECT_FALSE(storage->firstLaunch());
    storage->history()->append(bubble("привет"));
    storage->ownerProfileChanged(changedProfile());
    storage->flushAtQuit();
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
    home.dataHome = dir / "data";
    EXPECT_EQ(StorageLocations::forLaunch(false, home).profile, dir / "data" / "Vidar" / "profile.json");
}

} // namespace
