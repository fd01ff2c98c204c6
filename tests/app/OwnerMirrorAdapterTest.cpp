#include "app/OwnerMirrorAdapter.h"

#include "model/Calendar.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vidar::OwnerMirrorAdapter;

// A mirror on a scripted idle time, recording its lines, callbacks and sensor reads in one list.
struct Mirror {
    double idle { 0 };
    int reads { 0 };
    std::vector<std::string> events;
    std::unique_ptr<OwnerMirrorAdapter> mirror;

    Mirror()
    {
        vidar::OwnerPresenceSensor sensor(
            [this] {
                ++reads;
                return idle;
            },
            nullptr, *vidar::Calendar::withTimeZone("UTC"));
        mirror
            = std::make_unique<OwnerMirrorAdapter>(std::weak_ptr<vidar::ShelfSceneView> {}, std::move(sensor),
                OwnerMirrorAdapter::Dependencies { .now = [] { return vidar::Date { 800'000'000 }; },
                    .log = core::LogSink([this](const std::string& line) { events.push_back(line); }) });
        mirror->onOwnerAwayChange
            = [this](bool away) { events.push_back(std::string("away(") + (away ? "true" : "false") + ")"); };
        mirror->onOwnerReturn = [this] { events.push_back("return()"); };
    }

    // One poll at this idle time.
    void pollAt(double seconds)
    {
        idle = seconds;
        mirror->advance(1.0);
    }
};

TEST(OwnerMirrorAdapter, PollsOnceASecondOfFrameTimeStartingWithTheFirstTick)
{
    Mirror m;
    m.mirror->advance(0.25);
    EXPECT_EQ(m.reads, 1);
    for (int i = 0; i < 3; ++i)
        m.mirror->advance(0.25);
    EXPECT_EQ(m.reads, 1);
    m.mirror->advance(0.25);
    EXPECT_EQ(m.reads, 2);
    // A long step polls once, and its remainder is dropped rather than owed.
    m.mirror->advance(3.0);
    EXPECT_EQ(m.reads, 3);
    m.mirror->advance(0.5);
    EXPECT_EQ(m.reads, 3);
}

TEST(OwnerMirrorAdapter, GoesAwayOnceAtTheThresholdAndComesBackOnlyUnderNinetySeconds)
{
    Mirror m;
    m.pollAt(1199.9);
    EXPECT_FALSE(m.mirror->ownerAway());
    EXPECT_TRUE(m.events.empty());

    m.pollAt(1200);
    EXPECT_TRUE(m.mirror->ownerAway());
    EXPECT_EQ(m.events,
        (std::vector<std::string> { "away(true)", "[реприза] владелец отсутствует — копим моменты" }));
    m.pollAt(1300);
    m.pollAt(5000);
    EXPECT_EQ(m.events.size(), 2u);

    // Between the thresholds nothing changes, e.g. the first poll after the clock was paused.
    m.pollAt(100);
    EXPECT_TRUE(m.mirror->ownerAway());
    EXPECT_EQ(m.events.size(), 2u);
}

TEST(OwnerMirrorAdapter, ReturnLinesDependOnTheLastMeasuredAbsence)
{
    struct Case {
        double lastIdle;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        { 2400,
            { "[mirror] владелец вернулся после 40 мин", "away(false)",
                "[реприза] владелец вернулся после 40 мин — доигрыш", "return()" } },
        { 1500, { "away(false)", "[реприза] владелец вернулся после 25 мин — доигрыш", "return()" } },
        // Exactly the long absence counts; the minutes are cut, not rounded.
        { 2100.0,
            { "[mirror] владелец вернулся после 35 мин", "away(false)",
                "[реприза] владелец вернулся после 35 мин — доигрыш", "return()" } },
        { 1259.9, { "away(false)", "[реприза] владелец вернулся после 20 мин — доигрыш", "return()" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lastIdle);
        Mirror m;
        m.pollAt(c.lastIdle);
        ASSERT_TRUE(m.mirror->ownerAway());
        m.events.clear();
        m.pollAt(89.9);
        EXPECT_FALSE(m.mirror->ownerAway());
        EXPECT_EQ(m.events, c.lines);
    }
}

TEST(OwnerMirrorAdapter, TheLongAbsenceLineNeedsNoAwayFlagAndNoCallbacks)
{
    // Raising the threshold keeps the owner present through a long absence: only the measured line
    // is printed on return.
    Mirror m;
    m.mirror->repriseThreshold = 10'000;
    m.mirror->onOwnerAwayChange = nullptr;
    m.mirror->onOwnerReturn = nullptr;
    m.pollAt(3000);
    EXPECT_FALSE(m.mirror->ownerAway());
    m.pollAt(10);
    EXPECT_EQ(m.events, (std::vector<std::string> { "[mirror] владелец вернулся после 50 мин" }));

    // Away and back with no callbacks set: the flag and the lines alone.
    m.events.clear();
    m.mirror->repriseThreshold = 1200;
    m.pollAt(1200);
    m.pollAt(0);
    EXPECT_FALSE(m.mirror->ownerAway());
    EXPECT_EQ(m.events,
        (std::vector<std::string> { "[реприза] владелец отсутствует — копим моменты",
            "[реприза] владелец вернулся после 20 мин — доигрыш" }));
}

} // namespace
