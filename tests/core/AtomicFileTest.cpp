#include "core/AtomicFile.h"

#include "support/FifoGuard.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using core::AtomicFile;

unsigned modeOf(const std::filesystem::path& path)
{
    struct stat status { };
    return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

size_t filesIn(const std::filesystem::path& folder)
{
    return std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator());
}

TEST(AtomicFile, WritesWholeFilesAndReplacesThem)
{
    test::TempDir dir;
    const auto path = dir / "state.json";
    ASSERT_TRUE(AtomicFile::write(path, "[1,2,3]").has_value());
    EXPECT_EQ(AtomicFile::read(path), "[1,2,3]");
    ASSERT_TRUE(AtomicFile::write(path, "[]").has_value());
    EXPECT_EQ(AtomicFile::read(path), "[]");
    // No temporary file is left beside it.
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, GivesTheRequestedMode)
{
    test::TempDir dir;
    const auto path = dir / "session.json";
    ASSERT_TRUE(AtomicFile::write(path, "secret", std::filesystem::perms(0600)).has_value());
    struct stat status { };
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    ASSERT_TRUE(AtomicFile::write(path, "open").has_value());
    ASSERT_EQ(::stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0644u);
}

TEST(AtomicFile, ReportsFailuresAndLeavesNothingBehind)
{
    test::TempDir dir;
    auto missing = AtomicFile::read(dir / "missing.json");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error(), std::errc::no_such_file_or_directory);

    EXPECT_FALSE(AtomicFile::write(dir / "no" / "such" / "folder.json", "x").has_value());

    // Renaming over a directory fails after the data was written; the temporary file must go.
    std::filesystem::create_directory(dir / "occupied");
    std::filesystem::create_directory(dir / "occupied" / "inside");
    EXPECT_FALSE(AtomicFile::write(dir / "occupied", "x").has_value());
    EXPECT_EQ(filesIn(dir.path()), 1u);
}

TEST(AtomicFile, CopiesContentsAndMode)
{
    test::TempDir dir;
    ASSERT_TRUE(AtomicFile::write(dir / "a", "contents", std::filesystem::perms(0600)).has_value());
    ASSERT_TRUE(AtomicFile::copy(dir / "a", dir / "b").has_value());
    EXPECT_EQ(AtomicFile::read(dir / "b"), "contents");
    struct stat status { };
    ASSERT_EQ(::stat((dir / "b").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_FALSE(AtomicFile::copy(dir / "missing", dir / "c").has_value());
}

TEST(AtomicFile, AppendsWithoutTouchingWhatIsThere)
{
    test::TempDir dir;
    const auto path = dir / "log.jsonl";
    ASSERT_TRUE(AtomicFile::append(path, "one\n").has_value());
    EXPECT_EQ(modeOf(path), 0600u);
    ASSERT_TRUE(AtomicFile::append(path, "two\n").has_value());
    EXPECT_EQ(AtomicFile::read(path), "one\ntwo\n");
    EXPECT_FALSE(AtomicFile::append(dir / "no" / "such" / "folder", "x").has_value());
    std::filesystem::create_directory(dir / "occupied");
    EXPECT_FALSE(AtomicFile::append(dir / "occupied", "x").has_value());
}

TEST(AtomicFile, ReadsOnlyRegularFiles)
{
    test::TempDir dir;
    test::FifoGuard fifo(dir / "fifo");
    ASSERT_TRUE(fifo.made());
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::symlink("/dev/zero", (dir / "device").c_str()), 0);
    for (const char* name : { "fifo", "folder", "device" }) {
        SCOPED_TRACE(name);
        auto read = AtomicFile::read(dir / name);
        ASSERT_FALSE(read.has_value());
        EXPECT_EQ(read.error(), AtomicFile::notARegularFile());
    }
    EXPECT_FALSE(fifo.unblocked()) << "reading the FIFO waited for a writer";
}

TEST(AtomicFile, RemovesOnlyItsOwnStaleTemporaryFiles)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    for (const char* name : { ".history.json.AbC123", ".history.json.zzzzzz", "history.json",
             ".history.json.tmp", ".history.json.AbC1234", ".profile.json.AbC123", "history.json.corrupt" })
        ASSERT_TRUE(AtomicFile::write(dir / name, "x"));
    std::filesystem::create_directory(dir / ".history.json.Folder");
    EXPECT_EQ(AtomicFile::removeStaleTemporaries(path), 2u);
    std::set<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left,
        (std::set<std::string> { "history.json", ".history.json.tmp", ".history.json.AbC1234",
            ".profile.json.AbC123", "history.json.corrupt", ".history.json.Folder" }));
    EXPECT_EQ(AtomicFile::removeStaleTemporaries(dir / "missing" / "history.json"), 0u);
}

} // namespace
