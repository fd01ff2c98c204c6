/*
 * These tests drive GraphReconciler with hand-fed time, refresh requests and snapshots, and check
 * which requests go out and which cards, pairs and log lines come back. In the fixture tests an
 * answer from the test server travels through the transport and the time queue into the
 * reconciler, which updates the slots and then the recording shelf. Fetches finish asynchronously,
 * so those tests wait on a counter first and drain the queue before asserting that nothing more
 * happened. The GraphReconcilerStates tests need none of this: they call the static mapping
 * functions directly with literal input.
 */
#include "live/GraphReconciler.h"

#include "live/IdentityMap.h"
#include "live/LiveTestSupport.h"
#include "live/RecordingShelf.h"
#include "live/ServerTime.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace vidar;
using CardState = ShelfSceneView::CardState;
using RemoteRoom = ShelfSceneView::RemoteRoom;
using test::Fault;
using test::Gate;
using test::HttpReply;

namespace graph_reconciler_test {

// Dereferences the parse result unchecked, so the text must be a well-formed UUID; it is meant for
// literals and for ids the test backend hands out.
core::Uuid uuid(const std::string& text)
{
    return *core::parseUuid(text);
}

const core::Uuid kA = uuid("aaaaaaaa-0000-4000-8000-000000000001");
const core::Uuid kB = uuid("bbbbbbbb-0000-4000-8000-000000000002");
const core::Uuid kC = uuid("cccccccc-0000-4000-8000-000000000003");

// Builds the smallest live presence for one friend, with the id in lowercase text as the wire
// items here carry it. Tests change single fields of the result to isolate one effect.
WirePresenceItem presence(const core::Uuid& id, std::string mode)
{
    WirePresenceItem item;
    item.friendId = core::lowercaseString(id);
    item.freshness = "live";
    item.mode = std::move(mode);
    item.dim = 0.3; // never read: the mode decides the dim
    return item;
}

// Holds what one reconciler is wired to, plus counters for its two roster callbacks. The counters
// and the shelf belong to the fixture, so a test that calls make() more than once has to reset or
// offset them itself.
class GraphReconcilerTest : public test::LiveTest {
protected:
    // The shelf follows the new people object before the reconciler exists, so no update can be
    // missed. Each call replaces identity and people but keeps the same shelf. The callbacks
    // capture the fixture by raw pointer, which holds because the tests keep the reconciler in a
    // local that ends before the fixture does.
    std::shared_ptr<GraphReconciler> make(int64_t cardCount = 3)
    {
        identity = std::make_shared<IdentityMap>(cardCount, std::nullopt);
        people = vidar::ShelfPeople::create(cardCount, {});
        shelf->follow(people);
        auto reconciler = GraphReconciler::create(api, identity, people, cardCount, log);
        reconciler->onRoster = [this](const WireRoster&) { ++rosters; };
        reconciler->onRosterLoaded = [this] { ++rosterLoaded; };
        return reconciler;
    }

    std::shared_ptr<test::RecordingShelf> shelf { std::make_shared<test::RecordingShelf>() };
    std::shared_ptr<vidar::ShelfPeople> people;
    std::shared_ptr<IdentityMap> identity;
    int rosters { 0 };
    int rosterLoaded { 0 };
};

// Checks that the roster and the presence are fetched independently, and that a roster in flight
// blocks a second one without stopping its clock.
TEST_F(GraphReconcilerTest, TheFirstTickAsksForPresenceWhileTheStartingRosterIsStillOut)
{
    auto gate = std::make_shared<Gate>();
    // The gate keeps the answer back until release(), so the test decides exactly how long the
    // roster is in flight. Faults are matched on the server path with /v1, while the transport
    // records the path without it.
    server.failNext("GET", "/v1/friends", Fault::hold(gate));
    auto reconciler = make();
    // The transport start asks for the roster once it has wired everything.
    reconciler->requestRosterRefresh();
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "GET /friends" }));
    reconciler->advance(1.0 / 60);
    EXPECT_EQ(transport->sent(), (std::vector<std::string> { "GET /friends", "GET /presence" }));

    // Ticks while the roster is out start no second one, however long it takes.
    for (int i = 0; i < 130; ++i)
        reconciler->advance(1.0);
    // The loop adds 130 seconds, more than two roster periods of 60, yet the count stays at one
    // because the first fetch has not ended.
    EXPECT_EQ(transport->sentCount("GET /friends"), 1u);
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return rosters == 1; }));
    EXPECT_EQ(rosterLoaded, 1);
    // The roster's accumulator went on counting: the next one is due at the first tick.
    reconciler->advance(1.0 / 60);
    EXPECT_EQ(transport->sentCount("GET /friends"), 2u);
}

// Refresh requests made during a flight collapse into a single follow-up, whether the flight
// succeeds or fails. Of the four calls below, the first sends a request and the other three
// together give one more.
TEST_F(GraphReconcilerTest, RefreshesAskedDuringOneFlightGiveExactlyOneMoreFetch)
{
    struct Case {
        std::string name;
        std::optional<HttpReply> firstAnswer; // none: the ordinary roster
    };
    const Case cases[]
        = { { "after a success", std::nullopt }, { "after a failure", HttpReply::error(503, "busy") } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases share the fixture's counter and transport, so the counter is reset and sent
        // requests are compared with a starting count.
        rosters = 0;
        const auto sentBefore = transport->sentCount("GET /friends");
        auto gate = std::make_shared<Gate>();
        Fault held = Fault::hold(gate);
        held.reply = c.firstAnswer;
        server.failNext("GET", "/v1/friends", held);
        auto reconciler = make();
        reconciler->requestRosterRefresh();
        reconciler->requestRosterRefresh();
        reconciler->requestRosterRefresh();
        reconciler->requestRosterRefresh();
        EXPECT_EQ(transport->sentCount("GET /friends"), sentBefore + 1);

        gate->release();
        // The one more fetch starts as the first one ends, without waiting for a tick.
        ASSERT_TRUE(waitUntil([&] { return transport->sentCount("GET /friends") == sentBefore + 2; }));
        // When the first answer is an error, only the follow-up delivers a roster, giving 1;
        // otherwise both do, giving 2.
        ASSERT_TRUE(waitUntil([&] { return rosters == (c.firstAnswer ? 1 : 2); }));
        // Draining runs whatever is still queued, so a wrongly scheduled third fetch would show up
        // in the next check.
        time.queue.drain();
        EXPECT_EQ(transport->sentCount("GET /friends"), sentBefore + 2);

        // The cadence counts from the start of that fetch.
        reconciler->advance(59);
        // With a period of 60, 59 seconds is one short and the next second makes it due. Had the
        // clock not restarted with the follow-up, the timing would depend on the earlier requests.
        EXPECT_EQ(transport->sentCount("GET /friends"), sentBefore + 2);
        reconciler->advance(1);
        EXPECT_EQ(transport->sentCount("GET /friends"), sentBefore + 3);
        // Lets every request of this case be answered before the next case arms its fault; a late
        // answer could otherwise mix with the next case's counts.
        ASSERT_TRUE(
            waitUntil([&] { return transport->handedOn() == static_cast<int>(transport->sent().size()); }));
    }
}

// Presence has a period of 12 seconds. One that comes due during a flight is not sent at once when
// the flight ends but waits for the next tick, unlike an explicitly requested roster.
TEST_F(GraphReconcilerTest, APresenceFetchThatOutlastsItsCadenceIsFollowedAtTheFirstTickAfterIt)
{
    auto reconciler = make();
    reconciler->advance(0.5); // both due
    // The roster and the presence each cause one apply, hence two.
    ASSERT_TRUE(waitUntil([&] { return shelf->applied.size() == 2; }));
    EXPECT_EQ(transport->sentCount("GET /presence"), 1u);

    auto gate = std::make_shared<Gate>();
    server.failNext("GET", "/v1/presence", Fault::hold(gate));
    // The half second of the first tick does not count towards the next period: 0.5 + 11.9 would
    // already exceed 12, yet nothing is sent until the further 0.1 completes 12 seconds.
    reconciler->advance(11.9);
    EXPECT_EQ(transport->sentCount("GET /presence"), 1u);
    reconciler->advance(0.1);
    EXPECT_EQ(transport->sentCount("GET /presence"), 2u);
    // It takes twenty seconds of ticks.
    for (int i = 0; i < 20; ++i)
        reconciler->advance(1.0);
    EXPECT_EQ(transport->sentCount("GET /presence"), 2u);
    gate->release();
    // Only about 32 seconds have passed since the roster fetch, so no second roster is due and the
    // third apply can only come from the held presence.
    ASSERT_TRUE(waitUntil([&] { return shelf->applied.size() == 3; }));
    reconciler->advance(1.0 / 60);
    EXPECT_EQ(transport->sentCount("GET /presence"), 3u);
}

// A repeated failure is logged once per endpoint, and a success in between makes the next failure
// log again. The requests run in three rounds: two failures each, one success each, then one
// failure each.
TEST_F(GraphReconcilerTest, EachKindOfFailureIsLoggedOnceUntilItsNextSuccess)
{
    auto reconciler = make();
    auto linesStartingWith = [&](const std::string& prefix) {
        return std::count_if(
            logs.begin(), logs.end(), [&](const std::string& l) { return l.starts_with(prefix); });
    };
    server.failNext("GET", "/v1/friends", Fault::answer(HttpReply::error(500, "boom")), 2);
    server.failNext("GET", "/v1/presence", Fault::answer(HttpReply::error(502, "gateway")), 2);
    reconciler->advance(0.1); // roster 1 and presence 1 fail
    ASSERT_TRUE(waitUntil([&] { return transport->handedOn() == 2; }));
    // The handed-on count alone does not show that the reconciler has processed the answers.
    // Without the drain, the next refresh could still find the roster in flight and be held back
    // as a follow-up.
    time.queue.drain();
    reconciler->requestRosterRefresh(); // roster 2 fails
    reconciler->advance(12); // presence 2 fails
    ASSERT_TRUE(waitUntil([&] { return transport->handedOn() == 4; }));
    time.queue.drain();
    EXPECT_EQ(linesStartingWith("[live] GET /friends: "), 1);
    EXPECT_EQ(linesStartingWith("[live] GET /presence: "), 1);
    EXPECT_EQ(std::find(logs.begin(), logs.end(), "[live] GET /friends: api(500 boom)") != logs.end(), true)
        << ::testing::PrintToString(logs);
    EXPECT_EQ(rosters, 0);
    EXPECT_TRUE(shelf->applied.empty()) << "a failed fetch shows nothing new";

    // A success re-arms each log.
    reconciler->requestRosterRefresh();
    reconciler->advance(12);
    ASSERT_TRUE(waitUntil([&] { return transport->handedOn() == 6; }));
    time.queue.drain();
    server.failNext("GET", "/v1/friends", Fault::answer(HttpReply::error(503, "later")));
    server.failNext("GET", "/v1/presence", Fault::answer(HttpReply::error(503, "later")));
    reconciler->requestRosterRefresh();
    reconciler->advance(12);
    ASSERT_TRUE(waitUntil([&] { return transport->handedOn() == 8; }));
    time.queue.drain();
    EXPECT_EQ(linesStartingWith("[live] GET /friends: "), 2);
    EXPECT_EQ(linesStartingWith("[live] GET /presence: "), 2);
}

// Follows one full load from server state to cards, slots, pairs, names and the log line, then a
// roster change that has to keep the occupied slots stable.
TEST_F(GraphReconcilerTest, TheShelfShowsTheCircleSeatedWithNamesPresenceAndPairs)
{
    const auto anya = addFriend("anya", "Аня");
    const auto bob = addFriend("bob", std::nullopt);
    const auto list = addFriend("lisa", "Лиза", false); // a friend off the circle
    // Neither a handle nor a display name, so this friend's card falls back to "друг". Bob, with a
    // handle but no display name, is shown as "bob".
    const auto cat = addFriend("", std::nullopt);
    const auto dan = addFriend("dan", "Дэн"); // beyond the shelf of three
    server.withState([&](test::BackendState& state) {
        state.user(anya)->mode = "active";
        state.user(anya)->music = true;
        state.user(anya)->now = "coding";
        state.user(anya)->mood = "sunny";
        state.user(anya)->nowStatus = nlohmann::json { { "activity", { { "key", "deep_work" } } } };
        state.user(anya)->nowUpdatedAt = "2025-03-01T12:30:45.120Z";
        state.user(bob)->mode = "night";
        state.user(bob)->status = "сплю";
        state.user(cat)->bot = true;
        state.user(dan)->mode = "active";
        state.startPair(anya, bob, "study", "зубрим");
        state.startPair(anya, dan, "coffee"); // Dan has no slot
    });
    auto reconciler = make(3);
    reconciler->advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return rosters == 1 && shelf->applied.size() == 2; }));

    const auto a = uuid(anya), b = uuid(bob), c = uuid(cat);
    EXPECT_EQ(people->presentSlots(), (std::set<int64_t> { 0, 1, 2 }));
    ASSERT_FALSE(shelf->friendIds.empty());
    // Three slots take the first three of the circle, while circleOrder still lists all four, Dan
    // included. Lisa is in neither, as she is off the circle.
    EXPECT_EQ(shelf->friendIds.back().ids, (std::vector<std::optional<core::Uuid>> { a, b, c }));
    EXPECT_EQ(shelf->friendIds.back().circleOrder, (std::vector<core::Uuid> { a, b, c, uuid(dan) }));
    const auto& states = shelf->applied.back();
    ASSERT_EQ(states.size(), 3u);
    EXPECT_EQ(states[0],
        (CardState { .name = "Аня",
            .mode = VitalMode::awake(1.0),
            .now = AppCategory::coding,
            .headphones = true,
            .nowStatus = OwnerNowStatus(OwnerNowElement("deep_work")),
            .nowUpdatedAt = parseServerTime("2025-03-01T12:30:45.120Z"),
            .mood = Mood::sunny,
            .carriesNowStatus = true }));
    // The night card keeps a dim of 1.0, and its status text passes through unchanged.
    EXPECT_EQ(states[1],
        (CardState { .name = "bob",
            .mode = VitalMode::night(),
            .dim = 1.0,
            .status = "сплю",
            .carriesNowStatus = true }));
    EXPECT_EQ(
        states[2], (CardState { .name = "друг", .mode = VitalMode::dozing(), .dim = 0.45, .isBot = true }));
    ASSERT_FALSE(shelf->remotePairs.empty());
    // Two pairs were started, but the one with Dan is dropped because he has no slot, so only
    // slots 0 and 1 are joined.
    ASSERT_EQ(shelf->remotePairs.back().size(), 1u);
    EXPECT_EQ(shelf->remotePairs.back()[0].members, (std::vector<int64_t> { 0, 1 }));
    EXPECT_EQ(shelf->remotePairs.back()[0].activity, TogetherActivity::study);
    EXPECT_EQ(shelf->remotePairs.back()[0].label, "зубрим");

    // Every roster friend has a name for the inbox, on the shelf or not.
    EXPECT_EQ(reconciler->name(a), "Аня");
    EXPECT_EQ(reconciler->name(uuid(list)), "Лиза");
    EXPECT_EQ(reconciler->name(uuid(dan)), "Дэн");
    EXPECT_EQ(reconciler->name(core::randomUuid()), std::nullopt);
    // The summary shows slot, name and mode word; a friend with no presence reads as "away".
    EXPECT_EQ(logs.back(), "[live] полка ← 0:Аня/active 1:bob/night 2:друг/away");

    // The circle reorders and one friend leaves it: the others keep their cards, the newcomer takes the slot.
    server.withState([&](test::BackendState& state) {
        state.unfriend(owner, anya);
        state.moveFriend(owner, dan, 0);
    });
    // Only the roster is fetched again. No tick follows, so the presence and pairs used below are
    // the ones kept from the first load.
    reconciler->requestRosterRefresh();
    ASSERT_TRUE(waitUntil([&] { return rosters == 2; }));
    // The circle is now Dan, Bob, cat. Bob and cat stay in slots 1 and 2, and Dan takes slot 0,
    // which Anya freed; his place at the front of the circle is not what moves the others.
    EXPECT_EQ(shelf->friendIds.back().ids, (std::vector<std::optional<core::Uuid>> { uuid(dan), b, c }));
    EXPECT_EQ(shelf->applied.back()[0].name, "Дэн");
    // Dan's presence was already known from the circle's.
    EXPECT_EQ(shelf->applied.back()[0].mode, VitalMode::awake(1.0));
    // The pair lost its shelf member.
    EXPECT_TRUE(shelf->remotePairs.back().empty());
}

// The name is cut by Unicode scalars, not bytes, so a two-byte letter is never split, and the cut
// is logged once per name rather than with every roster.
TEST_F(GraphReconcilerTest, AFriendsHugeNameIsCutToANamesRoomWithOneLine)
{
    std::string huge;
    for (int i = 0; i < 200000; ++i)
        huge += i % 2 ? "я" : "Z";
    const auto anya = addFriend("anya", huge);
    auto reconciler = make(3);
    reconciler->advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return rosters == 1 && !shelf->applied.empty(); }));
    const auto name = reconciler->name(uuid(anya));
    ASSERT_TRUE(name);
    // The letters alternate between one and two bytes, so 64 scalars take 32 × 1 + 32 × 2 = 96
    // bytes, which is 32 × 3.
    EXPECT_EQ(*name, huge.substr(0, 32 * 3)); // 64 scalars: 32 of one byte and 32 of two
    EXPECT_EQ(shelf->applied.back()[0].name, *name);
    const std::string line
        = "[live] имя друга " + core::uppercaseString(uuid(anya)) + " длиннее допустимого — обрезано";
    EXPECT_EQ(std::ranges::count(logs, line), 1);
    // The next roster brings the same name: nothing more is said.
    reconciler->requestRosterRefresh();
    ASSERT_TRUE(waitUntil([&] { return rosters == 2; }));
    EXPECT_EQ(std::ranges::count(logs, line), 1);
}

TEST_F(GraphReconcilerTest, AnEmptyCircleShowsAnEmptySetOfSlotsNeverAll)
{
    auto reconciler = make(2);
    reconciler->requestRosterRefresh();
    ASSERT_TRUE(waitUntil([&] { return rosters == 1; }));
    EXPECT_EQ(people->presentSlots(), std::set<int64_t> {});
    EXPECT_EQ(shelf->applied.back(),
        (std::vector<CardState> { (CardState { .name = "", .mode = VitalMode::dozing(), .dim = 0.7 }),
            (CardState { .name = "", .mode = VitalMode::dozing(), .dim = 0.7 }) }));
    EXPECT_EQ(logs.back(), "[live] полка ← пусто");
}

// Only the roster is fetched here, so presence and pairs come from the snapshots alone. Applying
// one reaches the shelf within the call, which is why the checks follow without waiting.
TEST_F(GraphReconcilerTest, SnapshotsReplaceThePresenceAndThePairs)
{
    const auto anya = addFriend("anya", "Аня");
    const auto bob = addFriend("bob", "Боб");
    auto reconciler = make(2);
    reconciler->requestRosterRefresh();
    ASSERT_TRUE(waitUntil([&] { return rosters == 1; }));
    const auto a = uuid(anya), b = uuid(bob);

    auto bobIdle = presence(b, "idle");
    // kC is not in the roster; its entry has no slot and must not disturb the other cards.
    reconciler->applyPresenceSnapshot({ presence(a, "active"), bobIdle, presence(kC, "active") });
    EXPECT_EQ(shelf->applied.back()[0].mode, VitalMode::awake(1.0));
    EXPECT_EQ(shelf->applied.back()[1].mode, VitalMode::awake(0.7));
    // A snapshot replaces the whole presence: Anya, missing from it, dozes again.
    bobIdle.mode = "away";
    reconciler->applyPresenceSnapshot({ bobIdle });
    EXPECT_EQ(
        shelf->applied.back()[0], (CardState { .name = "Аня", .mode = VitalMode::dozing(), .dim = 0.45 }));
    EXPECT_EQ(shelf->applied.back()[1].dim, 0.45);

    const auto applies = shelf->applied.size();
    // The pair names Bob first, so the members come out as slots 1, 0: the order on the wire is
    // kept, not sorted by slot.
    reconciler->applyPairsSnapshot({ WirePresencePair { .a = core::lowercaseString(b),
        .b = core::lowercaseString(a),
        .activity = "lofi",
        .label = std::nullopt,
        .startedAt = "2025-03-01T12:30:45Z" } });
    EXPECT_EQ(shelf->applied.size(), applies) << "pairs alone change no card";
    ASSERT_EQ(shelf->remotePairs.back().size(), 1u);
    EXPECT_EQ(shelf->remotePairs.back()[0].members, (std::vector<int64_t> { 1, 0 }));
}

// The reconciler must work without a shelf to show on: rosters still arrive, slots are still
// assigned and the summary is still logged.
TEST_F(GraphReconcilerTest, WithTheShelfGoneFetchesAndLogsGoOn)
{
    addFriend("anya", "Аня");
    auto reconciler = make(2);
    // Has to come after make(), which calls follow() on this pointer.
    shelf.reset();
    reconciler->advance(0.1);
    ASSERT_TRUE(waitUntil([&] { return rosters == 1 && transport->handedOn() == 2; }));
    time.queue.drain();
    EXPECT_EQ(logs.back(), "[live] полка ← 0:Аня/away");
    reconciler->applyPresenceSnapshot({});
    reconciler->applyPairsSnapshot({});
    EXPECT_EQ(identity->uuid(0).has_value(), true);
}

// An answer that arrives after the reconciler is destroyed must change nothing. The drain gives
// the late completion its chance to run, so the empty call list and zero rosters mean it was
// ignored and not merely pending.
TEST_F(GraphReconcilerTest, AReconcilerDroppedWhileItsFetchIsOutIgnoresTheAnswer)
{
    addFriend("anya", "Аня");
    auto gate = std::make_shared<Gate>();
    server.failNext("GET", "/v1/friends", Fault::hold(gate));
    auto reconciler = make(2);
    reconciler->requestRosterRefresh();
    reconciler.reset();
    gate->release();
    ASSERT_TRUE(waitUntil([&] { return transport->handedOn() == 1; }));
    time.queue.drain();
    EXPECT_TRUE(shelf->calls.lines().empty());
    EXPECT_EQ(rosters, 0);
}

// Covers how one slot's card is derived from seat, name, presence and bot set. Friend A sits in
// slot 1 of three, so each case also checks that the free seats on both sides are unaffected.
TEST(GraphReconcilerStates, EachSlotShowsAFreeSeatAFriendWithoutPresenceOrItsPresence)
{
    struct Case {
        std::string name;
        std::optional<WirePresenceItem> item; // for friend A
        CardState expected;
    };
    // Starts from an active presence and applies one change, so a difference in the expected card
    // comes from that change alone.
    auto withItem = [](auto change) {
        auto item = presence(kA, "active");
        change(item);
        return item;
    };
    // carriesNowStatus is set whenever a presence item exists, even one without a now-status; that
    // is what tells "away" from "no presence", which look alike otherwise. Modes match
    // case-sensitively, and an unknown mode dozes like "away". Unknown categories, moods and
    // unreadable times are left unset without losing the rest of the item.
    const Case cases[] = {
        { "no presence", std::nullopt,
            (CardState { .name = "Аня", .mode = VitalMode::dozing(), .dim = 0.45 }) },
        { "active", presence(kA, "active"),
            (CardState { .name = "Аня", .mode = VitalMode::awake(1.0), .carriesNowStatus = true }) },
        { "idle", presence(kA, "idle"),
            (CardState { .name = "Аня", .mode = VitalMode::awake(0.7), .carriesNowStatus = true }) },
        { "night", presence(kA, "night"),
            (CardState { .name = "Аня", .mode = VitalMode::night(), .dim = 1.0, .carriesNowStatus = true }) },
        { "away", presence(kA, "away"),
            (CardState {
                .name = "Аня", .mode = VitalMode::dozing(), .dim = 0.45, .carriesNowStatus = true }) },
        { "Active is another value", presence(kA, "Active"),
            (CardState {
                .name = "Аня", .mode = VitalMode::dozing(), .dim = 0.45, .carriesNowStatus = true }) },
        { "category, music, mood, status", withItem([](WirePresenceItem& i) {
             i.now = "listening";
             i.music = true;
             i.mood = "down";
             i.status = "  на паре ";
         }),
            (CardState { .name = "Аня",
                .mode = VitalMode::awake(1.0),
                .now = AppCategory::listening,
                .headphones = true,
                .status = "  на паре ",
                .mood = Mood::down,
                .carriesNowStatus = true }) },
        { "unknown category and mood", withItem([](WirePresenceItem& i) {
             i.now = "browsing";
             i.mood = "happy";
         }),
            (CardState { .name = "Аня", .mode = VitalMode::awake(1.0), .carriesNowStatus = true }) },
        { "now-status with its time", withItem([](WirePresenceItem& i) {
             // The text holds only whitespace and is dropped, so the expected element carries the
             // key alone.
             i.nowStatus = WireNowStatus { .activity = { .key = "deep_work", .text = " \n" } };
             i.nowUpdatedAt = "2025-03-01T12:30:45Z";
         }),
            (CardState { .name = "Аня",
                .mode = VitalMode::awake(1.0),
                .nowStatus = OwnerNowStatus(OwnerNowElement("deep_work")),
                .nowUpdatedAt = Date::fromUnixTime(1740832245),
                .carriesNowStatus = true }) },
        { "a now-status time that does not parse",
            withItem([](WirePresenceItem& i) { i.nowUpdatedAt = "yesterday"; }),
            (CardState { .name = "Аня", .mode = VitalMode::awake(1.0), .carriesNowStatus = true }) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<core::Uuid, WirePresenceItem> items;
        if (c.item)
            items.emplace(kA, *c.item);
        const auto states = GraphReconciler::buildStates(3,
            [](int64_t slot) -> std::optional<core::Uuid> {
                return slot == 1 ? std::optional(kA) : std::nullopt;
            },
            { { kA, "Аня" } }, items, {});
        ASSERT_EQ(states.size(), 3u);
        EXPECT_EQ(states[1], c.expected);
        const auto free = (CardState { .name = "", .mode = VitalMode::dozing(), .dim = 0.7 });
        EXPECT_EQ(states[0], free);
        EXPECT_EQ(states[2], free);
    }

    // A friend no roster named is "друг"; bots are marked with or without presence.
    const auto states = GraphReconciler::buildStates(2, [](int64_t slot) { return slot == 0 ? kA : kB; }, {},
        { { kB, presence(kB, "idle") } }, { kA, kB });
    EXPECT_EQ(states[0].name, "друг");
    EXPECT_TRUE(states[0].isBot);
    EXPECT_TRUE(states[1].isBot);
    // A card count of zero gives no cards, even though the seat lookup would name a friend for any
    // slot.
    EXPECT_TRUE(GraphReconciler::buildStates(0, [](int64_t) { return kA; }, {}, {}, {}).empty());
}

// A pair is kept only if both ids parse, both have a seat, the seats differ and the start time
// parses. Of the six below, the first and the last pass.
TEST(GraphReconcilerStates, OnlyPairsOfTwoShelfFriendsWithAStartReachTheShelf)
{
    // The seats are 0 and 2 with a gap, so the expected members can only be slot numbers, not
    // positions in a list.
    const std::map<core::Uuid, int64_t> seats { { kA, 0 }, { kB, 2 } };
    auto slotOf = [&](const core::Uuid& id) -> std::optional<int64_t> {
        auto seat = seats.find(id);
        return seat == seats.end() ? std::nullopt : std::optional(seat->second);
    };
    auto pair = [](std::string a, std::string b, std::string activity, std::string startedAt,
                    std::optional<std::string> label = std::nullopt) {
        return WirePresencePair { .a = std::move(a),
            .b = std::move(b),
            .activity = std::move(activity),
            .label = std::move(label),
            .startedAt = std::move(startedAt) };
    };
    const auto a = core::lowercaseString(kA);
    // Uppercase on purpose, while the other ids are lowercase: ids are matched as parsed values,
    // not as text.
    const auto b = core::uppercaseString(kB);
    const auto c = core::lowercaseString(kC);
    const std::vector<WirePresencePair> pairs = {
        pair(a, b, "study", "2025-03-01T12:30:45Z", "зубрим"),
        pair(a, c, "work", "2025-03-01T12:30:45Z"), // C is off the shelf
        pair(a, a, "work", "2025-03-01T12:30:45Z"), // one slot twice
        pair(a, "not-an-id", "work", "2025-03-01T12:30:45Z"),
        pair(b, a, "coffee", "2025-03-01 12:30:45"), // a start that does not parse
        pair(b, a, "karaoke", "2025-03-01T12:30:45.500Z"), // an activity no one knows
    };
    const auto rooms = GraphReconciler::mapPairs(pairs, slotOf);
    ASSERT_EQ(rooms.size(), 2u);
    // A pair has no room of its own on the wire, so the room fields are fixed: two present, a cap
    // of 5, a closed door and no room id.
    EXPECT_EQ(rooms[0],
        (RemoteRoom { .members = { 0, 2 },
            .count = 2,
            .cap = 5,
            .openDoor = false,
            .roomId = std::nullopt,
            .activity = TogetherActivity::study,
            .label = "зубрим",
            .startedAt = Date::fromUnixTime(1740832245) }));
    EXPECT_EQ(rooms[1].members, (std::vector<int64_t> { 2, 0 }));
    // An unknown activity does not drop the pair; it only leaves the activity unset.
    EXPECT_EQ(rooms[1].activity, std::nullopt);
    // The fraction in ".500Z" survives as half a second.
    EXPECT_EQ(rooms[1].startedAt, Date::fromUnixTime(1740832245.5));
}

// The mode word comes from the card's mode, and awake splits by its level: 0.95 reads "active" and
// 0.89 "idle". The set of occupied slots, not the cards, decides what is listed, so a nameless
// card in an occupied slot appears as "—" and an empty set gives "пусто" even with four cards.
TEST(GraphReconcilerStates, TheShelfSummaryNamesEachOccupiedSlotWithItsModeWord)
{
    const std::vector<CardState> states = {
        (CardState { .name = "Аня", .mode = VitalMode::awake(0.95) }),
        (CardState { .name = "", .mode = VitalMode::awake(0.89) }),
        (CardState { .name = "Боб", .mode = VitalMode::dozing() }),
        (CardState { .name = "Вика", .mode = VitalMode::night() }),
    };
    EXPECT_EQ(GraphReconciler::shelfSummary(states, { 0, 1, 2, 3 }),
        "0:Аня/active 1:—/idle 2:Боб/away 3:Вика/night");
    EXPECT_EQ(GraphReconciler::shelfSummary(states, { 3 }), "3:Вика/night");
    EXPECT_EQ(GraphReconciler::shelfSummary(states, {}), "пусто");
}

} // namespace graph_reconciler_test
