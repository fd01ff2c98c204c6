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

    // The first sample only learns where the pointer is.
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

TEST(X11GlobalEventMonitor, AnUnreachableDisplayRefusesMonitors)
{
    kit::X11GlobalEventMonitor monitor(":999");
    EXPECT_FALSE(monitor.addMonitor(
        kit::EventMask {}.with(kit::MonitoredEvent::mouseMoved), [](kit::MonitoredEvent) {}));
}

} // namespace
