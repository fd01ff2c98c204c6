/*
 * Feeds a PresenceHeartbeat frame time by hand and checks when it posts and what its JSON body
 * holds. A test sets the fixture's idle seconds, front window class and date, then calls run(),
 * which ticks the heartbeat and takes the answers in. Results are read from the transport's count,
 * the bodies the server recorded and the log lines. Frame time starts at zero with make(), so the
 * moment of a heartbeat is found by adding up the run() calls before it. Request counts carry over
 * from one heartbeat to the next within a test, so the table tests compare with a count taken
 * beforehand.
 */
#include "live/PresenceHeartbeat.h"

#include "live/LiveTestSupport.h"
#include "model/Calendar.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace vidar;
using test::Fault;
using test::HttpReply;

namespace presence_heartbeat_test {

// 2024-05-09 12:00 UTC and 02:00 UTC: day and night for a sensor in UTC.
const Date kNoon = Date::fromUnixTime(1715256000);
const Date kNight = Date::fromUnixTime(1715220000);

constexpr double kFrame = 0.25; // a frame length that sums to whole seconds exactly

class PresenceHeartbeatTest : public test::LiveTest {
protected:
    // A heartbeat on a sensor this fixture scripts: the idle seconds, the window class in front and the
    // date are whatever the test sets them to.
    std::shared_ptr<PresenceHeartbeat> make()
    {
        // The callbacks capture the fixture and read its fields when called, so a test can change
        // idle or front after make() and the running heartbeat sees it. The sensor's calendar is
        // UTC while the reported zone is Europe/Moscow, so kNight is judged as 02:00 and not as
        // 05:00.
        OwnerPresenceSensor sensor(
            [this] { return idle; }, [this] { return front; }, *Calendar::withTimeZone("UTC"));
        return PresenceHeartbeat::create(api, std::move(sensor),
            PresenceHeartbeat::Dependencies {
                .now = [this] { return date; }, .timeZone = [this] { return tz; }, .log = log });
    }

    // Frame ticks for `seconds` of frame time; every answer that arrives meanwhile is taken in before the
    // next tick, as on a machine where answers come back within a frame.
    void run(PresenceHeartbeat& heartbeat, double seconds)
    {
        // run(heartbeat, 0.75) makes three ticks, at t = 0, 0.25 and 0.5. A failed ASSERT returns
        // from run() only, so the calling test still goes on to its own checks.
        for (double t = 0; t < seconds; t += kFrame) {
            heartbeat.advance(kFrame);
            ASSERT_TRUE(settle());
        }
    }

    // Counts what left through the transport, so a heartbeat whose answer fails or is held back is
    // included. The path has no /v1 here, unlike in the server's own records.
    size_t sent() const { return transport->sentCount("POST /presence/heartbeat"); }
    std::vector<nlohmann::json> bodies() const
    {
        std::vector<nlohmann::json> out;
        for (const auto& request : server.requests("POST", "/v1/presence/heartbeat"))
            out.push_back(request.jsonBody());
        return out;
    }
    nlohmann::json lastBody() const
    {
        // With no request yet this gives a null JSON value, so a comparison on it fails as a
        // normal expectation instead of reading the back of an empty vector.
        auto all = bodies();
        return all.empty() ? nlohmann::json() : all.back();
    }
    size_t linesStartingWith(const std::string& prefix) const
    {
        // Matches the prefix only, so lines that differ in the error text after it are counted
        // together.
        return static_cast<size_t>(std::count_if(
            logs.begin(), logs.end(), [&](const std::string& l) { return l.starts_with(prefix); }));
    }

    double idle { 0 };
    std::optional<std::string> front;
    Date date { kNoon };
    std::string tz { "Europe/Moscow" };
};

TEST_F(PresenceHeartbeatTest, TheFirstPollOneSecondInSendsTheCurrentBucket)
{
    // A fresh heartbeat is made for each case, because only its first poll is of interest. Bodies
    // are compared whole, so a key that should be absent, such as "now" for a browser, fails the
    // case as surely as a wrong value does.
    struct Case {
        std::string name;
        double idle;
        std::optional<std::string> front;
        Date date;
        nlohmann::json body;
    };
    // Idle time picks the state: 0 and 200 s are active, 600 s is dozing at noon, and the same 600
    // s at kNight is night. The window class alone decides "now" and "music".
    const Case cases[] = {
        { "active, nothing in front", 0, std::nullopt, kNoon,
            { { "state", "active" }, { "music", false }, { "tz", "Europe/Moscow" } } },
        { "still active at a lower energy", 200, std::nullopt, kNoon,
            { { "state", "active" }, { "music", false }, { "tz", "Europe/Moscow" } } },
        { "dozing", 600, std::nullopt, kNoon,
            { { "state", "dozing" }, { "music", false }, { "tz", "Europe/Moscow" } } },
        { "night", 600, std::nullopt, kNight,
            { { "state", "night" }, { "music", false }, { "tz", "Europe/Moscow" } } },
        { "a music player in front", 0, "spotify.Spotify", kNoon,
            { { "state", "active" }, { "now", "listening" }, { "music", true }, { "tz", "Europe/Moscow" } } },
        { "an editor by its Linux window class", 0, "code.Code", kNoon,
            { { "state", "active" }, { "now", "coding" }, { "music", false }, { "tz", "Europe/Moscow" } } },
        { "a game", 0, "steam_app_570.steam_app_570", kNoon,
            { { "state", "active" }, { "now", "gaming" }, { "music", false }, { "tz", "Europe/Moscow" } } },
        { "a program of no category", 0, "Navigator.firefox", kNoon,
            { { "state", "active" }, { "music", false }, { "tz", "Europe/Moscow" } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        idle = c.idle;
        front = c.front;
        date = c.date;
        const auto before = sent();
        auto heartbeat = make();
        // Three ticks reach 0.75 s, and the single tick after the check completes the first
        // second, so the poll is pinned to exactly that frame. The 20 s that follow stay well
        // below the initial cadence of 150 s.
        run(*heartbeat, 0.75);
        EXPECT_EQ(sent(), before) << "no poll before a second has passed";
        run(*heartbeat, kFrame);
        ASSERT_EQ(sent(), before + 1);
        EXPECT_EQ(lastBody(), c.body);
        // Nothing changes: nothing more for a good while.
        run(*heartbeat, 20);
        EXPECT_EQ(sent(), before + 1);
    }
    // The server took the last one in.
    const auto mode = server.inState([&](test::BackendState& s) { return s.user(owner)->mode; });
    EXPECT_EQ(mode, "active");
}

TEST_F(PresenceHeartbeatTest, AnEnergyDropWithinActiveWaitsForTheCadence)
{
    auto heartbeat = make();
    run(*heartbeat, 1);
    ASSERT_EQ(sent(), 1u);
    idle = 100; // energy 0.8, still active
    run(*heartbeat, 148);
    EXPECT_EQ(sent(), 1u);
    idle = 200; // energy 0.6
    run(*heartbeat, 1);
    EXPECT_EQ(sent(), 1u);
    // 150 s after the first heartbeat.
    run(*heartbeat, 1);
    EXPECT_EQ(sent(), 2u);
    EXPECT_EQ(lastBody()["state"], "active");
}

// A new bucket is held back while the last heartbeat is under 3 s old, and what counts is the
// bucket at the poll that ends the wait. A change that has been undone by then leaves nothing to
// send.
TEST_F(PresenceHeartbeatTest, ABucketChangeWaitsUntilThreeSecondsAfterTheLastHeartbeat)
{
    struct Case {
        std::string name;
        bool changesBack;
        size_t heartbeats;
    };
    const Case cases[] = {
        { "still dozing when the 3 s are over", false, 2 },
        { "back before the 3 s are over", true, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = sent();
        idle = 0;
        auto heartbeat = make();
        run(*heartbeat, 1); // the first heartbeat, at 1 s
        ASSERT_EQ(sent(), before + 1);
        idle = 600;
        run(*heartbeat, 2); // polled at 2 s and 3 s: dozing, but within 3 s
        EXPECT_EQ(sent(), before + 1);
        // The owner returns at 3 s, before the poll at 4 s. That poll finds the bucket already
        // sent at 1 s, so the dozing seen in between is not reported.
        if (c.changesBack)
            idle = 0;
        run(*heartbeat, 1); // the poll at 4 s, 3 s after the heartbeat
        EXPECT_EQ(sent(), before + c.heartbeats);
        if (!c.changesBack) {
            EXPECT_EQ(lastBody()["state"], "dozing");
        }
        // Ten more seconds show that the change was sent once, or that the undone one does not
        // turn up late.
        run(*heartbeat, 10);
        EXPECT_EQ(sent(), before + c.heartbeats);
    }
}

// The idle state stays active throughout, so the front window alone makes the difference. The
// first change comes 4 s after a heartbeat and goes out at the next poll; the later ones follow a
// heartbeat directly and need the full run of 3 s.
TEST_F(PresenceHeartbeatTest, AChangeOfFrontApplicationIsANewBucket)
{
    auto heartbeat = make();
    run(*heartbeat, 5);
    ASSERT_EQ(sent(), 1u);
    front = "spotify.Spotify";
    run(*heartbeat, 1);
    ASSERT_EQ(sent(), 2u);
    EXPECT_EQ(lastBody()["now"], "listening");
    EXPECT_EQ(lastBody()["music"], true);
    front = "kitty.kitty";
    run(*heartbeat, 3);
    ASSERT_EQ(sent(), 3u);
    EXPECT_EQ(lastBody()["now"], "coding");
    EXPECT_EQ(lastBody()["music"], false);
    front = std::nullopt;
    run(*heartbeat, 3);
    ASSERT_EQ(sent(), 4u);
    EXPECT_FALSE(lastBody().contains("now"));
    EXPECT_EQ(lastBody()["music"], false);
}

// A positive answer is held to the range 5 to 3600 s, so 1 becomes 5 and 604800 becomes 3600. Zero
// and negative answers leave the current cadence alone: 150 if none was taken yet, 30 after an
// answer of 30.
TEST_F(PresenceHeartbeatTest, TheServersCadenceIsClampedAndANonPositiveOneKeepsTheLast)
{
    struct Case {
        std::string name;
        std::vector<int64_t> answers; // nextHeartbeatSec of each answer in turn
        double cadence;
    };
    const Case cases[] = {
        { "as the server says", { 30 }, 30 },
        { "too short", { 1 }, 5 },
        { "too long", { 86400 * 7 }, 3600 },
        { "zero keeps the initial one", { 0 }, 150 },
        { "zero keeps the last one", { 30, 0 }, 30 },
        { "negative keeps the last one", { 30, -5 }, 30 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto heartbeat = make();
        EXPECT_EQ(heartbeat->cadence(), 150);
        // Each answer's heartbeat is due by the previous cadence.
        double cadence = 150;
        for (size_t i = 0; i < c.answers.size(); ++i) {
            // Set before the run, because the server's answer to the coming heartbeat has to carry
            // this value.
            server.withState([&](test::BackendState& s) { s.nextHeartbeatSec = c.answers[i]; });
            const auto before = sent();
            // The first heartbeat is due at 1 s. With nothing else changing, the second comes only
            // once the cadence just read has passed, so the answers { 30, 0 } run for 1 s and then
            // 30 s.
            run(*heartbeat, i == 0 ? 1 : cadence);
            ASSERT_EQ(sent(), before + 1);
            cadence = heartbeat->cadence();
        }
        EXPECT_EQ(heartbeat->cadence(), c.cadence);
    }
    // Both bounds are included: 5 and 3600 come back unchanged, while 4 and 3601 are moved to the
    // nearest bound. The 60 shows in no result, since every answer here is positive.
    EXPECT_EQ(PresenceHeartbeat::cadenceAfter(5, 60), 5);
    EXPECT_EQ(PresenceHeartbeat::cadenceAfter(3600, 60), 3600);
    EXPECT_EQ(PresenceHeartbeat::cadenceAfter(4, 60), 5);
    EXPECT_EQ(PresenceHeartbeat::cadenceAfter(3601, 60), 3600);
}

TEST_F(PresenceHeartbeatTest, AShorterCadenceBringsAHeartbeatAtLeastThatOften)
{
    struct Case {
        int64_t next;
        double every;
    };
    const Case cases[] = { { 30, 30 }, { 1, 5 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.next);
        server.withState([&](test::BackendState& s) { s.nextHeartbeatSec = c.next; });
        auto heartbeat = make();
        run(*heartbeat, 1);
        const auto first = sent();
        for (int round = 1; round <= 3; ++round) {
            // With an answer of 30 a round is 29 s of silence and a heartbeat in the next second.
            // An answer of 1 is raised to 5, which makes it 4 s and then 1 s.
            run(*heartbeat, c.every - 1);
            EXPECT_EQ(sent(), first + static_cast<size_t>(round - 1));
            run(*heartbeat, 1);
            EXPECT_EQ(sent(), first + static_cast<size_t>(round));
        }
    }
}

TEST_F(PresenceHeartbeatTest, FailuresLogOnceUntilASuccessAndAreNotRepeated)
{
    server.withState([&](test::BackendState& s) { s.nextHeartbeatSec = 30; });
    // Two answers fail, for the first and the second heartbeat. The 30 s set above reaches the
    // client only with the third, so until then the cadence has to read 150.
    server.failNext("POST", "/v1/presence/heartbeat", Fault::answer(HttpReply::error(503, "busy")), 2);
    auto heartbeat = make();
    run(*heartbeat, 1);
    ASSERT_EQ(sent(), 1u);
    EXPECT_EQ(linesStartingWith("[live] heartbeat не отправлен: "), 1u);
    EXPECT_NE(std::ranges::find(logs, "[live] heartbeat не отправлен: api(503 busy)"), logs.end());
    // Not sent again by itself, and the cadence is still the initial one.
    run(*heartbeat, 10);
    EXPECT_EQ(sent(), 1u);
    EXPECT_EQ(heartbeat->cadence(), 150);

    idle = 600; // a change: the second heartbeat, which fails too
    // The poll at 12 s comes 11 s after the first heartbeat, so the 3 s wait is already over.
    run(*heartbeat, 1);
    ASSERT_EQ(sent(), 2u);
    EXPECT_EQ(linesStartingWith("[live] heartbeat не отправлен: "), 1u);

    idle = 0; // the third succeeds and re-arms the line
    run(*heartbeat, 3);
    ASSERT_EQ(sent(), 3u);
    EXPECT_EQ(heartbeat->cadence(), 30);
    // This failure is of another kind, an answer that is not HTTP. It is logged because a success
    // came in between, and the cadence of 30 learned from that success stays.
    server.failNext("POST", "/v1/presence/heartbeat", Fault::notHttp());
    idle = 600;
    run(*heartbeat, 3);
    ASSERT_EQ(sent(), 4u);
    EXPECT_EQ(linesStartingWith("[live] heartbeat не отправлен: "), 2u);
    EXPECT_EQ(heartbeat->cadence(), 30);
}

// The body has three forms for the mood: no key before one was set, its name while set, and null
// after it was cleared. Null has to be sent, since it is what makes the server drop the stored
// mood.
TEST_F(PresenceHeartbeatTest, TheMoodGoesWithEveryHeartbeatOnceItHasChanged)
{
    auto heartbeat = make();
    run(*heartbeat, 1);
    ASSERT_EQ(sent(), 1u);
    EXPECT_FALSE(lastBody().contains("mood")) << "no mood key while the owner never had one";

    // A mood: sent at the next poll though the bucket is the same.
    heartbeat->setOwnerMood(Mood::sunny);
    // This poll is only 1 s after the first heartbeat, so a new mood does not wait the 3 s that a
    // new bucket does.
    run(*heartbeat, 1);
    ASSERT_EQ(sent(), 2u);
    EXPECT_EQ(lastBody()["mood"], "sunny");
    EXPECT_EQ(server.inState([&](test::BackendState& s) { return s.user(owner)->mood; }), "sunny");
    // And with every later one.
    run(*heartbeat, 150);
    ASSERT_EQ(sent(), 3u);
    EXPECT_EQ(lastBody()["mood"], "sunny");

    // The same mood again changes nothing.
    heartbeat->setOwnerMood(Mood::sunny);
    run(*heartbeat, 10);
    EXPECT_EQ(sent(), 3u);

    // Cleared: null now and from then on.
    heartbeat->setOwnerMood(std::nullopt);
    run(*heartbeat, 1);
    ASSERT_EQ(sent(), 4u);
    ASSERT_TRUE(lastBody().contains("mood"));
    EXPECT_TRUE(lastBody()["mood"].is_null());
    EXPECT_FALSE(server.inState([&](test::BackendState& s) { return s.user(owner)->mood; }).has_value());
    idle = 600;
    run(*heartbeat, 3);
    ASSERT_EQ(sent(), 5u);
    EXPECT_TRUE(lastBody().contains("mood") && lastBody()["mood"].is_null());

    // A mood held before the first heartbeat goes with the first one.
    auto fresh = make();
    fresh->setOwnerMood(Mood::tired);
    run(*fresh, 1);
    ASSERT_EQ(sent(), 6u);
    EXPECT_EQ(lastBody(),
        (nlohmann::json {
            { "state", "dozing" }, { "music", false }, { "mood", "tired" }, { "tz", "Europe/Moscow" } }));
}

TEST_F(PresenceHeartbeatTest, AnAnswerAfterTheHeartbeatIsGoneIsDropped)
{
    auto gate = std::make_shared<test::Gate>();
    server.failNext("POST", "/v1/presence/heartbeat", Fault::hold(gate));
    auto heartbeat = make();
    // One tick of a full second reaches the first poll. run() is not used because it would go on
    // to settle() while the answer is still held at the gate.
    heartbeat->advance(1);
    ASSERT_EQ(sent(), 1u);
    // The order matters: the heartbeat goes first and the answer is released after it, so the
    // answer arrives with no heartbeat left to take it in.
    heartbeat.reset();
    gate->release();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(logs.empty());
}

} // namespace presence_heartbeat_test
