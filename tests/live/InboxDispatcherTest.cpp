/*
 * Feeds inbox events to the dispatcher and checks what reaches the shelf, the history, the cursor,
 * the log and the server. A test records an event in the backend's state, turns it into a realtime
 * frame or lets a backfill fetch it over REST, and drains the queue so that the consumer runs.
 * Timed behaviour, such as acknowledgements, retries and the replay of missed touches, moves only
 * when the test advances the clock, while HTTP answers have to be waited for. Events are admitted
 * by sequence number against a cursor shared by the realtime and REST paths, so order matters in
 * nearly every test.
 */
#include "live/InboxDispatcher.h"

#include "live/IdentityMap.h"
#include "live/LiveTestSupport.h"
#include "live/RecordingShelf.h"
#include "live/ServerTime.h"
#include "live/TogetherCoordinator.h"
#include "net/BackendConfig.h"
#include "net/WebSocketClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace vidar;
using test::Fault;
using test::HttpReply;
using StreamItem = InboxDispatcher::StreamItem;

namespace inbox_dispatcher_test {

// Dereferences the parse result unchecked, so it is for text known to be a valid id.
core::Uuid uuid(const std::string& text)
{
    return *core::parseUuid(text);
}

class InboxDispatcherTest : public test::LiveTest {
protected:
    // Anna gets slot 0 and Boris slot 1. Vera has a name but is left out of the circle, so she
    // stands for a sender off the shelf; slot 2 stays free. The dispatcher is made last because it
    // takes the other objects as they are at that moment.
    InboxDispatcherTest()
    {
        anna = addFriend("anna", "Анна");
        boris = addFriend("boris", "Борис");
        vera = addFriend("vera", "Вера", false);
        names = { { uuid(anna), "Анна" }, { uuid(boris), "Борис" }, { uuid(vera), "Вера" } };
        identity->reconcile({ uuid(anna), uuid(boris) });
        shelf->follow(people);
        dispatcher = make();
    }

    // Builds a dispatcher around the current shelf, so a test that replaces the shelf has to call
    // this again. The callbacks point back into the fixture and read its names and counters at the
    // time of each call.
    std::shared_ptr<InboxDispatcher> make()
    {
        auto nameFor = [this](const core::Uuid& id) {
            auto found = names.find(id);
            return found == names.end() ? std::string("друг") : found->second;
        };
        return InboxDispatcher::create(api, cursor, identity, shelf, people, nameFor,
            [this] {
                // Counted apart from the shelf's calls, so a refresh is seen even without a shelf.
                // It is also added to the recorded calls, which lets tests check its place among
                // them. One test resets the shelf, hence the check.
                ++rosterRefreshes;
                if (shelf)
                    shelf->calls.add("requestRosterRefresh()");
            },
            { .log = log, .now = {} });
    }

    // A friend's touch to the owner as the service records it; its sequence number.
    int64_t touch(const std::string& from, const std::string& kind, const std::string& value)
    {
        // Recording the event only changes the backend's state; nothing reaches the dispatcher
        // until the test sends the frame or asks for a backfill.
        return server.inState(
            [&](test::BackendState& state) { return state.touch(from, owner, kind, value); });
    }
    // Any durable event for the owner, in both forms; `senderKey` names the sender in the realtime body.
    int64_t event(const std::string& type, const std::string& wsType, const std::string& from,
        nlohmann::json payload, const std::string& senderKey = "friendId")
    {
        // The REST form gets the sender as a separate argument, while the realtime form carries it
        // inside the body. A seen receipt, for example, names it under "byFriendId". An empty key
        // leaves the sender out of the body.
        auto wsBody = payload;
        if (!senderKey.empty())
            wsBody[senderKey] = from;
        return server.inState([&](test::BackendState& state) {
            return state.deliver(owner, type, from, payload, wsType, wsBody);
        });
    }
    // Returns a copy, because the list searched is local. The number must belong to an event of
    // the owner: the search result is dereferenced without a check.
    test::InboxEvent stored(int64_t seq)
    {
        return server.inState([&](test::BackendState& state) {
            auto all = state.inboxOf(owner);
            return *std::ranges::find_if(all, [&](const test::InboxEvent& e) { return e.seq == seq; });
        });
    }
    // The realtime frame of a stored event.
    WireEnvelope frame(int64_t seq)
    {
        // Goes through JSON text and WireEnvelope::parse rather than filling the fields directly,
        // so the envelope is shaped the way the parser shapes it.
        const auto e = stored(seq);
        nlohmann::json json { { "t", e.wsType }, { "ch", "inbox" }, { "seq", e.seq }, { "id", e.id },
            { "ts", e.createdAt }, { "d", e.wsBody } };
        return *WireEnvelope::parse(json.dump());
    }
    core::Uuid idOf(int64_t seq) { return uuid(stored(seq).id); }
    // Hands the frame over and lets the consumer run.
    void send(int64_t seq, bool live = true)
    {
        // yield() queues the item and draining the queue lets it be handled. `live` separates a
        // touch to play now from one that is being caught up.
        dispatcher->yield(StreamItem::frame(frame(seq), live));
        time.queue.drain();
    }
    // Counts rather than finds, so that an entry written twice shows up as 2.
    size_t historyCount(const core::Uuid& id) const
    {
        const auto& entries = shelf->history()->entries();
        return static_cast<size_t>(
            std::ranges::count_if(entries, [&](const HistoryEntry& e) { return e.id == id; }));
    }
    // Matches whole lines, so the sequence number in an expected line must be right too.
    bool hasLog(const std::string& line) const { return std::ranges::find(logs, line) != logs.end(); }
    // Gives one "since/limit" string per request, in the order of the server's log: a second page
    // after event 200 reads "200/200". A missing parameter shows as "?".
    std::vector<std::string> inboxQueries() const
    {
        std::vector<std::string> out;
        for (const auto& request : server.requests("GET", "/v1/inbox"))
            out.push_back(
                request.queryValue("since").value_or("?") + "/" + request.queryValue("limit").value_or("?"));
        return out;
    }
    // Compares the answers handed on with all requests sent so far, so a request sent during the
    // wait has to be answered as well.
    bool allAnswered()
    {
        return waitUntil([&] { return transport->handedOn() == static_cast<int>(transport->sent().size()); });
    }

    std::string anna, boris, vera;
    std::map<core::Uuid, std::string> names;
    // Three slots and no file, so seats live in memory.
    std::shared_ptr<IdentityMap> identity { std::make_shared<IdentityMap>(3, std::nullopt) };
    std::shared_ptr<EventCursorStore> cursor { EventCursorStore::create(std::nullopt, core::LogSink {}) };
    // Not constant: tests swap in a new shelf to start with empty history, or reset it to see the
    // dispatcher without one.
    std::shared_ptr<test::RecordingShelf> shelf { std::make_shared<test::RecordingShelf>() };
    std::shared_ptr<vidar::ShelfPeople> people { vidar::ShelfPeople::create(3, {}) };
    std::shared_ptr<InboxDispatcher> dispatcher;
    int rosterRefreshes { 0 };
};

TEST_F(InboxDispatcherTest, TheSameFrameTwiceAndOlderFramesAreAppliedOnce)
{
    const auto first = touch(anna, "reaction", "🔥");
    const auto second = touch(anna, "gesture", "wave");
    // The newer event goes first and moves the cursor past the older one. The repeat is then at
    // the cursor and the older event below it, so both are dropped, and the older one never
    // reaches the history.
    send(second);
    send(second);
    send(first);
    EXPECT_EQ(shelf->calls.countPrefix("receive"), 1u);
    EXPECT_TRUE(shelf->calls.contains("receiveGesture(0, wave)"));
    EXPECT_EQ(cursor->cursor(), second);
    EXPECT_EQ(historyCount(idOf(second)), 1u);
    EXPECT_EQ(historyCount(idOf(first)), 0u);
}

TEST_F(InboxDispatcherTest, FramesWithoutASequenceOrAnEventIdAreDroppedUnadmitted)
{
    const auto seq = touch(anna, "reaction", "🔥");
    auto base = frame(seq);
    struct Case {
        std::string name;
        std::function<void(WireEnvelope&)> spoil;
    };
    const Case cases[] = {
        { "no seq", [](WireEnvelope& e) { e.seq.reset(); } },
        { "no id", [](WireEnvelope& e) { e.id.reset(); } },
        { "an id that is no UUID", [](WireEnvelope& e) { e.id = "event-7"; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from a fresh copy of the good frame, so each case lacks just one thing.
        auto spoilt = base;
        c.spoil(spoilt);
        dispatcher->yield(StreamItem::frame(spoilt, true));
        time.queue.drain();
        // The cursor must not move for such a frame; otherwise the same event, arriving later in
        // good form, would count as old.
        EXPECT_EQ(cursor->cursor(), 0);
        EXPECT_TRUE(shelf->calls.lines().empty());
    }
    // Well past the acknowledgement delay of 1.5 s, so an acknowledgement that was wrongly
    // scheduled would have gone out by now.
    time.advance(5);
    EXPECT_EQ(transport->sentCount("POST /inbox/ack"), 0u);
}

TEST_F(InboxDispatcherTest, ABurstOfTenIsAcknowledgedOnceOneAndAHalfSecondsAfterTheLastWithItsNumber)
{
    std::vector<int64_t> seqs;
    for (int i = 0; i < 10; ++i)
        seqs.push_back(touch(i % 2 ? anna : boris, "reaction", "👍"));
    // Frames arrive at 0, 0.5 and so on up to 4.5 s, and the loop ends at 5.0 s. Each arrival has
    // to restart the delay: a timer set once by the first frame would fire at 1.5 s, in the middle
    // of the burst.
    for (auto seq : seqs) {
        send(seq);
        time.advance(0.5);
    }
    // The tenth arrived 0.5 s ago.
    time.advance(0.99);
    EXPECT_EQ(transport->sentCount("POST /inbox/ack"), 0u);
    // Reaches 6.0 s, which is exactly 1.5 s after the tenth frame.
    time.advance(0.01);
    EXPECT_EQ(transport->sentCount("POST /inbox/ack"), 1u);
    ASSERT_TRUE(allAnswered());
    const auto acks = server.requests("POST", "/v1/inbox/ack");
    ASSERT_EQ(acks.size(), 1u);
    // One number covers the whole burst, because acknowledging the last event stands for those
    // before it.
    EXPECT_EQ(acks[0].jsonBody(), (nlohmann::json { { "seq", seqs.back() } }));
    EXPECT_EQ(server.inState([&](test::BackendState& state) { return state.ackedSeq(owner); }), seqs.back());
    // No further acknowledgement follows while nothing new arrives.
    time.advance(10);
    EXPECT_EQ(transport->sentCount("POST /inbox/ack"), 1u);
}

TEST_F(InboxDispatcherTest, TouchesPlayLiveWriteHistoryInCatchUpAndAreCollectedWhileAway)
{
    struct Case {
        std::string name;
        std::string from;
        bool live;
        bool away;
        std::vector<std::string> calls; // after the durable id and sequence are known; see below
        std::string mode; // the log's mode, or empty for a sender off the shelf
        int64_t collected;
        int rosterRefreshes;
    };
    // Three things decide the outcome: whether the sender has a slot, whether the event is live,
    // and whether the owner is away. Only a live touch from a shelf friend with the owner present
    // is played; the others are written straight to history. While the owner is away, a shelf
    // friend's touch is also collected for the digest, caught up or not. For a live touch from off
    // the shelf, being away changes the last argument of showNewSlot.
    const Case cases[] = {
        { "live from a shelf friend", "anna", true, false, { "setPendingDurable", "receiveReaction(0, 🔥)" },
            "live", 0, 0 },
        { "caught up from a shelf friend", "anna", false, false, { "ingestDurableEvent slot 0" }, "катчап", 0,
            0 },
        { "live while away", "boris", true, true, { "ingestDurableEvent slot 1" }, "away-collect", 1, 0 },
        { "caught up while away", "boris", false, true, { "ingestDurableEvent slot 1" }, "катчап", 1, 0 },
        { "live from someone off the shelf", "vera", true, false,
            { "ingestDurableEvent slot none", "showNewSlot no", "requestRosterRefresh()" }, "", 0, 1 },
        { "live from someone off the shelf while away", "vera", true, true,
            { "ingestDurableEvent slot none", "showNewSlot yes", "requestRosterRefresh()" }, "", 0, 1 },
        { "caught up from someone off the shelf", "vera", false, false,
            { "ingestDurableEvent slot none", "requestRosterRefresh()" }, "", 0, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new shelf and dispatcher per case give an empty history and a collected total of 0.
        // The cursor is kept, which works because later touches get higher numbers.
        shelf = std::make_shared<test::RecordingShelf>();
        dispatcher = make();
        dispatcher->setOwnerAway(c.away);
        logs.clear();
        rosterRefreshes = 0;
        const std::string& from = c.from == "anna" ? anna : c.from == "boris" ? boris : vera;
        const auto seq = touch(from, "reaction", "🔥");
        const auto id = core::uppercaseString(idOf(seq));
        const auto sender = core::uppercaseString(uuid(from));
        send(seq, c.live);

        std::vector<std::string> expected;
        // Expands the short forms in the table into full recorded calls, now that the event's id
        // and number are known. The kind is fixed as "reaction" because every case sends one.
        for (const auto& call : c.calls) {
            if (call == "setPendingDurable")
                expected.push_back(
                    "setPendingDurable(" + id + ", " + std::to_string(seq) + ", " + sender + ")");
            else if (call.starts_with("ingestDurableEvent slot "))
                expected.push_back("ingestDurableEvent(" + id + ", " + std::to_string(seq) + ", "
                    + call.substr(std::string("ingestDurableEvent slot ").size()) + ", reaction)");
            else if (call.starts_with("showNewSlot "))
                expected.push_back("showNewSlot(" + sender + ", reaction, " + call.substr(12) + ")");
            else
                expected.push_back(call);
        }
        EXPECT_EQ(shelf->calls.lines(), expected);
        // One entry per event, carrying its identity, whichever way it was written.
        ASSERT_EQ(shelf->history()->entries().size(), 1u);
        const auto& entry = shelf->history()->entries().front();
        EXPECT_EQ(entry.id, idOf(seq));
        EXPECT_EQ(entry.seq, seq);
        EXPECT_EQ(entry.friendUserId, uuid(from));
        // Marks the entry that was played on the shelf, as opposed to one merely written down.
        EXPECT_EQ(entry.performed, c.mode == "live");
        EXPECT_EQ(dispatcher->reprise().totalCollected, c.collected);
        EXPECT_EQ(rosterRefreshes, c.rosterRefreshes);
        const auto& name = names.at(uuid(from));
        if (!c.mode.empty()) {
            // Safe to dereference in this branch: a case has a mode only when its sender holds a
            // slot.
            const auto slot = std::to_string(*identity->slot(uuid(from)));
            EXPECT_EQ(logs,
                (std::vector<std::string> { "[live] inbox ← реакция 🔥 от " + name + " slot=" + slot
                    + " seq=" + std::to_string(seq) + " " + c.mode }));
        } else if (c.live) {
            EXPECT_EQ(logs,
                (std::vector<std::string> {
                    "[live] inbox ← реакция 🔥 от " + name + " ВНЕ круга → слот New" }));
        } else {
            EXPECT_TRUE(logs.empty());
        }
    }
}

TEST_F(InboxDispatcherTest, ATouchOffTheShelfThatTheNewSlotRefusesIsNotLoggedAsShown)
{
    shelf->acceptsNewSlot = false;
    // The shelf is still asked, the entry is still written and the roster refresh still goes out.
    // What the refusal suppresses is the log line that says the touch was shown.
    send(touch(vera, "gesture", "wave"));
    EXPECT_EQ(shelf->newSlots.size(), 1u);
    EXPECT_EQ(shelf->history()->entries().size(), 1u);
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(rosterRefreshes, 1);
}

TEST_F(InboxDispatcherTest, TheDigestReplaysTheNewestThreeTouchesOnePointTwoSecondsApartOnReturn)
{
    // While away nothing is played; the four touches from Anna and Boris below are collected for
    // the return.
    dispatcher->setOwnerAway(true);
    const std::vector<int64_t> touches { touch(anna, "gesture", "wave"), touch(boris, "reaction", "🎉"),
        touch(anna, "bubble", "ты тут?"), touch(boris, "gesture", "peace") };
    for (auto seq : touches)
        send(seq);
    // Neither an appearance nor a touch from someone off the shelf is collected.
    send(event("appeared", "appeared", anna, nlohmann::json::object()));
    send(touch(vera, "reaction", "👀"));
    EXPECT_EQ(shelf->calls.countPrefix("receive"), 0u);
    EXPECT_EQ(dispatcher->reprise().totalCollected, 4);

    dispatcher->setOwnerAway(false);
    logs.clear();
    shelf->calls.clear();
    dispatcher->replayMissedDigest();
    // Four were collected and at most three are replayed, so the line reports 3 and one more left
    // to the feed.
    EXPECT_EQ(logs, (std::vector<std::string> { "[reprise] возврат — дайджест 3 (+1 в ленте)" }));

    auto played = [&] { return shelf->calls.countPrefix("receive"); };
    const std::vector<std::string> expected { "receiveReaction(1, 🎉)", "receiveBubble(0, ты тут?)",
        "receiveGesture(1, peace)" };
    // The replays fall at 1.2, 2.4 and 3.6 s after the call. The first one waits as well, so each
    // round checks just before its moment and then at it.
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        time.advance(1.19);
        EXPECT_EQ(played(), i);
        time.advance(0.01);
        // Stops on failure, since the lines below are read from the end of the list.
        ASSERT_EQ(played(), i + 1);
        const auto& lines = shelf->calls.lines();
        EXPECT_EQ(lines.back(), expected[i]);
        // Carrying the event's identity, so that the entry written while away is not doubled.
        const auto seq = touches[i + 1];
        // The index i + 1 skips the oldest touch, Anna's wave, which is not replayed. The identity
        // has to be set just before the touch is played, so the entry already in history is
        // matched rather than written again.
        EXPECT_EQ(lines[lines.size() - 2],
            "setPendingDurable(" + core::uppercaseString(idOf(seq)) + ", " + std::to_string(seq) + ", "
                + core::uppercaseString(uuid(stored(seq).from)) + ")");
        EXPECT_EQ(historyCount(idOf(seq)), 1u);
    }
    time.advance(5);
    EXPECT_EQ(played(), 3u);

    // Nothing collected since: a return logs nothing.
    logs.clear();
    // The first replay emptied the collection, so a second call has nothing to do.
    dispatcher->replayMissedDigest();
    time.advance(5);
    EXPECT_TRUE(logs.empty());
    EXPECT_EQ(played(), 3u);
}

TEST_F(InboxDispatcherTest, ABackfillPagesWhileTheServerNamesANextCursorAndHasNewerEvents)
{
    struct Case {
        std::string name;
        int events;
        std::vector<int> pageStarts; // offsets from the start of the backfill
    };
    // A page holds up to 200 events. For 450 the requests start at offsets 0, 200 and 400, and the
    // last brings 50. For 201 the first page ends one short of the newest event, so a second
    // request is needed for a single item.
    const Case cases[] = {
        { "450 events: three pages", 450, { 0, 200, 400 } },
        // The second page is full and has a next cursor, but its last event is the newest.
        { "400 events: two pages", 400, { 0, 200 } },
        // Exactly one event is left for a page of its own.
        { "201 events: a second page for the last one", 201, { 0, 200 } },
        { "199 events: one page", 199, { 0 } },
        { "nothing new", 0, { 0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts where the one before it ended, so the expected numbers are offsets from
        // here.
        const auto since = server.latestSeq();
        server.withState([&](test::BackendState& state) {
            // Alternates a sender on the shelf with one off it, so paging is not tied to one kind
            // of sender.
            for (int i = 0; i < c.events; ++i)
                state.touch(i % 2 ? anna : vera, owner, "reaction", "👍");
        });
        // Cleared after the events are recorded, so the requests counted below, acknowledgements
        // included, belong to this case.
        server.clearLog();
        logs.clear();
        dispatcher->yield(StreamItem::backfill(since));
        time.queue.drain();
        const auto end = since + c.events;
        // The pages come over HTTP, so the end has to be waited for. The line carries the last
        // number, so it cannot match a backfill that stopped early.
        ASSERT_TRUE(
            waitUntil([&] { return hasLog("[live] backfill завершён до seq=" + std::to_string(end)); }));
        std::vector<std::string> queries;
        for (int start : c.pageStarts)
            queries.push_back(std::to_string(since + start) + "/200");
        EXPECT_EQ(inboxQueries(), queries);
        EXPECT_EQ(cursor->cursor(), end);
        // One acknowledgement, 1.5 s after the backfill ended.
        time.advance(1.49);
        EXPECT_TRUE(server.requests("POST", "/v1/inbox/ack").empty());
        time.advance(0.01);
        ASSERT_TRUE(allAnswered());
        ASSERT_EQ(server.requests("POST", "/v1/inbox/ack").size(), 1u);
        EXPECT_EQ(
            server.requests("POST", "/v1/inbox/ack")[0].jsonBody(), (nlohmann::json { { "seq", end } }));
    }
}

TEST_F(InboxDispatcherTest, AShortPageWithANextCursorAndNewerEventsIsFollowed)
{
    const auto since = server.latestSeq();
    // With pages of 150 this takes three requests, bringing 150, 150 and 20 events.
    server.withState([&](test::BackendState& state) {
        for (int i = 0; i < 320; ++i)
            state.touch(anna, owner, "reaction", "👍");
    });
    auto items = nlohmann::json::array();
    // Copies the stored events into the shape of REST items now, because the route below answers
    // from this fixed list and not from the backend's state.
    for (const auto& e : server.inState([&](test::BackendState& state) { return state.inboxOf(owner); })) {
        if (e.seq > since)
            items.push_back({ { "id", e.id }, { "seq", e.seq }, { "type", e.type }, { "from", e.from },
                { "payload", e.payload }, { "createdAt", e.createdAt } });
    }
    const auto latest = items.back()["seq"].get<int64_t>();
    // A server that pages by 150 whatever limit it is asked for.
    server.route("GET", "/v1/inbox", [items, latest](const test::RecordedRequest& request) {
        const auto after = std::stoll(request.queryValue("since").value_or("0"));
        auto page = nlohmann::json::array();
        for (const auto& item : items) {
            if (item["seq"].get<int64_t>() > after && page.size() < 150)
                page.push_back(item);
        }
        nlohmann::json out { { "items", page }, { "latestSeq", latest } };
        // A next cursor is named only while newer events remain, so the third page, which ends
        // with the newest event, has none.
        if (!page.empty() && page.back()["seq"].get<int64_t>() < latest)
            out["nextCursor"] = page.back()["seq"];
        return HttpReply::json(out);
    });
    dispatcher->yield(StreamItem::backfill(since));
    time.queue.drain();
    ASSERT_TRUE(
        waitUntil([&] { return hasLog("[live] backfill завершён до seq=" + std::to_string(latest)); }));
    // A client that took a page of fewer than 200 items for the last one would stop after the
    // first request and lose 170 events.
    EXPECT_EQ(inboxQueries(),
        (std::vector<std::string> { std::to_string(since) + "/200", std::to_string(since + 150) + "/200",
            std::to_string(since + 300) + "/200" }));
    EXPECT_EQ(shelf->calls.countPrefix("ingestDurableEvent("), 320u);
}

TEST_F(InboxDispatcherTest, ABackfillThatRewindsTheCursorAppliesNoEventTwice)
{
    const auto glebId
        = server.inState([&](test::BackendState& state) { return state.addUser("gleb", "Глеб"); });
    // One event for each kind of effect: shelf calls, history entries, roster refreshes and
    // unlocks. Any of them applied a second time would change one of the snapshots taken below.
    const std::vector<int64_t> seqs {
        touch(anna, "reaction", "🔥"),
        event("friendRequestAccepted", "friendRequestAccepted", glebId, { { "handle", "gleb" } }),
        touch(vera, "bubble", "привет"),
        event("seenReceipt", "seenReceipt", boris,
            { { "eventId", core::lowercaseString(core::randomUuid()) } }, "byFriendId"),
        event("rewardUnlocked", "rewardUnlocked", anna, { { "key", "coffee_break" } }),
        touch(boris, "gesture", "hiFive"),
    };
    for (auto seq : seqs)
        send(seq);
    // Copies, not references, so they keep the state from before the backfill.
    const auto calls = shelf->calls.lines();
    const auto entries = shelf->history()->entries();
    const auto refreshes = rosterRefreshes;
    ASSERT_EQ(cursor->cursor(), seqs.back());

    // Holds back the first answer, so the lowered cursor can be seen before the page raises it
    // again.
    auto gate = std::make_shared<test::Gate>();
    server.failNext("GET", "/v1/inbox", Fault::hold(gate));
    dispatcher->yield(StreamItem::backfill(seqs[0]));
    time.queue.drain();
    // The cursor went back; the events above it are admitted again.
    EXPECT_EQ(cursor->cursor(), seqs[0]);
    gate->release();
    ASSERT_TRUE(
        waitUntil([&] { return hasLog("[live] backfill завершён до seq=" + std::to_string(seqs.back())); }));
    EXPECT_EQ(inboxQueries(), (std::vector<std::string> { std::to_string(seqs[0]) + "/200" }));
    // The cursor cannot stop these events, as it was moved below five of them. They have to be
    // recognised in some other way, including the receipt, which leaves no history entry to
    // compare with.
    EXPECT_EQ(shelf->calls.lines(), calls);
    EXPECT_EQ(shelf->history()->entries(), entries);
    EXPECT_EQ(rosterRefreshes, refreshes);
    EXPECT_EQ(cursor->cursor(), seqs.back());
}

TEST_F(InboxDispatcherTest, ACursorAheadOfTheServerGoesBackToItsNewestEvent)
{
    struct Case {
        std::string name;
        std::function<void(int64_t latest)> misplace;
    };
    // Two ways to get a cursor beyond anything the server has: a realtime frame with a number far
    // too high, and a stored value at the very end of the integer range.
    const Case cases[] = {
        { "a frame a million ahead",
            [&](int64_t latest) {
                dispatcher->yield(StreamItem::frame(
                    *WireEnvelope::parse(nlohmann::json { { "t", "reactionReceived" },
                        { "seq", latest + 1000000 }, { "id", core::lowercaseString(core::randomUuid()) },
                        { "d", { { "emoji", "🎈" }, { "friendId", anna } } } }
                                             .dump()),
                    true));
                time.queue.drain();
            } },
        { "the largest number", [&](int64_t) { cursor->reset(std::numeric_limits<int64_t>::max()); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto latest = touch(anna, "reaction", "🔥");
        send(latest);
        c.misplace(latest);
        // Confirms the setup: without a cursor that is too high, the checks that follow would
        // prove nothing.
        ASSERT_GT(cursor->cursor(), latest);
        // A touch the realtime channel brings now is dropped as old: the cursor is past it.
        const auto lost = touch(boris, "gesture", "wave");
        send(lost);
        EXPECT_EQ(historyCount(idOf(lost)), 0u);
        // The next catch-up from the cursor finds the server's newest event below it.
        logs.clear();
        // Read before the catch-up, because the log line names the wrong value and the cursor is
        // corrected by then.
        const auto wrong = cursor->cursor();
        // A gap asks for a backfill from the cursor's own position, unlike backfill(since), which
        // brings its own starting point.
        dispatcher->yield(StreamItem::gap());
        time.queue.drain();
        ASSERT_TRUE(
            waitUntil([&] { return hasLog("[live] backfill завершён до seq=" + std::to_string(lost)); }));
        EXPECT_TRUE(hasLog("[live] курсор inbox " + std::to_string(wrong)
            + " впереди сервера (latestSeq=" + std::to_string(lost) + ") — откат к нему"));
        // The cursor lands on the newest event itself, so the next frame, one number higher, is
        // admitted again.
        EXPECT_EQ(cursor->cursor(), lost);
        // From here on the inbox is heard again.
        const auto next = touch(anna, "bubble", "снова слышно");
        send(next);
        EXPECT_EQ(historyCount(idOf(next)), 1u);
        EXPECT_EQ(cursor->cursor(), next);
    }
}

TEST_F(InboxDispatcherTest, AFailedBackfillIsTriedAgainLaterAndLaterBeforeAnyFrameBehindIt)
{
    const auto since = server.latestSeq();
    const std::vector<int64_t> seqs { touch(anna, "reaction", "🔥"), touch(boris, "gesture", "wave") };
    // The first two requests get a 503 and the third an answer that is not HTTP. The fourth goes
    // through.
    server.failNext("GET", "/v1/inbox", Fault::answer(HttpReply::error(503, "unavailable")), 2);
    server.failNext("GET", "/v1/inbox", Fault::notHttp());
    dispatcher->yield(StreamItem::backfill(since));
    // Behind it: a frame the backfill brings as well, and a newer one only the realtime channel has.
    dispatcher->yield(StreamItem::frame(frame(seqs[1]), true));
    // Far above the backfill's events. If this frame were handled first, the cursor would pass
    // both of them and they would be lost.
    const auto newer = seqs[1] + 1000;
    const auto newerId = core::randomUuid();
    dispatcher->yield(StreamItem::frame(
        *WireEnvelope::parse(nlohmann::json { { "t", "reactionReceived" }, { "seq", newer },
            { "id", core::lowercaseString(newerId) }, { "d", { { "emoji", "🎈" }, { "friendId", anna } } } }
                                 .dump()),
        true));
    time.queue.drain();

    auto inboxRequests = [&] { return transport->sentCount("GET /inbox"); };
    // Each failure is handled once its answer is in: the wait for the next try is then pending.
    auto failureHandled = [&](int answered) {
        return waitUntil([&] { return transport->handedOn() == answered && time.queue.pendingCount() > 0; });
    };
    // The delay in seconds doubles after each failure, whatever its kind.
    const double waits[] = { 2, 4, 8 };
    for (int failure = 1; failure <= 3; ++failure) {
        SCOPED_TRACE(failure);
        ASSERT_TRUE(failureHandled(failure));
        EXPECT_TRUE(shelf->calls.lines().empty());
        // The two frames stay in the queue through every retry; the backfill in progress is not
        // part of this count.
        EXPECT_EQ(dispatcher->queued(), 2u);
        // Just before the delay is over the count must still equal the number of failures; the
        // last hundredth of a second brings the next request.
        time.advance(waits[failure - 1] - 0.01);
        EXPECT_EQ(inboxRequests(), static_cast<size_t>(failure));
        time.advance(0.01);
        EXPECT_EQ(inboxRequests(), static_cast<size_t>(failure + 1));
    }
    ASSERT_TRUE(waitUntil([&] { return shelf->calls.countPrefix("receiveReaction(") == 1; }));
    // A failure of the same kind is logged once.
    std::vector<std::string> failures;
    std::ranges::copy_if(logs, std::back_inserter(failures),
        [](const std::string& line) { return line.starts_with("[live] backfill GET /inbox: "); });
    // Three failures leave two lines: the repeated 503 is logged once, and the answer that is not
    // HTTP is a different kind.
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0], failures[1]);
    // The backfill's events first, as catch-up; the frame it brought too is dropped; the newer one plays.
    EXPECT_EQ(shelf->calls.lines(),
        (std::vector<std::string> { "ingestDurableEvent(" + core::uppercaseString(idOf(seqs[0])) + ", "
                + std::to_string(seqs[0]) + ", 0, reaction)",
            "ingestDurableEvent(" + core::uppercaseString(idOf(seqs[1])) + ", " + std::to_string(seqs[1])
                + ", 1, gesture)",
            "setPendingDurable(" + core::uppercaseString(newerId) + ", " + std::to_string(newer) + ", "
                + core::uppercaseString(uuid(anna)) + ")",
            "receiveReaction(0, 🎈)" }));
    // The frame from the realtime channel is handled last, so its number is where the cursor ends
    // up.
    EXPECT_EQ(cursor->cursor(), newer);
}

TEST_F(InboxDispatcherTest, EachOtherPayloadHasItsOwnEffect)
{
    const auto glebId
        = server.inState([&](test::BackendState& state) { return state.addUser("gleb", std::nullopt); });
    // The dispatcher handles room invitations through this coordinator, so it has to be attached
    // before the last case runs.
    auto together = TogetherCoordinator::create(api, identity, shelf, people, uuid(owner), log);
    dispatcher->setTogether(together);
    const nlohmann::json working { { "activity", { { "key", "working" } } } };
    struct Case {
        std::string name;
        std::function<int64_t()> make;
        bool live;
        std::vector<std::string> calls; // "ID" and "SEQ" stand for the event's
        std::vector<std::string> logs;
        // Set when the case should leave a history entry whose name matters.
        std::optional<std::string> entryName {};
    };
    // Names for a new friend are tried in order: the name the roster already has, then the display
    // name sent, then the handle with "@". So Anna stays "Анна" although the event says "Аня". A
    // live status from a shelf friend is both applied and recorded, a caught-up one or one from
    // off the shelf is recorded only, and a cleared one is applied without an entry.
    const Case cases[] = {
        { "a seen receipt from a shelf friend",
            [&] {
                return event("seenReceipt", "seenReceipt", boris, { { "eventId", "x" } }, "byFriendId");
            },
            true, { "clearSentLane(1)" }, { "[live] seenReceipt: друг slot=1 увидел твоё — след погашен" } },
        { "a seen receipt from someone off the shelf",
            [&] {
                return event("seenReceipt", "seenReceipt", vera, { { "eventId", "x" } }, "byFriendId");
            },
            true, {}, {} },
        { "a live status change of a shelf friend",
            [&] {
                return event("statusChanged", "friendStatusChanged", anna,
                    { { "nowStatus", working }, { "at", "2025-03-01T12:00:00Z" } });
            },
            true, { "applyFriendNowStatus(0, working, AT)", "ingestStatusChange(ID, SEQ, 0)" }, {} },
        { "a caught-up status change of a shelf friend",
            [&] {
                return event("statusChanged", "friendStatusChanged", anna, { { "nowStatus", working } });
            },
            false, { "ingestStatusChange(ID, SEQ, 0)" }, {} },
        { "a live status change off the shelf",
            [&] {
                return event("statusChanged", "friendStatusChanged", vera, { { "nowStatus", working } });
            },
            true, { "ingestStatusChange(ID, SEQ, none)" }, {} },
        { "a cleared status has no line to show",
            [&] {
                return event(
                    "statusChanged", "friendStatusChanged", anna, { { "at", "2025-03-01T12:00:00Z" } });
            },
            true, { "applyFriendNowStatus(0, none, AT)" }, {} },
        { "an accepted request of someone the roster does not know yet, by display name",
            [&] {
                return event("friendRequestAccepted", "friendRequestAccepted", glebId,
                    { { "handle", "gleb" }, { "displayName", "Глеб" } });
            },
            true, { "ingestDurableEvent(ID, SEQ, none, friendJoined)", "requestRosterRefresh()" },
            { "[live] inbox ← новый друг Глеб (принял заявку)" }, "Глеб" },
        { "an invitation link used by someone known only by handle",
            [&] {
                return event("inviteAccepted", "inviteAccepted", glebId, { { "handle", "gleb" } });
            },
            false,
            { "ingestDurableEvent(ID, SEQ, none, friendJoined)", "setWaitingForInvite(no, none)",
                "requestRosterRefresh()" },
            { "[live] inbox ← новый друг @gleb (пришёл по ссылке)" }, "@gleb" },
        { "an accepted request of a friend the roster knows",
            [&] {
                return event("friendRequestAccepted", "friendRequestAccepted", anna,
                    { { "handle", "anna" }, { "displayName", "Аня" } });
            },
            true, { "ingestDurableEvent(ID, SEQ, 0, friendJoined)", "requestRosterRefresh()" },
            { "[live] inbox ← новый друг Анна (принял заявку)" }, "Анна" },
        { "an unlocked reward",
            [&] {
                return event("rewardUnlocked", "rewardUnlocked", anna, { { "key", "coffee_break" } });
            },
            false, { "setUnlocks({coffee_break})", "ingestDurableEvent(ID, SEQ, 0, rewardUnlocked)" },
            { "[live] награда открыта: coffee_break" } },
        { "a type no one knows",
            [&] {
                return event("sparkle", "sparkle", anna, { { "x", 1 } });
            },
            true, {}, { "[live] inbox: sparkle seq=SEQ (проекция позже)" } },
        { "a gesture no one knows", [&] { return touch(anna, "gesture", "moonwalk"); }, true, {}, {} },
        { "a room invitation goes to the together coordinator",
            [&] {
                return event("togetherInvite", "roomInviteReceived", boris,
                    { { "roomId", "room-one" }, { "activity", "study" } }, "fromFriend");
            },
            true, { "receiveTogetherInvite(1, study)" },
            { "[live] together ← приглашение от slot=1 room=room-one" } },
    };
    for (const auto& c : cases) {
        // Calls and logs are cleared per case, but history and cursor run on, so entries are
        // looked up by the event's id.
        SCOPED_TRACE(c.name);
        shelf->calls.clear();
        logs.clear();
        const auto seq = c.make();
        send(seq, c.live);
        // Replaces the placeholders once the event exists. The search goes on after the inserted
        // text, so a replacement is not scanned again for the same placeholder.
        auto substitute = [&](std::string text) {
            for (auto [from, to] :
                { std::pair<std::string, std::string> { "ID", core::uppercaseString(idOf(seq)) },
                    { "SEQ", std::to_string(seq) },
                    { "AT",
                        core::CallRecord::number(
                            parseServerTime("2025-03-01T12:00:00Z")->sinceReferenceDate) } }) {
                for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
                    text.replace(at, from.size(), to);
            }
            return text;
        };
        std::vector<std::string> calls, lines;
        for (const auto& call : c.calls)
            calls.push_back(substitute(call));
        for (const auto& line : c.logs)
            lines.push_back(substitute(line));
        EXPECT_EQ(shelf->calls.lines(), calls);
        EXPECT_EQ(logs, lines);
        // The cursor moves even for a type or gesture that has no effect; otherwise one unknown
        // event would be fetched again with every catch-up.
        EXPECT_EQ(cursor->cursor(), seq);
        if (c.entryName) {
            auto entry = std::ranges::find_if(
                shelf->history()->entries(), [&](const HistoryEntry& e) { return e.id == idOf(seq); });
            // Stops before the entry is read, as the search may have reached the end.
            ASSERT_NE(entry, shelf->history()->entries().end());
            EXPECT_EQ(entry->name, *c.entryName);
        }
    }
}

TEST_F(InboxDispatcherTest, WithTheShelfGoneEventsAreStillAdmittedAndAcknowledged)
{
    const auto seq = touch(anna, "reaction", "🔥");
    const auto offShelf = touch(vera, "reaction", "🔥");
    // Drops the fixture's pointer after both events are recorded but before either is sent.
    shelf.reset();
    send(seq);
    send(offShelf);
    EXPECT_EQ(cursor->cursor(), offShelf);
    // Vera's touch would normally ask for a roster refresh, but without a shelf not even that
    // happens.
    EXPECT_EQ(rosterRefreshes, 0);
    time.advance(1.5);
    ASSERT_TRUE(allAnswered());
    // One acknowledgement covers both events, with the number of the second.
    EXPECT_EQ(server.inState([&](test::BackendState& state) { return state.ackedSeq(owner); }), offShelf);
}

TEST_F(InboxDispatcherTest, NoLogLineHoldsTheTextOfAnIncomingBubble)
{
    const std::string secret = "пароль от вайфая 12345";
    // The five sends take different paths: played live, shown from off the shelf, caught up, and
    // collected while away and then replayed. Each could write its own log line, so each must
    // leave the text out.
    send(touch(anna, "bubble", secret));
    send(touch(vera, "bubble", secret), true);
    send(touch(boris, "bubble", secret), false);
    dispatcher->setOwnerAway(true);
    send(touch(anna, "bubble", secret));
    dispatcher->setOwnerAway(false);
    dispatcher->replayMissedDigest();
    time.advance(5);
    // The live one and the replayed one. This shows that the text did reach the shelf and that the
    // replay ran before the logs are searched.
    EXPECT_EQ(shelf->calls.count("receiveBubble(0, " + secret + ")"), 2u);
    // With no lines at all the loop below would pass without checking anything.
    ASSERT_FALSE(logs.empty());
    for (const auto& line : logs) {
        SCOPED_TRACE(line);
        EXPECT_EQ(line.find("вайфая"), std::string::npos);
    }
    // The bubble is still logged, with sender, slot and number, so the check above does not pass
    // merely because bubbles go unmentioned.
    EXPECT_TRUE(std::ranges::any_of(logs, [](const std::string& line) {
        return line.starts_with("[live] inbox ← реплика от Анна slot=0 seq=");
    }));
}

// A durable event too big for the realtime channel is dropped by the client; the dispatcher fetches it over
// REST before the events behind it can move the cursor past it.
TEST_F(InboxDispatcherTest, TextsOfOtherPeopleAreCutToTheComposersLimitsWithOneLine)
{
    // One mebibyte, 1,048,576 characters, against the 120 that are kept. A single-byte letter
    // makes the limit the same in bytes and in characters.
    const std::string huge(1u << 20, 'a');
    struct Case {
        std::string name;
        bool overRest;
    };
    for (const Case& c : { Case { "a live frame", false }, Case { "a catch-up page", true } }) {
        SCOPED_TRACE(c.name);
        logs.clear();
        // Taken before both events are recorded, so that the backfill in the second case brings
        // exactly these two.
        const auto since = cursor->cursor();
        const auto bubble = touch(anna, "bubble", huge);
        // The flag becomes "0" or "1" in the login, which keeps the two users apart between the
        // cases.
        const auto glebId = server.inState([&](test::BackendState& state) {
            return state.addUser("gleb" + std::to_string(c.overRest), std::nullopt);
        });
        const auto joined = event("friendRequestAccepted", "friendRequestAccepted", glebId,
            { { "handle", "gleb" }, { "displayName", std::string(300, 'G') } });
        if (c.overRest) {
            dispatcher->yield(StreamItem::backfill(since));
            time.queue.drain();
            // Waits for the empty queue as well as the cursor, because history is read straight
            // afterwards.
            ASSERT_TRUE(waitUntil([&] { return cursor->cursor() == joined && dispatcher->queued() == 0; }));
        } else {
            // Passed as caught up, so the entries are written directly rather than through
            // playing, as they are on the REST path.
            send(bubble, false);
            send(joined, false);
        }
        const auto& entries = shelf->history()->entries();
        // Looks up by number because history also holds the other case's entries. It returns a
        // copy and expects the entry to exist.
        auto entryOf = [&](int64_t seq) {
            return *std::ranges::find_if(entries, [&](const HistoryEntry& e) { return e.seq == seq; });
        };
        EXPECT_EQ(entryOf(bubble).kind, HistoryEntry::Kind::bubble(std::string(120, 'a')));
        EXPECT_EQ(entryOf(joined).name, std::string(64, 'G'));
        EXPECT_TRUE(hasLog("[live] inbox seq=" + std::to_string(bubble)
            + ": присланный текст длиннее допустимого — обрезан"));
        EXPECT_TRUE(hasLog("[live] inbox seq=" + std::to_string(joined)
            + ": присланный текст длиннее допустимого — обрезан"));
    }
}

TEST_F(InboxDispatcherTest, AnEventTheRealtimeChannelDropsForItsSizeIsFetchedOverRest)
{
    std::atomic<bool> resumed { false };
    // Wires a real WebSocket client to the dispatcher. Frames go into the same queue as backfills
    // and gaps, which is what keeps an event behind a dropped frame waiting for the REST answer.
    WebSocketClient::Handlers handlers;
    handlers.onInboxFrame = [this](const WireEnvelope& envelope, bool live) {
        dispatcher->yield(StreamItem::frame(envelope, live));
    };
    handlers.onBackfillNeeded = [this](int64_t since) { dispatcher->yield(StreamItem::backfill(since)); };
    handlers.onFrameDropped = [this](uint64_t) { dispatcher->yield(StreamItem::gap()); };
    handlers.onResumeComplete = [&](int64_t) { resumed = true; };
    int ended = 0;
    // Counts only the ends of connections, so that the wait at the bottom can tell when the last
    // one has come through.
    handlers.onConnectionChange = [&](bool up) { ended += up ? 0 : 1; };
    WebSocketClient::Providers providers;
    providers.token = [this]() -> core::Task<std::optional<std::string>> { co_return token; };
    providers.refresh = []() -> core::Task<bool> { co_return false; };
    // Resuming uses the dispatcher's own cursor, so the client asks for what comes after the last
    // event admitted.
    providers.resumeCursor = [this]() -> core::Task<int64_t> { co_return cursor->cursor(); };
    providers.relogin = []() -> core::Task<void> { co_return; };
    // Applied before the connection: the resume starts behind it.
    send(touch(anna, "reaction", "👋"));
    auto realtime = std::make_shared<BeastRealtimeTransport>();
    // A fixed random value keeps whatever the client derives from it the same in every run.
    auto client = WebSocketClient::create(*Url::parse(server.wsURL()), realtime, handlers, providers,
        { .random = [] { return 0.5; }, .log = log });
    client->start();
    // Events recorded before the resume is complete could arrive as part of it, and the test needs
    // them to come over the open channel.
    ASSERT_TRUE(waitUntil([&] { return resumed.load(); }));
    // The position just before the lost event, from which the catch-up is expected to start.
    const auto before = cursor->cursor();

    // The service records a bubble whose frame is over the realtime limit, then a reaction.
    int64_t big = 0;
    server.withState([&](test::BackendState& state) {
        big = state.touch(boris, owner, "bubble", "длинная реплика");
        // Its frame never reaches the channel as it is: in its place goes one the client cannot read.
        (void)state.takeUndelivered();
    });
    // The padding alone equals the limit, so with the envelope around it the frame is certainly
    // over.
    const std::string padding(RealtimeConnection::kMaxMessageBytes, 'x');
    server.pushFrame(R"({"t":"bubbleReceived","ch":"inbox","seq":)" + std::to_string(big) + R"(,"d":{"pad":")"
        + padding + R"("}})");
    // Small enough to arrive normally and numbered above the lost bubble. If it were applied
    // first, the cursor would move past the bubble and a catch-up from there would miss it.
    const auto after = touch(anna, "reaction", "🌟");

    // The reaction can come both in the REST page and as a frame, and it must still leave a single
    // entry.
    ASSERT_TRUE(waitUntil([&] { return cursor->cursor() == after && historyCount(idOf(after)) == 1; }, 60));
    EXPECT_EQ(historyCount(idOf(big)), 1u);
    EXPECT_TRUE(hasLog("[live] ws пропустил фрейм — бэкфилл с seq=" + std::to_string(before)));
    // A single request is enough, as it brings everything after the starting point.
    EXPECT_EQ(inboxQueries(), (std::vector<std::string> { std::to_string(before) + "/200" }));
    // Read before stop(), so that the wait below looks for a new end and not one counted earlier.
    const int endedBefore = ended;
    client->stop();
    // The connection's end comes back through the main queue: it must arrive while the fixture's clock
    // and queue still exist.
    EXPECT_TRUE(waitUntil([&] { return ended > endedBefore; }));
}

} // namespace inbox_dispatcher_test
