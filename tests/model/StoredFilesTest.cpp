// The owner's two files as the stores meet them on disk: damaged, hostile, on a nearly full disk, not
// files at all, and under saves killed half-way.
#include "core/AtomicFile.h"
#include "core/StoredJson.h"
#include "model/HistoryLog.h"
#include "model/UserProfileStore.h"
#include "support/FifoGuard.h"
#include "support/FileSizeLimit.h"
#include "support/TestOutput.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <csignal>
#include <functional>
#include <optional>
#include <poll.h>
#include <set>
#include <string>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace stored_files_test {

using core::AtomicFile;
using vidar::Date;
using vidar::HistoryEntry;
using vidar::HistoryLog;
using vidar::OwnerProfileData;
using vidar::UserProfileStore;
using Kind = HistoryEntry::Kind;
using nlohmann::json;

// The one "now" used for entry timestamps and as the clock given to the logs, so that no result
// depends on when the tests run.
constexpr Date kNow { 700'000'000 };

struct Lines {
    std::vector<std::string> lines;
    // The returned sink points back at this object, so a Lines must outlive the store it was
    // handed to and must not be moved meanwhile. That is why the tests declare it before the
    // store.
    core::LogSink sink()
    {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// Different n give different ids and times: n = 1 is stamped 59 before kNow, n = 50 is stamped 10
// before it. From n = 61 on, the timestamp lies after kNow.
HistoryEntry bubble(int n, std::string name = "Аня", std::string text = "привет")
{
    // Room for the 36 characters of a UUID and the closing zero. The last group is n in
    // hexadecimal, so 50 ends in 000000000032. The text is always well formed for the n used here,
    // which is what allows the parse result below to be dereferenced unchecked.
    char id[37];
    std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012X", n);
    return HistoryEntry { .id = *core::parseUuid(id),
        .ts = kNow - 60 + n,
        .friendIndex = 1,
        .name = std::move(name),
        .readAt = kNow,
        .kind = Kind::bubble(std::move(text)),
        .performed = true };
}

// The entry as the history itself would serialise it, so that the hand-built files differ from
// real ones only in the damage put into them.
std::string entryText(const HistoryEntry& entry)
{
    return entry.toJson().dump();
}

// Balanced brackets, hence valid JSON however deep: nested(3) is [[[]]], and 100,000 levels take
// 200,000 bytes. A parser that recursed once per level could run out of stack on it.
std::string nested(size_t levels)
{
    return std::string(levels, '[') + std::string(levels, ']');
}

// Names only, from this one folder without descending. Comparing the whole set shows both that the
// expected files are there and that no copy or temporary file was left beside them.
std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

// The permission bits without the file type. A failed stat gives 0, which cannot be mistaken for
// the 0600 the tests expect.
unsigned modeOf(const std::filesystem::path& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// One of the two stores over one file, driven the same way: open, look at what it read, change, save.
struct Store {
    const char* name;
    const char* file;
    const char* tag;
    // Opens the store at `path`; returns what it read, in words a test can compare.
    std::function<std::string(const std::filesystem::path&, Lines&)> open;
    // Opens, makes one change and saves; true when the save reached the disk.
    std::function<bool(const std::filesystem::path&, Lines&)> change;
};

// Two entries give "2 entries, Аня, Боря", so one string comparison checks the count, the names
// and their order.
std::string historyRead(const HistoryLog& log)
{
    std::string words = std::to_string(log.entries().size()) + " entries";
    for (const auto& entry : log.entries())
        words += ", " + entry.name;
    return words;
}

// The whole data is compared with the defaults first, so "name (none)" means something other than
// the name was read from the file.
std::string profileRead(const UserProfileStore& store)
{
    if (store.data() == OwnerProfileData::default_())
        return "default profile";
    return "name " + store.data().name.value_or("(none)");
}

const Store kHistory {
    .name = "history",
    .file = "history.json",
    .tag = "[history]",
    .open =
        [](const std::filesystem::path& path, Lines& lines) {
            // The log lives only until the end of this expression; what it read is turned into
            // words before it is destroyed.
            return historyRead(*HistoryLog::create(
                path, kNow, [] { return kNow; }, lines.sink()));
        },
    .change =
        [](const std::filesystem::path& path, Lines& lines) {
            auto log = HistoryLog::create(
                path, kNow, [] { return kNow; }, lines.sink());
            log->append(bubble(50, "Новая"));
            log->saveNow();
            // The save is judged by the file and not by a return value: its parts must be as many
            // as the entries in memory. After a failed save the file lacks the new entry, so the
            // counts differ. A file that cannot be read counts as empty text, while the log holds
            // at least the entry just appended.
            return core::StoredJson::read(AtomicFile::read(path).value_or("")).parts.size()
                == log->entries().size();
        },
};

const Store kProfile {
    .name = "profile",
    .file = "profile.json",
    .tag = "[profile]",
    .open = [](const std::filesystem::path& path,
                Lines& lines) { return profileRead(UserProfileStore(path, lines.sink())); },
    .change =
        [](const std::filesystem::path& path, Lines& lines) {
            UserProfileStore store(path, lines.sink());
            return store.saveTagline("снова здесь");
        },
};

// A file shape, as the history and as the profile (none where the shape has no counterpart).
struct Shape {
    const char* name;
    std::optional<std::string> history;
    std::string historyRead;
    std::string historyProblem;
    std::optional<std::string> profile;
    std::string profileRead;
    std::string profileProblem;
};

// Each row pairs damaged text with the words expected from historyRead or profileRead and with the
// problem the log line must name. Where whole values surround the damage they are expected to
// survive: in the "cut short" history, two entries are complete and the third stops after 40
// bytes.
std::vector<Shape> damagedShapes()
{
    const std::string first = entryText(bubble(1, "Аня"));
    const std::string second = entryText(bubble(2, "Боря"));
    // The '#' only marks the place. The JSON library refuses to dump a string that is not valid
    // UTF-8, so the bad byte has to be put into the text after serialising.
    std::string secondBadByte = entryText(bubble(2, "Бо#ря"));
    secondBadByte.replace(secondBadByte.find('#'), 1, "\xFF");
    return {
        { "empty", "", "0 entries", "пуст", "", "default profile", "пуст" },
        { "not JSON", "история", "0 entries", "не JSON", "профиль", "default profile", "не JSON" },
        { "the other shape", R"({"entries": []})", "0 entries", "не массив", "[" + first + "]",
            "default profile", "не объект" },
        { "cut short", "[" + first + "," + second + "," + second.substr(0, 40), "2 entries, Аня, Боря",
            "оборван", R"({"appearance": {"skinIndex": 3}, "name": "Оля", "tags": ["a")", "name Оля",
            "оборван" },
        { "one invalid byte", "[" + first + "," + secondBadByte + "]", "2 entries, Аня, Бо\uFFFDря",
            "содержит байты не в UTF-8",
            "{\"appearance\": {}, \"name\": \"Ол\xFF"
            "я\"}",
            "name Ол\uFFFDя", "содержит байты не в UTF-8" },
        { "a value nested a hundred thousand levels",
            "[" + first + "," + nested(100'000) + "," + second + "]", "2 entries, Аня, Боря",
            "вложен глубже 32 уровней",
            R"({"appearance": {}, "name": "Оля", "extra": )" + nested(100'000) + "}", "name Оля",
            "вложен глубже 32 уровней" },
    };
}

TEST(StoredFiles, ADamagedFileKeepsWhatStillReadsIsCopiedAsideAndSaysSo)
{
    for (const auto& shape : damagedShapes()) {
        for (const Store* store : { &kHistory, &kProfile }) {
            const bool history = store == &kHistory;
            const auto& text = history ? shape.history : shape.profile;
            if (!text)
                continue;
            SCOPED_TRACE(std::string(shape.name) + " as the " + store->name);
            test::TempDir dir;
            const auto path = dir / store->file;
            const auto copy = dir / (std::string(store->file) + ".corrupt");
            ASSERT_TRUE(AtomicFile::write(path, *text));

            // What still reads is read, and one line says what was wrong and where the file went.
            Lines lines;
            // Opening alone must not alter the damaged file: the checks below want the copy and
            // the original both equal to the text written.
            EXPECT_EQ(store->open(path, lines), history ? shape.historyRead : shape.profileRead);
            const std::string problem = history ? shape.historyProblem : shape.profileProblem;
            ASSERT_EQ(lines.lines.size(), 1u);
            EXPECT_TRUE(lines.lines[0].starts_with(
                std::string(store->tag) + " " + path.string() + " " + problem + ": "))
                << lines.lines[0];
            EXPECT_TRUE(lines.lines[0].ends_with("; копия файла: " + copy.string())) << lines.lines[0];
            EXPECT_EQ(AtomicFile::read(copy), *text);
            EXPECT_EQ(AtomicFile::read(path), *text);

            // The first save replaces the file with one that reads whole; the copy stays.
            Lines saving;
            // This opens the same damaged file a second time before saving. It must not spend
            // another copy name on text already set aside, or the ".corrupt.2" check further down
            // would find this text there.
            EXPECT_TRUE(store->change(path, saving));
            EXPECT_EQ(AtomicFile::read(copy), *text);
            EXPECT_EQ(modeOf(path), 0600u);
            Lines reopening;
            store->open(path, reopening);
            // The streamed front() is evaluated only when the expectation fails, that is, when
            // there is at least one line.
            EXPECT_TRUE(reopening.lines.empty()) << reopening.lines.front();

            // A later damaged file gets a copy of its own.
            ASSERT_TRUE(AtomicFile::write(path, history ? "[" : "{"));
            Lines later;
            store->open(path, later);
            EXPECT_EQ(AtomicFile::read(dir / (std::string(store->file) + ".corrupt.2")), history ? "[" : "{");
            EXPECT_EQ(AtomicFile::read(copy), *text);
        }
    }
}

// If the damaged text cannot be set aside, saving over it would destroy the only remaining copy.
// The store is therefore expected to refuse the save, leave the file byte for byte as it was and
// say so in a single line.
TEST(StoredFiles, OnANearlyFullDiskADamagedFileIsNeverReplacedByASmallerOne)
{
    for (const Store* store : { &kHistory, &kProfile }) {
        SCOPED_TRACE(store->name);
        test::TempDir dir;
        const auto path = dir / store->file;
        // Large, and cut short: the copy cannot be written, a new small file could.
        const std::string damaged = store == &kHistory
            ? "[" + entryText(bubble(1, "Аня", std::string(6000, 'x'))) + ","
                + entryText(bubble(2)).substr(0, 30)
            : R"({"appearance": {"skinIndex": 2}, "tagline": ")" + std::string(6000, 'x');
        ASSERT_TRUE(AtomicFile::write(path, damaged));
        Lines lines;
        {
            // The file above was written before the limit applies, and the block ends the limit
            // before the checks read the results.
            test::FileSizeLimit nearlyFull(4096);
            EXPECT_FALSE(store->change(path, lines));
        }
        EXPECT_EQ(AtomicFile::read(path), damaged);
        // Neither a partial copy nor an unfinished temporary file may stay behind after the
        // failure.
        EXPECT_EQ(namesIn(dir.path()), std::set<std::string> { store->file });
        ASSERT_EQ(lines.lines.size(), 1u) << lines.lines.back();
        EXPECT_NE(lines.lines[0].find("копию отложить не удалось"), std::string::npos) << lines.lines[0];
        EXPECT_TRUE(lines.lines[0].ends_with("файл не будет перезаписан до перезапуска")) << lines.lines[0];
    }
}

// Opening a FIFO for reading normally blocks until a writer appears, which would hang the program
// at start, and renaming a new file over the path would silently replace the special file. Both
// stores must refuse at once and leave the path as it is.
TEST(StoredFiles, WhatIsNotARegularFileIsNeitherWaitedOnNorWrittenOver)
{
    for (const Store* store : { &kHistory, &kProfile }) {
        SCOPED_TRACE(store->name);
        test::TempDir dir;
        const auto path = dir / store->file;
        {
            test::FifoGuard fifo(path);
            ASSERT_TRUE(fifo.made());
            Lines lines;
            // For the history this covers two reads, the store's own and the one its change()
            // makes to judge the save; neither may block.
            EXPECT_FALSE(store->change(path, lines));
            EXPECT_FALSE(fifo.unblocked()) << "the store waited on the FIFO";
            ASSERT_EQ(lines.lines.size(), 1u);
            EXPECT_TRUE(lines.lines[0].starts_with(
                std::string(store->tag) + " " + path.string() + " не читается (не обычный файл): "))
                << lines.lines[0];
            struct stat status { };
            // lstat looks at the path itself without following links, so this proves that the FIFO
            // is still what stands there.
            ASSERT_EQ(::lstat(path.c_str(), &status), 0);
            EXPECT_TRUE(S_ISFIFO(status.st_mode));
        }
        std::filesystem::remove(path);
        // The same path again, now as a directory. Here only the number of lines is checked, not
        // their wording.
        std::filesystem::create_directory(path);
        Lines lines;
        EXPECT_FALSE(store->change(path, lines));
        EXPECT_EQ(lines.lines.size(), 1u);
        EXPECT_TRUE(std::filesystem::is_directory(path));
    }
}

TEST(StoredFiles, AHistoryEntryNestedAHundredThousandLevelsIsKeptAsItsTextAndTheHistoryStillSaves)
{
    test::VirtualTime time;
    test::TempDir dir;
    const auto path = dir / "history.json";
    // The text is valid JSON; only its depth makes it unreadable as an entry. It therefore has to
    // be kept as raw text and not as a parsed value.
    const std::string deep = "{\"kind\": " + nested(100'000) + "}";
    ASSERT_TRUE(AtomicFile::write(path, "[" + entryText(bubble(1)) + ",\n" + deep + "]"));
    Lines lines;
    auto log = HistoryLog::create(
        path, kNow, [] { return kNow; }, lines.sink());
    ASSERT_EQ(log->entries().size(), 1u);
    log->append(bubble(2));
    // There is no saveNow() here: the save that follows an append is reached by moving the virtual
    // clock forward.
    time.advance(1);
    // Saved, and set aside as written.
    EXPECT_EQ(core::StoredJson::read(AtomicFile::read(path).value()).parts.size(), 2u);
    // The two parts counted above are bubbles 1 and 2. The deep entry has left the history and
    // stands in the rejected file exactly as written, with a newline after it.
    EXPECT_EQ(AtomicFile::read(HistoryLog::rejectedURL(path)), deep + "\n");
    log->append(bubble(3));
    time.advance(1);
    // A fresh log reads the file back: bubbles 1, 2 and 3, so the second save worked too and the
    // deep entry did not return.
    EXPECT_EQ(HistoryLog::create(path, kNow, [] { return kNow; }, {})->entries().size(), 3u);
}

// The deep value stands between good ones. Reading "onboarded", which comes after it, shows that
// the reader finds the end of the deep value and goes on, while "tags" alone falls back to empty.
TEST(StoredFiles, ADeepProfileValueCostsOnlyItself)
{
    test::TempDir dir;
    const auto path = dir / "profile.json";
    ASSERT_TRUE(AtomicFile::write(path,
        R"({"appearance": {"hairStyle": 2}, "name": "Оля", "tags": )" + nested(50'000)
            + ", \"onboarded\": true}"));
    Lines lines;
    UserProfileStore store(path, lines.sink());
    EXPECT_EQ(store.data().appearance.hairStyle, 2);
    EXPECT_EQ(store.data().name, "Оля");
    EXPECT_TRUE(store.onboarded());
    EXPECT_TRUE(store.data().tags.empty());
    EXPECT_EQ(store.source(), UserProfileStore::Source::file);
    EXPECT_TRUE(store.saveTagline("ок"));
    // Saving the tagline writes the whole profile, so the name that was rescued must still be
    // there when the file is opened anew.
    EXPECT_EQ(UserProfileStore(path).data().name, "Оля");
}

// The temporary files of this folder's two stores.
size_t temporariesIn(const std::filesystem::path& folder)
{
    size_t count = 0;
    for (const auto& name : namesIn(folder)) {
        if (AtomicFile::isTemporaryOf(folder / "history.json", name)
            || AtomicFile::isTemporaryOf(folder / "profile.json", name))
            ++count;
    }
    return count;
}

// Saves both files for ever, as fast as it can; never returns.
[[noreturn]] void saveForEver(const std::filesystem::path& folder, int round)
{
    auto log = HistoryLog::create(folder / "history.json", kNow, [] { return kNow; }, {});
    UserProfileStore store(folder / "profile.json", {});
    for (int n = 0;; ++n) {
        // Each round has its own block of a thousand numbers: round 3 uses 3000 to 3999 and starts
        // again at 3000 after a thousand turns. The long text makes each write larger.
        log->append(bubble(round * 1000 + n % 1000, "Аня", std::string(300, 'z')));
        log->saveNow();
        store.saveTagline("сохранение " + std::to_string(round) + "." + std::to_string(n));
    }
}

// A child process saves without pause and is killed at a chosen moment, fifty times over the same
// folder, so each round starts from what the previous kill left. The files are checked after every
// kill, and the final start in this process must clear up the remains.
TEST(StoredFiles, FiftyKillsDuringSavesLeaveEveryFileReadableAndNoTemporaryFileAfterTheNextStart)
{
    test::TempDir dir;
    const auto folder = dir.path();
    size_t leftBehind = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // Told of every file created in the folder, so that the kill lands while a save is under way.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, folder.c_str(), IN_CREATE), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child never returns from this call, so it cannot run the checks below or later tests
        // as a second copy of the test program.
        if (child == 0)
            saveForEver(folder, round);
        // Each turn of the child writes the history twice and the profile once; the kill lands in a
        // different one of those saves from round to round, after the earlier ones were done.
        const int killAt = 1 + round % 6;
        int created = 0;
        // At most 200 waits of 100 ms, about 20 seconds, so a child that saves nothing fails the
        // test instead of hanging it. The child is killed and reaped before that failure is
        // reported.
        for (int waited = 0; created < killAt && waited < 200; ++waited) {
            pollfd ready { .fd = watch, .events = POLLIN, .revents = 0 };
            if (::poll(&ready, 1, 100) <= 0)
                continue;
            alignas(inotify_event) char buffer[4096];
            const ssize_t length = ::read(watch, buffer, sizeof buffer);
            // One read may return several events of different lengths. Each is a fixed header
            // followed by len bytes of padded name, so the step is both together: 16 + 32 = 48
            // bytes for a name padded to 32. A failed read gives -1 and skips the loop.
            for (ssize_t at = 0; at < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len ? event->name : "";
                // Only temporary files count as the start of a save. Moving one into place is
                // reported as a move, not as a creation, and so is not counted twice.
                if (AtomicFile::isTemporaryOf(folder / "history.json", name)
                    || AtomicFile::isTemporaryOf(folder / "profile.json", name))
                    ++created;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        ::close(watch);
        ASSERT_GE(created, killAt) << "the saves did not begin";
        // Counted before the next child starts, since opening the stores is expected to remove
        // such files.
        leftBehind += temporariesIn(folder);
        // Whatever the moment of the kill, each file is the old one or the new one, whole.
        for (const char* name : { "history.json", "profile.json" }) {
            // An early kill can land before a file was ever completed, so a missing file is
            // accepted here.
            if (!std::filesystem::exists(folder / name))
                continue;
            const auto read = core::StoredJson::read(AtomicFile::read(folder / name).value_or(""));
            EXPECT_FALSE(read.damaged(std::string(name) == "history.json" ? core::StoredJson::Shape::array
                                                                          : core::StoredJson::Shape::object))
                << name;
        }
    }
    // Kills land while the file is still being written nearly every time; this is what the next start meets.
    EXPECT_GT(leftBehind, 0u);

    Lines lines;
    auto log = HistoryLog::create(
        folder / "history.json", kNow, [] { return kNow; }, lines.sink());
    UserProfileStore store(folder / "profile.json", lines.sink());
    EXPECT_EQ(temporariesIn(folder), 0u);
    // The exact set also rules out a ".corrupt" copy: no kill may have made a store take its file
    // for damaged.
    EXPECT_EQ(namesIn(folder), (std::set<std::string> { "history.json", "profile.json" }));
    EXPECT_FALSE(log->entries().empty());
    EXPECT_TRUE(store.tagline().value_or("").starts_with("сохранение ")) << store.tagline().value_or("");
    // The stores may stay silent, but the only thing they may report is the removal of temporary
    // files.
    for (const auto& line : lines.lines)
        EXPECT_NE(line.find("убраны временные файлы прерванных сохранений"), std::string::npos) << line;
    EXPECT_EQ(modeOf(folder / "history.json"), 0600u);
    EXPECT_EQ(modeOf(folder / "profile.json"), 0600u);
}

} // namespace stored_files_test
