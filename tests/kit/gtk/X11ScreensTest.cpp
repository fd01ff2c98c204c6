#include "kit/gtk/X11Screens.h"

#include "DesktopFixture.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>
#include <regex>

using kit::Rect;

namespace {

class X11ScreensTest : public test::DesktopTest {
protected:
    int rootWidth() const
    {
        Display* display = desktop->xdisplay();
        return DisplayWidth(display, DefaultScreen(display));
    }
};

// A monitor added by hand (as `xrandr --setmonitor` does), removed again at the end of the scope.
class ManualMonitor {
public:
    ManualMonitor(Display* display, const char* name, int x, int y, int width, int height)
        : m_display(display)
        , m_name(XInternAtom(display, name, False))
    {
        XRRMonitorInfo* monitor = XRRAllocateMonitor(display, 0);
        monitor->name = m_name;
        monitor->x = x;
        monitor->y = y;
        monitor->width = width;
        monitor->height = height;
        monitor->mwidth = width / 4;
        monitor->mheight = height / 4;
        XRRSetMonitor(display, DefaultRootWindow(display), monitor);
        XRRFreeMonitors(monitor);
        XSync(display, False);
    }
    ~ManualMonitor()
    {
        XRRDeleteMonitor(m_display, DefaultRootWindow(m_display), m_name);
        XSync(m_display, False);
    }

private:
    Display* m_display;
    Atom m_name;
};

TEST_F(X11ScreensTest, ReportsTheDisplayWithTheSameIdentifierEveryTime)
{
    auto& screens = desktop->screens();
    const auto first = screens.screens();
    ASSERT_EQ(first.size(), 1u);
    const kit::Screen& main = first.front();
    EXPECT_EQ(
        main.frame, (Rect { 0, 0, static_cast<double>(rootWidth()), static_cast<double>(rootHeight()) }));
    EXPECT_EQ(main.visibleFrame, main.frame);
    EXPECT_EQ(main.backingScaleFactor, 1.0);
    EXPECT_GT(main.refreshRate, 0.0);
    ASSERT_TRUE(main.displayUUID.has_value());
    EXPECT_TRUE(std::regex_match(*main.displayUUID, std::regex("[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}")));

    // Read afresh from the server, and by a second session: the same identifier.
    screens.invalidate();
    EXPECT_EQ(screens.screens(), first);
    kit::X11Screens again(desktop->xdisplay());
    EXPECT_EQ(again.mainScreen(), main);
}

TEST_F(X11ScreensTest, WorkAreaReservationsShrinkTheVisibleFrameAndAreAnnounced)
{
    test::OtherClient windowManager;
    ASSERT_TRUE(windowManager.isOpen());
    auto& screens = desktop->screens();
    int changes = 0;
    screens.onScreensChanged = [&] { ++changes; };
    const double width = rootWidth();
    const double height = rootHeight();

    // A 48-row dock along the bottom, published as the desktop's work area.
    windowManager.setProperty(windowManager.root(), "_NET_CURRENT_DESKTOP", XA_CARDINAL, { 0 });
    windowManager.setProperty(windowManager.root(), "_NET_WORKAREA", XA_CARDINAL,
        { 0, 0, static_cast<long>(width), static_cast<long>(height) - 48 });
    ASSERT_TRUE(runUntil([&] { return changes > 0; }));
    EXPECT_EQ(screens.mainScreen()->visibleFrame, (Rect { 0, 48, width, height - 48 }));
    EXPECT_EQ(screens.mainScreen()->frame, (Rect { 0, 0, width, height }));

    // A 60-column panel on the left that only says so through its strut.
    windowManager.deleteProperty(windowManager.root(), "_NET_WORKAREA");
    const Window panel = windowManager.openWindow(0, 0, 60, static_cast<int>(height));
    windowManager.setProperty(panel, "_NET_WM_STRUT_PARTIAL", XA_CARDINAL,
        { 60, 0, 0, 0, 0, static_cast<long>(height) - 1, 0, 0, 0, 0, 0, 0 });
    changes = 0;
    windowManager.setProperty(
        windowManager.root(), "_NET_CLIENT_LIST", XA_WINDOW, { static_cast<long>(panel) });
    ASSERT_TRUE(runUntil([&] { return changes > 0; }));
    EXPECT_EQ(screens.mainScreen()->visibleFrame, (Rect { 60, 0, width - 60, height }));

    changes = 0;
    windowManager.deleteProperty(windowManager.root(), "_NET_CLIENT_LIST");
    windowManager.deleteProperty(windowManager.root(), "_NET_CURRENT_DESKTOP");
    ASSERT_TRUE(runUntil([&] { return changes > 0; }));
    EXPECT_EQ(screens.mainScreen()->visibleFrame, (Rect { 0, 0, width, height }));

    // A window that reserves nothing joins the client list: the screens stay as they are, and nothing
    // is announced. Each change has been seen and weighed once the loop is at rest.
    changes = 0;
    const Window plain = windowManager.openWindow(300, 300, 50, 50);
    windowManager.setProperty(
        windowManager.root(), "_NET_CLIENT_LIST", XA_WINDOW, { static_cast<long>(plain) });
    ASSERT_TRUE(waitUntilQuiet());
    windowManager.deleteProperty(windowManager.root(), "_NET_CLIENT_LIST");
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(screens.mainScreen()->visibleFrame, (Rect { 0, 0, width, height }));
}

TEST_F(X11ScreensTest, EveryMonitorIsAScreenInYUpPointsWithItsOwnIdentifier)
{
    auto& screens = desktop->screens();
    const kit::Screen before = *screens.mainScreen();
    // A shorter monitor to the right of the first, its top edge level with the first one's.
    ManualMonitor monitor(desktop->xdisplay(), "VIDAR-TEST-1", rootWidth(), 0, 1280, 1024);
    screens.invalidate();
    const auto all = screens.screens();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], before);
    EXPECT_EQ(all[1].name, "VIDAR-TEST-1");
    EXPECT_EQ(all[1].frame, (Rect { static_cast<double>(rootWidth()), rootHeight() - 1024.0, 1280, 1024 }));
    ASSERT_TRUE(all[1].displayUUID.has_value());
    EXPECT_NE(all[1].displayUUID, before.displayUUID);
    EXPECT_EQ(all[1].displayUUID, kit::displayUUID({}, "VIDAR-TEST-1"));

    // The screen showing most of a rectangle: a quarter of it on the first, the rest on the second, near
    // their common top edge whatever the first's height.
    const Rect straddling { rootWidth() - 100.0, rootHeight() - 300.0, 400, 100 };
    EXPECT_EQ(screens.screenShowing(straddling)->name, "VIDAR-TEST-1");
    EXPECT_EQ(screens.screenShowing({ -500, -500, 100, 100 }), std::nullopt);
}

} // namespace
