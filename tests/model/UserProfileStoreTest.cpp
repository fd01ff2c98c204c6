/*
 * Exercises the profile store on real files: reading old, partial and damaged profiles, and
 * writing them back. Each test works in its own temporary directory, and several open a second
 * store on the same path to see what a later start would read. Loading takes what it can decode
 * and leaves profile.json as it was; damaged content is also copied to profile.json.corrupt. Each
 * save writes the whole profile, and the value in memory changes even when the write fails.
 */
#include "model/UserProfileStore.h"

#include "core/AtomicFile.h"
#include "support/FileSizeLimit.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace user_profile_store_test {

using nlohmann::json;
using vidar::AppSettings;
using vidar::OwnerAppearance;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;
using vidar::OwnerProfileData;
using vidar::UserProfileStore;

std::filesystem::path fixture(const std::string& name)
{
    return std::filesystem::path(VIDAR_TEST_DATA) / name;
}

// A copy of a fixture as profile.json in a fresh directory.
std::filesystem::path install(const test::TempDir& dir, const std::string& name)
{
    auto path = dir / "profile.json";
    // A copy, because a test that saves would otherwise overwrite the fixture other tests read.
    std::filesystem::copy_file(fixture(name), path);
    return path;
}

// A failed read gives an empty string, so a missing file shows up as a failed comparison and not
// as access to an empty optional.
std::string contents(const std::filesystem::path& path)
{
    auto text = core::AtomicFile::read(path);
    return text ? *text : std::string();
}

// Throws on text that is not JSON, the empty text of a missing file included, and the test then
// fails with that exception.
json fileJson(const std::filesystem::path& path)
{
    return json::parse(contents(path));
}

TEST(UserProfileStore, NoFileGivesTheDefaultProfileAndWritesNothing)
{
    test::TempDir dir;
    UserProfileStore store(dir / "profile.json");
    EXPECT_EQ(store.data(), OwnerProfileData::default_());
    // Unset without a file, whereas the default profile comes out set once it has been saved and
    // read back, as the next test shows.
    EXPECT_FALSE(store.data().nowMigrated);
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.json"));
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(UserProfileStore, TheDefaultFile)
{
    test::TempDir dir;
    auto path = dir / "profile.json";
    {
        // This store is gone before the file is read, so the second one below can draw only on the
        // disk.
        UserProfileStore store(path);
        store.saveProfile(OwnerProfileData::default_());
    }
    // Compact, and exactly the keys of the default file.
    std::string text = contents(path);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    // Both sides are parsed, so key order and spacing in the fixture do not matter.
    EXPECT_EQ(json::parse(text), fileJson(fixture("profile-default.json")));

    // Read back: marked migrated, everything else equal.
    UserProfileStore again(path);
    OwnerProfileData expected;
    expected.nowMigrated = true;
    EXPECT_EQ(again.data(), expected);
}

TEST(UserProfileStore, ALegacyBareAppearance)
{
    test::TempDir dir;
    UserProfileStore store(install(dir, "profile-legacy-appearance.json"));
    // Fields not set here have to come out as defaults, so the comparison also covers everything
    // the old format does not fill.
    OwnerProfileData expected;
    expected.appearance.skinIndex = 4;
    expected.appearance.hairStyle = 3;
    expected.appearance.hairIndex = 1;
    expected.appearance.blush = 1;
    expected.appearance.tattoo = 0;
    expected.appearance.beard = 4;
    expected.appearance.styleRaw = "sticker";
    EXPECT_EQ(store.data(), expected);
    EXPECT_FALSE(store.onboarded());
    // A bare look leaves the flag unset, while a profile object, even an empty one, reads as
    // migrated.
    EXPECT_FALSE(store.data().nowMigrated);
    // Not a damaged file: nothing is kept aside.
    EXPECT_FALSE(std::filesystem::exists(dir / "profile.json.corrupt"));
}

TEST(UserProfileStore, AnOldStatusMigratesAndOlderSettingsTakeDefaults)
{
    test::TempDir dir;
    auto path = install(dir, "profile-legacy-status.json");
    UserProfileStore store(path);
    const auto& data = store.data();
    EXPECT_EQ(data.name, "Ника");
    EXPECT_EQ(data.handle, "nika");
    EXPECT_EQ(data.tags, (std::vector<std::string> { "кофе", "джаз" }));
    EXPECT_TRUE(data.dnd);
    EXPECT_TRUE(data.onboarded);
    EXPECT_EQ(data.appearance.styleRaw, "hybrid");
    EXPECT_EQ(data.appearance.glasses, 1);
    // The old status keeps its spaces and newline exactly; only the now-status built from it is
    // trimmed, and it is filed under just_vibing.
    EXPECT_EQ(store.status(), "  читаю в библиотеке \n");
    EXPECT_EQ(store.nowStatus(), OwnerNowStatus(OwnerNowElement("just_vibing", "читаю в библиотеке")));
    // Set in memory by loading. The file does not carry the change until the next save, as the
    // comparison of contents below shows.
    EXPECT_TRUE(data.nowMigrated);
    // This file predates compact mode and system notifications: their defaults.
    EXPECT_EQ(store.settings(),
        (AppSettings { .showPresence = false,
            .showEvents = true,
            .quietHours = true,
            .alwaysOnTop = false,
            .nowPrivacy = AppSettings::NowPrivacy::nobody,
            .compact = false,
            .showTogether = false,
            .demoDismissed = true,
            .demoPending = false,
            .systemNotifications = true }));
    // Guards the index on the next line.
    ASSERT_EQ(data.pinnedOrder.size(), 2u);
    EXPECT_EQ(core::uppercaseString(data.pinnedOrder[1]), "A1B2C3D4-0000-4000-8000-00000000000F");
    // Loading writes nothing.
    EXPECT_EQ(contents(path), contents(fixture("profile-legacy-status.json")));

    // Saved and read again, the status is not turned into a now-status a second time.
    store.saveNowStatus(std::nullopt);
    // The old status is still in the file, and the cleared now-status is absent. The saved
    // nowMigrated flag is what keeps this load from building a now-status out of the old text
    // again.
    UserProfileStore again(path);
    EXPECT_EQ(again.nowStatus(), std::nullopt);
    EXPECT_EQ(again.status(), "  читаю в библиотеке \n");
    // Identifiers are written in upper case, so the text in the file can be compared directly.
    EXPECT_EQ(fileJson(path)["pinnedOrder"][1], "A1B2C3D4-0000-4000-8000-00000000000F");
}

TEST(UserProfileStore, AnUnknownPrivacyValueKeepsTheRestOfTheProfile)
{
    test::TempDir dir;
    UserProfileStore store(install(dir, "profile-bad-privacy.json"));
    const auto& data = store.data();
    EXPECT_EQ(data.name, "Тимур");
    EXPECT_EQ(data.handle, "timur");
    EXPECT_EQ(store.tagline(), "рисую по ночам");
    EXPECT_EQ(data.tags, (std::vector<std::string> { "art", "ночь" }));
    EXPECT_TRUE(store.onboarded());
    EXPECT_EQ(data.appearance.skinIndex, 3);
    EXPECT_EQ(data.appearance.style(), vidar::RigStyle::sticker);
    // Both parts of the now-status survive the bad setting: an activity with its text and an
    // availability without one.
    EXPECT_EQ(store.nowStatus(),
        OwnerNowStatus(OwnerNowElement("drawing", "скетчи"), OwnerNowElement("available")));
    EXPECT_EQ(data.pinnedOrder.size(), 1u);
    // Only the privacy falls back; the other settings are the file's.
    EXPECT_EQ(store.settings(),
        (AppSettings { .showPresence = false,
            .showEvents = false,
            .quietHours = true,
            .alwaysOnTop = false,
            .nowPrivacy = AppSettings::NowPrivacy::friends,
            .compact = true,
            .showTogether = false,
            .demoDismissed = true,
            .demoPending = true,
            .systemNotifications = false }));
}

TEST(UserProfileStore, BadValuesCostOnlyThemselves)
{
    test::TempDir dir;
    UserProfileStore store(install(dir, "profile-bad-values.json"));
    const auto& data = store.data();
    EXPECT_EQ(data.appearance, OwnerAppearance::default_());
    EXPECT_EQ(data.name, std::nullopt);
    EXPECT_EQ(data.handle, "lena");
    EXPECT_EQ(data.tagline, std::nullopt);
    EXPECT_EQ(data.tags, (std::vector<std::string> { "books", "tea" }));
    EXPECT_FALSE(data.dnd);
    EXPECT_TRUE(data.onboarded);
    // The malformed now-status is dropped and the old status takes its place.
    EXPECT_EQ(data.nowStatus, OwnerNowStatus(OwnerNowElement("just_vibing", "на созвоне")));
    // The initialiser leaves the other settings at their defaults, so each of them has to equal
    // its default here.
    EXPECT_EQ(data.settings, AppSettings { .quietHours = true });
    ASSERT_EQ(data.pinnedOrder.size(), 1u);
    EXPECT_EQ(core::uppercaseString(data.pinnedOrder[0]), "A1B2C3D4-0000-4000-8000-00000000000F");
}

TEST(UserProfileStore, AProfileWithoutItsLookKeepsEverythingElse)
{
    struct Case {
        const char* name;
        std::string text;
        OwnerProfileData read;
        // Damaged beyond the missing look: kept aside, with one line.
        bool setAside;
    };
    OwnerProfileData named;
    named.name = "Оля";
    named.handle = "@olya";
    named.tags = { "кофе", "джаз" };
    named.onboarded = true;
    named.nowStatus = OwnerNowStatus(OwnerNowElement("gaming", "шахматы"));
    named.nowMigrated = true;
    // The text ends inside the first tag. The unfinished list is dropped whole, while the name and
    // handle before it are kept, so no tags are expected.
    OwnerProfileData cutOff;
    cutOff.name = "Оля";
    cutOff.handle = "@olya";
    cutOff.nowMigrated = true;
    // Even an empty object counts as a profile, hence the flag is set.
    OwnerProfileData nothing;
    nothing.nowMigrated = true;
    const Case cases[] = {
        { "name, handle, tags and status",
            R"({"name": "Оля", "handle": "@olya", "tags": ["кофе", "джаз"], "onboarded": true,)"
            R"( "nowStatus": {"activity": {"key": "gaming", "text": "шахматы"}}})",
            named, false },
        { "a look's key beside the profile's", R"({"skinIndex": 4, "name": "Оля", "handle": "@olya"})",
            [] {
                // A top-level skinIndex would suggest a bare look, but the name beside it makes
                // this a profile. The appearance stays at its default and the 4 is not taken over.
                OwnerProfileData profile;
                profile.name = "Оля";
                profile.handle = "@olya";
                profile.nowMigrated = true;
                return profile;
            }(),
            false },
        { "cut off as well", R"({"name": "Оля", "handle": "@olya", "tags": ["ко)", cutOff, true },
        { "an empty object", "{}", nothing, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        auto path = dir / "profile.json";
        ASSERT_TRUE(core::AtomicFile::write(path, c.text));
        std::vector<std::string> lines;
        // The sink appends to lines by reference, so lines is declared first and outlives the
        // store.
        UserProfileStore store(path, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(store.data(), c.read);
        // The source is the same for all rows, the cut-off one included: being damaged does not
        // hide that the look is missing.
        EXPECT_EQ(store.source(), UserProfileStore::Source::fileWithoutLook);
        // A missing look alone is no damage. Only the cut-off text leaves a copy and a log line;
        // the other rows leave neither.
        EXPECT_EQ(std::filesystem::exists(dir / "profile.json.corrupt"), c.setAside);
        EXPECT_EQ(lines.size(), c.setAside ? 1u : 0u);

        // The next save writes the look beside what was kept.
        store.saveTagline("снова здесь");
        // Copied, because the temporary store is gone at the end of this statement.
        const auto again = UserProfileStore(path).data();
        EXPECT_EQ(again.name, c.read.name);
        EXPECT_EQ(again.tags, c.read.tags);
        EXPECT_EQ(fileJson(path)["appearance"], OwnerAppearance::default_().toJson());
    }
}

TEST(UserProfileStore, AnUnreadableFileIsKeptAsideBeforeItIsOverwritten)
{
    struct Case {
        const char* name;
        std::string text;
        // What still reads of it.
        OwnerProfileData read;
    };
    // Read byte for byte into the first case, so that the copy kept aside can be compared with
    // exactly the text that was installed.
    std::ifstream corrupt(fixture("profile-corrupt.json"));
    OwnerProfileData cutOff;
    cutOff.appearance.skinIndex = 1;
    cutOff.name = "Оля";
    cutOff.nowMigrated = true;
    OwnerProfileData notUtf8;
    // Each of the two invalid bytes becomes one replacement character, and the name is kept rather
    // than dropped.
    notUtf8.name = "\uFFFD\uFFFD";
    notUtf8.nowMigrated = true;
    // A document that is valid JSON but not an object, such as an array or a number, gives the
    // plain default profile, with nowMigrated still false. The other two rows are recovered in
    // part.
    const Case cases[] = {
        { "cut off", std::string(std::istreambuf_iterator<char>(corrupt), {}), cutOff },
        { "an array", R"([{"appearance": {}}])", OwnerProfileData::default_() },
        { "a number", "3", OwnerProfileData::default_() },
        { "not UTF-8", "{\"appearance\": {}, \"name\": \"\xff\xfe\"}", notUtf8 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        auto path = dir / "profile.json";
        ASSERT_TRUE(core::AtomicFile::write(path, c.text));
        UserProfileStore store(path);
        EXPECT_EQ(store.data(), c.read);
        // Loading copies the text aside and does not move it: both files hold the same bytes until
        // the first save.
        EXPECT_EQ(contents(dir / "profile.json.corrupt"), c.text);
        EXPECT_EQ(contents(path), c.text);

        // The first save replaces the file; the copy stays.
        store.saveTagline("снова здесь");
        EXPECT_EQ(fileJson(path)["tagline"], "снова здесь");
        EXPECT_EQ(contents(dir / "profile.json.corrupt"), c.text);
    }
}

TEST(UserProfileStore, AFailedSaveSaysSoOnceAndTheNextSaveTriesAgain)
{
    struct Case {
        const char* name;
        // Makes the next write of the file fail; undone by returning.
        std::function<std::function<void()>(const std::filesystem::path&)> obstruct;
    };
    const Case cases[] = {
        { "profile.json is a folder",
            [](const std::filesystem::path& path) -> std::function<void()> {
                // A folder at this path can neither be opened for writing nor be replaced by
                // renaming a file over it.
                std::filesystem::remove(path);
                std::filesystem::create_directories(path / "inside");
                return [path] { std::filesystem::remove_all(path); };
            } },
        { "the disk is full",
            [](const std::filesystem::path&) -> std::function<void()> {
                // std::function needs a copyable callable, so the limit is held by a shared
                // pointer. The returned closure is its last owner, and undo lifts the limit by
                // resetting it. At 64 the limit is too small for a whole profile.
                auto limit = std::make_shared<test::FileSizeLimit>(64);
                return [limit]() mutable { limit.reset(); };
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto path = dir / "profile.json";
        std::vector<std::string> lines;
        UserProfileStore store(path, [&](const std::string& line) { lines.push_back(line); });
        // Has to succeed, so that the next failure can come only from the obstruction.
        ASSERT_TRUE(store.saveTagline("первая"));
        auto undo = c.obstruct(path);
        EXPECT_FALSE(store.saveTagline("вторая"));
        // Lifted before the checks, so that the save further down meets normal conditions.
        undo();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("[profile] не удалось сохранить " + path.string() + ": "))
            << lines[0];
        // The profile kept the new value, and the next save writes it.
        EXPECT_EQ(store.tagline(), "вторая");
        EXPECT_TRUE(store.saveStatus("здесь"));
        // saveStatus writes the whole profile, so the tagline that did not reach the disk before
        // goes out with it.
        EXPECT_EQ(fileJson(path)["tagline"], "вторая");
        // Still one line: the failure is reported once and the save that works says nothing.
        EXPECT_EQ(lines.size(), 1u);
    }
}

TEST(UserProfileStore, EverySaveWritesTheWholeFile)
{
    test::TempDir dir;
    auto path = dir / "profile.json";
    UserProfileStore store(path);

    OwnerAppearance look = OwnerAppearance::default_();
    look.hairStyle = 4;
    store.save(look);
    EXPECT_EQ(fileJson(path)["appearance"]["hairStyle"], 4);
    // Saving a look does not mark the profile as migrated; saving a now-status does, further down.
    EXPECT_EQ(fileJson(path)["nowMigrated"], false);

    store.saveTagline("рисую");
    store.saveStatus("на кухне");
    EXPECT_EQ(fileJson(path)["status"], "на кухне");
    store.saveStatus(std::nullopt);
    // Clearing a value removes its key instead of writing null.
    EXPECT_FALSE(fileJson(path).contains("status"));

    AppSettings settings;
    settings.nowPrivacy = AppSettings::NowPrivacy::nobody;
    store.saveSettings(settings);
    EXPECT_EQ(fileJson(path)["settings"]["nowPrivacy"], "nobody");

    store.saveNowStatus(OwnerNowStatus(OwnerNowElement("coding")));
    EXPECT_EQ(fileJson(path)["nowStatus"]["activity"]["key"], "coding");
    EXPECT_EQ(fileJson(path)["nowMigrated"], true);
    store.saveNowStatus(std::nullopt);
    EXPECT_FALSE(fileJson(path).contains("nowStatus"));
    // The flag outlasts the cleared now-status; otherwise an old status left in a file would be
    // turned into a now-status at the next load.
    EXPECT_TRUE(store.data().nowMigrated);

    // Everything saved comes back.
    UserProfileStore again(path);
    EXPECT_EQ(again.data(), store.data());
    EXPECT_EQ(again.appearance().hairStyle, 4);
    EXPECT_EQ(again.tagline(), "рисую");
    EXPECT_EQ(again.settings().nowPrivacy, AppSettings::NowPrivacy::nobody);
    // Names typed by people with a stray invalid byte still save.
    OwnerProfileData profile = store.data();
    // By default the JSON library throws when it writes a string that is not valid UTF-8, so such
    // bytes have to be dealt with before or during the save.
    profile.name = std::string("Ан\xff");
    store.saveProfile(profile);
    EXPECT_TRUE(fileJson(path)["name"].is_string());
}

TEST(UserProfileStore, AFailedWriteKeepsTheNewValue)
{
    test::TempDir dir;
    // The store's folder is gone: the write fails, the profile follows the save anyway.
    UserProfileStore store(dir / "missing" / "profile.json");
    store.saveTagline("без файла");
    EXPECT_EQ(store.tagline(), "без файла");
    // A save does not create missing parent folders; in the default location that is done by
    // defaultStorageURL.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

TEST(UserProfileStore, WithoutALocationNothingTouchesTheDisk)
{
    test::TempDir dir;
    // With the empty folder as working directory, a file written under a relative path would show
    // up in the last check.
    auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    {
        UserProfileStore store(std::nullopt);
        EXPECT_EQ(store.data(), OwnerProfileData::default_());
        store.saveTagline("в памяти");
        store.saveProfile(OwnerProfileData {});
        store.saveTagline("ещё раз");
        EXPECT_EQ(store.tagline(), "ещё раз");
    }
    // Restored after the store's block, so that anything its destructor might write still lands in
    // the watched folder.
    std::filesystem::current_path(cwd);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

TEST(UserProfileStore, DefaultLocation)
{
    test::TempDir dir;
    auto data = dir / "data";
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer from getenv. The pointer itself is then
    // used only to tell an unset variable from an empty one.
    std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    auto first = UserProfileStore::defaultStorageURL();
    // A folder that is already there is no error.
    auto second = UserProfileStore::defaultStorageURL();
    // Put back before the first ASSERT, which could otherwise leave the test with the variable
    // changed for those that follow.
    if (previous)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
    ASSERT_TRUE(first);
    EXPECT_EQ(*first, data / "Vidar" / "profile.json");
    EXPECT_EQ(second, first);
    EXPECT_TRUE(std::filesystem::is_directory(data / "Vidar"));
    struct stat info { };
    ASSERT_EQ(::stat((data / "Vidar").c_str(), &info), 0);
    // The mask drops the file type bits. 0700 gives the owner full access and nobody else any.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

} // namespace user_profile_store_test
