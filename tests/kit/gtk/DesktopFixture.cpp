#include "DesktopFixture.h"

#include "core/MainQueue.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <glib-unix.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace test {

void DesktopTest::SetUp()
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "DISPLAY is not set: this test needs an X server (scripts/test starts Xvfb for it)";
    m_turn.emplace();
    ASSERT_TRUE(m_turn->isHeld()) << "no turn at display " << display;

    m_criticals.clear();
    m_previousLogHandler = g_log_set_default_handler(&DesktopTest::onLog, this);
    queue = std::make_unique<kit::GlibMainQueue>();
    core::MainQueue::setMain(queue.get());
    auto opened = kit::GtkDesktop::open();
    ASSERT_TRUE(opened.has_value()) << opened.error();
    desktop = std::move(*opened);
    // Whatever an earlier test left behind (a pointer over a window, a held button) starts fresh.
    xdotool("mouseup 1");
    xdotool("mousemove 1 1");
    settle();
}

void DesktopTest::TearDown()
{
    if (desktop)
        settle();
    desktop.reset();
    if (queue)
        core::MainQueue::setMain(nullptr);
    queue.reset();
    if (m_previousLogHandler) {
        g_log_set_default_handler(m_previousLogHandler, m_previousLogData);
        m_previousLogHandler = nullptr;
    }
    for (const auto& critical : m_criticals)
        ADD_FAILURE() << "GLib critical: " << critical;
    m_turn.reset();
}

void DesktopTest::onLog(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer data)
{
    auto* self = static_cast<DesktopTest*>(data);
    if (level & G_LOG_LEVEL_CRITICAL)
        self->m_criticals.push_back(std::string(domain ? domain : "") + ": " + (message ? message : ""));
    // Printed as before, so that the output still shows where it came.
    if (self->m_previousLogHandler)
        self->m_previousLogHandler(domain, level, message, self->m_previousLogData);
}

bool DesktopTest::runUntil(const std::function<bool()>& done, double timeout)
{
    // What a test waits for may change outside the loop (the server's pointer, another program's
    // window) and wake nothing here, so it is looked at again at least every few milliseconds.
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
    while (!done()) {
        const double left = std::chrono::duration<double>(deadline - Clock::now()).count();
        if (left <= 0)
            return false;
        queue->runUntil(done, std::min(left, 0.02));
    }
    return true;
}

void DesktopTest::runFor(double seconds)
{
    queue->runUntil([] { return false; }, seconds);
}

void DesktopTest::settle()
{
    // Twice: what the first round handles may ask the server for more. A link that fires at every
    // refresh is ready again soon, so each round stops at the first turn that finds nothing ready rather
    // than waiting for the loop to be quiet; the bound only stops a loop that is never done.
    for (int round = 0; round < 2; ++round) {
        desktop->sync();
        const auto deadline = std::chrono::steady_clock::now() + kPatienceDuration;
        while (g_main_context_pending(nullptr) && std::chrono::steady_clock::now() < deadline)
            g_main_context_iteration(nullptr, FALSE);
    }
}

bool DesktopTest::waitUntilQuiet(const std::function<bool()>& alsoDone, double timeout)
{
    // The server's answers to everything asked so far (events, replies) are in before each look.
    return runUntilLoopIsQuiet(
        [&] {
            desktop->sync();
            return !alsoDone || alsoDone();
        },
        timeout);
}

namespace {

// One turn of the default main context. A loop with a source due sleeps until it is due, for at most
// `busyWaitMs`; one with nothing armed sleeps for at most `quietWaitMs` until something wakes it. Returns
// whether nothing was armed and nothing woke it.
bool takeTurn(int busyWaitMs, int quietWaitMs)
{
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context))
        return false;
    gint priority = 0;
    g_main_context_prepare(context, &priority);
    // A source that is ready makes the timeout 0; -1 means that no source has a time armed.
    gint timeout = -1;
    std::vector<GPollFD> fds(16);
    gint count = 0;
    while (
        (count = g_main_context_query(context, priority, &timeout, fds.data(), static_cast<gint>(fds.size())))
        > static_cast<gint>(fds.size()))
        fds.resize(static_cast<size_t>(count));
    const bool nothingArmed = timeout < 0;
    const gint wait = nothingArmed ? quietWaitMs : std::min(timeout, busyWaitMs);
    g_main_context_get_poll_func(context)(fds.data(), static_cast<guint>(count), std::max(0, wait));
    const bool ready = g_main_context_check(context, priority, fds.data(), count);
    if (ready)
        g_main_context_dispatch(context);
    g_main_context_release(context);
    return nothingArmed && !ready;
}

} // namespace

bool loopTurnWasQuiet(int maxWaitMs)
{
    return takeTurn(maxWaitMs, 0);
}

bool runUntilLoopIsQuiet(const std::function<bool()>& alsoDone, double timeout)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
    auto millisecondsLeft = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count());
    };
    while (millisecondsLeft() > 0) {
        if (!loopTurnWasQuiet(millisecondsLeft()))
            continue;
        if (!alsoDone || alsoDone()) {
            // What alsoDone() looked at may itself have made something ready (an X reply, say).
            if (loopTurnWasQuiet(0))
                return true;
            continue;
        }
        // Quiet, but what alsoDone() waits for is not armed on this loop: sleep until something wakes
        // the loop (another thread's post does) or a short while passes, and look again.
        takeTurn(0, std::min(20, millisecondsLeft()));
    }
    return false;
}

gint PollCounter::poll(GPollFD* fds, guint count, gint timeout)
{
    ++s_polls;
    const gint result = s_original(fds, count, timeout);
    s_log += "poll " + std::to_string(s_polls) + " (timeout " + std::to_string(timeout) + " ms): ";
    if (result == 0) {
        s_log += "timed out\n";
        return result;
    }
    s_log += "woken by";
    for (guint i = 0; i < count; ++i)
        if (fds[i].revents)
            s_log += " fd " + std::to_string(fds[i].fd);
    s_log += "\n";
    return result;
}

bool DesktopTest::xdotool(const std::string& arguments)
{
    const std::string command = "xdotool " + arguments + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

int DesktopTest::rootHeight() const
{
    Display* display = desktop->xdisplay();
    return DisplayHeight(display, DefaultScreen(display));
}

core::Expected<kit::Image, std::string> DesktopTest::captureShown(
    kit::GtkPanel& panel, std::optional<kit::PixelRect> area)
{
    panel.waitUntilPresented();
    return kit::captureScreen(desktop->xdisplay(), area);
}

OtherClient::OtherClient()
    : m_display(XOpenDisplay(nullptr))
{
    if (!m_display)
        return;
    // The program's loop sleeps while nothing of its own happens; what comes to this client must wake
    // it, so that a test waiting for it sees it arrive.
    m_watch = g_unix_fd_add(
        ConnectionNumber(m_display), G_IO_IN,
        [](int, GIOCondition, gpointer data) -> gboolean {
            static_cast<OtherClient*>(data)->drain();
            return G_SOURCE_CONTINUE;
        },
        this);
}

OtherClient::~OtherClient()
{
    if (m_watch)
        g_source_remove(m_watch);
    if (!m_display)
        return;
    for (Window window : m_windows)
        XDestroyWindow(m_display, window);
    XCloseDisplay(m_display);
}

Window OtherClient::openWindow(int x, int y, int width, int height)
{
    const int screen = DefaultScreen(m_display);
    XSetWindowAttributes attributes {};
    attributes.background_pixel = WhitePixel(m_display, screen);
    attributes.event_mask = ButtonPressMask | StructureNotifyMask | VisibilityChangeMask;
    // Placed exactly where asked even if a window manager runs.
    attributes.override_redirect = True;
    const Window window
        = XCreateWindow(m_display, DefaultRootWindow(m_display), x, y, width, height, 0, CopyFromParent,
            InputOutput, CopyFromParent, CWBackPixel | CWEventMask | CWOverrideRedirect, &attributes);
    XMapRaised(m_display, window);
    XSync(m_display, False);
    m_windows.push_back(window);
    return window;
}

void OtherClient::closeWindow(Window window)
{
    XDestroyWindow(m_display, window);
    XSync(m_display, False);
    std::erase(m_windows, window);
}

void OtherClient::takeFocus(Window window)
{
    XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
    XSync(m_display, False);
}

Window OtherClient::focus()
{
    Window focused = None;
    int revert = 0;
    XGetInputFocus(m_display, &focused, &revert);
    return focused;
}

void OtherClient::drain()
{
    XSync(m_display, False);
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == ButtonPress)
            m_presses.push_back(
                { event.xbutton.window, event.xbutton.x, event.xbutton.y, event.xbutton.button });
        else if (event.type == ConfigureRequest)
            m_configureRequests.push_back(event.xconfigurerequest);
        else if (event.type == MapNotify)
            m_mapped.push_back(event.xmap.window);
        else if (event.type == SelectionNotify && event.xselection.requestor == m_requestor) {
            if (event.xselection.property == None) {
                m_clipboardAnswer = std::optional<std::string>();
                continue;
            }
            Atom type = None;
            int format = 0;
            unsigned long count = 0;
            unsigned long remaining = 0;
            unsigned char* data = nullptr;
            XGetWindowProperty(m_display, m_requestor, event.xselection.property, 0, 1 << 20, True,
                AnyPropertyType, &type, &format, &count, &remaining, &data);
            m_clipboardAnswer = std::optional<std::string>(
                data ? std::string(reinterpret_cast<const char*>(data), count) : std::string());
            if (data)
                XFree(data);
        }
    }
}

void OtherClient::setProperty(Window window, const char* name, Atom type, const std::vector<long>& values)
{
    XChangeProperty(m_display, window, XInternAtom(m_display, name, False), type, 32, PropModeReplace,
        reinterpret_cast<const unsigned char*>(values.data()), static_cast<int>(values.size()));
    XSync(m_display, False);
}

void OtherClient::deleteProperty(Window window, const char* name)
{
    XDeleteProperty(m_display, window, XInternAtom(m_display, name, False));
    XSync(m_display, False);
}

bool OtherClient::redirectConfigureRequests()
{
    const Atom check = XInternAtom(m_display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check != None) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0;
        unsigned long remaining = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_display, root(), check, 0, 1, False, AnyPropertyType, &type, &format, &count,
            &remaining, &data);
        if (data)
            XFree(data);
        if (count > 0)
            return false;
    }
    XSelectInput(m_display, root(), SubstructureRedirectMask);
    XSync(m_display, False);
    return true;
}

int OtherClient::answerConfigureRequests(
    const std::function<void(XWindowChanges& changes, unsigned long& mask)>& adjust)
{
    drain();
    const auto requests = std::exchange(m_configureRequests, {});
    for (const auto& request : requests) {
        XWindowChanges changes {};
        changes.x = request.x;
        changes.y = request.y;
        changes.width = request.width;
        changes.height = request.height;
        changes.border_width = request.border_width;
        changes.sibling = request.above;
        changes.stack_mode = request.detail;
        unsigned long mask = request.value_mask;
        adjust(changes, mask);
        XConfigureWindow(m_display, request.window, static_cast<unsigned>(mask), &changes);
    }
    XSync(m_display, False);
    return static_cast<int>(requests.size());
}

namespace {

// While it lives, X errors are ignored: a window of another program may go at any moment while the
// test walks the tree.
class IgnoredXErrors {
public:
    explicit IgnoredXErrors(Display* display)
        : m_display(display)
        , m_previous(XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }))
    {
    }
    ~IgnoredXErrors()
    {
        XSync(m_display, False);
        XSetErrorHandler(m_previous);
    }
    IgnoredXErrors(const IgnoredXErrors&) = delete;
    IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

private:
    Display* m_display;
    XErrorHandler m_previous;
};

} // namespace

std::vector<Window> OtherClient::windowsNamed(const std::string& name)
{
    const IgnoredXErrors ignored(m_display);
    std::vector<Window> found;
    std::vector<Window> pending { root() };
    while (!pending.empty()) {
        const Window window = pending.back();
        pending.pop_back();
        char* title = nullptr;
        if (XFetchName(m_display, window, &title) && title) {
            if (name == title)
                found.push_back(window);
            XFree(title);
        }
        Window rootReturn = None;
        Window parent = None;
        Window* children = nullptr;
        unsigned count = 0;
        if (XQueryTree(m_display, window, &rootReturn, &parent, &children, &count) && children) {
            pending.insert(pending.end(), children, children + count);
            XFree(children);
        }
    }
    return found;
}

Window OtherClient::parentOf(Window window)
{
    const IgnoredXErrors ignored(m_display);
    Window rootReturn = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(m_display, window, &rootReturn, &parent, &children, &count))
        return None;
    if (children)
        XFree(children);
    return parent;
}

std::optional<std::pair<int, int>> OtherClient::centreOnRoot(Window window)
{
    const IgnoredXErrors ignored(m_display);
    XWindowAttributes attributes {};
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XGetWindowAttributes(m_display, window, &attributes)
        || !XTranslateCoordinates(m_display, window, root(), 0, 0, &x, &y, &child))
        return std::nullopt;
    return std::pair { x + attributes.width / 2, y + attributes.height / 2 };
}

bool OtherClient::selectionOwned(const char* selection)
{
    return XGetSelectionOwner(m_display, XInternAtom(m_display, selection, False)) != None;
}

void OtherClient::tellGeometry(Window window, int x, int y, int width, int height)
{
    XConfigureEvent event {};
    event.type = ConfigureNotify;
    event.display = m_display;
    event.event = window;
    event.window = window;
    event.x = x;
    event.y = y;
    event.width = width;
    event.height = height;
    event.above = None;
    event.override_redirect = False;
    XSendEvent(m_display, window, False, StructureNotifyMask, reinterpret_cast<XEvent*>(&event));
    XSync(m_display, False);
}

void OtherClient::requestClipboardText()
{
    if (m_requestor == None) {
        m_requestor = XCreateSimpleWindow(m_display, root(), 0, 0, 1, 1, 0, 0, 0);
        m_windows.push_back(m_requestor);
    }
    m_clipboardAnswer.reset();
    XConvertSelection(m_display, XInternAtom(m_display, "CLIPBOARD", False),
        XInternAtom(m_display, "UTF8_STRING", False), XInternAtom(m_display, "VIDAR_PASTE", False),
        m_requestor, CurrentTime);
    XSync(m_display, False);
}

std::optional<std::optional<std::string>> OtherClient::clipboardAnswer()
{
    drain();
    return m_clipboardAnswer;
}

const std::vector<OtherClient::Press>& OtherClient::presses()
{
    drain();
    return m_presses;
}

bool OtherClient::isMapped(Window window)
{
    drain();
    return std::find(m_mapped.begin(), m_mapped.end(), window) != m_mapped.end();
}

size_t DesktopTest::residentSharedBytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("RssShmem:"))
            return std::stoul(line.substr(9)) * 1024;
    return 0;
}

} // namespace test
