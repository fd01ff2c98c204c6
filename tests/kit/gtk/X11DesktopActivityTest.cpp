#include "kit/gtk/X11DesktopActivity.h"

#include "DesktopFixture.h"
#include "core/MainQueue.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>

using kit::X11DesktopActivity;

TEST(X11DesktopActivity, ClassPropertyBecomesOneIdentifier)
{
    using namespace std::string_literals;
    struct Case {
        std::string bytes;
        std::optional<std::string> identifier;
    };
    const Case cases[] = {
        { "gnome-terminal-server\0Gnome-terminal\0"s, "gnome-terminal-server.Gnome-terminal" },
        { "jetbrains-idea\0jetbrains-idea\0"s, "jetbrains-idea.jetbrains-idea" },
        // Only one of the two names.
        { "spotify\0\0"s, "spotify" },
        { "\0Steam\0"s, "Steam" },
        { "figma"s, "figma" },
        // A class name without its closing NUL still counts.
        { "code\0Code"s, "code.Code" },
        // Latin-1 becomes UTF-8.
        { "caf\xe9\0Caf\xe9\0"s, "café.Café" },
        { ""s, std::nullopt },
        { "\0\0"s, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(X11DesktopActivity::identifierFromClassProperty(c.bytes), c.identifier);
    }
}

namespace {

class X11DesktopActivityTest : public test::DesktopTest {
protected:
    void SetUp() override
    {
        test::DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(other.isOpen());
        // With no window manager nobody sets the active window; a leftover from elsewhere goes.
        other.deleteProperty(other.root(), "_NET_ACTIVE_WINDOW");
        activity.emplace(desktop->xdisplay());
    }
    void TearDown() override
    {
        if (other.isOpen())
            other.deleteProperty(other.root(), "_NET_ACTIVE_WINDOW");
        activity.reset();
        test::DesktopTest::TearDown();
    }

    // What a window manager does when a window takes the focus.
    void setActive(Window window)
    {
        other.setProperty(other.root(), "_NET_ACTIVE_WINDOW", XA_WINDOW, { long(window) });
    }
    void setClass(Window window, const std::string& bytes)
    {
        XChangeProperty(other.display(), window, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
        XSync(other.display(), False);
    }

    test::OtherClient other;
    std::optional<X11DesktopActivity> activity;
};

TEST_F(X11DesktopActivityTest, WithoutAWindowManagerNothingIsInFront)
{
    other.openWindow(100, 100, 200, 150);
    EXPECT_EQ(activity->frontApplicationIdentifier(), std::nullopt);
}

TEST_F(X11DesktopActivityTest, FrontApplicationIsTheActiveWindowsClass)
{
    using namespace std::string_literals;
    const Window editor = other.openWindow(100, 100, 200, 150);
    const Window player = other.openWindow(400, 100, 200, 150);
    setClass(editor, "jetbrains-idea\0jetbrains-idea\0"s);
    setClass(player, "spotify\0Spotify\0"s);

    setActive(editor);
    EXPECT_EQ(activity->frontApplicationIdentifier(), "jetbrains-idea.jetbrains-idea");
    setActive(player);
    EXPECT_EQ(activity->frontApplicationIdentifier(), "spotify.Spotify");
    // The class is read at every call, so a changed class shows at once.
    setClass(player, "steam\0Steam\0"s);
    EXPECT_EQ(activity->frontApplicationIdentifier(), "steam.Steam");
}

TEST_F(X11DesktopActivityTest, ActiveWindowWithoutAClassOrGoneIsNoApplication)
{
    const Window plain = other.openWindow(100, 100, 200, 150);
    setActive(plain);
    EXPECT_EQ(activity->frontApplicationIdentifier(), std::nullopt);

    // "No window is active", as a window manager writes it.
    setActive(None);
    EXPECT_EQ(activity->frontApplicationIdentifier(), std::nullopt);

    // The active window vanished before the window manager caught up: no error ends the program.
    const Window closing = other.openWindow(300, 100, 50, 50);
    setClass(closing, std::string("xterm\0XTerm\0", 12));
    setActive(closing);
    other.closeWindow(closing);
    EXPECT_EQ(activity->frontApplicationIdentifier(), std::nullopt);
    desktop->sync();

    // A property of another type than a window is not an answer either.
    other.setProperty(other.root(), "_NET_ACTIVE_WINDOW", XA_CARDINAL, { long(plain) });
    EXPECT_EQ(activity->frontApplicationIdentifier(), std::nullopt);
}

TEST_F(X11DesktopActivityTest, IdleTimeGrowsWithoutInputAndFallsWithIt)
{
    // The counter moves without any event to wake the loop, so the loop is woken to look again.
    std::shared_ptr<core::WorkItem> poll;
    std::function<void()> keepPolling = [&] { poll = queue->asyncAfter(0.1, [&] { keepPolling(); }); };
    keepPolling();
    auto waitForIdle = [&](double& seen) {
        return runUntil([&] {
            seen = activity->idleSeconds();
            return seen >= 1.5;
        });
    };

    double before = 0;
    ASSERT_TRUE(waitForIdle(before)) << "idle " << before;
    // Once the server has carried out xdotool's move, the count starts again.
    ASSERT_TRUE(xdotool("mousemove 600 400"));
    double afterPointer = before;
    EXPECT_TRUE(runUntil([&] { return (afterPointer = activity->idleSeconds()) < before; }))
        << "idle " << afterPointer;
    EXPECT_GE(afterPointer, 0);

    // A key press resets it as well.
    ASSERT_TRUE(waitForIdle(before)) << "idle " << before;
    ASSERT_TRUE(xdotool("key shift"));
    EXPECT_TRUE(runUntil([&] { return activity->idleSeconds() < before; }));
    poll->cancel();
}

TEST_F(X11DesktopActivityTest, AReadingWaitsForNoAnswerAndAsksNothingOnTheDesktopsConnection)
{
    std::shared_ptr<core::WorkItem> poll;
    std::function<void()> keepPolling = [&] { poll = queue->asyncAfter(0.1, [&] { keepPolling(); }); };
    keepPolling();
    double before = 0;
    ASSERT_TRUE(runUntil([&] { return (before = activity->idleSeconds()) >= 1.5; })) << "idle " << before;

    // The question of the last reading was on its way before the pointer moved: the next reading
    // answers with it and the time since, instead of waiting for the server to count again.
    Display* display = desktop->xdisplay();
    const unsigned long firstRequest = NextRequest(display);
    ASSERT_TRUE(xdotool("mousemove 640 420"));
    const double oneLate = activity->idleSeconds();
    EXPECT_GE(oneLate, before);
    // The one after it has heard of the move.
    double after = oneLate;
    EXPECT_TRUE(runUntil([&] { return (after = activity->idleSeconds()) < before; })) << "idle " << after;
    EXPECT_EQ(NextRequest(display), firstRequest) << "the readings made requests on GDK's connection";
    poll->cancel();
}

} // namespace
