/*
 * Checks how friends are seated in a fixed number of slots and how those seats are kept in a JSON
 * file. Most tests write a circle as a string of letters, pass it through people() to reconcile(),
 * and read the result back with seats(), so "AB." means A in slot 0, B in slot 1 and slot 2 free.
 * The persistence tests build the map on a path in a temporary directory, prepare or damage what
 * is there, and compare the seats, the file's contents and the log lines. They rest on one rule: a
 * change of seats counts in memory whether or not it can be saved.
 */
#include "live/IdentityMap.h"

#include "support/FifoGuard.h"
#include "support/TestOutput.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace vidar;

namespace {

// A friend named by a capital letter: the letter's code is the id's last two hexadecimal digits.
core::Uuid person(char letter)
{
    // The fixed part is 34 characters and the letter adds two, so 36 and the terminator fit. 'A'
    // is 0x41, so its id ends in 41. This relies on ASCII letters, which print as exactly two
    // digits.
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-0000000000%02x", static_cast<unsigned>(letter));
    return *core::parseUuid(text);
}

// Keeps order and repeats, so "AAB" is a circle that names A twice, and an empty string is an
// empty circle.
std::vector<core::Uuid> people(const std::string& letters)
{
    std::vector<core::Uuid> out;
    for (char letter : letters)
        out.push_back(person(letter));
    return out;
}

// The slots as letters, "." for a free slot.
std::string seats(const IdentityMap& map)
{
    std::string out;
    for (const auto& slot : map.slots()) {
        if (!slot) {
            out.push_back('.');
            continue;
        }
        // Reverses person(): the last two digits, read in base 16, are the letter's code, so an id
        // ending in 42 gives 66, which is 'B'.
        const auto text = core::uppercaseString(*slot);
        out.push_back(static_cast<char>(std::stoi(text.substr(text.size() - 2), nullptr, 16)));
    }
    return out;
}

// A file that cannot be opened reads as an empty string, the same as an empty file, so tests that
// care about the difference check for existence separately.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The temporary stream is closed at the end of the statement, so the text is written out before
// the caller goes on to build a map on the same path.
void writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

TEST(IdentityMap, ReconcileSeatsNewcomersLowFirstAndKeepsEveryoneElseInPlace)
{
    struct Step {
        std::string circle;
        // What reconcile() should return: whether a seat changed, not whether the circle differs
        // from the last one.
        bool changed;
        std::string seats;
    };
    struct Case {
        std::string name;
        int64_t capacity;
        std::vector<Step> steps;
    };
    // In "leave and join in one call", AFCDE drops B from slot 1 and F takes that slot; then FCDEG
    // drops A from slot 0 and G takes it, giving GFCDE although G is last in the circle. In the
    // duplicate case with three slots, the second A of ABAC does not use up a place, so C is still
    // among the first three and gets slot 2.
    const Case cases[] = {
        { "first roster fills in circle order", 5, { { "ABC", true, "ABC.." } } },
        { "a reorder of the top changes nothing", 5,
            { { "ABCDE", true, "ABCDE" }, { "EDCBA", false, "ABCDE" } } },
        { "a reorder below the top changes nothing", 3,
            { { "ABCDE", true, "ABC" }, { "CABED", false, "ABC" } } },
        { "leave and join in one call", 5,
            { { "ABCDE", true, "ABCDE" }, { "AFCDE", true, "AFCDE" }, { "FCDEG", true, "GFCDE" } } },
        { "overflow waits for a free slot", 3,
            { { "ABCDEF", true, "ABC" }, { "ADEF", true, "ADE" }, { "DEAF", false, "ADE" } } },
        { "more newcomers than free slots", 4,
            { { "AB", true, "AB.." }, { "ABXYZ", true, "ABXY" }, { "ABZ", true, "ABZ." } } },
        { "a duplicate takes no second slot and no place", 3,
            { { "AAB", true, "AB." }, { "ABAC", true, "ABC" } } },
        { "a friend who returns takes the lowest free slot", 3,
            { { "ABC", true, "ABC" }, { "BC", true, ".BC" }, { "DBC", true, "DBC" },
                { "ABC", true, "ABC" } } },
        { "an empty circle frees everything", 3, { { "ABC", true, "ABC" }, { "", true, "..." } } },
        { "capacity 0", 0, { { "ABC", false, "" }, { "", false, "" } } },
        { "negative capacity counts as 0", -2, { { "AB", false, "" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One map serves all steps of a case, because each step's seats depend on those left by
        // the step before.
        IdentityMap map(c.capacity, std::nullopt);
        EXPECT_EQ(map.capacity(), std::max<int64_t>(c.capacity, 0));
        for (const auto& step : c.steps) {
            SCOPED_TRACE(step.circle);
            EXPECT_EQ(map.reconcile(people(step.circle)), step.changed);
            EXPECT_EQ(seats(map), step.seats);
        }
    }
}

TEST(IdentityMap, LookupsGoBothWaysAndRefuseWhatIsOffTheShelf)
{
    IdentityMap map(3, std::nullopt);
    map.reconcile(people("AB"));
    EXPECT_EQ(map.uuid(0), person('A'));
    EXPECT_EQ(map.uuid(1), person('B'));
    // Slot 2 is within range but free, and it answers the same as the indexes -1 and 3, which lie
    // outside the three slots.
    EXPECT_EQ(map.uuid(2), std::nullopt);
    EXPECT_EQ(map.uuid(-1), std::nullopt);
    EXPECT_EQ(map.uuid(3), std::nullopt);
    EXPECT_EQ(map.slot(person('B')), 1);
    EXPECT_EQ(map.slot(person('C')), std::nullopt);
    EXPECT_EQ(map.occupiedSlots(), (std::set<int64_t> { 0, 1 }));
}

TEST(IdentityMap, AChangeIsWrittenCompactWithUpperCaseIdsAndNullsForFreeSlots)
{
    test::TempDir dir;
    const auto file = dir / "identity.json";
    IdentityMap map(4, file);
    EXPECT_FALSE(std::filesystem::exists(file)) << "loading writes nothing";
    ASSERT_TRUE(map.reconcile(people("AB")));
    // Compares the exact text, so the key, the lack of spaces and a null for each free slot are
    // all part of the format.
    EXPECT_EQ(readFile(file),
        R"({"slots":["00000000-0000-4000-8000-000000000041","00000000-0000-4000-8000-000000000042",null,null]})");

    // Nothing changed: the file is not written (a removed file stays removed).
    std::filesystem::remove(file);
    // BA holds the same two friends as AB, so no seat moves and no write follows.
    EXPECT_FALSE(map.reconcile(people("BA")));
    EXPECT_FALSE(std::filesystem::exists(file));

    // A new map on the same file seats the same friends in the same slots.
    ASSERT_TRUE(map.reconcile(people("BAC")));
    // The first map is still alive here, so its save must be complete by the time reconcile()
    // returns.
    IdentityMap reloaded(4, file);
    EXPECT_EQ(seats(reloaded), "ABC.");
}

TEST(IdentityMap, AStoredFileLoadsTolerantlyAndIsRewrittenOnlyWithTheNextChange)
{
    const std::string a = core::uppercaseString(person('A'));
    // Lower case on purpose: the load has to accept ids in either case, although the map itself
    // writes upper case.
    const std::string b = core::lowercaseString(person('B'));
    struct Case {
        std::string name;
        std::optional<std::string> file; // none: no file at all
        std::string seats;
    };
    // Damage has two grades. An element that is neither a string nor null, such as 7 or an object,
    // empties the whole shelf, even with a good id before it. A string that is no id costs just
    // its own slot, so the B after null and "friend" still lands in slot 2. Of seven entries the
    // first five count: A at index 4 stays and B at index 5 is cut.
    const Case cases[] = {
        { "no file", std::nullopt, "....." },
        { "empty file", "", "....." },
        { "not JSON", "{\"slots\": [", "....." },
        { "not an object", "[\"" + a + "\"]", "....." },
        { "no slots key", R"({"seats":[]})", "....." },
        { "slots not an array", R"({"slots":5})", "....." },
        { "an element of another type", "{\"slots\":[\"" + a + "\",7]}", "....." },
        { "an element that is an object", "{\"slots\":[{}]}", "....." },
        { "two entries, lower case too", "{\"slots\":[\"" + a + "\",\"" + b + "\"]}", "AB..." },
        { "nulls and a string that is no id", "{\"slots\":[null,\"friend\",\"" + b + "\"]}", "..B.." },
        { "braces around an id", "{\"slots\":[\"{" + a + "}\"]}", "....." },
        { "seven entries", "{\"slots\":[null,null,null,null,\"" + a + "\",\"" + b + "\",null]}", "....A" },
        { "the same friend twice keeps the first", "{\"slots\":[\"" + b + "\",\"" + a + "\",\"" + b + "\"]}",
            "BA..." },
        { "other keys are ignored", "{\"v\":2,\"slots\":[\"" + a + "\"]}", "A...." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto file = dir / "identity.json";
        if (c.file)
            writeFile(file, *c.file);
        IdentityMap map(5, file);
        EXPECT_EQ(seats(map), c.seats);
        // The number of slots follows the capacity given to the constructor, not the length of the
        // stored array.
        EXPECT_EQ(map.slots().size(), 5u);
        // Loading never rewrites the file, whatever it held.
        if (c.file)
            EXPECT_EQ(readFile(file), *c.file);
        else
            EXPECT_FALSE(std::filesystem::exists(file));
    }
}

TEST(IdentityMap, AFileThatDoesNotReadWholeIsSetAsideWithOneLineBeforeItIsReplaced)
{
    const std::string a = core::uppercaseString(person('A'));
    const std::string b = core::uppercaseString(person('B'));
    // The brackets balance, so this is valid JSON. Reading or freeing it with one nested call per
    // level could exhaust the stack, and the load must come back with empty seats instead.
    std::string deep = "{\"slots\":";
    for (int i = 0; i < 100000; ++i)
        deep += "[";
    for (int i = 0; i < 100000; ++i)
        deep += "]";
    deep += "}";
    struct Case {
        std::string name;
        std::string file;
        std::string seats;
    };
    // Entries that do read keep their positions. With A, A, B the second A leaves slot 1 free and
    // B stays in slot 2, giving "A.B". The oversized string is 2,097,152 characters long and loses
    // just slot 0.
    const Case cases[] = {
        { "a hundred thousand levels deep", deep, "..." },
        { "the same friend twice", "{\"slots\":[\"" + a + "\",\"" + a + "\",\"" + b + "\"]}", "A.B" },
        { "a huge name instead of an id",
            "{\"slots\":[\"" + std::string(2u << 20, 'x') + "\",\"" + b + "\"]}", ".B." },
        { "not JSON", "{\"slots\": [", "..." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto file = dir / "identity.json";
        writeFile(file, c.file);
        std::vector<std::string> lines;
        // The callback holds a reference to lines, which is declared first and therefore outlives
        // the map.
        IdentityMap map(3, file, [&](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(seats(map), c.seats);
        // Stops the test here on failure, since the checks below index lines[0].
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_TRUE(lines[0].starts_with("[identity] " + file.string() + " ")) << lines[0];
        EXPECT_NE(
            lines[0].find("копия файла: " + (dir / "identity.json.corrupt").string()), std::string::npos)
            << lines[0];
        // The copy must match the damaged file byte for byte, so that nothing the load refused is
        // lost when the next save replaces it.
        EXPECT_EQ(readFile(dir / "identity.json.corrupt"), c.file);
        // The next change replaces the file; the copy stays.
        ASSERT_TRUE(map.reconcile(people("C")));
        EXPECT_EQ(nlohmann::json::parse(readFile(file))["slots"].size(), 3u);
        EXPECT_EQ(readFile(dir / "identity.json.corrupt"), c.file);
    }
}

TEST(IdentityMap, TheFileIsPrivateOnlyARegularFileIsReadAndStaleTemporariesGo)
{
    test::TempDir dir;
    const auto file = dir / "identity.json";
    // Temporary files of saves a kill interrupted.
    writeFile(dir / ".identity.json.a1B2c3", "{}");
    writeFile(dir / ".identity.json.Zz9Yy8", "{}");
    std::vector<std::string> lines;
    {
        IdentityMap map(3, file, [&](const std::string& line) { lines.push_back(line); });
        ASSERT_TRUE(map.reconcile(people("A")));
    }
    EXPECT_FALSE(std::filesystem::exists(dir / ".identity.json.a1B2c3"));
    EXPECT_FALSE(std::filesystem::exists(dir / ".identity.json.Zz9Yy8"));
    // Both leftovers are reported together in one line with their count, 2, and a first save of a
    // new file adds no line of its own.
    EXPECT_EQ(lines,
        (std::vector<std::string> {
            "[identity] убраны временные файлы прерванных сохранений identity.json: 2" }));
    // Read and write for the owner and nothing else, which is mode 0600.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    // A FIFO is never opened (that would block) nor replaced.
    std::filesystem::remove(file);
    test::FifoGuard fifo(file);
    // Cleared so that the count below covers the second map alone.
    lines.clear();
    IdentityMap map(3, file, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_FALSE(fifo.unblocked());
    // The result is true because seats changed in memory, although nothing can be saved over the
    // FIFO.
    EXPECT_TRUE(map.reconcile(people("AB")));
    EXPECT_EQ(seats(map), "AB.");
    EXPECT_EQ(std::filesystem::status(file).type(), std::filesystem::file_type::fifo);
    // Loading and the refused save together leave a single line, not one apiece.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("не обычный файл"), std::string::npos) << lines[0];
}

TEST(IdentityMap, AWriteThatFailsLeavesOneLine)
{
    test::TempDir dir;
    const auto folder = dir / "gone";
    std::filesystem::create_directory(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);
    std::vector<std::string> lines;
    IdentityMap map(3, folder / "identity.json", [&](const std::string& line) { lines.push_back(line); });
    // Removed after the constructor has run, so that it is the save, not the load, that meets the
    // missing folder. remove() takes an empty directory only, so this also relies on loading
    // having created nothing inside.
    std::filesystem::remove(folder);
    // Reports the change of seats, not the success of the save; the failure shows up in the log
    // line.
    EXPECT_TRUE(map.reconcile(people("A")));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(
        lines[0].starts_with("[identity] не удалось сохранить " + (folder / "identity.json").string()))
        << lines[0];
}

TEST(IdentityMap, ALongerFileIsCutToTheShelfAtTheNextWrite)
{
    test::TempDir dir;
    const auto file = dir / "identity.json";
    writeFile(file,
        "{\"slots\":[\"" + core::uppercaseString(person('A')) + "\",null,null,null,null,\""
            + core::uppercaseString(person('B')) + "\",null]}");
    IdentityMap map(5, file);
    // C takes slot 1, and that change triggers the save. The stored array had seven entries and is
    // written back with five.
    ASSERT_TRUE(map.reconcile(people("AC")));
    const auto stored = nlohmann::json::parse(readFile(file));
    EXPECT_EQ(stored["slots"].size(), 5u);
    EXPECT_EQ(seats(map), "AC...");
}

TEST(IdentityMap, WithPersistenceOffChangesStayInMemoryAndTheFileIsNotRecreated)
{
    test::TempDir dir;
    const auto file = dir / "identity.json";
    IdentityMap map(3, file);
    ASSERT_TRUE(map.reconcile(people("AB")));
    ASSERT_TRUE(std::filesystem::exists(file));

    // Sign-out removes the file and turns persistence off; the map goes on working.
    std::filesystem::remove(file);
    map.setPersistenceOff(true);
    EXPECT_TRUE(map.persistenceOff());
    // A leaves slot 0 and C takes it while B stays in slot 1, so the change is real and would have
    // been saved with persistence on.
    EXPECT_TRUE(map.reconcile(people("CB")));
    EXPECT_EQ(seats(map), "CB.");
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(IdentityMap, AFailedWriteKeepsTheNewSeatsInMemory)
{
    // A directory where the file should be: no write can replace it, whoever runs the test.
    test::TempDir dir;
    const auto file = dir / "identity.json";
    std::filesystem::create_directory(file);
    IdentityMap map(3, file);
    EXPECT_TRUE(map.reconcile(people("AB")));
    EXPECT_EQ(seats(map), "AB.");
    EXPECT_TRUE(std::filesystem::is_directory(file));
    // A second save fails the same way: A leaves slot 0 and B keeps slot 1. The single entry
    // counted below is the blocking directory itself.
    EXPECT_TRUE(map.reconcile(people("B")));
    EXPECT_EQ(seats(map), ".B.");
    // No temporary file is left beside it.
    EXPECT_EQ(
        std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()),
        1);
}

TEST(IdentityMap, TheFallbackFileLivesInTheLiveFolderAndNeedsADataHome)
{
    test::TempDir dir;
    // Asking for the path also creates the folders, which the checks below depend on.
    const auto url = IdentityMap::defaultStorageURL(dir.path());
    ASSERT_TRUE(url);
    EXPECT_EQ(*url, dir.path() / "Vidar" / "live" / "identity.json");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() / "Vidar" / "live"));
    // Owner-only, like every folder of the program's state.
    const auto perms = std::filesystem::status(dir.path() / "Vidar" / "live").permissions();
    EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_all);

    EXPECT_EQ(IdentityMap::defaultStorageURL(std::nullopt), std::nullopt);
    // Without any location the map works in memory only.
    IdentityMap map(2, IdentityMap::defaultStorageURL(std::nullopt));
    EXPECT_TRUE(map.reconcile(people("A")));
    EXPECT_EQ(seats(map), "A.");
}

} // namespace
