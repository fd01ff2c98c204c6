/*
 * Follows the pointer across the X desktop and tells handlers when it moved. The first monitor
 * opens the connection and starts recording, or timed sampling if recording cannot start; removing
 * the last one stops both. Recorded events are first gathered into the batch fields, and both ways
 * end in pointerAt(), which compares with the last position and calls the handlers whose mask
 * fits.
 */
#include "kit/gtk/X11GlobalEventMonitor.h"

#include <glib.h>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <algorithm>
#include <cmath>
#include <glib-unix.h>

namespace kit {

// Reads the recorded events of one batch into the monitor; Xlib calls it with the monitor as closure.
struct RecordedEvents {
    static void take(char* closure, XRecordInterceptData* data)
    {
        auto* self = reinterpret_cast<X11GlobalEventMonitor*>(closure);
        // data_len counts 4-byte units, so a 32-byte event needs at least 8; the start-of-data
        // notice carries none.
        if (data->category == XRecordFromServer && data->data_len * 4 >= sizeof(xEvent)) {
            const auto* event = reinterpret_cast<const xEvent*>(data->data);
            // The top bit marks an event sent by a client, so it is masked off before the type is
            // compared.
            if ((event->u.u.type & 0x7f) == MotionNotify) {
                self->m_batchMoved = true;
                self->m_batchX = event->u.keyButtonPointer.rootX;
                self->m_batchY = event->u.keyButtonPointer.rootY;
                self->m_batchLeftHeld = (event->u.keyButtonPointer.state & Button1Mask) != 0;
            }
        }
        // The callback owns the data whatever its category, so it is freed on every path.
        XRecordFreeData(data);
    }
};

X11GlobalEventMonitor::X11GlobalEventMonitor(std::string displayName)
    : m_displayName(std::move(displayName))
{
}

X11GlobalEventMonitor::~X11GlobalEventMonitor()
{
    m_timer.reset();
    stopRecording();
    if (m_display)
        XCloseDisplay(m_display);
}

bool X11GlobalEventMonitor::open()
{
    if (m_display)
        return true;
    // A failed connection is not tried again for the life of the object.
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
    if (!m_recordDisplay && !m_timer) {
        // Forgets the old position, so the sample() below sets the starting point without calling
        // a handler.
        m_havePointer = false;
        if (startRecording())
            sample();
        else
            startSampling();
    }
    return id;
}

void X11GlobalEventMonitor::removeMonitor(uint64_t id)
{
    std::erase_if(m_monitors, [id](const Monitor& monitor) { return monitor.id == id; });
    // Nobody listens: the pointer is no longer followed.
    if (m_monitors.empty()) {
        m_timer.reset();
        stopRecording();
    }
}

bool X11GlobalEventMonitor::startRecording()
{
    int major = 0;
    int minor = 0;
    if (!XRecordQueryVersion(m_display, &major, &minor))
        return false;
    m_recordDisplay = XOpenDisplay(m_displayName.c_str());
    if (!m_recordDisplay)
        return false;
    // Only the pointer's device events: the monitor has no business with anybody's keys.
    XRecordRange* range = XRecordAllocRange();
    if (!range) {
        stopRecording();
        return false;
    }
    range->device_events.first = ButtonPress;
    range->device_events.last = MotionNotify;
    XRecordClientSpec clients = XRecordAllClients;
    m_recordContext = XRecordCreateContext(m_display, 0, &clients, 1, &range, 1);
    XFree(range);
    // The context is made on m_display but enabled on m_recordDisplay; the round trip makes sure
    // the server knows it before the other connection names it.
    XSync(m_display, False);
    if (!m_recordContext
        || !XRecordEnableContextAsync(
            m_recordDisplay, m_recordContext, &RecordedEvents::take, reinterpret_cast<char*>(this))) {
        stopRecording();
        return false;
    }
    XFlush(m_recordDisplay);
    m_recordWatch.reset(g_unix_fd_add(
        ConnectionNumber(m_recordDisplay), G_IO_IN,
        [](gint, GIOCondition, gpointer data) -> gboolean {
            static_cast<X11GlobalEventMonitor*>(data)->readRecorded();
            return G_SOURCE_CONTINUE;
        },
        this));
    return true;
}

void X11GlobalEventMonitor::stopRecording()
{
    // The watch goes before the connection is closed, so the loop does not poll a closed
    // descriptor.
    m_recordWatch.reset();
    // Disabling goes through m_display, as m_recordDisplay is taken up by the data stream.
    if (m_recordContext && m_display) {
        XRecordDisableContext(m_display, m_recordContext);
        XRecordFreeContext(m_display, m_recordContext);
        XSync(m_display, False);
    }
    m_recordContext = 0;
    // The recording connection goes with its context, so a later monitor starts from a clean one.
    if (m_recordDisplay) {
        XCloseDisplay(m_recordDisplay);
        m_recordDisplay = nullptr;
    }
}

void X11GlobalEventMonitor::readRecorded()
{
    m_batchMoved = false;
    XRecordProcessReplies(m_recordDisplay);
    // Handlers run only after XRecordProcessReplies() has returned, because one that removes the
    // last monitor closes m_recordDisplay, which that call is still using.
    if (m_batchMoved)
        pointerAt(m_batchX, m_batchY, m_batchLeftHeld);
}

void X11GlobalEventMonitor::startSampling()
{
    // 1/60 s is 16.67 ms, which rounds to 17.
    auto interval = static_cast<unsigned>(std::lround(sampleInterval * 1000));
    m_timer.reset(g_timeout_add(
        interval,
        [](gpointer data) -> gboolean {
            static_cast<X11GlobalEventMonitor*>(data)->sample();
            return G_SOURCE_CONTINUE;
        },
        this));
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
    // False means the pointer is on another screen, so the last position stands.
    if (!XQueryPointer(m_display, root, &rootReturn, &child, &x, &y, &windowX, &windowY, &state))
        return;
    pointerAt(x, y, (state & Button1Mask) != 0);
}

void X11GlobalEventMonitor::pointerAt(int x, int y, bool leftHeld)
{
    // The first position heard only tells where the pointer is.
    bool moved = m_havePointer && (x != m_x || y != m_y);
    m_havePointer = true;
    m_x = x;
    m_y = y;
    if (!moved)
        return;
    MonitoredEvent event = leftHeld ? MonitoredEvent::leftMouseDragged : MonitoredEvent::mouseMoved;
    // A handler may add or remove monitors, or let this monitor go with the one who owns it.
    auto monitors = m_monitors;
    // Only the copy and the local event are used from here on, so no member may be read once a
    // handler has run. A monitor removed by an earlier handler still hears this event.
    for (const auto& monitor : monitors) {
        if (monitor.mask.contains(event) && monitor.handler)
            monitor.handler(event);
    }
}

} // namespace kit
