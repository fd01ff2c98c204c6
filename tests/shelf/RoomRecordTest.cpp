/*
 * Checks how a room session becomes one entry in the history log. begin writes a new entry or
 * continues an open one, note adds guests while the room runs, and finish writes the minutes or
 * removes an entry not worth keeping. The record remembers only which entry is open and whom it
 * has seen, while the lasting state sits in the log. Tests therefore replace the record to play a
 * restart, and change the log directly to play another writer.
 */
#include "shelf/RoomRecord.h"

#include "model/HistoryLog.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

namespace room_record_test {

using vidar::Date;
using vidar::HistoryEntry;
using vidar::HistoryLog;
using vidar::RoomRecord;

constexpr int64_t kOwner = 5;

// A record over a memory-only log; the owner is index 5 and slot i is called "f<i>".
class RoomRecordTest : public test::VirtualTimeTest {
protected:
    std::shared_ptr<HistoryLog> log = HistoryLog::create(std::nullopt, start, [this] { return start; });
    RoomRecord record;
    Date start { 800'000'000 };

    // Passed to the record as the function that turns member indices into names; the owner gets a
    // word of its own instead of a number.
    static std::vector<std::string> names(const std::vector<int64_t>& members)
    {
        std::vector<std::string> result;
        for (int64_t m : members)
            result.push_back(m == kOwner ? "ты" : std::string("f").append(std::to_string(m)));
        return result;
    }
    // Fills in what the tests do not vary. The present moment is always `start`, even when
    // startedAt lies later, and the last function passes the entry on unchanged.
    RoomRecord::Began begin(
        std::optional<std::string> topic, std::vector<int64_t> members, std::optional<Date> startedAt)
    {
        return record.begin(*log,
            RoomRecord::Begin {
                .owner = kOwner, .topic = topic, .members = members, .startedAt = startedAt, .now = start },
            names, [](HistoryEntry entry) { return entry; });
    }
    // Only room entries, in the order of the log; a newly written one comes after the earlier
    // ones.
    std::vector<HistoryEntry::Kind::Room> rooms() const
    {
        std::vector<HistoryEntry::Kind::Room> result;
        for (const auto& entry : log->entries()) {
            if (const auto* room = entry.kind.as<HistoryEntry::Kind::Room>())
                result.push_back(*room);
        }
        return result;
    }
};

TEST_F(RoomRecordTest, AnEmptyRoomUnderAMinuteLeavesNoTraceAndLongerOnesKeepTheirMinutes)
{
    struct Case {
        double lasted;
        std::vector<int64_t> guests;
        // No value means that the entry is expected to be gone after finish.
        std::optional<int64_t> minutes;
    };
    // Minutes are whole and rounded down: 190 s give 3 and 119 s give 1. A visit of 30 s gives 0
    // minutes but stays because a guest came, while 59 s alone leave nothing.
    const Case cases[] = {
        { 40, {}, std::nullopt },
        { 59, {}, std::nullopt },
        { 190, {}, 3 },
        { 30, { 2 }, 0 },
        { 119, { 2 }, 1 },
        // A start in the future counts as no time at all.
        { -50, { 2 }, 0 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lasted);
        log = HistoryLog::create(std::nullopt, start, [this] { return start; });
        EXPECT_EQ(begin("  зубрим ", {}, start), RoomRecord::Began::written);
        ASSERT_EQ(rooms().size(), 1u);
        EXPECT_EQ(rooms()[0].topic, "зубрим");
        // The owner's own room is written as already read.
        EXPECT_EQ(log->entries()[0].readAt, start);
        EXPECT_TRUE(log->entries()[0].mine);
        for (int64_t guest : c.guests)
            EXPECT_TRUE(record.note(*log, guest, names));
        record.finish(*log, start, start + c.lasted, names);
        EXPECT_FALSE(record.open());
        if (!c.minutes) {
            EXPECT_TRUE(rooms().empty());
            continue;
        }
        ASSERT_EQ(rooms().size(), 1u);
        EXPECT_EQ(rooms()[0].minutes, c.minutes);
        EXPECT_EQ(rooms()[0].members, c.guests);
        // The names start with the owner, whereas the members list holds guests only.
        std::vector<int64_t> seen { kOwner };
        seen.insert(seen.end(), c.guests.begin(), c.guests.end());
        EXPECT_EQ(rooms()[0].names, names(seen));
    }
}

TEST_F(RoomRecordTest, ARestartWithin120SecondsContinuesTheOpenEntryOfTheSameRoom)
{
    begin("курсач", { 1 }, start);
    record.note(*log, 3, names);
    const auto first = record.open()->id;
    // The program restarts: a new record finds the open entry by the server's start.
    record = RoomRecord {};
    EXPECT_EQ(begin(" курсач ", { 3 }, start + 119), RoomRecord::Began::continued);
    EXPECT_EQ(record.open()->id, first);
    // The order is the owner, then the guests named by the new begin, then those the entry already
    // held. The guest 3, in both, appears once.
    EXPECT_EQ(record.open()->seen, (std::vector<int64_t> { kOwner, 3, 1 }));
    ASSERT_EQ(rooms().size(), 1u);
    EXPECT_EQ(rooms()[0].topic, "курсач");
    EXPECT_EQ(rooms()[0].members, (std::vector<int64_t> { 3, 1 }));

    // 120 s away is another session: a second entry, and the first stays open.
    record = RoomRecord {};
    EXPECT_EQ(begin("курсач", {}, start + 120 + 119), RoomRecord::Began::written);
    ASSERT_EQ(rooms().size(), 2u);
    EXPECT_FALSE(rooms()[0].minutes);
    EXPECT_NE(record.open()->id, first);

    // Without a start nothing is continued.
    record = RoomRecord {};
    EXPECT_EQ(begin(std::nullopt, {}, std::nullopt), RoomRecord::Began::written);
    EXPECT_EQ(rooms().size(), 3u);
}

TEST_F(RoomRecordTest, AnotherRoomWithinTheSameTwoMinutesWritesItsOwnEntry)
{
    struct Case {
        const char* what;
        std::optional<std::string> topic;
        std::vector<int64_t> members;
    };
    // Each room starts 30 s after the first, with the first entry still open, so time alone would
    // allow continuing it. A differing topic or an unseen guest must be enough to prevent that.
    const Case cases[] = {
        { "another topic", "вторая", {} },
        { "no topic", std::nullopt, {} },
        { "a guest the entry never saw", "первая", { 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log = HistoryLog::create(std::nullopt, start, [this] { return start; });
        record = RoomRecord {};
        begin("первая", {}, start);
        const auto first = record.open()->id;
        // The program went away without finishing it.
        record = RoomRecord {};
        EXPECT_EQ(begin(c.topic, c.members, start + 30), RoomRecord::Began::written);
        ASSERT_EQ(rooms().size(), 2u);
        EXPECT_EQ(rooms()[0].topic, "первая");
        EXPECT_EQ(rooms()[1].topic, c.topic);
        // Ending the new room at once leaves the first entry as it was; the new one goes unless a guest
        // came.
        record.finish(*log, start + 30, start + 40, names);
        // The new room lasted 10 s. Without a guest its entry is removed and one remains; in the
        // row with guest 2 both stay.
        ASSERT_EQ(rooms().size(), c.members.empty() ? 1u : 2u);
        EXPECT_EQ(log->entries()[0].id, first);
        EXPECT_EQ(rooms()[0].topic, "первая");
        EXPECT_FALSE(rooms()[0].minutes);
        EXPECT_TRUE(rooms()[0].members.empty());
    }
}

TEST_F(RoomRecordTest, AnEntryHoldingMinutesOrGuestsIsNeverRemoved)
{
    struct Case {
        const char* what;
        std::vector<int64_t> guests;
        std::optional<int64_t> minutes;
    };
    const Case cases[] = {
        { "a guest", { 3 }, std::nullopt },
        { "minutes", {}, 2 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log = HistoryLog::create(std::nullopt, start, [this] { return start; });
        record = RoomRecord {};
        begin("первая", {}, start);
        // Somebody else wrote into the entry meanwhile.
        std::vector<int64_t> seen { kOwner };
        seen.insert(seen.end(), c.guests.begin(), c.guests.end());
        // Written past the record, which still knows of no guests. After 10 s it would remove the
        // entry if it trusted its own memory, so finish has to look at what the log holds.
        log->updateRoom(record.open()->id, names(seen), c.guests, c.minutes);
        record.finish(*log, start, start + 10, names);
        ASSERT_EQ(rooms().size(), 1u);
        EXPECT_EQ(rooms()[0].members, c.guests);
        EXPECT_EQ(rooms()[0].names, names(seen));
        // The 2 minutes already there are not lowered to the 0 that this session lasted. In the
        // guest row nothing was stored, so 0 is written.
        EXPECT_EQ(rooms()[0].minutes, c.minutes.value_or(0));
    }
}

TEST_F(RoomRecordTest, AFinishedEntryIsNeverContinuedOrRewritten)
{
    begin(std::nullopt, { 1 }, start);
    record.finish(*log, start, start + 300, names);
    // Nothing is open after finish, so there is no entry to add the guest to.
    EXPECT_FALSE(record.note(*log, 3, names));
    // Within 120 s of the finished entry, a new session still writes its own.
    EXPECT_EQ(begin(std::nullopt, { 3 }, start + 1), RoomRecord::Began::written);
    ASSERT_EQ(rooms().size(), 2u);
    EXPECT_EQ(rooms()[0].minutes, 5);
    EXPECT_EQ(rooms()[0].members, (std::vector<int64_t> { 1 }));
    // A member seen twice is noted once and the log is not touched.
    EXPECT_TRUE(record.note(*log, 4, names));
    EXPECT_FALSE(record.note(*log, 4, names));
    // The owner counts as seen from the beginning and so is never noted as a guest.
    EXPECT_FALSE(record.note(*log, kOwner, names));
    EXPECT_EQ(rooms()[1].members, (std::vector<int64_t> { 3, 4 }));
}

TEST_F(RoomRecordTest, AVanishedEntryIsForgottenQuietly)
{
    begin(std::nullopt, { 1 }, start);
    log->remove(record.open()->id);
    // The guest is new to the record, so the answer is true even though the log no longer has an
    // entry to update.
    EXPECT_TRUE(record.note(*log, 2, names));
    // Ten minutes would be worth keeping, but finish does not write the removed entry again; it
    // only closes the record.
    record.finish(*log, start, start + 600, names);
    EXPECT_FALSE(record.open());
    EXPECT_TRUE(rooms().empty());
}

} // namespace room_record_test
