#include "kit/gtk/GtkPanel.h"

#include "DesktopFixture.h"
#include "SquareOverFallback.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "kit/gtk/X11Capture.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <algorithm>
#include <cstdlib>

using kit::GtkPanel;
using kit::MouseEvent;
using kit::Rect;

namespace {

using test::squareOverFallback;

class GtkPanelTest : public test::DesktopTest {
protected:
    // The window's place as the X server has it: root pixels, y down.
    kit::PixelRect serverGeometry(const GtkPanel& panel)
    {
        Display* display = desktop->xdisplay();
        XWindowAttributes attributes {};
        XGetWindowAttributes(display, panel.xid(), &attributes);
        int x = 0;
        int y = 0;
        Window child = None;
        XTranslateCoordinates(display, panel.xid(), DefaultRootWindow(display), 0, 0, &x, &y, &child);
        return { x, y, attributes.width, attributes.height };
    }

    // Shows the panel and waits until the server has mapped it.
    void show(GtkPanel& panel)
    {
        panel.orderFront();
        ASSERT_TRUE(runUntil([&] { return panel.isOnScreen(); }));
        settle();
    }

    // Records the panel's pointer events with their timestamps cleared, so they compare whole.
    std::vector<MouseEvent> record(GtkPanel& panel)
    {
        std::vector<MouseEvent> none;
        panel.onMouseEvent = [this](const MouseEvent& event) {
            MouseEvent copy = event;
            copy.timestamp = 0;
            events.push_back(copy);
        };
        return none;
    }

    std::vector<MouseEvent> eventsOfType(MouseEvent::Type type) const
    {
        std::vector<MouseEvent> found;
        std::copy_if(events.begin(), events.end(), std::back_inserter(found),
            [&](const MouseEvent& event) { return event.type == type; });
        return found;
    }

    std::vector<std::string> atomNames(const GtkPanel& panel, const char* property, Atom type)
    {
        Display* display = desktop->xdisplay();
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        std::vector<std::string> names;
        if (XGetWindowProperty(display, panel.xid(), XInternAtom(display, property, False), 0, 64, False,
                type, &actualType, &format, &count, &remaining, &data)
                == Success
            && data && format == 32) {
            const long* atoms = reinterpret_cast<const long*>(data);
            for (unsigned long i = 0; i < count; ++i) {
                char* name = XGetAtomName(display, static_cast<Atom>(atoms[i]));
                names.emplace_back(name);
                XFree(name);
            }
        }
        if (data)
            XFree(data);
        std::sort(names.begin(), names.end());
        return names;
    }

    std::vector<long> cardinals(const GtkPanel& panel, const char* property, Atom type)
    {
        Display* display = desktop->xdisplay();
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        std::vector<long> values;
        if (XGetWindowProperty(display, panel.xid(), XInternAtom(display, property, False), 0, 64, False,
                type, &actualType, &format, &count, &remaining, &data)
                == Success
            && data && format == 32)
            values.assign(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
        if (data)
            XFree(data);
        return values;
    }

    std::vector<MouseEvent> events;
};

std::string xy(int x, int y)
{
    return std::to_string(x) + " " + std::to_string(y);
}

TEST_F(GtkPanelTest, OpensAtTheRequestedFrameInYUpScreenPoints)
{
    const Rect frame { 100, 200, 400, 300 };
    GtkPanel panel(*desktop, frame);
    show(panel);
    EXPECT_EQ(panel.frame(), frame);
    // 200 points above the bottom edge of the screen means the window's top row is 500 rows above it.
    EXPECT_EQ(serverGeometry(panel), (kit::PixelRect { 100, rootHeight() - 500, 400, 300 }));
    EXPECT_EQ(panel.screen(), desktop->screens().mainScreen());
    EXPECT_EQ(panel.backingScaleFactor(), 1.0);
}

TEST_F(GtkPanelTest, MovingReportsOnceAndLandsWhereAsked)
{
    GtkPanel panel(*desktop, { 100, 100, 300, 200 });
    show(panel);
    int moves = 0;
    panel.onMove = [&] { ++moves; };
    panel.setFrameOrigin({ 640, 320 });
    ASSERT_TRUE(runUntil([&] { return moves > 0; }));
    // Counted once everything the move brings has come.
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(panel.frame(), (Rect { 640, 320, 300, 200 }));
    EXPECT_EQ(serverGeometry(panel), (kit::PixelRect { 640, rootHeight() - 520, 300, 200 }));

    // Moving while hidden takes effect when it is shown again.
    panel.orderOut();
    panel.setFrame({ 50, 60, 320, 240 });
    show(panel);
    EXPECT_EQ(serverGeometry(panel), (kit::PixelRect { 50, rootHeight() - 300, 320, 240 }));
}

TEST_F(GtkPanelTest, AClickArrivesAtItsPlaceInTheWindow)
{
    GtkPanel panel(*desktop, { 300, 300, 200, 100 });
    record(panel);
    show(panel);
    // 50 points right of the window's left edge, 30 rows below its top: 70 points above its bottom.
    const int top = rootHeight() - 400;
    ASSERT_TRUE(xdotool("mousemove " + xy(350, top + 30) + " click 1"));
    ASSERT_TRUE(runUntil([&] { return !eventsOfType(MouseEvent::Type::up).empty(); }));

    MouseEvent down;
    down.type = MouseEvent::Type::down;
    down.locationInWindow = { 50, 70 };
    down.button = kit::MouseButton::left;
    down.clickCount = 1;
    MouseEvent up = down;
    up.type = MouseEvent::Type::up;
    EXPECT_EQ(eventsOfType(MouseEvent::Type::down), std::vector { down });
    EXPECT_EQ(eventsOfType(MouseEvent::Type::up), std::vector { up });
    ASSERT_FALSE(eventsOfType(MouseEvent::Type::entered).empty());
}

TEST_F(GtkPanelTest, SecondQuickClickCountsTwoAndTheWheelScrolls)
{
    GtkPanel panel(*desktop, { 300, 300, 200, 100 });
    record(panel);
    show(panel);
    const int top = rootHeight() - 400;
    ASSERT_TRUE(xdotool("mousemove " + xy(320, top + 20) + " click --repeat 2 --delay 40 1"));
    ASSERT_TRUE(runUntil([&] { return eventsOfType(MouseEvent::Type::up).size() == 2; }));
    const auto downs = eventsOfType(MouseEvent::Type::down);
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].clickCount, 1);
    EXPECT_EQ(downs[1].clickCount, 2);

    ASSERT_TRUE(xdotool("click 4 click 5"));
    ASSERT_TRUE(runUntil([&] { return eventsOfType(MouseEvent::Type::scrollWheel).size() == 2; }));
    const auto scrolls = eventsOfType(MouseEvent::Type::scrollWheel);
    EXPECT_EQ(scrolls[0].scrollingDeltaY, 1);
    EXPECT_EQ(scrolls[1].scrollingDeltaY, -1);
    EXPECT_EQ(scrolls[0].locationInWindow, (kit::Point { 20, 80 }));
}

TEST_F(GtkPanelTest, DraggingAndLeavingAreReported)
{
    GtkPanel panel(*desktop, { 300, 300, 200, 100 });
    record(panel);
    show(panel);
    const int top = rootHeight() - 400;
    ASSERT_TRUE(xdotool("mousemove " + xy(310, top + 10) + " mousedown 1 mousemove " + xy(360, top + 60)
        + " mouseup 1 mousemove " + xy(900, 900)));
    ASSERT_TRUE(runUntil([&] { return !eventsOfType(MouseEvent::Type::exited).empty(); }));
    const auto drags = eventsOfType(MouseEvent::Type::dragged);
    ASSERT_FALSE(drags.empty());
    EXPECT_EQ(drags.back().locationInWindow, (kit::Point { 60, 40 }));
    EXPECT_EQ(drags.back().button, kit::MouseButton::left);
}

TEST_F(GtkPanelTest, EmptyInputShapeSendsClicksToTheWindowBelow)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const int top = rootHeight() - 500;
    const Window below = other.openWindow(200, top, 300, 200);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));

    GtkPanel panel(*desktop, { 200, 300, 300, 200 });
    record(panel);
    show(panel);
    const std::string spot = "mousemove " + xy(260, top + 50) + " click 1";

    // Taking events: the panel is on top and gets the click.
    ASSERT_TRUE(xdotool(spot));
    ASSERT_TRUE(runUntil([&] { return eventsOfType(MouseEvent::Type::up).size() == 1; }));
    EXPECT_TRUE(other.presses().empty());

    // Ignoring them: the click goes through to the other program's window, at the same spot.
    panel.setIgnoresMouseEvents(true);
    settle();
    ASSERT_TRUE(xdotool(spot));
    ASSERT_TRUE(runUntil([&] { return !other.presses().empty(); }));
    settle();
    EXPECT_EQ(other.presses(), (std::vector<test::OtherClient::Press> { { below, 60, 50, 1 } }));
    EXPECT_EQ(eventsOfType(MouseEvent::Type::up).size(), 1u);

    // Taking them again restores the whole window.
    panel.setIgnoresMouseEvents(false);
    settle();
    ASSERT_TRUE(xdotool(spot));
    ASSERT_TRUE(runUntil([&] { return eventsOfType(MouseEvent::Type::up).size() == 2; }));
    EXPECT_EQ(other.presses().size(), 1u);
}

TEST_F(GtkPanelTest, DisplayLinkKeepsDeliveringWhileThePanelIsUnmapped)
{
    GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    show(panel);
    auto link = panel.makeDisplayLink();
    int frames = 0;
    bool hiddenDuringFrames = true;
    link->onFrame = [&](double) {
        ++frames;
        hiddenDuringFrames = hiddenDuringFrames && !panel.isOnScreen() && !panel.isVisible();
    };
    panel.orderOut();
    ASSERT_TRUE(runUntil([&] { return !panel.isOnScreen(); }));
    link->start();
    EXPECT_TRUE(runUntil([&] { return frames >= 10; }));
    EXPECT_TRUE(hiddenDuringFrames);

    // Paused, the link arms nothing: the loop comes to rest without another frame.
    link->setPaused(true);
    const int paused = frames;
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(frames, paused);
    link->setPaused(false);
    EXPECT_TRUE(runUntil([&] { return frames > paused; }));
}

TEST_F(GtkPanelTest, OcclusionFollowsShowingHidingAndCovering)
{
    GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    int changes = 0;
    panel.onOcclusionChange = [&] { ++changes; };
    EXPECT_FALSE(panel.isOnScreen());
    show(panel);
    EXPECT_TRUE(panel.isOnScreen());

    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window cover = other.openWindow(50, rootHeight() - 250, 400, 200);
    ASSERT_TRUE(runUntil([&] { return !panel.isOnScreen(); }));
    other.closeWindow(cover);
    ASSERT_TRUE(runUntil([&] { return panel.isOnScreen(); }));

    panel.orderOut();
    ASSERT_TRUE(runUntil([&] { return !panel.isOnScreen(); }));
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(changes, 4);
}

TEST_F(GtkPanelTest, TellsTheDesktopItsRole)
{
    GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    panel.setLevel(kit::WindowLevel::floating);
    show(panel);
    EXPECT_EQ(atomNames(panel, "_NET_WM_WINDOW_TYPE", XA_ATOM),
        (std::vector<std::string> { "_NET_WM_WINDOW_TYPE_UTILITY" }));
    EXPECT_EQ(atomNames(panel, "_NET_WM_STATE", XA_ATOM),
        (std::vector<std::string> { "_NET_WM_STATE_ABOVE", "_NET_WM_STATE_SKIP_PAGER",
            "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_STICKY" }));
    // On every workspace.
    const auto workspace = cardinals(panel, "_NET_WM_DESKTOP", XA_CARDINAL);
    ASSERT_EQ(workspace.size(), 1u);
    EXPECT_EQ(static_cast<uint32_t>(workspace[0]), 0xFFFFFFFFu);
    // Motif hints: functions and decorations given, both empty (no moving by the window manager).
    const auto motif
        = cardinals(panel, "_MOTIF_WM_HINTS", XInternAtom(desktop->xdisplay(), "_MOTIF_WM_HINTS", False));
    ASSERT_GE(motif.size(), 3u);
    EXPECT_EQ(motif[0] & 3, 3);
    EXPECT_EQ(motif[1], 0);
    EXPECT_EQ(motif[2], 0);
    EXPECT_EQ(cardinals(panel, "_COMPTON_SHADOW", XA_CARDINAL), (std::vector<long> { 0 }));
    // It does not ask for the focus.
    XWMHints* hints = XGetWMHints(desktop->xdisplay(), panel.xid());
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE(hints->flags & InputHint);
    EXPECT_FALSE(hints->input);
    XFree(hints);
    EXPECT_FALSE(panel.isKey());
}

TEST_F(GtkPanelTest, KeysReachThePanelOnlyOnceItIsKey)
{
    GtkPanel panel(*desktop, { 300, 300, 200, 100 });
    std::vector<kit::KeyEvent> keys;
    panel.onKeyEvent = [&](const kit::KeyEvent& event) {
        kit::KeyEvent copy = event;
        copy.timestamp = 0;
        copy.keyCode = 0;
        keys.push_back(copy);
    };
    int keyChanges = 0;
    panel.onKeyStatusChange = [&] { ++keyChanges; };
    show(panel);
    ASSERT_TRUE(xdotool("mousemove 5 5"));
    settle();
    EXPECT_FALSE(panel.isKey());

    panel.makeKey();
    ASSERT_TRUE(runUntil([&] { return panel.isKey(); }));
    ASSERT_TRUE(xdotool("key a key Return key ctrl+a"));
    ASSERT_TRUE(runUntil([&] { return keys.size() >= 6; }));

    auto key
        = [](kit::KeyEvent::Type type, kit::Key which, std::string text, kit::ModifierFlags modifiers = {}) {
              kit::KeyEvent event;
              event.type = type;
              event.key = which;
              event.characters = std::move(text);
              event.modifiers = modifiers;
              return event;
          };
    using T = kit::KeyEvent::Type;
    const kit::ModifierFlags control = kit::ModifierFlags {}.with(kit::Modifier::control);
    // Presses of the modifier keys themselves (Control here) type nothing and are left out.
    std::vector<kit::KeyEvent> interesting;
    std::copy_if(keys.begin(), keys.end(), std::back_inserter(interesting), [](const kit::KeyEvent& e) {
        return e.type == T::keyDown
            && !(e.key == kit::Key::other && e.characters.empty() && e.modifiers.isEmpty());
    });
    EXPECT_EQ(interesting,
        (std::vector<kit::KeyEvent> { key(T::keyDown, kit::Key::other, "a"),
            key(T::keyDown, kit::Key::enter, ""), key(T::keyDown, kit::Key::other, "", control) }));

    panel.resignKey();
    ASSERT_TRUE(runUntil([&] { return !panel.isKey(); }));
    EXPECT_EQ(keyChanges, 2);
}

// Where the tree draws nothing the window is not there at all (its shape is what it draws): the
// other program's white window below shows, not the fallback colour.
TEST_F(GtkPanelTest, ShowsItsLayerTreeAndNothingWhereItDrawsNothing)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window below = other.openWindow(400, rootHeight() - 400, 200, 100);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));
    GtkPanel panel(*desktop, { 400, 300, 200, 100 });
    auto [root, square] = squareOverFallback(panel);
    // Half-transparent green over the square's right half: drawn over the fallback colour.
    auto veil = kit::Layer::create();
    veil->setBackgroundColor(kit::Color::fromRGB255(0, 255, 0).withAlpha(0.5));
    veil->setFrame({ 40, 10, 40, 30 });
    root->addSublayer(veil);
    panel.setRootLayer(root);
    show(panel);
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > 0; }));
    // The picture is read once everything asked has been drawn.
    ASSERT_TRUE(waitUntilQuiet());
    ASSERT_FALSE(panel.isSeeThrough()) << "this check expects no compositor, as under Xvfb";

    auto shot = captureShown(panel, kit::PixelRect { 400, rootHeight() - 400, 200, 100 });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    // The square covers window points x 20..60, y 10..40: image rows 60..90 from the top.
    EXPECT_EQ(shot->pixel(30, 75), 0xffff0000u);
    EXPECT_EQ(shot->pixel(21, 89), 0xffff0000u);
    EXPECT_EQ(shot->pixel(19, 75), 0xffffffffu);
    EXPECT_EQ(shot->pixel(40, 91), 0xffffffffu);
    EXPECT_EQ(shot->pixel(150, 20), 0xffffffffu);
    // The veil: half green over the square, and over the fallback colour (0x204060) beside it.
    auto channels = [](uint32_t pixel) {
        return std::vector<int> { static_cast<int>(pixel >> 16 & 0xff), static_cast<int>(pixel >> 8 & 0xff),
            static_cast<int>(pixel & 0xff) };
    };
    auto near = [&](uint32_t pixel, std::vector<int> expected) {
        const auto found = channels(pixel);
        for (size_t i = 0; i < 3; ++i)
            if (std::abs(found[i] - expected[i]) > 1)
                return false;
        return true;
    };
    EXPECT_TRUE(near(shot->pixel(50, 75), { 128, 128, 0 })) << std::hex << shot->pixel(50, 75);
    EXPECT_TRUE(near(shot->pixel(70, 75), { 16, 160, 48 })) << std::hex << shot->pixel(70, 75);
    EXPECT_EQ(shot->pixel(81, 75), 0xffffffffu);
    EXPECT_EQ(root->bounds(), (Rect { 0, 0, 200, 100 }));
}

TEST_F(GtkPanelTest, OnlyTheDamagedRegionIsRedrawnAndTheRestStays)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window below = other.openWindow(400, rootHeight() - 400, 200, 100);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));
    GtkPanel panel(*desktop, { 400, 300, 200, 100 });
    auto [root, square] = squareOverFallback(panel);
    auto still = kit::Layer::create();
    still->setBackgroundColor(kit::Color::fromHex(0x00ff00));
    still->setFrame({ 150, 60, 30, 30 });
    root->addSublayer(still);
    panel.setRootLayer(root);
    show(panel);
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > 0; }));
    ASSERT_TRUE(waitUntilQuiet());

    // The square moves from x 20..60 to 90..130 (window points, y 10..40: image rows 60..90).
    const uint64_t before = panel.renderCount();
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        square->setPosition(square->position() + kit::Point { 70, 0 });
    }
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > before; }));
    ASSERT_TRUE(waitUntilQuiet());
    auto shot = captureShown(panel, kit::PixelRect { 400, rootHeight() - 400, 200, 100 });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    // Where the square was, the window is no longer there.
    EXPECT_EQ(shot->pixel(40, 75), 0xffffffffu);
    EXPECT_EQ(shot->pixel(110, 75), 0xffff0000u);
    EXPECT_EQ(shot->pixel(91, 89), 0xffff0000u);
    EXPECT_EQ(shot->pixel(165, 25), 0xff00ff00u);
    EXPECT_EQ(shot->pixel(10, 10), 0xffffffffu);
}

TEST_F(GtkPanelTest, AMoveTooSmallToSeeIsDrawnInPlaceOnceThingsStopChanging)
{
    GtkPanel panel(*desktop, { 400, 300, 200, 100 });
    auto [root, square] = squareOverFallback(panel);
    panel.setRootLayer(root);
    show(panel);
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > 0; }));

    // A fifth of a pixel to the right: looked at, and kept where it was for now.
    ASSERT_TRUE(waitUntilQuiet());
    ASSERT_FALSE(panel.isSettling());
    const uint64_t before = panel.renderCount();
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        square->setPosition(square->position() + kit::Point { 0.2, 0 });
    }
    ASSERT_TRUE(runUntil([&] { return panel.isSettling(); }));
    EXPECT_EQ(panel.renderCount(), before);

    // Nothing more changes, so it is drawn where it is: its left column only partly covered.
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > before; }));
    EXPECT_FALSE(panel.isSettling());
    ASSERT_TRUE(waitUntilQuiet());
    auto shot = captureShown(panel, kit::PixelRect { 400, rootHeight() - 400, 200, 100 });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    EXPECT_NE(shot->pixel(20, 75), 0xffff0000u);
    EXPECT_NE(shot->pixel(20, 75), 0xff204060u);
    EXPECT_EQ(shot->pixel(40, 75), 0xffff0000u);
}

TEST_F(GtkPanelTest, AnUnchangedTreeIsNotRedrawnAndAChangeIsDrawnOnce)
{
    GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    auto root = kit::Layer::create();
    // Drawn all over, so that the window's shape stays whole: a shape that grows has the server ask
    // for the part it adds, a drawing of its own.
    root->setBackgroundColor(kit::Color::fromHex(0x306090));
    auto dot = kit::ShapeLayer::create();
    dot->setPath(kit::Path::ellipse({ 0, 0, 20, 20 }));
    dot->setFrame({ 10, 10, 20, 20 });
    root->addSublayer(dot);
    panel.setRootLayer(root);
    show(panel);
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > 0; }));

    // Once the first drawing is done the loop comes to rest, and a second of idle frames draws nothing.
    ASSERT_TRUE(waitUntilQuiet());
    const uint64_t idle = panel.renderCount();
    runFor(1.0);
    EXPECT_EQ(panel.renderCount(), idle);

    // One change, one redraw, however many frames pass after it.
    dot->setPosition({ 80, 50 });
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > idle; }));
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(panel.renderCount(), idle + 1);

    // Hidden, changes draw nothing (nor arm anything); shown again, the window is drawn afresh.
    panel.orderOut();
    ASSERT_TRUE(waitUntilQuiet());
    const uint64_t hidden = panel.renderCount();
    dot->setPosition({ 40, 40 });
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(panel.renderCount(), hidden);
    show(panel);
    EXPECT_TRUE(runUntil([&] { return panel.renderCount() > hidden; }));
}

TEST_F(GtkPanelTest, FramesAskedInQuickSuccessionNeverJumpBack)
{
    GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    show(panel);
    std::vector<Rect> seen;
    panel.onMove = [&] { seen.push_back(panel.frame()); };
    panel.onResize = [&] { seen.push_back(panel.frame()); };

    // Each frame reaches the server before the next is asked for; the answers come in afterwards.
    const Rect frames[] = { { 150, 120, 220, 110 }, { 200, 140, 240, 120 }, { 250, 160, 260, 130 } };
    for (const Rect& frame : frames) {
        panel.setFrame(frame);
        desktop->sync();
        ASSERT_EQ(panel.frame(), frame);
    }
    ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
    // Compared once every answer has come and been weighed.
    ASSERT_TRUE(waitUntilQuiet());
    // Only the latest frame is ever reported: once as a move, once as a resize.
    EXPECT_EQ(seen, (std::vector<Rect> { frames[2], frames[2] }));
    EXPECT_EQ(panel.frame(), frames[2]);
    EXPECT_EQ(serverGeometry(panel), (kit::PixelRect { 250, rootHeight() - 290, 260, 130 }));

    // A size nobody asked for is the desktop's and is taken.
    seen.clear();
    ASSERT_TRUE(xdotool("windowsize " + std::to_string(panel.xid()) + " 300 130"));
    ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(panel.frame(), (Rect { 250, 160, 300, 130 }));
    EXPECT_EQ(seen, (std::vector<Rect> { Rect { 250, 160, 300, 130 } }));
}

TEST_F(GtkPanelTest, AFrameAWindowManagerAdjustsIsTakenAsItAdjustedIt)
{
    GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    show(panel);
    test::OtherClient manager;
    ASSERT_TRUE(manager.isOpen());
    if (!manager.redirectConfigureRequests())
        GTEST_SKIP() << "a window manager runs on this display";
    std::vector<Rect> seen;
    panel.onMove = [&] { seen.push_back(panel.frame()); };
    panel.onResize = [&] { seen.push_back(panel.frame()); };

    // The program asks for 400 points of width; the window manager allows 300.
    panel.setFrame({ 100, 100, 400, 100 });
    EXPECT_EQ(panel.frame(), (Rect { 100, 100, 400, 100 }));
    ASSERT_TRUE(runUntil([&] {
        manager.answerConfigureRequests([](XWindowChanges& changes, unsigned long& mask) {
            if (mask & CWWidth)
                changes.width = std::min(changes.width, 300);
        });
        return !seen.empty();
    }));
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_EQ(panel.frame(), (Rect { 100, 100, 300, 100 }));
    EXPECT_EQ(seen, (std::vector<Rect> { Rect { 100, 100, 300, 100 } }));
}

TEST_F(GtkPanelTest, TheDesktopsOwnFramesPassTheConstraintOnceAndAnInsistingDesktopWins)
{
    GtkPanel panel(*desktop, { 100, 100, 200, 100 });
    show(panel);
    // The program keeps its panel's left edge at x 50 or more.
    panel.constrainFrame = [](const Rect& proposed) {
        return Rect { std::max(proposed.origin.x, 50.0), proposed.origin.y, proposed.size.width,
            proposed.size.height };
    };
    std::vector<Rect> seen;
    panel.onMove = [&] { seen.push_back(panel.frame()); };

    // Another program moves it to x 10: the panel asks for x 50 instead and gets it.
    ASSERT_TRUE(xdotool("windowmove " + std::to_string(panel.xid()) + " 10 300"));
    ASSERT_TRUE(runUntil([&] { return !seen.empty(); }));
    settle();
    EXPECT_EQ(panel.frame().origin.x, 50);
    EXPECT_EQ(serverGeometry(panel).x, 50);
    EXPECT_EQ(seen.size(), 1u);

    // A window manager that puts it at x 20 whatever is asked: asked once more, then it has its way.
    test::OtherClient manager;
    ASSERT_TRUE(manager.isOpen());
    if (!manager.redirectConfigureRequests())
        GTEST_SKIP() << "a window manager runs on this display";
    const kit::PixelRect before = serverGeometry(panel);
    auto answer = [&] {
        const int count = manager.answerConfigureRequests([](XWindowChanges& changes, unsigned long& mask) {
            changes.x = 20;
            mask |= CWX;
        });
        // As a window manager must, it tells the window where it is even when nothing changed.
        if (count > 0)
            manager.tellGeometry(panel.xid(), 20, before.y, before.width, before.height);
        return count;
    };
    panel.setFrame({ 300, panel.frame().origin.y, 200, 100 });
    int answered = 0;
    ASSERT_TRUE(runUntil(
        [&] {
            answered += answer();
            return panel.frame().origin.x == 20;
        },
        10.0));
    // Nothing more is asked of the manager once the panel has given way.
    settle();
    // Longer than the panel waits for an answer before it takes what the manager did.
    runFor(0.5);
    answered += answer();
    EXPECT_EQ(panel.frame().origin.x, 20);
    EXPECT_EQ(answered, 2);
}

TEST_F(GtkPanelTest, AHiddenPanelKeepsNoPictureAndIsDrawnAfreshWhenShown)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window below = other.openWindow(400, rootHeight() - 400, 200, 100);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));
    GtkPanel panel(*desktop, { 400, 300, 200, 100 });
    auto [root, square] = squareOverFallback(panel);
    panel.setRootLayer(root);
    EXPECT_FALSE(panel.hasBackBuffer());
    show(panel);
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > 0; }));
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_TRUE(panel.hasBackBuffer());

    // Hidden, it lets its drawing go; the square moves meanwhile (x 20..60 to 90..130, image rows
    // 60..90).
    panel.orderOut();
    EXPECT_FALSE(panel.hasBackBuffer());
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        square->setPosition(square->position() + kit::Point { 70, 0 });
    }
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_FALSE(panel.hasBackBuffer());

    // Shown again, the whole window is drawn as the tree is now: nothing left of the old picture.
    const uint64_t hidden = panel.renderCount();
    show(panel);
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > hidden; }));
    ASSERT_TRUE(waitUntilQuiet());
    EXPECT_TRUE(panel.hasBackBuffer());
    auto shot = captureShown(panel, kit::PixelRect { 400, rootHeight() - 400, 200, 100 });
    ASSERT_TRUE(shot.has_value()) << shot.error();
    EXPECT_EQ(shot->pixel(40, 75), 0xffffffffu);
    EXPECT_EQ(shot->pixel(110, 75), 0xffff0000u);
    EXPECT_EQ(shot->pixel(91, 89), 0xffff0000u);
    EXPECT_EQ(shot->pixel(150, 20), 0xffffffffu);
}

} // namespace
