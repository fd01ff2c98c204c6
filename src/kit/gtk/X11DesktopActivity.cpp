#include "kit/gtk/X11DesktopActivity.h"

#include "kit/gtk/X11IdleQuery.h"

#include <gdk/gdkx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>
#include <vector>

namespace kit {

namespace {

// Xlib's default answer to an X error ends the process; a window can vanish between the question
// which window is active and the question of its class, so errors here are caught and ignored.
class ErrorTrap {
public:
    explicit ErrorTrap(Display* display)
        : m_display(gdk_x11_lookup_xdisplay(display))
    {
        if (m_display)
            gdk_x11_display_error_trap_push(m_display);
    }
    ~ErrorTrap()
    {
        if (m_display)
            gdk_x11_display_error_trap_pop_ignored(m_display);
    }
    ErrorTrap(const ErrorTrap&) = delete;
    ErrorTrap& operator=(const ErrorTrap&) = delete;

private:
    GdkDisplay* m_display;
};

// A window property's raw items, or nothing when it is missing, of another type or format, or the
// window is gone.
std::vector<unsigned char> propertyBytes(
    Display* display, Window window, Atom property, Atom type, int format)
{
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    int status = BadImplementation;
    {
        ErrorTrap trap(display);
        status = XGetWindowProperty(display, window, property, 0, 1024, False, type, &actualType,
            &actualFormat, &count, &remaining, &data);
    }
    std::vector<unsigned char> bytes;
    if (status == Success && data && actualType == type && actualFormat == format) {
        // Xlib hands 32-bit items out as longs.
        const size_t itemSize = format == 32 ? sizeof(long) : static_cast<size_t>(format / 8);
        bytes.assign(data, data + count * itemSize);
    }
    if (data)
        XFree(data);
    return bytes;
}

void appendLatin1AsUtf8(std::string& out, std::string_view latin1)
{
    for (unsigned char c : latin1) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
}

} // namespace

X11DesktopActivity::X11DesktopActivity(Display* display)
    : m_display(display)
{
    int eventBase = 0;
    int errorBase = 0;
    m_hasScreenSaverExtension = XScreenSaverQueryExtension(display, &eventBase, &errorBase);
    m_activeWindowAtom = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
}

X11DesktopActivity::~X11DesktopActivity() = default;

double X11DesktopActivity::idleSeconds() const
{
    if (!m_hasScreenSaverExtension)
        return 0;
    if (!m_idleQueryTried) {
        m_idleQueryTried = true;
        m_idleQuery = X11IdleQuery::open(DisplayString(m_display));
    }
    if (m_idleQuery) {
        if (auto seconds = m_idleQuery->idleSeconds())
            return *seconds;
        // The connection of its own is gone: the desktop's serves from now on.
        m_idleQuery.reset();
    }
    return idleSecondsNow();
}

double X11DesktopActivity::idleSecondsNow() const
{
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (!info)
        return 0;
    double seconds = 0;
    if (XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), info))
        seconds = static_cast<double>(info->idle) / 1000.0;
    XFree(info);
    return seconds;
}

std::optional<std::string> X11DesktopActivity::frontApplicationIdentifier() const
{
    const auto active
        = propertyBytes(m_display, DefaultRootWindow(m_display), m_activeWindowAtom, XA_WINDOW, 32);
    if (active.size() < sizeof(long))
        return std::nullopt;
    long window = 0;
    std::copy(active.begin(), active.begin() + sizeof(long), reinterpret_cast<unsigned char*>(&window));
    if (window == None)
        return std::nullopt;
    const auto wmClass = propertyBytes(m_display, static_cast<Window>(window), XA_WM_CLASS, XA_STRING, 8);
    return identifierFromClassProperty(
        std::string_view(reinterpret_cast<const char*>(wmClass.data()), wmClass.size()));
}

std::optional<std::string> X11DesktopActivity::identifierFromClassProperty(std::string_view bytes)
{
    // Instance name, then class name; a missing last NUL still ends the string.
    const size_t firstEnd = bytes.find('\0');
    const std::string_view instance = bytes.substr(0, firstEnd);
    std::string_view className;
    if (firstEnd != std::string_view::npos) {
        const std::string_view rest = bytes.substr(firstEnd + 1);
        className = rest.substr(0, rest.find('\0'));
    }
    if (instance.empty() && className.empty())
        return std::nullopt;
    std::string identifier;
    appendLatin1AsUtf8(identifier, instance);
    if (!instance.empty() && !className.empty())
        identifier += '.';
    appendLatin1AsUtf8(identifier, className);
    return identifier;
}

} // namespace kit
