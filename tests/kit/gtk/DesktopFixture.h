#pragma once

#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"
#include "support/DisplayTurn.h"
#include "support/Patience.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace test {

// A fixture for tests on a real X display. Skips when DISPLAY is unset. Tests on one display take
// turns (DisplayTurn). Installs a GLib main queue as the main queue.
// A critical that GLib, GDK or GTK logs while the test runs (a failed check inside them, which they
// survive but which says the program misused them) fails the test.
class DesktopTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs the main loop until `done` holds, for at most `timeout` seconds of real time. `done` is looked
    // at after everything the loop runs and every few milliseconds besides.
    bool runUntil(const std::function<bool()>& done, double timeout = kPatience);
    // Runs the main loop for `seconds` whatever happens: the span over which a test counts what happens,
    // never a wait for something to happen.
    void runFor(double seconds);
    // Waits until the X server has handled everything asked so far and the loop has handled what came of
    // it: the events and replies, and whatever they made ready to run. Timers armed for later stay armed.
    void settle();
    // Waits until the loop has nothing left to do of its own accord (see loopIsQuiet()) once the server
    // has handled everything asked, and `alsoDone` holds (what the loop cannot see, such as a reply
    // awaited on another thread). False when that state does not come within `timeout` seconds: then
    // something keeps the loop busy or a timer armed.
    [[nodiscard]] bool waitUntilQuiet(
        const std::function<bool()>& alsoDone = nullptr, double timeout = kPatience);

    // Runs xdotool with these arguments and waits for it; false when it fails.
    static bool xdotool(const std::string& arguments);
    // The root window's pixel height, to turn y-up points into X rows.
    int rootHeight() const;
    // The screen's pixels (or those of `area`) once the server has read everything the panel put: the
    // puts go on a connection of their own, so a read on the desktop's could land between two puts of
    // one frame.
    core::Expected<kit::Image, std::string> captureShown(
        kit::GtkPanel& panel, std::optional<kit::PixelRect> area = std::nullopt);
    // Bytes of shared memory this process has in memory (the panels' back buffers among them).
    static size_t residentSharedBytes();

    std::unique_ptr<kit::GlibMainQueue> queue;
    std::unique_ptr<kit::GtkDesktop> desktop;

private:
    static void onLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer self);

    std::optional<DisplayTurn> m_turn;
    GLogFunc m_previousLogHandler { nullptr };
    gpointer m_previousLogData { nullptr };
    std::vector<std::string> m_criticals;
};

// Takes one turn of the default main context, as g_main_context_iteration() does, and tells whether the
// loop was quiet: no source ready to run, none with a time armed, no file (an X connection, the wake-up
// of another thread) readable. Only something from outside can wake a quiet loop. When it is not quiet,
// the turn runs what is ready, or sleeps for at most `maxWaitMs` until something is. Main thread only,
// never from inside a dispatch.
bool loopTurnWasQuiet(int maxWaitMs);

// Runs the loop until a turn finds it quiet (and `alsoDone` holds) or `timeout` seconds pass.
[[nodiscard]] bool runUntilLoopIsQuiet(const std::function<bool()>& alsoDone, double timeout);

// Counts the main loop's waits: every turn of the GLib loop polls once, so a loop with nothing to do
// polls once and sleeps there until something wakes it. Each poll is also recorded, with what it slept
// for and what woke it, for the message of a test that counted more than it expected.
class PollCounter {
public:
    PollCounter()
        : m_original(g_main_context_get_poll_func(nullptr))
    {
        s_original = m_original;
        s_polls = 0;
        s_log.clear();
        g_main_context_set_poll_func(nullptr, &PollCounter::poll);
    }
    ~PollCounter() { g_main_context_set_poll_func(nullptr, m_original); }
    PollCounter(const PollCounter&) = delete;
    PollCounter& operator=(const PollCounter&) = delete;

    int polls() const { return s_polls; }
    // One line per poll: the timeout it was given and how it ended.
    const std::string& log() const { return s_log; }

private:
    static gint poll(GPollFD* fds, guint count, gint timeout);

    GPollFunc m_original;
    static inline GPollFunc s_original = nullptr;
    static inline int s_polls = 0;
    static inline std::string s_log;
};

// Another program on the same display: its own connection, its own plain windows.
class OtherClient {
public:
    OtherClient();
    ~OtherClient();
    OtherClient(const OtherClient&) = delete;
    OtherClient& operator=(const OtherClient&) = delete;

    bool isOpen() const { return m_display != nullptr; }
    Display* display() const { return m_display; }
    // A mapped, plain window at root pixels (x, y) that reports presses and visibility.
    Window openWindow(int x, int y, int width, int height);
    void closeWindow(Window window);
    // Gives one of its windows the keyboard focus, as a program the owner types in holds it.
    void takeFocus(Window window);
    // The window that has the keyboard focus now, whoever's it is.
    Window focus();
    // Button presses its windows received so far (event window and position inside it).
    struct Press {
        Window window;
        int x;
        int y;
        unsigned button;
        bool operator==(const Press&) const = default;
    };
    const std::vector<Press>& presses();
    // Whether the window has been mapped by the server.
    bool isMapped(Window window);

    // 32-bit properties, as window managers and panels set them.
    void setProperty(Window window, const char* name, Atom type, const std::vector<long>& values);
    void deleteProperty(Window window, const char* name);
    Window root() const { return DefaultRootWindow(m_display); }

    // Stands in for a window manager's handling of geometry: from now on other clients' requests to
    // move or resize their top-level windows come here instead of being carried out. False when a
    // window manager runs already.
    bool redirectConfigureRequests();
    // Carries out the requests that have come, each changed by `adjust` first; returns how many.
    int answerConfigureRequests(
        const std::function<void(XWindowChanges& changes, unsigned long& mask)>& adjust);

    // Every window on the display whose title (WM_NAME) is `name`, wherever it sits in the tree.
    std::vector<Window> windowsNamed(const std::string& name);
    // The window's parent; None when the window is gone.
    Window parentOf(Window window);
    // The centre of a window in root pixels; none when the window is gone.
    std::optional<std::pair<int, int>> centreOnRoot(Window window);
    // Whether some client owns the selection, as a tray owns _NET_SYSTEM_TRAY_S0.
    bool selectionOwned(const char* selection);

    // Tells a window where it is without moving it, as a window manager must when it leaves a request
    // unanswered or moves a window without resizing it (a synthetic ConfigureNotify, root pixels).
    void tellGeometry(Window window, int x, int y, int width, int height);

    // Asks the CLIPBOARD's owner for its text as UTF-8, as a program pasting would.
    void requestClipboardText();
    // The answer once it has come: the text, or an empty optional inside when the owner refused.
    std::optional<std::optional<std::string>> clipboardAnswer();

private:
    void drain();

    Display* m_display { nullptr };
    unsigned m_watch { 0 };
    std::vector<Window> m_windows;
    std::vector<Press> m_presses;
    std::vector<Window> m_mapped;
    std::vector<XConfigureRequestEvent> m_configureRequests;
    Window m_requestor { None };
    std::optional<std::optional<std::string>> m_clipboardAnswer;
};

} // namespace test
