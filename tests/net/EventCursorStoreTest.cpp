/*
 * Exercises the store that remembers the highest applied inbox number and saves it to a small JSON
 * file. The tests cover which numbers it admits, how it loads damaged files, and when it writes: a
 * second after the last change, at most three seconds after the first unsaved one, or at once on
 * flush. Time is virtual, so a save happens when a test advances the clock past its deadline. Many
 * tests overwrite the file with a marker text and check later whether it survived, which shows
 * whether another write took place.
 */
#include "net/EventCursorStore.h"

#include "support/TestOutput.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <vector>

namespace {

using namespace vidar;

// A file that cannot be opened reads as empty text, the same as an empty file. Tests for a missing
// file therefore ask the filesystem instead.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces the whole content. The temporary stream is closed at the end of the statement, so the
// text is in the file before the function returns.
void writeText(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream(path) << text;
}

class EventCursorStoreTest : public test::VirtualTimeTest {
protected:
    test::TempDir temp;
    // Built from temp, so it has to stay declared after it: members are initialised in declaration
    // order.
    std::filesystem::path file { temp.path() / "inbox-cursor.json" };
};

// A number is admitted when it is strictly above the cursor, which then moves to it. After 1 and
// 10 the cursor is 10, so a late 3 is refused even though it was never seen.
TEST_F(EventCursorStoreTest, AFreshStoreAdmitsOnlyNumbersAboveZero)
{
    auto store = EventCursorStore::create(file);
    EXPECT_EQ(store->cursor(), 0);
    EXPECT_FALSE(store->admit(0));
    EXPECT_FALSE(store->admit(-5));
    EXPECT_TRUE(store->admit(1));
    EXPECT_EQ(store->cursor(), 1);
    EXPECT_FALSE(store->admit(1));
    EXPECT_TRUE(store->admit(10)); // numbers may jump
    EXPECT_FALSE(store->admit(3));
    EXPECT_EQ(store->cursor(), 10);
}

TEST_F(EventCursorStoreTest, LoadsTolerantly)
{
    struct Case {
        std::string text;
        std::int64_t cursor;
    };
    // Anything but a non-negative integer under "appliedSeq" loads as 0, whether it is negative, a
    // string, a fraction, absent or broken JSON. Other keys are ignored, and the largest 64-bit
    // value is read exactly.
    const Case cases[] = {
        { R"({"appliedSeq": 42})", 42 },
        { R"({"appliedSeq": -4})", 0 },
        { R"({"appliedSeq": "42"})", 0 },
        { R"({"appliedSeq": 1.5})", 0 },
        { R"({"other": 1})", 0 },
        { "{not json", 0 },
        { R"({"appliedSeq": 9223372036854775807, "x": 1})", INT64_MAX },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writeText(file, c.text);
        EXPECT_EQ(EventCursorStore::create(file)->cursor(), c.cursor);
        EXPECT_EQ(readText(file), c.text); // loading writes nothing
    }
    EXPECT_EQ(EventCursorStore::create(temp.path() / "missing.json")->cursor(), 0);
}

TEST_F(EventCursorStoreTest, ABurstOfChangesIsWrittenOnceASecondAfterTheLast)
{
    // The broken text loads as cursor 0, so 5 can be admitted, and it also serves as the marker
    // for "not written yet".
    writeText(file, "{corrupt");
    auto store = EventCursorStore::create(file);
    store->admit(5);
    time.advance(0.2);
    store->admit(6);
    time.advance(0.3);
    store->admit(7);
    // The changes come at 0, 0.2 and 0.5 s, and each one restarts the one-second wait. The save is
    // due at 1.5 s: at 1.49 s the old text is still there, and the last 0.01 s brings the write.
    time.advance(0.99);
    EXPECT_EQ(readText(file), "{corrupt");
    time.advance(0.01);
    EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json::parse(R"({"appliedSeq":7})"));
    // Exactly one write: a mark left in the file survives everything that is still due.
    writeText(file, "mark");
    time.advance(10);
    EXPECT_EQ(readText(file), "mark");
}

TEST_F(EventCursorStoreTest, RefusedNumbersScheduleNothingAndResetMovesBackwards)
{
    auto store = EventCursorStore::create(file);
    store->admit(9);
    // Lets the save of 9 happen before the marker is placed, so a later write could come only from
    // the refused number.
    time.advance(1);
    writeText(file, "mark");
    EXPECT_FALSE(store->admit(9));
    time.advance(5);
    EXPECT_EQ(readText(file), "mark");

    // Unlike admit, reset may go below the current cursor, after which 4 is accepted although 9
    // was applied before. A negative argument is raised to 0.
    store->reset(3);
    EXPECT_EQ(store->cursor(), 3);
    EXPECT_TRUE(store->admit(4));
    store->reset(-2);
    EXPECT_EQ(store->cursor(), 0);
    store->reset(0); // unchanged, still saved
    time.advance(1);
    EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json::parse(R"({"appliedSeq":0})"));
}

// The flush writes without any step of the clock and uses up the pending save, so the marker is
// still there after five seconds.
TEST_F(EventCursorStoreTest, FlushWritesAtOnceAndNoSecondWriteFollows)
{
    auto store = EventCursorStore::create(file);
    store->admit(12);
    store->flush();
    EXPECT_EQ(nlohmann::json::parse(readText(file)), nlohmann::json::parse(R"({"appliedSeq":12})"));
    writeText(file, "mark");
    time.advance(5);
    EXPECT_EQ(readText(file), "mark");
}

// Stopping also cancels the save that admit(3) had scheduled, and a later flush does nothing.
// Admission goes on in memory.
TEST_F(EventCursorStoreTest, AfterStopPersistingNothingIsWritten)
{
    auto store = EventCursorStore::create(file);
    store->admit(3);
    store->stopPersisting();
    EXPECT_TRUE(store->admit(4));
    EXPECT_EQ(store->cursor(), 4);
    store->flush();
    time.advance(5);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(EventCursorStoreTest, WithoutALocationOrAfterReleaseNothingIsWritten)
{
    auto memoryOnly = EventCursorStore::create(std::nullopt);
    EXPECT_TRUE(memoryOnly->admit(1));
    memoryOnly->flush();
    // Without a location no save is even scheduled, so the queue stays empty.
    EXPECT_EQ(time.queue.pendingCount(), 0u);

    auto store = EventCursorStore::create(file);
    store->admit(2);
    // Releasing the store drops its pending save without writing. A caller that needs the last
    // numbers on disk has to flush first.
    store = nullptr;
    time.advance(5);
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(EventCursorStoreTest, TheDefaultLocationIsInTheMockFolderOfTheDataHome)
{
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied, because the setenv below may invalidate the pointer from getenv. The pointer is
    // later tested only for null, to tell an unset variable from an empty one.
    const std::string saved = old ? old : "";
    ::setenv("XDG_DATA_HOME", (temp.path() / "data").c_str(), 1);
    // These checks are not fatal, so the variable is restored even when they fail. The environment
    // belongs to the whole process.
    EXPECT_EQ(EventCursorStore::defaultStorageURL(), temp.path() / "data/Vidar/inbox-cursor.json");
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() / "data/Vidar"));
    if (old)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Leftovers are recognised by the file's name with a leading dot and a suffix of six characters.
// The suffix "toolong1" has eight. The 10 inside a leftover is not taken over: the cursor stays at
// 9.
TEST_F(EventCursorStoreTest, TemporaryFilesOfInterruptedSavesGoAtTheStart)
{
    writeText(file, R"({"appliedSeq":9})");
    writeText(temp.path() / ".inbox-cursor.json.Ab12Cd", R"({"appliedSeq":10})");
    writeText(temp.path() / ".inbox-cursor.json.zz99ZZ", "");
    // Not one of the store's temporary files: it stays.
    writeText(temp.path() / ".inbox-cursor.json.toolong1", "");
    auto store = EventCursorStore::create(file, core::LogSink {});
    EXPECT_EQ(store->cursor(), 9);
    EXPECT_FALSE(std::filesystem::exists(temp.path() / ".inbox-cursor.json.Ab12Cd"));
    EXPECT_FALSE(std::filesystem::exists(temp.path() / ".inbox-cursor.json.zz99ZZ"));
    EXPECT_TRUE(std::filesystem::exists(temp.path() / ".inbox-cursor.json.toolong1"));
}

TEST_F(EventCursorStoreTest, TheGateDecidesWhetherTheCursorReachesTheDisk)
{
    std::vector<std::string> lines;
    auto store = EventCursorStore::create(file, [&](const std::string& line) { lines.push_back(line); });
    bool durable = false;
    int asked = 0;
    std::vector<int64_t> written;
    // The gate is asked when a save falls due, not at each admit. While it says no, the number
    // stays in memory and a later change brings the next attempt.
    store->setWriteGate([&] {
        ++asked;
        return durable;
    });
    store->onWritten = [&](int64_t seq) { written.push_back(seq); };
    store->admit(5);
    time.advance(1);
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
    store->admit(6);
    time.advance(1);
    // Said once, not at every save.
    EXPECT_EQ(
        lines, std::vector<std::string> { "[inbox] курсор не сохранён: история событий ещё не на диске" });
    durable = true;
    store->admit(7);
    time.advance(1);
    EXPECT_EQ(nlohmann::json::parse(readText(file)), (nlohmann::json { { "appliedSeq", 7 } }));
    // The callback reports numbers that reached the disk, so the refused 5 and 6 do not appear.
    EXPECT_EQ(written, std::vector<int64_t> { 7 });
}

TEST_F(EventCursorStoreTest, ChangesThatNeverStopAreStillWrittenWithinThreeSeconds)
{
    auto store = EventCursorStore::create(file, core::LogSink {});
    std::vector<std::pair<double, int64_t>> written;
    const double start = time.now();
    store->onWritten = [&](int64_t seq) { written.emplace_back(time.now() - start, seq); };
    // A change every half second keeps pushing the one-second wait ahead, so only the three-second
    // cap can cause a write. The loop ends at 7 s; 13 and 14 are still waiting then, which is why
    // two writes are expected and not three.
    for (int i = 1; i <= 14; ++i) {
        store->admit(i);
        time.advance(0.5);
    }
    // Admitted at 0, 0.5, ... 6.5 s: written three seconds after the first unsaved number each time, with
    // what was admitted by then (the sixth at 3 s, the twelfth at 6 s).
    ASSERT_EQ(written.size(), 2u);
    EXPECT_NEAR(written[0].first, 3.0, 1e-9);
    EXPECT_EQ(written[0].second, 6);
    EXPECT_NEAR(written[1].first, 6.0, 1e-9);
    EXPECT_EQ(written[1].second, 12);
}

TEST_F(EventCursorStoreTest, AFailedSaveLeavesOneLogLine)
{
    // The folder "gone" does not exist and the store does not create it, so the save has to fail.
    const auto missing = temp.path() / "gone" / "inbox-cursor.json";
    std::vector<std::string> lines;
    auto store = EventCursorStore::create(missing, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_TRUE(store->admit(7));
    time.advance(1.0);
    ASSERT_EQ(lines.size(), 1u);
    // Only the start of the line is fixed. The reason after the colon is left open and printed if
    // the check fails.
    EXPECT_TRUE(lines[0].starts_with("[inbox] не удалось сохранить курсор в " + missing.string() + ": "))
        << lines[0];
    // The cursor goes on in memory.
    EXPECT_EQ(store->cursor(), 7);
}

} // namespace
