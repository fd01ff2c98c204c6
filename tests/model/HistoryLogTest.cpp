/*
 * Drives the history log through its whole life: appending, pruning, read marks, gifts, status
 * collapsing, loading and saving. The `HistoryLogTest` fixture supplies two independent clocks:
 * `now` is the date the log sees, and `time` moves its delayed save forward. Callbacks are
 * recorded in `calls` and `durable`, usually attached only after the log has been filled. File
 * tests work in a temporary folder and often remove the saved file, so that its return proves a
 * new write. The closing tests follow entries that could not be decoded into a separate file
 * beside the history.
 */
#include "model/HistoryLog.h"

#include "core/AtomicFile.h"
#include "support/TestOutput.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

namespace history_log_test {

using core::Uuid;
using vidar::Date;
using vidar::HistoryEntry;
using vidar::HistoryLog;
using Kind = HistoryEntry::Kind;
using nlohmann::json;

constexpr double kDay = 86'400;
// An arbitrary fixed date; the tests use ages relative to it, so its calendar day does not matter.
constexpr Date kNow { 700'000'000 };

core::Uuid numbered(int n)
{
    // Room for the 36 characters of a UUID and the terminating zero. The number is printed in
    // hexadecimal, so ids sort in the order of their numbers.
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012X", n);
    return *core::parseUuid(text);
}

const core::Uuid kFriendA = *core::parseUuid("AAAAAAAA-0000-4000-8000-000000000000");
const core::Uuid kFriendB = *core::parseUuid("BBBBBBBB-0000-4000-8000-000000000000");

// An unread, incoming, performed entry; tests change what they need.
HistoryEntry entry(int n, Date ts, Kind kind, int64_t slot = 0)
{
    return HistoryEntry { .id = numbered(n),
        .ts = ts,
        .friendIndex = slot,
        .name = "друг",
        .kind = std::move(kind),
        .performed = true };
}

// Keeps the order of the entries, so comparing with `numberedIds` checks order and selection
// together.
std::vector<core::Uuid> ids(const std::vector<HistoryEntry>& entries)
{
    std::vector<core::Uuid> result;
    for (const auto& e : entries)
        result.push_back(e.id);
    return result;
}

std::vector<core::Uuid> numberedIds(std::initializer_list<int> numbers)
{
    std::vector<core::Uuid> result;
    for (int n : numbers)
        result.push_back(numbered(n));
    return result;
}

class HistoryLogTest : public test::VirtualTimeTest {
protected:
    // A memory-only log on the test's date.
    std::shared_ptr<HistoryLog> memoryLog() { return HistoryLog::create(std::nullopt, now, clock()); }
    // The current value of `now` is used for loading; later operations ask the clock. Set `now`
    // before calling this when the age of stored entries matters.
    std::shared_ptr<HistoryLog> fileLog(const std::filesystem::path& path)
    {
        return HistoryLog::create(path, now, clock());
    }
    vidar::DateSource clock()
    {
        // Reads the fixture's member at every call, so assigning `now` moves the log's clock.
        // Advancing `time` does not change it.
        return [this] { return now; };
    }
    // Records the callbacks in the order they come.
    void watch(HistoryLog& log)
    {
        // Replaces the log's current callbacks. Attach after the set-up appends, otherwise their
        // "unread" calls are recorded too.
        log.onUnreadChange = [this] { calls.push_back("unread"); };
        log.onDurableRead = [this](const std::vector<core::Uuid>& read) {
            calls.push_back("durable");
            durable.push_back(read);
        };
    }

    // Whether the log writes `path` within the next few seconds of virtual time: the file is
    // removed first, so only a new save can bring it back.
    bool savesSoon(const std::filesystem::path& path)
    {
        // A save still pending from earlier would also bring the file back. Tests that expect no
        // save therefore call `saveNow()` first, which writes at once and cancels the pending one.
        std::filesystem::remove(path);
        time.advance(3);
        return std::filesystem::exists(path);
    }

    Date now { kNow };
    std::vector<std::string> calls;
    std::vector<std::vector<core::Uuid>> durable;
};

// Entries are appended out of order on purpose. At the same time a missing sequence number sorts
// before any present one, even -3, so entry 2 precedes 5 and 1. Entries A and B share time and
// sequence, which leaves the id to decide.
TEST_F(HistoryLogTest, KeepsEntriesOrderedByTimeThenSequenceThenIdentifier)
{
    auto log = memoryLog();
    auto withSeq = [](HistoryEntry e, std::optional<int64_t> seq) {
        e.seq = seq;
        return e;
    };
    log->append(withSeq(entry(1, kNow - 10, Kind::bubble("c")), 0));
    log->append(withSeq(entry(2, kNow - 10, Kind::bubble("b")), std::nullopt));
    log->append(entry(3, kNow - 20, Kind::bubble("a")));
    log->append(withSeq(entry(0xB, kNow - 5, Kind::bubble("e")), 4));
    log->append(withSeq(entry(0xA, kNow - 5, Kind::bubble("d")), 4));
    log->append(withSeq(entry(5, kNow - 10, Kind::bubble("c2")), -3));
    EXPECT_EQ(ids(log->entries()), numberedIds({ 3, 2, 5, 1, 0xA, 0xB }));
}

TEST_F(HistoryLogTest, AppendingAStoredIdentifierChangesNothing)
{
    test::TempDir dir;
    auto log = fileLog(dir / "history.json");
    watch(*log);
    auto first = entry(1, kNow - 5, Kind::bubble("первая"));
    log->append(first);
    // Clears the pending save of the first append, so that `savesSoon` below can only notice one
    // caused by the duplicate.
    log->saveNow();
    calls.clear();

    auto again = entry(1, kNow - 1, Kind::bubble("другая"));
    // The stored entry is returned, not the one passed in, so a caller sees what the log really
    // holds for that id.
    EXPECT_EQ(log->append(again), first);
    EXPECT_EQ(log->entries(), std::vector<HistoryEntry> { first });
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(savesSoon(dir / "history.json"));
}

TEST_F(HistoryLogTest, AppendCallsBackOnlyForUnreadEntriesAndAlwaysSaves)
{
    test::TempDir dir;
    auto log = fileLog(dir / "history.json");
    watch(*log);
    auto read = entry(1, kNow, Kind::bubble("read"));
    // An entry that arrives already read does not change the unread set, hence no callback, but it
    // still has to reach the file.
    read.readAt = kNow;
    log->append(read);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(savesSoon(dir / "history.json"));
    log->append(entry(2, kNow, Kind::bubble("unread")));
    EXPECT_EQ(calls, std::vector<std::string> { "unread" });
}

// The return value does not prove that the entry is stored: one that is eight days old is pruned
// within the same call. Callers who need to know have to look it up.
TEST_F(HistoryLogTest, AppendReturnsTheEntryEvenWhenPruningDropsIt)
{
    auto log = memoryLog();
    auto old = entry(1, kNow - 8 * kDay, Kind::bubble("old"));
    EXPECT_EQ(log->append(old), old);
    EXPECT_TRUE(log->entries().empty());
}

// The limit is seven days and inclusive: exactly seven days stays, a millisecond more goes. An
// actionable entry outlives the limit only while it is unread, so the read request is dropped and
// the unanswered one of the same age is kept.
TEST_F(HistoryLogTest, PruneDropsOldEntriesButKeepsUnansweredOnes)
{
    auto log = memoryLog();
    auto readRequest = entry(1, kNow - 30 * kDay, Kind::friendRequest("old"));
    readRequest.readAt = kNow - 29 * kDay;
    auto exactlySevenDays = entry(3, kNow - 7 * kDay, Kind::bubble("edge"));
    auto justOver = entry(4, kNow - 7 * kDay - 0.001, Kind::bubble("gone"));
    // Appending prunes on the clock; keep it far back while filling.
    now = kNow - 60 * kDay;
    log->append(readRequest);
    log->append(entry(2, kNow - 30 * kDay, Kind::friendRequest("unanswered")));
    log->append(exactlySevenDays);
    log->append(justOver);
    log->prune(kNow);
    EXPECT_EQ(ids(log->entries()), numberedIds({ 2, 3 }));
}

TEST_F(HistoryLogTest, PruneKeepsTheNewestFourHundred)
{
    auto log = memoryLog();
    // Every entry is read and recent, so only the cap of 400 applies. Each append from 401 on
    // pushes out the oldest one, which removes 1 to 50.
    for (int n = 1; n <= 450; ++n) {
        auto e = entry(n, kNow - 450 + n, Kind::bubble("x"));
        e.readAt = e.ts;
        log->append(e);
    }
    ASSERT_EQ(log->entries().size(), 400u);
    EXPECT_EQ(log->entries().front().id, numbered(51));
    EXPECT_EQ(log->entries().back().id, numbered(450));
}

// Unread actionable entries count towards the 400 but are not dropped for it. The ten invitations
// are the oldest, so the entry that makes room for number 401 is number 11, the oldest that may
// go.
TEST_F(HistoryLogTest, PruneAtTheCapSkipsUnreadActionableEntries)
{
    auto log = memoryLog();
    // Fill without the cap getting in the way: the first 10 are unread invitations.
    for (int n = 1; n <= 400; ++n) {
        auto e = entry(n, kNow - 1000 + n, n <= 10 ? Kind::togetherInvite("study") : Kind::bubble("x"));
        if (n > 10)
            e.readAt = e.ts;
        log->append(e);
    }
    auto last = entry(401, kNow, Kind::bubble("newest"));
    last.readAt = kNow;
    log->append(last);
    ASSERT_EQ(log->entries().size(), 400u);
    EXPECT_FALSE(log->entry(numbered(11)).has_value());
    for (int n : { 1, 10, 12, 401 })
        EXPECT_TRUE(log->entry(numbered(n)).has_value()) << n;
}

// With nothing but unread requests there is no entry that may be dropped, so the cap gives way and
// all 405 stay.
TEST_F(HistoryLogTest, PruneMayStayAboveTheCapForUnansweredEntries)
{
    auto log = memoryLog();
    for (int n = 1; n <= 405; ++n)
        log->append(entry(n, kNow - 1000 + n, Kind::friendRequest("h")));
    EXPECT_EQ(log->entries().size(), 405u);
}

TEST_F(HistoryLogTest, UnreadQueries)
{
    auto log = memoryLog();
    log->append(entry(1, kNow - 50, Kind::bubble("A"), 2));
    log->append(entry(2, kNow - 40, Kind::bubble("B"), 2));
    log->append(entry(3, kNow - 30, Kind::statusChanged("e", "line"), 1));
    log->append(entry(4, kNow - 20, Kind::friendRequest("h"), 7));
    auto mine = entry(5, kNow - 10, Kind::gesture("e", "wave"), 2);
    mine.mine = true;
    log->append(mine);
    auto read = entry(6, kNow - 5, Kind::bubble("read"), 2);
    read.readAt = kNow;
    log->append(read);

    // The full list runs from oldest to newest and includes the owner's own unread entry.
    EXPECT_EQ(ids(log->unread()), numberedIds({ 1, 2, 3, 4, 5 }));
    EXPECT_EQ(log->unreadCount(), 5u);
    // The status change is the one entry left out of the loud count: entries 1, 2, 4 and 5 remain.
    EXPECT_EQ(log->unreadLoudCount(), 4u);
    EXPECT_EQ(log->unreadActionableCount(), 1u);
    // The list for one slot is newest first, the reverse of the full list.
    EXPECT_EQ(ids(log->unread(int64_t { 2 })), numberedIds({ 5, 2, 1 }));
    EXPECT_EQ(log->entry(numbered(3))->kind, Kind::statusChanged("e", "line"));
    EXPECT_EQ(log->entry(numbered(99)), std::nullopt);
}

// Counts messages from friends who have no place among the given slots. Requests, joins,
// appearances and the owner's own entries are left out, while slot -1 counts as off the shelf
// unless the set contains it.
TEST_F(HistoryLogTest, UnreadOutsideTheShelf)
{
    auto log = memoryLog();
    const std::set<int64_t> shelf { 0, 1, 2, 3, 4 };
    struct Case {
        const char* name;
        HistoryEntry entry;
        bool counted;
    };
    auto mine = entry(7, kNow, Kind::bubble("mine"), 6);
    mine.mine = true;
    const Case cases[] = {
        { "bubble off the shelf", entry(1, kNow, Kind::bubble("hi"), 6), true },
        { "bubble without a slot", entry(2, kNow, Kind::bubble("hi"), -1), true },
        { "friend request", entry(3, kNow, Kind::friendRequest("h"), 6), false },
        { "friend joined", entry(4, kNow, Kind::friendJoined("h", true), 6), false },
        { "appeared", entry(5, kNow, Kind::appeared(), 6), false },
        { "on the shelf", entry(6, kNow, Kind::bubble("hi"), 3), false },
        { "sent by the owner", mine, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A log of its own for each case, so a wrong count points to that case; the shared log
        // then checks the combined list.
        auto single = memoryLog();
        single->append(c.entry);
        EXPECT_EQ(single->unreadCount(shelf), c.counted ? 1u : 0u);
        log->append(c.entry);
    }
    // Both entries have the same time and no sequence number, so the id decides, and newest first
    // puts 2 ahead of 1.
    EXPECT_EQ(ids(log->unread(shelf)), numberedIds({ 2, 1 }));
    EXPECT_EQ(log->unreadCount(std::set<int64_t> { -1, 0, 1, 2, 3, 4 }), 1u);
}

TEST_F(HistoryLogTest, MarkLightReadLeavesActionableEntriesAlone)
{
    auto log = memoryLog();
    log->append(entry(1, kNow, Kind::friendRequest("h")));
    log->append(entry(2, kNow, Kind::roomKnock()));
    watch(*log);
    // The return value tells whether anything was marked. Entries that wait for an answer are
    // never light, so nothing changes here and no callback runs.
    EXPECT_FALSE(log->markLightRead(kNow));
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(log->unreadCount(), 2u);
}

// Every marked entry triggers the unread callback, but the durable one is given only entries that
// are incoming, carry a user id and are neither actionable nor an appearance. It comes second, so
// listeners have already been told of the new unread state.
TEST_F(HistoryLogTest, ReadMarksReportServerBackedIncomingEntriesAfterTheUnreadChange)
{
    struct Case {
        const char* name;
        HistoryEntry entry;
        bool reported;
    };
    auto gesture = entry(1, kNow - 5, Kind::gesture("e", "wave"));
    gesture.friendUserId = kFriendA;
    auto appeared = entry(2, kNow - 5, Kind::appeared());
    appeared.friendUserId = kFriendA;
    auto mine = entry(3, kNow - 5, Kind::bubble("hi"));
    mine.friendUserId = kFriendA;
    mine.mine = true;
    auto invite = entry(4, kNow - 5, Kind::togetherInvite("study"));
    invite.friendUserId = kFriendA;
    auto local = entry(5, kNow - 5, Kind::bubble("hi"));
    const Case cases[] = {
        { "incoming gesture with a user id", gesture, true },
        { "appeared", appeared, false },
        { "the owner's own", mine, false },
        { "actionable", invite, false },
        { "without a user id", local, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        durable.clear();
        auto log = memoryLog();
        log->append(c.entry);
        // Attached after the append, whose own unread call would otherwise come first in `calls`.
        watch(*log);
        log->markRead(c.entry.id, kNow);
        EXPECT_EQ(log->entry(c.entry.id)->readAt, kNow);
        if (c.reported) {
            EXPECT_EQ(calls, (std::vector<std::string> { "unread", "durable" }));
            EXPECT_EQ(durable, std::vector<std::vector<core::Uuid>> { { c.entry.id } });
        } else {
            EXPECT_EQ(calls, std::vector<std::string> { "unread" });
        }
    }
}

TEST_F(HistoryLogTest, ReadMarkersSelectTheirEntries)
{
    auto build = [&] {
        auto log = memoryLog();
        // Entries 1 and 2 lie in slot 0 and entry 3 in slot 1, all with a user id. Entry 4 is
        // actionable and entry 5 is already read, which gives each selector something it must
        // skip.
        for (int n = 1; n <= 3; ++n) {
            auto e = entry(n, kNow - 100 + n, Kind::bubble("b"), n == 3 ? 1 : 0);
            e.friendUserId = kFriendA;
            log->append(e);
        }
        log->append(entry(4, kNow - 50, Kind::friendRequest("h"), 0));
        auto read = entry(5, kNow - 40, Kind::reaction("r"), 0);
        read.readAt = kNow - 30;
        read.friendUserId = kFriendA;
        log->append(read);
        watch(*log);
        return log;
    };
    // A date that no entry carries yet, so the marks made by the case can be recognised
    // afterwards.
    const Date at = kNow + 1;
    struct Case {
        const char* name;
        std::function<void(HistoryLog&)> mark;
        std::vector<core::Uuid> marked;
    };
    const Case cases[] = {
        { "all light", [&](HistoryLog& log) { EXPECT_TRUE(log.markLightRead(at)); },
            numberedIds({ 1, 2, 3 }) },
        { "one slot", [&](HistoryLog& log) { log.markLightRead(int64_t { 0 }, at); }, numberedIds({ 1, 2 }) },
        { "by ids, actionable skipped",
            [&](HistoryLog& log) {
                log.markLightRead(std::set<core::Uuid> { numbered(2), numbered(4) }, at);
            },
            numberedIds({ 2 }) },
        { "one id, actionable too", [&](HistoryLog& log) { log.markRead(numbered(4), at); },
            numberedIds({ 4 }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        durable.clear();
        auto log = build();
        c.mark(*log);
        std::vector<core::Uuid> marked;
        for (const auto& e : log->entries()) {
            if (e.readAt == at)
                marked.push_back(e.id);
        }
        EXPECT_EQ(marked, c.marked);
        // The entry read before keeps its old time.
        EXPECT_EQ(log->entry(numbered(5))->readAt, kNow - 30);
        // Entry 4 is marked when addressed by its id, but as an actionable entry it is not
        // reported.
        std::vector<core::Uuid> reportable;
        for (const auto& id : c.marked) {
            if (id != numbered(4))
                reportable.push_back(id);
        }
        // One call carries all ids of the operation in log order; when there is nothing to report
        // the callback is not run at all.
        EXPECT_EQ(durable,
            reportable.empty() ? std::vector<std::vector<core::Uuid>> {}
                               : std::vector<std::vector<core::Uuid>> { reportable });
    }
}

// An empty set must not be taken to mean "all": no entry is marked, no callback runs and no save
// is scheduled.
TEST_F(HistoryLogTest, EmptySetsDoNothingAtAll)
{
    test::TempDir dir;
    auto log = fileLog(dir / "history.json");
    log->append(entry(1, kNow, Kind::gesture("e", "wave")));
    log->saveNow();
    watch(*log);
    log->markLightRead(std::set<core::Uuid> {}, kNow);
    log->markPerformed(std::set<core::Uuid> {});
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(savesSoon(dir / "history.json"));
    EXPECT_EQ(log->unreadCount(), 1u);
}

// A gift is a gesture that has a raw name, has not been performed and is recent enough. Of the
// five entries in slot 2 only the first meets all of this: the second is too old at 25 hours, the
// third has no raw name, the fourth was performed and the fifth is a bubble. Those four become
// read.
TEST_F(HistoryLogTest, MarkingKeepsRecentGiftsUnread)
{
    auto log = memoryLog();
    auto gift = entry(1, kNow - 23 * 3600, Kind::gesture("e", "wave"), 2);
    gift.gestureRaw = "wave";
    gift.performed = false;
    auto stale = gift;
    stale.id = numbered(2);
    stale.ts = kNow - 25 * 3600;
    auto noRaw = entry(3, kNow - 3600, Kind::gesture("e", "wave"), 2);
    noRaw.performed = false;
    auto played = gift;
    played.id = numbered(4);
    played.performed = true;
    auto bubble = entry(5, kNow - 60, Kind::bubble("hi"), 2);
    for (const auto& e : { gift, stale, noRaw, played, bubble })
        log->append(e);
    log->append(entry(6, kNow - 60, Kind::bubble("other slot"), 3));

    EXPECT_EQ(log->unperformedGestures(2, HistoryLog::lightRestoreWindow, kNow),
        (std::vector<HistoryLog::Gift> { { numbered(1), "wave" } }));
    log->markLightReadKeepingGifts(2, kNow);
    // Entry 6 stays unread for another reason: it belongs to slot 3, which was not touched.
    EXPECT_EQ(ids(log->unread()), numberedIds({ 1, 6 }));
}

// The entries are 100, 200 and 300 seconds old, and the age limit is inclusive: 300 still admits
// entry 3, while 200 admits entry 2 and leaves 3 out.
TEST_F(HistoryLogTest, UnperformedGesturesOldestFirstWithinTheAge)
{
    auto log = memoryLog();
    for (int n = 1; n <= 3; ++n) {
        auto e = entry(n, kNow - 100 * n, Kind::gesture("e", "g"), 1);
        e.gestureRaw = n == 2 ? "peace" : "wave";
        e.performed = false;
        log->append(e);
    }
    EXPECT_EQ(log->unperformedGestures(1, 300, kNow),
        (std::vector<HistoryLog::Gift> {
            { numbered(3), "wave" }, { numbered(2), "peace" }, { numbered(1), "wave" } }));
    EXPECT_EQ(log->unperformedGestures(1, 200, kNow),
        (std::vector<HistoryLog::Gift> { { numbered(2), "peace" }, { numbered(1), "wave" } }));
}

// A new status makes the same friend's older ones obsolete, so they are marked read. A user id
// decides where both sides have one, whatever the slot; the slot is used for entries without an
// id. That selects 1, 2 and 4. Another person in the slot, the owner's own status, other kinds and
// the incoming entry itself stay unread.
TEST_F(HistoryLogTest, CollapsesAFriendsEarlierStatusEntries)
{
    auto status = [&](int n, int64_t slot, std::optional<core::Uuid> user) {
        auto e = entry(n, kNow - 100 + n, Kind::statusChanged("e", "line"), slot);
        e.friendUserId = user;
        return e;
    };
    auto log = memoryLog();
    log->append(status(1, 1, kFriendA));
    log->append(status(2, 4, kFriendA)); // same person, another slot
    log->append(status(3, 1, kFriendB)); // another person in the same slot
    log->append(status(4, 1, std::nullopt)); // no user id: matched by slot
    auto mine = status(5, 1, kFriendA);
    mine.mine = true;
    log->append(mine);
    log->append(entry(6, kNow - 50, Kind::bubble("not a status"), 1));
    log->append(status(7, 1, kFriendA)); // the incoming one
    watch(*log);
    // No date is passed to the call, so the read mark has to come from the clock.
    now = kNow + 9;
    log->collapsePreviousStatus(numbered(7), kFriendA, 1);
    EXPECT_EQ(ids(log->unread()), numberedIds({ 3, 5, 7, 6 }));
    EXPECT_EQ(log->entry(numbered(1))->readAt, kNow + 9);
    EXPECT_EQ(calls, (std::vector<std::string> { "unread", "durable" }));
    // Entry 4 was marked as well, but without a user id it is not reported.
    EXPECT_EQ(durable, std::vector<std::vector<core::Uuid>> { numberedIds({ 1, 2 }) });
}

// When the caller knows no user id, the slot alone matches, even for an entry that has an id. In
// the reverse case an entry without an id cannot be matched if no slot is given, so it stays
// unread.
TEST_F(HistoryLogTest, CollapseWithoutUserIdMatchesBySlotOnly)
{
    auto log = memoryLog();
    auto withUser = entry(1, kNow - 10, Kind::statusChanged("e", "a"), 1);
    withUser.friendUserId = kFriendA;
    log->append(withUser);
    log->append(entry(2, kNow - 9, Kind::statusChanged("e", "b"), 2));
    log->append(entry(3, kNow - 8, Kind::statusChanged("e", "c"), 1));
    // The incoming id need not be in the log; it only excludes an entry from being marked.
    log->collapsePreviousStatus(numbered(9), std::nullopt, 1);
    EXPECT_EQ(ids(log->unread()), numberedIds({ 2 }));

    auto noSlot = memoryLog();
    noSlot->append(entry(1, kNow - 10, Kind::statusChanged("e", "a"), 1));
    noSlot->collapsePreviousStatus(numbered(9), kFriendA, std::nullopt);
    EXPECT_EQ(noSlot->unreadCount(), 1u);
}

TEST_F(HistoryLogTest, MarkPerformedTouchesNothingElse)
{
    test::TempDir dir;
    auto log = fileLog(dir / "history.json");
    auto gesture = entry(1, kNow, Kind::gesture("e", "wave"));
    gesture.performed = false;
    log->append(gesture);
    // Settles the save caused by the append, so the file can only return because of
    // `markPerformed`.
    log->saveNow();
    watch(*log);
    log->markPerformed(numbered(1));
    EXPECT_TRUE(log->entry(numbered(1))->performed);
    EXPECT_FALSE(log->entry(numbered(1))->isRead());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(savesSoon(dir / "history.json"));
    // Already performed, or unknown: nothing to save.
    log->markPerformed(std::set<core::Uuid> { numbered(1), numbered(2) });
    EXPECT_FALSE(savesSoon(dir / "history.json"));
}

// A room is open while it has no minutes. Updates replace its names and members and keep the
// topic; passing minutes closes it, after which any further update is ignored. Entries of other
// kinds are left alone. None of this touches the read state or runs a callback.
TEST_F(HistoryLogTest, UpdatesOnlyOpenRooms)
{
    auto log = memoryLog();
    log->append(entry(1, kNow - 3, Kind::room("тема", { 5 }, { "ты" })));
    log->append(entry(2, kNow - 2, Kind::room("done", { 5, 1 }, { "ты", "Аня" }, 30)));
    log->append(entry(3, kNow - 1, Kind::bubble("not a room")));
    watch(*log);
    // Names come before members here, while `Kind::room` takes members first.
    log->updateRoom(numbered(1), { "ты", "Аня" }, { 5, 1 }, std::nullopt);
    EXPECT_EQ(log->entry(numbered(1))->kind, Kind::room("тема", { 5, 1 }, { "ты", "Аня" }));
    log->updateRoom(numbered(1), { "ты", "Аня", "Боря" }, { 5, 1, 2 }, 42);
    EXPECT_EQ(log->entry(numbered(1))->kind, Kind::room("тема", { 5, 1, 2 }, { "ты", "Аня", "Боря" }, 42));
    // Finished now: further updates change nothing.
    log->updateRoom(numbered(1), {}, {}, 1);
    EXPECT_EQ(log->entry(numbered(1))->kind, Kind::room("тема", { 5, 1, 2 }, { "ты", "Аня", "Боря" }, 42));
    log->updateRoom(numbered(2), {}, {}, std::nullopt);
    EXPECT_EQ(log->entry(numbered(2))->kind, Kind::room("done", { 5, 1 }, { "ты", "Аня" }, 30));
    log->updateRoom(numbered(3), {}, {}, std::nullopt);
    EXPECT_EQ(log->entry(numbered(3))->kind, Kind::bubble("not a room"));
    EXPECT_FALSE(log->entry(numbered(1))->isRead());
    EXPECT_TRUE(calls.empty());
}

// Removal lowers the unread count without an unread callback, so a caller showing that count has
// to refresh it itself. An unknown id is ignored.
TEST_F(HistoryLogTest, RemovingAnUnreadEntryCallsNothing)
{
    auto log = memoryLog();
    log->append(entry(1, kNow, Kind::bubble("a")));
    log->append(entry(2, kNow, Kind::bubble("b")));
    watch(*log);
    log->remove(numbered(1));
    log->remove(numbered(9));
    EXPECT_EQ(log->unreadCount(), 1u);
    EXPECT_TRUE(calls.empty());
}

// Both entries are marked before the callback runs, so it sees 0 rather than 1. It also replaces
// itself while running, so the log has to keep the running callable alive independently of the
// member.
TEST_F(HistoryLogTest, CallbacksSeeTheFinishedStateAndMayReplaceThemselves)
{
    auto log = memoryLog();
    log->append(entry(1, kNow, Kind::bubble("a")));
    log->append(entry(2, kNow, Kind::bubble("b")));
    std::vector<size_t> seen;
    log->onUnreadChange = [&] {
        seen.push_back(log->unreadCount());
        log->onUnreadChange = nullptr;
    };
    log->markLightRead(kNow);
    log->markRead(numbered(1), kNow);
    EXPECT_EQ(seen, std::vector<size_t> { 0 });
}

TEST_F(HistoryLogTest, LoadingReadsOldLightEntriesAtTheirOwnTimeAndKeepsTheFileOrder)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    ASSERT_TRUE(
        std::filesystem::copy_file(std::filesystem::path(VIDAR_TEST_DATA) / "history-two-days.json", path));
    // Exactly two days after 10000. Entry 1 is given 10000 as its read mark and not the time of
    // loading, while entries 2 and 3 stay unread.
    now = Date { 10000 + 2 * kDay };
    auto log = fileLog(path);
    // File order, not sorted.
    EXPECT_EQ(ids(log->entries()), numberedIds({ 2, 1, 3, 4 }));
    EXPECT_EQ(log->entry(numbered(1))->readAt, Date { 10000 });
    EXPECT_FALSE(log->entry(numbered(2))->isRead());
    EXPECT_FALSE(log->entry(numbered(3))->isRead());
    EXPECT_EQ(log->entry(numbered(4))->readAt, Date { 600 });
    // Loading saves nothing.
    EXPECT_EQ(time.queue.pendingCount(), 0u);
}

TEST_F(HistoryLogTest, LoadingPrunes)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    ASSERT_TRUE(
        std::filesystem::copy_file(std::filesystem::path(VIDAR_TEST_DATA) / "history-two-days.json", path));
    // Places the seven-day limit at 501, which entry 4 no longer meets. Pruning works by age on
    // the loaded entries and leaves their file order as it was.
    now = Date { 500 + 7 * kDay + 1 };
    auto log = fileLog(path);
    EXPECT_EQ(ids(log->entries()), numberedIds({ 2, 1, 3 }));
    EXPECT_FALSE(log->entry(numbered(2))->isRead());
    EXPECT_EQ(log->entry(numbered(3))->readAt, Date { 180000 });
}

// Elements are decoded one by one. Those that fail are skipped and the rest load normally, so the
// file does not count as corrupt.
TEST_F(HistoryLogTest, ABadEntryCostsOnlyItself)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    ASSERT_TRUE(
        std::filesystem::copy_file(std::filesystem::path(VIDAR_TEST_DATA) / "history-bad-entry.json", path));
    now = Date { 1100 };
    auto log = fileLog(path);
    EXPECT_EQ(ids(log->entries()), numberedIds({ 1, 4 }));
    // The file as a whole was readable: no corrupt copy.
    EXPECT_FALSE(std::filesystem::exists(dir / "history.json.corrupt"));
}

TEST_F(HistoryLogTest, AnUnreadableFileIsKeptAsACorruptCopy)
{
    // Valid JSON is not enough: the top level has to be an array, so an object or a string is
    // treated like text that does not parse.
    const char* contents[] = { "{\"entries\": []}", "not json at all", "", "[1, 2", "\"[]\"" };
    for (const char* text : contents) {
        SCOPED_TRACE(text);
        test::TempDir dir;
        const auto path = dir / "history.json";
        ASSERT_TRUE(core::AtomicFile::write(path, text).has_value());
        auto log = fileLog(path);
        EXPECT_TRUE(log->entries().empty());
        EXPECT_EQ(core::AtomicFile::read(dir / "history.json.corrupt"), text);
        // The file itself stays until the next save replaces it; the copy survives that save.
        EXPECT_EQ(core::AtomicFile::read(path), text);
        log->append(entry(1, kNow, Kind::bubble("new")));
        log->saveNow();
        // The log starts over with the new entry alone; the old content now lives only in the
        // copy.
        EXPECT_EQ(json::parse(core::AtomicFile::read(path).value()).size(), 1u);
        EXPECT_EQ(core::AtomicFile::read(dir / "history.json.corrupt"), text);
    }
}

// Having no file is the normal first start, not damage: no corrupt copy appears, and the history
// file is not created until something is saved.
TEST_F(HistoryLogTest, AMissingFileGivesAnEmptyLogAndNoCopy)
{
    test::TempDir dir;
    auto log = fileLog(dir / "history.json");
    EXPECT_TRUE(log->entries().empty());
    EXPECT_FALSE(std::filesystem::exists(dir / "history.json.corrupt"));
    EXPECT_FALSE(std::filesystem::exists(dir / "history.json"));
}

// Each change restarts a one-second wait. The last append happens at 0.45 s and the loop ends at
// 0.50 s, so the next steps reach 0.99 s and 1.01 s after it. A wait counted from the first change
// would have ended already and written the file too early.
TEST_F(HistoryLogTest, TenChangesAreSavedOnceASecondAfterTheLast)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    auto log = fileLog(path);
    for (int n = 1; n <= 10; ++n) {
        log->append(entry(n, kNow + n, Kind::bubble("x")));
        time.advance(0.05);
    }
    // The last change was 0.05 s ago.
    time.advance(0.94);
    EXPECT_FALSE(std::filesystem::exists(path));
    time.advance(0.02);
    ASSERT_TRUE(std::filesystem::exists(path));
    const auto saved = json::parse(core::AtomicFile::read(path).value());
    ASSERT_TRUE(saved.is_array());
    EXPECT_EQ(saved.size(), 10u);

    // Exactly one write: nothing brings the file back afterwards.
    std::filesystem::remove(path);
    time.advance(10);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Covers the optional fields in both states, including a room without a topic or minutes. `now` is
// the same for both logs, so the second load neither prunes nor marks anything.
TEST_F(HistoryLogTest, SavedFileLoadsBackTheSameEntries)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    auto log = fileLog(path);
    auto gesture = entry(1, kNow - 10, Kind::gesture("\U0001F44B", "привет"), 2);
    gesture.friendUserId = kFriendA;
    gesture.seq = 12;
    gesture.gestureRaw = "wave";
    gesture.performed = false;
    log->append(gesture);
    auto room = entry(2, kNow - 5, Kind::room(std::nullopt, { 5, 2 }, { "ты", "Аня" }), -1);
    room.readAt = kNow - 1;
    room.mine = true;
    log->append(room);
    log->append(entry(3, kNow - 1, Kind::friendJoined("anya", true), 2));
    log->saveNow();

    auto reloaded = fileLog(path);
    EXPECT_EQ(reloaded->entries(), log->entries());
}

TEST_F(HistoryLogTest, SaveNowWritesAtOnceAndCancelsThePendingSave)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    auto log = fileLog(path);
    log->append(entry(1, kNow, Kind::bubble("x")));
    log->saveNow();
    EXPECT_TRUE(std::filesystem::exists(path));
    // Removing the file shows whether the save scheduled by the append is still waiting; it would
    // write the file again.
    std::filesystem::remove(path);
    time.advance(5);
    EXPECT_FALSE(std::filesystem::exists(path));
}

// Stopping is final. It drops the save already pending, and neither later changes nor an explicit
// `saveNow()` write anything or leave a task in the queue.
TEST_F(HistoryLogTest, NothingIsWrittenAfterPersistenceStops)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    auto log = fileLog(path);
    log->append(entry(1, kNow, Kind::bubble("x")));
    log->stopPersisting();
    time.advance(5);
    EXPECT_FALSE(std::filesystem::exists(path));
    log->append(entry(2, kNow, Kind::bubble("y")));
    log->markLightRead(kNow);
    log->saveNow();
    time.advance(5);
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(time.queue.pendingCount(), 0u);
    // The entries stay usable in memory.
    EXPECT_EQ(log->entries().size(), 2u);
}

// A scheduled save does not keep the log alive. Whoever releases a log has to call `saveNow()`
// first, or the changes still waiting for the delayed save are lost.
TEST_F(HistoryLogTest, APendingSaveOfAReleasedLogWritesNothing)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    auto log = fileLog(path);
    log->append(entry(1, kNow, Kind::bubble("x")));
    log.reset();
    time.advance(5);
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(HistoryLogTest, AMemoryOnlyLogNeverWrites)
{
    auto log = memoryLog();
    log->append(entry(1, kNow, Kind::bubble("x")));
    log->markLightRead(kNow);
    log->saveNow();
    // Without a path no delayed save is even scheduled.
    EXPECT_EQ(time.queue.pendingCount(), 0u);
    EXPECT_EQ(log->storageURL(), std::nullopt);
    EXPECT_EQ(log->entries().size(), 1u);
}

// A save writes the whole list, not just the latest change. The entry whose save failed is
// therefore included when the next change triggers another one.
TEST_F(HistoryLogTest, WriteFailuresAreSwallowedAndRetriedByTheNextSave)
{
    test::TempDir dir;
    const auto folder = dir / "gone";
    std::filesystem::create_directory(folder);
    const auto path = folder / "history.json";
    auto log = fileLog(path);
    // Removed only after the log was created, so it is the save that fails and not the loading.
    std::filesystem::remove(folder);
    log->append(entry(1, kNow, Kind::bubble("x")));
    time.advance(2);
    EXPECT_EQ(log->entries().size(), 1u);
    std::filesystem::create_directory(folder);
    log->append(entry(2, kNow, Kind::bubble("y")));
    time.advance(2);
    EXPECT_EQ(json::parse(core::AtomicFile::read(path).value()).size(), 2u);
}

// By default the JSON library throws when it prints text that is not valid UTF-8, which would cost
// the whole save. The byte is written as U+FFFD instead, so only that character is lost.
TEST_F(HistoryLogTest, InvalidUtf8InANameDoesNotStopTheSave)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    auto log = fileLog(path);
    auto e = entry(1, kNow, Kind::bubble("ok"));
    e.name = "bad\xFF";
    log->append(e);
    log->saveNow();
    auto reloaded = fileLog(path);
    ASSERT_EQ(reloaded->entries().size(), 1u);
    EXPECT_EQ(reloaded->entries()[0].name, "bad\uFFFD");
}

TEST_F(HistoryLogTest, DefaultStorageIsInTheUsersDataFolder)
{
    test::TempDir dir;
    const auto data = dir / "data";
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Asking for the path also creates the `Vidar` folder, and access to it is limited to the
    // user. The environment variable is needed only during this call.
    const auto url = HistoryLog::defaultStorageURL();
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(url, data / "Vidar" / "history.json");
    struct stat status { };
    ASSERT_EQ(::stat((data / "Vidar").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

// The lines a log writes, caught.
struct CaughtLines {
    std::vector<std::string> lines;
    // The returned function refers to this object, so the catcher must outlive the log; the tests
    // declare it first for that reason.
    core::LogSink sink()
    {
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

// Reads a file that holds one JSON value per line, each line closed by a line feed.
std::vector<json> jsonLines(const std::filesystem::path& path)
{
    std::vector<json> values;
    const auto text = core::AtomicFile::read(path).value();
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        EXPECT_NE(end, std::string::npos) << "every line ends with a line feed";
        values.push_back(json::parse(text.substr(start, end - start)));
        start = end + 1;
    }
    return values;
}

// Entries that cannot be decoded are kept as raw JSON and moved to the `.rejected` file at the
// first save, after which the history no longer contains them. The original document is read
// beforehand, because that save overwrites it. Array positions 1, 2 and 3 are the undecodable
// ones.
TEST_F(HistoryLogTest, EntriesThatDoNotDecodeAreAppendedBesideTheFileAtTheFirstSave)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    const auto rejected = dir / "history.json.rejected";
    EXPECT_EQ(HistoryLog::rejectedURL(path), rejected);
    ASSERT_TRUE(
        std::filesystem::copy_file(std::filesystem::path(VIDAR_TEST_DATA) / "history-bad-entry.json", path));
    const auto original = json::parse(core::AtomicFile::read(path).value());
    // What an earlier launch set aside stays: the file is only ever appended to.
    ASSERT_TRUE(core::AtomicFile::write(rejected, "{\"earlier\":1}\n").has_value());
    now = Date { 1100 };
    CaughtLines caught;
    auto log = HistoryLog::create(path, now, clock(), caught.sink());
    ASSERT_EQ(ids(log->entries()), numberedIds({ 1, 4 }));
    // Loading alone writes nothing.
    EXPECT_EQ(jsonLines(rejected), std::vector<json> { json::parse(R"({"earlier":1})") });

    log->append(entry(5, Date { 1090 }, Kind::bubble("новая")));
    time.advance(1);
    const std::vector<json> expected { json::parse(R"({"earlier":1})"), original[1], original[2],
        original[3] };
    EXPECT_EQ(jsonLines(rejected), expected);
    EXPECT_EQ(ids(HistoryLog::create(path, now, clock())->entries()), numberedIds({ 1, 4, 5 }));
    // One line reports the number and the destination; loading and the later save add no further
    // lines.
    EXPECT_EQ(caught.lines,
        std::vector<std::string> { "[history] нечитаемых записей: 3, отложены в " + rejected.string() });

    // Set aside once: later saves add nothing.
    log->append(entry(6, Date { 1095 }, Kind::bubble("ещё")));
    log->saveNow();
    EXPECT_EQ(jsonLines(rejected), expected);
}

// The undecodable entries may leave the history only once they are stored elsewhere. As long as
// appending fails they are written back behind the decoded ones, which gives 2 + 3 = 5 elements,
// and each later save tries again.
TEST_F(HistoryLogTest, WhileTheRejectedFileCannotBeWrittenTheEntriesStayInTheHistory)
{
    test::TempDir dir;
    const auto path = dir / "history.json";
    ASSERT_TRUE(
        std::filesystem::copy_file(std::filesystem::path(VIDAR_TEST_DATA) / "history-bad-entry.json", path));
    const auto original = json::parse(core::AtomicFile::read(path).value());
    // A folder in the way: appending fails.
    std::filesystem::create_directory(dir / "history.json.rejected");
    now = Date { 1100 };
    CaughtLines caught;
    auto log = HistoryLog::create(path, now, clock(), caught.sink());
    // Nothing has changed since loading, yet `saveNow()` still writes and so attempts the move.
    log->saveNow();
    const auto saved = json::parse(core::AtomicFile::read(path).value());
    ASSERT_EQ(saved.size(), 5u);
    EXPECT_EQ(std::vector<json>(saved.begin() + 2, saved.end()),
        (std::vector<json> { original[1], original[2], original[3] }));
    ASSERT_EQ(caught.lines.size(), 1u);
    EXPECT_TRUE(caught.lines[0].starts_with("[history] не удалось отложить нечитаемые записи в "))
        << caught.lines[0];

    // Once the way is clear, the next save sets them aside.
    std::filesystem::remove(dir / "history.json.rejected");
    log->saveNow();
    EXPECT_EQ(jsonLines(dir / "history.json.rejected").size(), 3u);
    EXPECT_EQ(json::parse(core::AtomicFile::read(path).value()).size(), 2u);
}

TEST_F(HistoryLogTest, AFailedSaveLeavesOneLogLine)
{
    test::TempDir dir;
    // The folder is never created, so the save cannot succeed.
    const auto path = dir / "gone" / "history.json";
    CaughtLines caught;
    auto log = HistoryLog::create(path, now, clock(), caught.sink());
    log->append(entry(1, kNow, Kind::bubble("x")));
    time.advance(1);
    ASSERT_EQ(caught.lines.size(), 1u);
    // The text after the colon is the reason for the failure; it is left unchecked, and only the
    // part in front of it is fixed.
    EXPECT_TRUE(caught.lines[0].starts_with("[history] не удалось сохранить " + path.string() + ": "))
        << caught.lines[0];
    // The entries stay in memory.
    EXPECT_EQ(ids(log->entries()), numberedIds({ 1 }));
}

} // namespace history_log_test
