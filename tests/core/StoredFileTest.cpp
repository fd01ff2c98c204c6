/*
 * Follows a stored file through its life on a real temporary folder: open reports what was found,
 * setAside keeps a copy of damaged contents, and write replaces the file. The rule behind most
 * tests is that data which could not be read or copied must not be overwritten, so a StoredFile
 * can refuse writes for the rest of its life. Log lines are part of the contract and are compared
 * word for word where the system's own wording does not come in. Folder listings are compared
 * whole, which also exposes stray temporary files.
 */
#include "core/StoredFile.h"

#include "core/AtomicFile.h"
#include "support/FifoGuard.h"
#include "support/FileSizeLimit.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace stored_file_test {

using core::AtomicFile;
using core::StoredFile;

struct Lines {
    std::vector<std::string> lines;
    core::LogSink sink()
    {
        // The sink holds a pointer to this object, so a Lines must stay in place and outlive the
        // StoredFile that logs to it.
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

unsigned modeOf(const std::filesystem::path& path)
{
    struct stat status { };
    // Keeps the permission bits and drops the file type. A failed stat gives 0, which matches none
    // of the modes expected here.
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

TEST(StoredFile, ACopySetAsideNeverReplacesAnEarlierOne)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    struct Step {
        std::string text;
        std::filesystem::path copy;
    };
    // A second damaged file gets a copy of its own; the same text met again is already kept.
    const Step steps[] = {
        { "[1, 2", dir / "history.json.corrupt" },
        { "[3", dir / "history.json.corrupt.2" },
        { "[1, 2", dir / "history.json.corrupt" },
        { "", dir / "history.json.corrupt.3" },
    };
    // Each round damages the file anew and opens it with a fresh StoredFile. "[3" differs from the
    // first copy and takes number 2, the repeated "[1, 2" is matched to the first copy, and the
    // empty text differs from both and takes number 3.
    for (const auto& step : steps) {
        SCOPED_TRACE(step.text);
        ASSERT_TRUE(AtomicFile::write(path, step.text));
        Lines log;
        StoredFile file(path, "[history]", log.sink());
        const auto opened = file.open("пусто");
        ASSERT_EQ(opened.found, StoredFile::Found::read);
        file.setAside(opened.contents, "оборван", "прочитано записей: 0");
        EXPECT_EQ(log.lines,
            std::vector<std::string> { "[history] " + path.string()
                + " оборван: прочитано записей: 0; копия файла: " + step.copy.string() });
        EXPECT_EQ(AtomicFile::read(step.copy), step.text);
        EXPECT_EQ(modeOf(step.copy), 0600u);
        // Once the copy exists the original may be replaced.
        EXPECT_TRUE(file.write("[]"));
    }
    EXPECT_EQ(AtomicFile::read(dir / "history.json.corrupt"), "[1, 2");
    EXPECT_EQ(AtomicFile::read(dir / "history.json.corrupt.2"), "[3");
    EXPECT_EQ(namesIn(dir.path()),
        (std::set<std::string> {
            "history.json", "history.json.corrupt", "history.json.corrupt.2", "history.json.corrupt.3" }));
}

TEST(StoredFile, WhenTheCopyCannotBeMadeTheFileIsNeverWrittenOver)
{
    test::TempDir dir;
    const auto path = dir / "profile.json";
    // 10 + 8192 = 8202 bytes, well over the 1024 allowed below. It is written before the limit is
    // in force.
    const std::string damaged = "{\"name\": \"" + std::string(8192, 'x');
    ASSERT_TRUE(AtomicFile::write(path, damaged));
    Lines log;
    {
        // Room for a small file, not for the copy.
        test::FileSizeLimit nearlyFull(1024);
        StoredFile file(path, "[profile]", log.sink());
        const auto opened = file.open("профиль по умолчанию");
        file.setAside(opened.contents, "оборван", "профиль по умолчанию");
        EXPECT_FALSE(file.isWritable());
        // Two bytes would fit under the limit, so it is the failed copy that blocks this write.
        // The second attempt shows that a refusal adds no further log line.
        EXPECT_FALSE(file.write("{}"));
        EXPECT_FALSE(file.write("{}"));
    }
    EXPECT_EQ(AtomicFile::read(path), damaged);
    ASSERT_EQ(log.lines.size(), 1u);
    // The reason in brackets is left open, so only the text on either side of it is compared.
    EXPECT_TRUE(log.lines[0].starts_with("[profile] " + path.string()
        + " оборван: профиль по умолчанию; копию "
          "отложить не удалось ("))
        << log.lines[0];
    EXPECT_TRUE(log.lines[0].ends_with("), поэтому файл не будет перезаписан до перезапуска"))
        << log.lines[0];
    // The failed attempt must not leave a partial copy or a temporary file behind.
    EXPECT_EQ(namesIn(dir.path()), std::set<std::string> { "profile.json" });
}

TEST(StoredFile, WhatCannotBeReadIsLeftAloneForTheRun)
{
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path&)> make;
        std::string reason;
    };
    // /dev/zero has no end, so reading through the link as if it were a plain file would not
    // finish. The kind of file has to be checked on the link's target.
    const Case cases[] = {
        { "a folder", [](const auto& path) { std::filesystem::create_directory(path); }, "не обычный файл" },
        { "a link to a device", [](const auto& path) { std::filesystem::create_symlink("/dev/zero", path); },
            "не обычный файл" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto path = dir / "history.json";
        c.make(path);
        Lines log;
        StoredFile file(path, "[history]", log.sink());
        EXPECT_EQ(file.open("история начата пустой").found, StoredFile::Found::unreadable);
        EXPECT_FALSE(file.write("[]"));
        EXPECT_EQ(log.lines,
            std::vector<std::string> { "[history] " + path.string() + " не читается (" + c.reason
                + "): история начата пустой; файл не будет перезаписан до перезапуска" });
    }

    test::TempDir dir;
    const auto path = dir / "history.json";
    // Opening a FIFO for reading normally blocks until a writer appears, which would hang the
    // program at launch. It stands apart from the table because it needs the guard.
    test::FifoGuard fifo(path);
    ASSERT_TRUE(fifo.made());
    Lines log;
    StoredFile file(path, "[history]", log.sink());
    EXPECT_EQ(file.open("история начата пустой").found, StoredFile::Found::unreadable);
    EXPECT_FALSE(fifo.unblocked()) << "opening the FIFO waited for a writer";
    EXPECT_FALSE(file.write("[]"));
    EXPECT_EQ(log.lines.size(), 1u);
}

TEST(StoredFile, OpeningTidiesTheFolderAndAMissingFileIsAFirstLaunch)
{
    test::TempDir dir;
    const auto folder = dir / "state";
    std::filesystem::create_directory(folder);
    // Set explicitly because the umask filters the mode of a new folder, and the log line below
    // quotes 0755.
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    const auto path = folder / "history.json";
    // Two saves that a kill interrupted, and a file of someone else's.
    ASSERT_TRUE(AtomicFile::write(folder / ".history.json.q1W2e3", "[{\"half"));
    // A leftover is recognised by its name: a dot, the file's name, another dot and six
    // characters. notes.txt does not fit the pattern and has to survive.
    ASSERT_TRUE(AtomicFile::write(folder / ".history.json.R4t5Y6", "["));
    ASSERT_TRUE(AtomicFile::write(folder / "notes.txt", "mine"));
    Lines log;
    StoredFile file(path, "[history]", log.sink());
    // A missing file is not reported in the log; both lines below are about the tidying.
    EXPECT_EQ(file.open("история начата пустой").found, StoredFile::Found::missing);
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(namesIn(folder), std::set<std::string> { "notes.txt" });
    EXPECT_EQ(log.lines,
        (std::vector<std::string> {
            "[history] папка " + folder.string() + " была открыта другим (0755): права сужены до 0700",
            "[history] убраны временные файлы прерванных сохранений history.json: 2" }));

    // Written owner-only.
    EXPECT_TRUE(file.write("[]"));
    EXPECT_EQ(modeOf(path), 0600u);
    // A private folder and no leftovers: nothing to say.
    Lines again;
    StoredFile reopened(path, "[history]", again.sink());
    EXPECT_EQ(reopened.open("история начата пустой").contents, "[]");
    EXPECT_TRUE(again.lines.empty());
}

TEST(StoredFile, AFailedWriteLeavesOneLineAndTheNextWriteTriesAgain)
{
    test::TempDir dir;
    const auto path = dir / "profile.json";
    Lines log;
    StoredFile file(path, "[profile]", log.sink());
    (void)file.open("профиль по умолчанию");
    // Made after open, which therefore found nothing wrong and left the file writable. A regular
    // file cannot replace a folder, and the inner folder keeps this one from being removed as an
    // empty one.
    std::filesystem::create_directory(path);
    std::filesystem::create_directory(path / "inside");
    EXPECT_FALSE(file.write("{}"));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.lines[0].starts_with("[profile] не удалось сохранить " + path.string() + ": "))
        << log.lines[0];
    // Unlike a copy that could not be made, a failed write does not lock the file: the same object
    // succeeds once the obstacle is gone.
    std::filesystem::remove_all(path);
    EXPECT_TRUE(file.write("{}"));
    EXPECT_EQ(AtomicFile::read(path), "{}");
}

TEST(StoredFile, SideFilesAreWhatTheStoresLeaveBesideTheFile)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    const std::vector<std::string> side { "history.json.rejected", "history.json.corrupt",
        "history.json.corrupt.2", "history.json.corrupt.17", ".history.json.aB3dE9" };
    // Near misses: a suffix that is not a number, a number left out, another store's copy, extra
    // text after a known ending, and a temporary name with three characters where six are
    // expected. The file itself is not one of its side files either.
    const std::vector<std::string> others { "history.json", "history.json.corrupt.x", "history.json.corrupt.",
        "profile.json.corrupt", "history.json.rejected.old", ".history.json.tmp" };
    for (const auto& name : side)
        ASSERT_TRUE(AtomicFile::write(dir / name, "x"));
    for (const auto& name : others)
        ASSERT_TRUE(AtomicFile::write(dir / name, "x"));
    std::set<std::string> found;
    for (const auto& file : StoredFile::sideFiles(path))
        found.insert(file.filename().string());
    EXPECT_EQ(found, std::set<std::string>(side.begin(), side.end()));
    // A folder that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(StoredFile::sideFiles(dir / "missing" / "history.json").empty());
}

} // namespace stored_file_test
