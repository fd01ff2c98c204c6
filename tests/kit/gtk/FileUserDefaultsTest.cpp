/*
 * Checks a string store kept in a JSON file, mostly by comparing what the store returns with what
 * the file holds. The usual path is to open a store on a file in a temporary folder, change it,
 * then parse the file or open a second store on it. Other cases put something unusable at the path
 * first: damaged text, very deep nesting, a FIFO, or a file where the folder should be. The last
 * test drives the write delay with virtual time; the others set up no clock, and several of them
 * expect a change on disk as soon as the setter returns.
 */
#include "kit/gtk/FileUserDefaults.h"

#include "support/FifoGuard.h"
#include "support/TestOutput.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using kit::FileUserDefaults;

namespace {

// A file that cannot be opened gives an empty string, which nlohmann::json::parse rejects by
// throwing, so a missing store fails the test that parses it.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes)
{
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before a store opens it.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // A null value unsets the variable for the scope, which is a different case from setting it to
    // empty text.
    ScopedEnv(const char* name, const char* value)
        : m_name(name)
    {
        // Copied into a string, because the pointer getenv returned may not survive the setenv
        // below.
        if (const char* old = std::getenv(name))
            m_old = old;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (m_old)
            setenv(m_name, m_old->c_str(), 1);
        else
            unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* m_name;
    // Empty when the variable was not set, so the destructor unsets it again and does not leave it
    // set to nothing.
    std::optional<std::string> m_old;
};

} // namespace

TEST(FileUserDefaults, FrameStringRoundTripsThroughTheFile)
{
    test::TempDir dir;
    const auto file = dir / "Vidar" / "defaults.json";
    const std::string key = "shelf.frame.7F473F0B-F37D-597A-840E-C5FD05F4AB24";
    const std::string frame = "{{-62, 464}, {836, 420}}";
    {
        // The Vidar folder does not exist yet, so the store has to make it before it can write.
        FileUserDefaults defaults(file);
        EXPECT_EQ(defaults.string(key), std::nullopt);
        defaults.setString(key, frame);
        EXPECT_EQ(defaults.string(key), frame);
    }
    FileUserDefaults reopened(file);
    EXPECT_EQ(reopened.string(key), frame);
    // nlohmann turns a list of pairs that start with a string into an object, so this demands
    // exactly one key at the top level.
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), (nlohmann::json { { key, frame } }));
    // Nothing but the store itself is left in its folder.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(FileUserDefaults, RemovingAKeyIsWrittenToo)
{
    test::TempDir dir;
    const auto file = dir / "defaults.json";
    {
        FileUserDefaults defaults(file);
        defaults.setString("a", "1");
        defaults.setString("b", "2");
        defaults.removeObject("a");
        // Removing a key that was never stored must do no harm to the others.
        defaults.removeObject("never there");
    }
    FileUserDefaults reopened(file);
    EXPECT_EQ(reopened.string("a"), std::nullopt);
    EXPECT_EQ(reopened.string("b"), "2");
}

TEST(FileUserDefaults, ValuesOfOtherTypesAreKeptButNotReadAsStrings)
{
    test::TempDir dir;
    const auto file = dir / "defaults.json";
    writeFile(file, R"({"count": 3, "flags": [true, false], "name": "x"})");
    {
        FileUserDefaults defaults(file);
        // A number is not converted to text: it reads as if there were no value.
        EXPECT_EQ(defaults.string("count"), std::nullopt);
        EXPECT_EQ(defaults.string("name"), "x");
        defaults.setString("name", "y");
    }
    const auto written = nlohmann::json::parse(readFile(file));
    // Changing name rewrites the whole file, so the number and the array must have been carried
    // along.
    EXPECT_EQ(written, (nlohmann::json { { "count", 3 }, { "flags", { true, false } }, { "name", "y" } }));
}

TEST(FileUserDefaults, CorruptOrForeignFilesReadAsEmptyAndAreReplacedOnTheFirstChange)
{
    // The first text lacks its closing brace, although its key is legible; the second is valid
    // JSON, but an array and not an object.
    const char* const contents[]
        = { "{\"shelf.frame.A\": \"{{1, 2}, {3, 4}}\"", "[1, 2, 3]", "", "\xff\xfe" };
    for (const char* bytes : contents) {
        SCOPED_TRACE(bytes);
        test::TempDir dir;
        const auto file = dir / "defaults.json";
        writeFile(file, bytes);
        FileUserDefaults defaults(file);
        EXPECT_EQ(defaults.string("shelf.frame.A"), std::nullopt);
        defaults.setString("k", "v");
        // Parsed while the store is still open, so the change must be on disk when setString
        // returns. Only the new key may be there: nothing is salvaged from the old bytes.
        EXPECT_EQ(nlohmann::json::parse(readFile(file)), (nlohmann::json { { "k", "v" } }));
    }
}

TEST(FileUserDefaults, ADeeplyNestedValueIsDroppedWithOneLineAndLeavesTheFile)
{
    test::TempDir dir;
    const auto file = dir / "defaults.json";
    // A hundred thousand levels: written back indented, it grew to hundreds of megabytes and its writer
    // ran out of stack.
    const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
    // In the raw string \n is a JSON escape, so the key holds a real line break; the message must
    // show it escaped again to stay on one line. The value of count is only two levels deep and is
    // kept.
    writeFile(file, R"({"shelf.frame.A": "{{1, 2}, {3, 4}}", "a\nkey": )" + deep + R"(, "count": [[1]]})");
    std::vector<std::string> lines;
    {
        FileUserDefaults defaults(file, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(defaults.string("shelf.frame.A"), "{{1, 2}, {3, 4}}");
        EXPECT_EQ(lines,
            std::vector<std::string> { "[defaults] значение \"a\\nkey\" в " + file.string()
                + " вложено глубже 32 уровней: отброшено" });
    }
    // Written without it, and met no more.
    EXPECT_EQ(nlohmann::json::parse(readFile(file)),
        (nlohmann::json { { "shelf.frame.A", "{{1, 2}, {3, 4}}" }, { "count", { { 1 } } } }));
    // No setter was called above, so dropping the value has to be enough to rewrite the file; a
    // second store then has nothing to report.
    lines.clear();
    FileUserDefaults reopened(file, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(lines.empty());
}

TEST(FileUserDefaults, AFifoInItsPlaceIsNotWaitedOn)
{
    test::TempDir dir;
    const auto file = dir / "defaults.json";
    test::FifoGuard fifo(file);
    ASSERT_TRUE(fifo.made());
    std::vector<std::string> lines;
    FileUserDefaults defaults(file, [&](const std::string& line) { lines.push_back(line); });
    // Opening a FIFO for reading normally blocks until some program opens it for writing, so a
    // plain open would hang here.
    EXPECT_FALSE(fifo.unblocked()) << "reading the defaults waited for a writer";
    EXPECT_EQ(defaults.string("k"), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    // Only the beginning is compared, as the reason in the brackets is not fixed by this test.
    EXPECT_TRUE(lines[0].starts_with("[defaults] файл " + file.string() + " не читается (")) << lines[0];
}

TEST(FileUserDefaults, AnUnwritableLocationKeepsValuesInMemory)
{
    test::TempDir dir;
    // The store's folder cannot be made: a file stands where it would go.
    writeFile(dir / "blocked", "not a folder");
    FileUserDefaults defaults(dir / "blocked" / "defaults.json");
    defaults.setString("k", "v");
    EXPECT_EQ(defaults.string("k"), "v");
    // With a plain file in the middle of the path, exists() answers false and does not throw.
    EXPECT_FALSE(std::filesystem::exists(dir / "blocked" / "defaults.json"));
}

TEST(FileUserDefaults, TextThatIsNotUtf8IsStoredWithoutThrowing)
{
    test::TempDir dir;
    const auto file = dir / "defaults.json";
    FileUserDefaults defaults(file);
    // The byte c3 opens a two-byte character that never ends. nlohmann throws on such text by
    // default when writing; here it must become the replacement character, ef bf bd.
    defaults.setString("k", "ok \xc3");
    FileUserDefaults reopened(file);
    EXPECT_EQ(reopened.string("k"), "ok \xef\xbf\xbd");
}

TEST(FileUserDefaults, StandardPathFollowsXdgConfigHome)
{
    {
        ScopedEnv config("XDG_CONFIG_HOME", "/srv/conf");
        EXPECT_EQ(FileUserDefaults::standardPath(), std::filesystem::path("/srv/conf/Vidar/defaults.json"));
    }
    ScopedEnv home("HOME", "/home/owner");
    // Unset, empty and relative values must all fall back to .config under HOME. The cast gives
    // the list a single element type, which a bare nullptr beside the literals would prevent.
    for (const char* config : { static_cast<const char*>(nullptr), "", "relative/conf" }) {
        SCOPED_TRACE(config ? config : "(unset)");
        ScopedEnv scoped("XDG_CONFIG_HOME", config);
        EXPECT_EQ(FileUserDefaults::standardPath(),
            std::filesystem::path("/home/owner/.config/Vidar/defaults.json"));
    }
}

TEST(FileUserDefaults, ADragOfChangesIsWrittenOnceAfterTheDelay)
{
    // Declared before the store, so it outlives it and can still be advanced after the store is
    // gone.
    test::VirtualTime time;
    test::TempDir dir;
    const auto file = dir / "defaults.json";
    const std::string key = "shelf.frame.7F473F0B-F37D-597A-840E-C5FD05F4AB24";
    {
        FileUserDefaults defaults(file);
        // Five changes 0.05 apart put x at 0, 10, 20, 30 and 40. By the check below 0.25 has
        // passed, and nothing may have been written yet.
        for (int x = 0; x < 5; ++x) {
            defaults.setString(key, "{{" + std::to_string(x * 10) + ", 16}, {836, 420}}");
            time.advance(0.05);
        }
        EXPECT_FALSE(std::filesystem::exists(file));
        // Reads are answered with the latest value, although there is no file yet.
        EXPECT_EQ(defaults.string(key), "{{40, 16}, {836, 420}}");
        time.advance(FileUserDefaults::kWriteDelay);
        EXPECT_EQ(
            nlohmann::json::parse(readFile(file)), (nlohmann::json { { key, "{{40, 16}, {836, 420}}" } }));

        // Nothing changed since: nothing more is written.
        std::filesystem::remove(file);
        // The file was deleted by hand, so a needless write would show by bringing it back.
        time.advance(2 * FileUserDefaults::kWriteDelay);
        EXPECT_FALSE(std::filesystem::exists(file));

        defaults.removeObject(key);
        // Time is not advanced here, so synchronize() itself must write the removal.
        defaults.synchronize();
        EXPECT_EQ(nlohmann::json::parse(readFile(file)), nlohmann::json::object());

        // A change the delay has not yet written goes out when the store does.
        defaults.setString(key, "{{1, 2}, {3, 4}}");
    }
    EXPECT_EQ(nlohmann::json::parse(readFile(file)), (nlohmann::json { { key, "{{1, 2}, {3, 4}}" } }));
    // The withdrawn write finds nothing to do and touches nothing that is gone.
    time.advance(2 * FileUserDefaults::kWriteDelay);
}
