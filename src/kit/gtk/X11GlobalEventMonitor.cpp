#include "kit/gtk/X11GlobalEventMonitor.h"

#include <glib.h>

#include <X11/Xlib.h>
#include <algorithm>
#include <cmath>

namespace kit {

X11GlobalEventMonitor::X11GlobalEventMonitor(std::string displayName)
    : m_displayName(std::move(displayName))
{
}

X11GlobalEventMonitor::~X11GlobalEventMonitor()
{
    m_timer.reset();
    if (m_display)
        XCloseDisplay(m_display);
}

bool X11GlobalEventMonitor::open()
{
    if (m_display)
        return true;
    if (m_openFailed)
        return false;
    m_display = XOpenDisplay(m_displayName.c_str());
    m_openFailed = !m_display;
    return m_display != nullptr;
}

std::optional<uint64_t> X11GlobalEventMonitor::addMonitor(
    EventMask mask, std::function<void(MonitoredEvent)> handler)
{
    if (!open())
        return std::nullopt;
    uint64_t id = m_nextId++;
    m_monitors.push_back({ id, mask, std::move(handler) });
    if (!m_timer) {
        m_havePointer = false;
        auto interval = static_cast<unsigned>(std::lround(sampleInterval * 1000));
        m_timer.reset(g_timeout_add(
            interval,
            [](gpointer data) -> gboolean {
                static_cast<X11GlobalEventMonitor*>(data)->sample();
                return G_SOURCE_CONTINUE;
            },
            this));
    }
    return id;
}

void X11GlobalEventMonitor::removeMonitor(uint64_t id)
{
    std::erase_if(m_monitors, [id](const Monitor& monitor) { return monitor.id == id; });
    // Nobody listens: the pointer is no longer sampled.
    if (m_monitors.empty())
        m_timer.reset();
}

void X11GlobalEventMonitor::sample()
{
    if (!m_display)
        return;
    ::Window root = DefaultRootWindow(m_display);
    ::Window rootReturn = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    int windowX = 0;
    int windowY = 0;
    unsigned state = 0;
    if (!XQueryPointer(m_display, root, &rootReturn, &child, &x, &y, &windowX, &windowY, &state))
        return;
    bool moved = m_havePointer && (x != m_x || y != m_y);
    m_havePointer = true;
    m_x = x;
    m_y = y;
    if (!moved)
        return;
    MonitoredEvent event
        = (state & Button1Mask) ? MonitoredEvent::leftMouseDragged : MonitoredEvent::mouseMoved;
    // A handler may add or remove monitors, or let this monitor go with the one who owns it.
    auto monitors = m_monitors;
    for (const auto& monitor : monitors) {
        if (monitor.mask.contains(event) && monitor.handler)
            monitor.handler(event);
    }
}

} // namespace kit
