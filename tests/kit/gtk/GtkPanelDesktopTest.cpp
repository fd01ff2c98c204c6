// The panel as window managers meet it: its input region when it grows and when it is shown again, the
// hints every showing gives, and which windows a click gives the keyboard. Each test holds on a bare X
// server and under a window manager; scripts/test runs this file a second time on a display where
// openbox manages the windows, where the faults these tests guard against show.

#include "DesktopFixture.h"
#include "kit/Layer.h"
#include "kit/gtk/GtkPanel.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

using kit::GtkPanel;
using kit::MouseEvent;

namespace gtk_panel_desktop_test {

// Hears what a window manager that copies a window's input region onto its frame hears: the server's
// notices of the region's changes, on a connection of its own.
class InputRegionNotices {
public:
    explicit InputRegionNotices(Window window)
        : m_display(XOpenDisplay(nullptr))
    {
        if (!m_display)
            return;
        int errorBase = 0;
        XShapeQueryExtension(m_display, &m_eventBase, &errorBase);
        XShapeSelectInput(m_display, window, ShapeNotifyMask);
        XSync(m_display, False);
    }
    ~InputRegionNotices()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    InputRegionNotices(const InputRegionNotices&) = delete;
    InputRegionNotices& operator=(const InputRegionNotices&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    // The extents of every input region announced so far (width x height; 0 x 0 for an empty one).
    const std::vector<std::pair<int, int>>& announced()
    {
        XSync(m_display, False);
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != m_eventBase + ShapeNotify)
                continue;
            const auto& notice = reinterpret_cast<const XShapeEvent&>(event);
            if (notice.kind == ShapeInput)
                m_announced.emplace_back(
                    notice.shaped ? notice.width : -1, notice.shaped ? notice.height : -1);
        }
        return m_announced;
    }

private:
    Display* m_display { nullptr };
    int m_eventBase { 0 };
    std::vector<std::pair<int, int>> m_announced;
};

std::string at(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

class GtkPanelDesktopTest : public test::DesktopTest {
protected:
    // Another program's window at the bottom of the stack, under whatever a window manager stacks.
    Window openWindowBelow(test::OtherClient& other, int x, int y, int width, int height)
    {
        const Window window = other.openWindow(x, y, width, height);
        XLowerWindow(other.display(), window);
        XSync(other.display(), False);
        return window;
    }

    // Waits until a window manager has let go of the hidden window (ICCCM: its WM_STATE is gone or
    // says withdrawn), as it has long before the owner shows the shelf again.
    void waitUntilWithdrawn(const GtkPanel& panel)
    {
        Display* display = desktop->xdisplay();
        const Atom wmState = XInternAtom(display, "WM_STATE", False);
        ASSERT_TRUE(runUntil([&] {
            const auto state = windowProperty(panel.xid(), "WM_STATE", wmState);
            return state.empty() || state[0] == WithdrawnState;
        }));
    }

    void show(GtkPanel& panel)
    {
        panel.orderFront();
        ASSERT_TRUE(runUntil([&] { return panel.isOnScreen(); }));
        settle();
    }

    void hide(GtkPanel& panel)
    {
        panel.orderOut();
        ASSERT_TRUE(runUntil([&] { return !panel.isOnScreen(); }));
        settle();
    }

    void recordPresses(GtkPanel& panel)
    {
        panel.onMouseEvent = [this](const MouseEvent& event) {
            if (event.type == MouseEvent::Type::down)
                ++presses;
        };
    }

    // Whether a window manager announces itself on the display (EWMH).
    bool windowManagerRuns()
    {
        Display* display = desktop->xdisplay();
        return !windowProperty(DefaultRootWindow(display), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    }

    std::vector<long> windowProperty(Window window, const char* name, Atom type)
    {
        Display* display = desktop->xdisplay();
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 64, False, type,
                &actualType, &format, &count, &remaining, &data)
                == Success
            && data && format == 32)
            values.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    }

    std::vector<std::string> stateNames(const GtkPanel& panel)
    {
        std::vector<std::string> names;
        for (long atom : windowProperty(panel.xid(), "_NET_WM_STATE", XA_ATOM)) {
            char* name = XGetAtomName(desktop->xdisplay(), static_cast<Atom>(atom));
            names.emplace_back(name);
            XFree(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    bool onEveryWorkspace(const GtkPanel& panel)
    {
        const auto workspace = windowProperty(panel.xid(), "_NET_WM_DESKTOP", XA_CARDINAL);
        return workspace.size() == 1 && static_cast<uint32_t>(workspace[0]) == 0xFFFFFFFFu;
    }

    // The window's input region as the server has it, in window pixels.
    std::vector<kit::PixelRect> inputRegion(const GtkPanel& panel)
    {
        int count = 0;
        int ordering = 0;
        XRectangle* rectangles
            = XShapeGetRectangles(desktop->xdisplay(), panel.xid(), ShapeInput, &count, &ordering);
        std::vector<kit::PixelRect> region;
        for (int i = 0; i < count; ++i)
            region.push_back({ rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height });
        if (rectangles)
            XFree(rectangles);
        return region;
    }

    // The window's size as the server has it, in pixels.
    std::pair<int, int> serverSize(const GtkPanel& panel)
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes(desktop->xdisplay(), panel.xid(), &attributes);
        return { attributes.width, attributes.height };
    }

    bool acceptsFocus(const GtkPanel& panel)
    {
        XWMHints* hints = XGetWMHints(desktop->xdisplay(), panel.xid());
        const bool accepts = hints && (hints->flags & InputHint) && hints->input;
        if (hints)
            XFree(hints);
        return accepts;
    }

    int presses { 0 };
};

} // namespace gtk_panel_desktop_test

using gtk_panel_desktop_test::at;
using gtk_panel_desktop_test::GtkPanelDesktopTest;

// The status composer above the cards, the hub or the settings below them: the window grows while it
// takes the pointer, and the new part must take clicks at once, not once the pointer has left and come
// back. Under xfwm4 the frame kept the old input area until the window said a region again.
TEST_F(GtkPanelDesktopTest, AWindowThatGrowsTakesClicksInItsNewPartAtOnce)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const int top = rootHeight() - 600;
    const Window below = openWindowBelow(other, 200, top, 400, 500);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));

    // 400 x 200 points, its lower edge 100 points above the screen's bottom (y up).
    GtkPanel panel(*desktop, { 200, 400, 400, 200 });
    recordPresses(panel);
    panel.setIgnoresMouseEvents(true);
    show(panel);
    // The pointer comes over a card: the window takes it.
    panel.setIgnoresMouseEvents(false);
    settle();
    EXPECT_EQ(inputRegion(panel), (std::vector<kit::PixelRect> { { 0, 0, 400, 200 } }));

    // A panel opens below the cards: the window grows 200 points downwards, and whoever follows the
    // window's input region hears of its new size.
    gtk_panel_desktop_test::InputRegionNotices notices(panel.xid());
    ASSERT_TRUE(notices.isOpen());
    panel.setFrame({ 200, 200, 400, 400 });
    ASSERT_TRUE(runUntil([&] { return serverSize(panel) == std::pair<int, int> { 400, 400 }; }));
    settle();
    EXPECT_EQ(inputRegion(panel), (std::vector<kit::PixelRect> { { 0, 0, 400, 400 } }));
    const auto announced = notices.announced();
    ASSERT_FALSE(announced.empty());
    EXPECT_EQ(announced.back(), (std::pair<int, int> { 400, 400 }));

    // A click on the new part, 150 points below the old lower edge, lands on the panel.
    const int newPartRow = rootHeight() - 250;
    ASSERT_TRUE(xdotool("mousemove " + at(300, newPartRow) + " click 1"));
    ASSERT_TRUE(runUntil([&] { return presses == 1 || !other.presses().empty(); }));
    settle();
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(other.presses().empty());

    // Shrunk again, the part it gave up passes clicks to the window below.
    panel.setFrame({ 200, 400, 400, 200 });
    ASSERT_TRUE(runUntil([&] { return serverSize(panel) == std::pair<int, int> { 400, 200 }; }));
    settle();
    EXPECT_EQ(inputRegion(panel), (std::vector<kit::PixelRect> { { 0, 0, 400, 200 } }));
    EXPECT_EQ(notices.announced().back(), (std::pair<int, int> { 400, 200 }));
    ASSERT_TRUE(xdotool("mousemove " + at(300, newPartRow) + " click 1"));
    ASSERT_TRUE(runUntil([&] { return !other.presses().empty(); }));
    settle();
    EXPECT_EQ(presses, 1);
}

// At launch and after "Скрыть полку" and showing again, the empty region must hold from the first
// moment: under openbox the frame of a window that set it before it was managed took a full one, and
// the whole window blocked clicks to the windows below until the pointer first crossed a card.
TEST_F(GtkPanelDesktopTest, ClicksPassThroughFromTheFirstShowingAndAfterHidingAndShowing)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const int top = rootHeight() - 500;
    const Window below = openWindowBelow(other, 200, top, 400, 300);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));

    GtkPanel panel(*desktop, { 200, 300, 400, 200 });
    recordPresses(panel);
    panel.setIgnoresMouseEvents(true);

    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE("showing " + std::to_string(showing));
        show(panel);
        EXPECT_TRUE(inputRegion(panel).empty());
        const size_t before = other.presses().size();
        ASSERT_TRUE(xdotool("mousemove " + at(300 + showing * 10, top + 150) + " click 1"));
        ASSERT_TRUE(runUntil([&] { return other.presses().size() > before || presses > 0; }));
        settle();
        EXPECT_EQ(presses, 0);
        EXPECT_EQ(other.presses().size(), before + 1);
        hide(panel);
        waitUntilWithdrawn(panel);
    }
}

// Every showing keeps the shelf on every workspace, above the other windows and off the task bar and
// the pager: openbox drops the workspace and the sticking of a window it withdraws.
TEST_F(GtkPanelDesktopTest, EveryShowingKeepsThePanelOnEveryWorkspaceAboveAndOffTheTaskBar)
{
    GtkPanel panel(*desktop, { 100, 100, 300, 200 });
    panel.setLevel(kit::WindowLevel::floating);
    // Sticking shows as the workspace "all"; a window manager may or may not list it in the state too.
    auto kept = [&] {
        auto names = stateNames(panel);
        std::erase(names, "_NET_WM_STATE_STICKY");
        return names
            == std::vector<std::string> { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER",
                   "_NET_WM_STATE_SKIP_TASKBAR" }
        && onEveryWorkspace(panel);
    };
    for (int showing = 1; showing <= 3; ++showing) {
        SCOPED_TRACE("showing " + std::to_string(showing));
        show(panel);
        // A window manager answers the mapping with its own word on the state; it is waited for.
        EXPECT_TRUE(runUntil(kept)) << testing::PrintToString(stateNames(panel)) << " on workspace "
                                    << testing::PrintToString(
                                           windowProperty(panel.xid(), "_NET_WM_DESKTOP", XA_CARDINAL));
        hide(panel);
        waitUntilWithdrawn(panel);
    }
}

// The first-run window is an ordinary window: the window manager gives it the focus when it is shown
// and whenever the owner clicks it, however often another program had the focus in between.
TEST_F(GtkPanelDesktopTest, AnOrdinaryWindowTakesTheFocusBackOnEveryClick)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window editor = other.openWindow(700, 100, 300, 200);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(editor); }));

    GtkPanel panel(*desktop, { 100, 100, 300, 200 });
    panel.setBecomesKeyOnlyIfNeeded(false);
    panel.setLevel(kit::WindowLevel::modalPanel);
    show(panel);
    EXPECT_TRUE(acceptsFocus(panel));
    panel.makeKey();
    ASSERT_TRUE(runUntil([&] { return panel.isKey(); }));

    const bool managed = windowManagerRuns();
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        other.takeFocus(editor);
        ASSERT_TRUE(runUntil([&] { return !panel.isKey(); }));
        EXPECT_TRUE(acceptsFocus(panel));
        // A click on the window, as on a button of the first run; only a window manager hands the
        // focus over on a click.
        ASSERT_TRUE(xdotool("mousemove " + at(250, rootHeight() - 200) + " click 1"));
        if (managed) {
            EXPECT_TRUE(runUntil([&] { return panel.isKey(); }));
        }
    }
}

// The shelf takes the focus only for a field the owner clicks, but then a click must bring it back
// after the owner typed elsewhere: the field stays the one that takes typing. Once the field lets go,
// no click gives the shelf the focus.
TEST_F(GtkPanelDesktopTest, APanelTakesTheFocusBackOnAClickOnlyWhileAViewOfItWantsIt)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window editor = other.openWindow(700, 100, 300, 200);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(editor); }));
    other.takeFocus(editor);

    GtkPanel panel(*desktop, { 100, 100, 300, 200 });
    panel.setLevel(kit::WindowLevel::floating);
    show(panel);
    EXPECT_FALSE(acceptsFocus(panel));
    EXPECT_FALSE(panel.isKey());

    panel.makeKey();
    ASSERT_TRUE(runUntil([&] { return panel.isKey(); }));
    other.takeFocus(editor);
    ASSERT_TRUE(runUntil([&] { return !panel.isKey(); }));
    EXPECT_TRUE(acceptsFocus(panel));
    const bool managed = windowManagerRuns();
    const std::string onThePanel = "mousemove " + at(250, rootHeight() - 200) + " click 1";
    ASSERT_TRUE(xdotool(onThePanel));
    if (managed) {
        EXPECT_TRUE(runUntil([&] { return panel.isKey(); }));
    }

    panel.resignKey();
    ASSERT_TRUE(runUntil([&] { return !panel.isKey(); }));
    EXPECT_FALSE(acceptsFocus(panel));
    other.takeFocus(editor);
    ASSERT_TRUE(xdotool(onThePanel));
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_FALSE(panel.isKey());
}

// The first-run window is an ordinary window, which window managers activate on a click; the shelf a
// utility one, except under XWayland, where weston's window manager never activates a utility window
// and shows one only after some input has reached the compositor.
TEST_F(GtkPanelDesktopTest, AnOrdinaryWindowSaysSoAndAPanelIsAUtilityWindowOutsideXWayland)
{
    struct Case {
        bool becomesKeyOnlyIfNeeded;
        bool underXWayland;
        GtkPanel::Role role;
    };
    const Case cases[] = {
        { true, false, GtkPanel::Role::utility },
        { true, true, GtkPanel::Role::normal },
        { false, false, GtkPanel::Role::normal },
        { false, true, GtkPanel::Role::normal },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.becomesKeyOnlyIfNeeded ? "panel" : "ordinary window")
            + (c.underXWayland ? " under XWayland" : ""));
        EXPECT_EQ(GtkPanel::roleFor(c.becomesKeyOnlyIfNeeded, c.underXWayland), c.role);
    }

    GtkPanel ordinary(*desktop, { 100, 100, 300, 200 });
    ordinary.setBecomesKeyOnlyIfNeeded(false);
    GtkPanel shelf(*desktop, { 500, 100, 300, 200 });
    show(ordinary);
    show(shelf);
    auto type = [&](const GtkPanel& panel) {
        const auto atoms = windowProperty(panel.xid(), "_NET_WM_WINDOW_TYPE", XA_ATOM);
        if (atoms.size() != 1)
            return std::string("(none)");
        char* name = XGetAtomName(desktop->xdisplay(), static_cast<Atom>(atoms[0]));
        std::string text = name;
        XFree(name);
        return text;
    };
    EXPECT_EQ(type(ordinary), "_NET_WM_WINDOW_TYPE_NORMAL");
    EXPECT_EQ(type(shelf), "_NET_WM_WINDOW_TYPE_UTILITY");
    // Both stay off the task bar and the pager all the same.
    for (const GtkPanel* panel : { &ordinary, &shelf }) {
        const auto names = stateNames(*panel);
        EXPECT_TRUE(std::ranges::count(names, "_NET_WM_STATE_SKIP_TASKBAR") == 1
            && std::ranges::count(names, "_NET_WM_STATE_SKIP_PAGER") == 1)
            << testing::PrintToString(names);
    }
}

// A window is there, and takes clicks, only where it draws something: a catcher behind a popover that
// must take the clicks around it is drawn, however faintly; where nothing is drawn the click goes to
// the window below, even while the window takes the pointer.
TEST_F(GtkPanelDesktopTest, AFaintlyDrawnCatcherTakesClicksAndWhereNothingIsDrawnTheyPassThrough)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const int top = rootHeight() - 500;
    const Window below = openWindowBelow(other, 200, top, 400, 200);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));

    GtkPanel panel(*desktop, { 200, 300, 400, 200 });
    recordPresses(panel);
    auto root = kit::Layer::create();
    auto catcher = kit::Layer::create();
    catcher->setBackgroundColor(kit::Color::white(2.0 / 255));
    catcher->setFrame({ 0, 0, 200, 200 });
    root->addSublayer(catcher);
    panel.setRootLayer(root);
    show(panel);
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > 0; }));
    ASSERT_TRUE(waitUntilQuiet());

    ASSERT_TRUE(xdotool("mousemove " + at(250, top + 100) + " click 1"));
    ASSERT_TRUE(runUntil([&] { return presses == 1 || !other.presses().empty(); }));
    settle();
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(other.presses().empty());

    ASSERT_TRUE(xdotool("mousemove " + at(500, top + 100) + " click 1"));
    ASSERT_TRUE(runUntil([&] { return presses == 2 || !other.presses().empty(); }));
    settle();
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(other.presses(), (std::vector<test::OtherClient::Press> { { below, 300, 100, 1 } }));
}
