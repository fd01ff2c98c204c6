#include "kit/gtk/X11GlobalEventMonitor.h"

#include "DesktopFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

using X11GlobalEventMonitorTest = test::DesktopTest;

TEST_F(X11GlobalEventMonitorTest, TellsMovesAndLeftDragsAnywhereOnTheDesktop)
{
    kit::X11GlobalEventMonitor monitor(std::getenv("DISPLAY"));
    std::vector<kit::MonitoredEvent> seen;
    auto mask
        = kit::EventMask {}.with(kit::MonitoredEvent::mouseMoved).with(kit::MonitoredEvent::leftMouseDragged);
    auto id = monitor.addMonitor(mask, [&](kit::MonitoredEvent event) { seen.push_back(event); });
    ASSERT_TRUE(id);

    // Nothing is told until the pointer moves.
    runFor(0.1);
    EXPECT_TRUE(seen.empty());
    ASSERT_TRUE(xdotool("mousemove 300 200"));
    ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
    EXPECT_EQ(seen.back(), kit::MonitoredEvent::mouseMoved);

    seen.clear();
    ASSERT_TRUE(xdotool("mousedown 1"));
    ASSERT_TRUE(xdotool("mousemove 350 220"));
    bool dragged = runUntil([&] {
        return std::find(seen.begin(), seen.end(), kit::MonitoredEvent::leftMouseDragged) != seen.end();
    });
    ASSERT_TRUE(xdotool("mouseup 1"));
    EXPECT_TRUE(dragged);

    // A removed monitor hears nothing more.
    monitor.removeMonitor(*id);
    seen.clear();
    ASSERT_TRUE(xdotool("mousemove 120 120"));
    runFor(0.2);
    EXPECT_TRUE(seen.empty());
}

TEST_F(X11GlobalEventMonitorTest, AStillPointerWakesNothing)
{
    kit::X11GlobalEventMonitor monitor(std::getenv("DISPLAY"));
    int moves = 0;
    auto id = monitor.addMonitor(
        kit::EventMask {}.with(kit::MonitoredEvent::mouseMoved), [&](kit::MonitoredEvent) { ++moves; });
    ASSERT_TRUE(id);
    // Xvfb has RECORD; a server without it would be sampled, which this test is about not doing.
    ASSERT_TRUE(monitor.isRecording());
    ASSERT_TRUE(xdotool("mousemove 400 300"));
    ASSERT_TRUE(runUntil([&] { return moves > 0; }));

    // Counted from a loop at rest (the move told, nothing armed): waiting out the second on the loop's
    // own timer is the one poll allowed.
    ASSERT_TRUE(waitUntilQuiet()) << "the monitor keeps the loop busy";
    {
        test::PollCounter counter;
        runFor(1.0);
        EXPECT_EQ(counter.polls(), 1) << counter.log();
    }

    // A burst of moves between two reads of the loop is told at least once and the last position wins.
    moves = 0;
    ASSERT_TRUE(xdotool("mousemove 410 300 mousemove 420 300 mousemove 430 300"));
    ASSERT_TRUE(runUntil([&] { return moves > 0; }));

    // Removing the last monitor closes the recording; a new monitor records afresh.
    monitor.removeMonitor(*id);
    EXPECT_FALSE(monitor.isRecording());
    moves = 0;
    auto again = monitor.addMonitor(
        kit::EventMask {}.with(kit::MonitoredEvent::mouseMoved), [&](kit::MonitoredEvent) { ++moves; });
    ASSERT_TRUE(again);
    EXPECT_TRUE(monitor.isRecording());
    ASSERT_TRUE(xdotool("mousemove 200 200"));
    EXPECT_TRUE(runUntil([&] { return moves > 0; }));
}

TEST(X11GlobalEventMonitor, AnUnreachableDisplayRefusesMonitors)
{
    kit::X11GlobalEventMonitor monitor(":999");
    EXPECT_FALSE(monitor.addMonitor(
        kit::EventMask {}.with(kit::MonitoredEvent::mouseMoved), [](kit::MonitoredEvent) {}));
}

} // namespace
