/*
 * Finds another process's window on the X server, counts the bursts of drawing in it and sends
 * pointer motion, all over one connection that open() makes once it has found both extensions. The
 * window id that waitForWindow() returns is what the caller passes to geometry(), isViewable() and
 * watch(). watch() has to come before countFrames(), because it creates the damage object whose
 * events are counted there. The time of the last drawing is kept between calls of countFrames(),
 * so a frame that straddles two calls is not counted twice.
 */
#include "WindowWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <chrono>
#include <poll.h>
#include <thread>
#include <utility>

namespace bench {

namespace {

// Drawings closer together than this belong to one frame; frames are at least 16 ms apart.
constexpr double kSameFrame = 0.005;

// The steady clock does not jump when the system time is set, so deadlines and frame gaps stay
// true.
double monotonicSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::optional<long> windowPid(Display* display, Window window)
{
    // A window without the property, or one already gone, gives an empty result.
    const Atom property = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(
            display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data)
            != Success
        || !data)
        return std::nullopt;
    std::optional<long> pid;
    // Xlib hands format 32 items back as an array of long, even where long has 64 bits, hence the
    // cast. A property of another type comes back with no items, which the count test turns away.
    if (format == 32 && count == 1)
        pid = *reinterpret_cast<long*>(data);
    XFree(data);
    return pid;
}

// The windows watched belong to other processes and go away with them (their damage objects too), so a
// request about one that is gone fails; that is no fault of the bench.
int ignoreError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

std::optional<WindowWatch> WindowWatch::open(std::string& error)
{
    WindowWatch watch;
    // The handler is global to the process. Xlib's default one ends the program on the first
    // failed request, such as one about a window that has just closed.
    XSetErrorHandler(&ignoreError);
    watch.m_display = XOpenDisplay(nullptr);
    if (!watch.m_display) {
        error = "cannot open the X display DISPLAY names";
        return std::nullopt;
    }
    int damageError = 0, major = 0, minor = 0, eventBase = 0, errorBase = 0;
    // Stores the extension's first event number, to which countFrames() adds XDamageNotify to
    // recognise its events. From here on an early return closes the connection through the
    // destructor.
    if (!XDamageQueryExtension(watch.m_display, &watch.m_damageEvent, &damageError)) {
        error = "the X server has no DAMAGE extension";
        return std::nullopt;
    }
    if (!XTestQueryExtension(watch.m_display, &eventBase, &errorBase, &major, &minor)) {
        error = "the X server has no XTEST extension";
        return std::nullopt;
    }
    return watch;
}

// The source is left without a display, so its destructor does nothing and the connection is
// closed once.
WindowWatch::WindowWatch(WindowWatch&& other) noexcept
    : m_display(std::exchange(other.m_display, nullptr))
    , m_damageEvent(other.m_damageEvent)
    , m_damage(std::exchange(other.m_damage, 0))
{
}

WindowWatch::~WindowWatch()
{
    if (!m_display)
        return;
    // The damage object goes first, while the connection it belongs to is still open.
    if (m_damage)
        XDamageDestroy(m_display, m_damage);
    XCloseDisplay(m_display);
}

std::optional<unsigned long> WindowWatch::waitForWindow(pid_t pid, double seconds)
{
    const double deadline = monotonicSeconds() + seconds;
    while (monotonicSeconds() < deadline) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        std::optional<unsigned long> best;
        long bestArea = 0;
        if (XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; ++i) {
                XWindowAttributes attributes;
                // A window can vanish between the tree query and this call; it is skipped like a
                // hidden or input-only one.
                if (!XGetWindowAttributes(m_display, children[i], &attributes)
                    || attributes.map_state != IsViewable || attributes.c_class != InputOutput)
                    continue;
                // An empty pid never equals a number, so windows that do not state their process
                // are passed over.
                if (windowPid(m_display, children[i]) != pid)
                    continue;
                const long area = static_cast<long>(attributes.width) * attributes.height;
                if (area > bestArea) {
                    bestArea = area;
                    best = children[i];
                }
            }
            if (children)
                XFree(children);
        }
        // The shelf is much larger than the status icon's fallback window.
        if (best && bestArea > 64 * 64)
            return best;
        // A window of 64 by 64 has an area of 4096, which is not above the limit, so the search
        // repeats until the deadline.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return std::nullopt;
}

std::optional<WindowWatch::Geometry> WindowWatch::geometry(unsigned long window)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(m_display, window, &attributes))
        return std::nullopt;
    int x = 0, y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent window; translating the origin (0, 0)
    // gives it relative to the root.
    XTranslateCoordinates(m_display, window, DefaultRootWindow(m_display), 0, 0, &x, &y, &child);
    return Geometry { x, y, attributes.width, attributes.height };
}

bool WindowWatch::isViewable(unsigned long window)
{
    XWindowAttributes attributes;
    return XGetWindowAttributes(m_display, window, &attributes) && attributes.map_state == IsViewable;
}

void WindowWatch::watch(unsigned long window)
{
    if (m_damage)
        XDamageDestroy(m_display, m_damage);
    // In this mode the server reports once when the damaged region stops being empty, then stays
    // silent until countFrames() empties it.
    m_damage = XDamageCreate(m_display, window, XDamageReportNonEmpty);
    // Waits until the server has handled the request, so a drawing made after watch() returns is
    // not missed.
    XSync(m_display, False);
    m_lastDrawing = 0;
}

long WindowWatch::countFrames(double seconds)
{
    long frames = 0;
    const double deadline = monotonicSeconds() + seconds;
    pollfd connection { ConnectionNumber(m_display), POLLIN, 0 };
    while (true) {
        while (XPending(m_display)) {
            XEvent event;
            XNextEvent(m_display, &event);
            if (event.type != m_damageEvent + XDamageNotify)
                continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            // Events of a damage object destroyed by a later watch() may still be in the queue.
            if (damage.damage != m_damage)
                continue;
            // Empties the region; without this the server would send no further event for the
            // window.
            XDamageSubtract(m_display, m_damage, None, None);
            const double now = monotonicSeconds();
            // The gap runs from the last drawing, not from the frame's first. Drawings handled at
            // 100, 102 and 118 ms make two frames: 2 ms is within the limit, 16 ms is beyond it.
            if (now - m_lastDrawing > kSameFrame)
                ++frames;
            m_lastDrawing = now;
        }
        XFlush(m_display);
        const double left = deadline - monotonicSeconds();
        if (left <= 0)
            return frames;
        // Rounds the wait up: with 0.4 ms left it sleeps 1 ms, where 0 would make the loop spin.
        // The result is not needed, as the loop looks at both the queue and the deadline again.
        poll(&connection, 1, static_cast<int>(left * 1000) + 1);
    }
}

void WindowWatch::movePointer(int x, int y)
{
    // Screen -1 means the one the pointer is on, and CurrentTime is 0, here a delay of no
    // milliseconds.
    XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
    XSync(m_display, False);
}

void WindowWatch::nudgePointer()
{
    XTestFakeRelativeMotionEvent(m_display, -1, 0, CurrentTime);
    XTestFakeRelativeMotionEvent(m_display, 1, 0, CurrentTime);
    XSync(m_display, False);
}

int WindowWatch::screenWidth() const
{
    return DisplayWidth(m_display, DefaultScreen(m_display));
}

int WindowWatch::screenHeight() const
{
    return DisplayHeight(m_display, DefaultScreen(m_display));
}

} // namespace bench
