/*
 * Reads the monitor layout, panel reservations and refresh rates from the X server into one cached
 * snapshot, from which the public getters answer. X events pass through a GDK filter that drops
 * the snapshot at once and queues a single check on the main loop. The check reads the layout
 * again and compares it with the list last announced before calling onScreensChanged. Reading is
 * lazy, so a getter called between the event and the check already sees the new layout.
 */
#include "kit/gtk/X11Screens.h"

#include <gdk/gdk.h>
#include <gdk/gdkx.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <algorithm>
#include <cstring>

namespace kit {

namespace {

// The 32-bit items of a window property (Xlib hands them out as longs), or nothing when the
// property is missing, of another type or the window is gone.
std::vector<long> longProperty(Display* display, Window window, Atom property, Atom type)
{
    // Client windows can vanish between being listed and being read. The trap keeps the resulting
    // BadWindow from reaching Xlib's default handler, which would end the program.
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    GdkDisplay* gdkDisplay = gdk_x11_lookup_xdisplay(display);
    if (gdkDisplay)
        gdk_x11_display_error_trap_push(gdkDisplay);
    const int status = XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType,
        &actualFormat, &count, &remaining, &data);
    if (gdkDisplay)
        gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    std::vector<long> values;
    // A property of another type still returns Success, only without items, so the type has to be
    // checked as well as the status.
    if (status == Success && data && actualType == type && actualFormat == 32) {
        const long* items = reinterpret_cast<const long*>(data);
        values.assign(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

// The raw EDID bytes of an output, or an empty vector when it has none. The length of 1024 counts
// 32-bit units, so up to 4096 bytes are read.
std::vector<uint8_t> edidOf(Display* display, RROutput output)
{
    static Atom edidAtom = None;
    if (edidAtom == None)
        edidAtom = XInternAtom(display, RR_PROPERTY_RANDR_EDID, False);
    Atom actualType = None;
    int actualFormat = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::vector<uint8_t> bytes;
    if (XRRGetOutputProperty(display, output, edidAtom, 0, 1024, False, False, AnyPropertyType, &actualType,
            &actualFormat, &count, &remaining, &data)
            == Success
        && data && actualFormat == 8)
        bytes.assign(data, data + count);
    if (data)
        XFree(data);
    return bytes;
}

// What RandR tells about one output. Fields stay empty when unknown, and readSnapshot() fills in
// the substitutes.
struct OutputFacts {
    std::string name;
    std::vector<uint8_t> edid;
    std::optional<double> refreshRate;
};

OutputFacts factsOf(Display* display, XRRScreenResources* resources, RROutput output)
{
    OutputFacts facts;
    if (!resources)
        return facts;
    XRROutputInfo* info = XRRGetOutputInfo(display, resources, output);
    if (!info)
        return facts;
    facts.name.assign(info->name, info->nameLen);
    // An output without a CRTC is not being driven and has no current mode, so the refresh rate
    // stays unset.
    if (info->crtc) {
        if (XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, info->crtc)) {
            for (int i = 0; i < resources->nmode; ++i) {
                const XRRModeInfo& mode = resources->modes[i];
                if (mode.id != crtc->mode)
                    continue;
                facts.refreshRate = refreshRateOfMode(mode.dotClock, mode.hTotal, mode.vTotal,
                    mode.modeFlags & RR_Interlace, mode.modeFlags & RR_DoubleScan);
            }
            XRRFreeCrtcInfo(crtc);
        }
    }
    XRRFreeOutputInfo(info);
    facts.edid = edidOf(display, output);
    return facts;
}

std::string atomName(Display* display, Atom atom)
{
    // Asking the server to name None would raise a BadAtom error.
    if (atom == None)
        return {};
    char* name = XGetAtomName(display, atom);
    std::string text = name ? name : "";
    if (name)
        XFree(name);
    return text;
}

// One factor for the whole desktop, taken from GDK's first monitor and never below 1. It is 1 when
// there is no display or monitor.
double desktopScale()
{
    GdkDisplay* display = gdk_display_get_default();
    GdkMonitor* monitor = display ? gdk_display_get_monitor(display, 0) : nullptr;
    return monitor ? std::max(1, gdk_monitor_get_scale_factor(monitor)) : 1;
}

} // namespace

// Nested in the class so that the plain function GDK calls can reach the private handle().
struct X11Screens::EventFilter {
    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent* event, gpointer self);
};

X11Screens::X11Screens(Display* display)
    : m_display(display)
{
    int errorBase = 0;
    // From here on, -1 means there is no RandR: its requests are skipped and its event numbers are
    // not compared.
    if (!XRRQueryExtension(m_display, &m_randrEventBase, &errorBase))
        m_randrEventBase = -1;
    // Our connection's interest in the root window is shared with GTK's; add to it, never replace it.
    const Window root = DefaultRootWindow(m_display);
    XWindowAttributes attributes {};
    XGetWindowAttributes(m_display, root, &attributes);
    XSelectInput(m_display, root, attributes.your_event_mask | PropertyChangeMask | StructureNotifyMask);
    if (m_randrEventBase >= 0)
        XRRSelectInput(m_display, root,
            RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask
                | RROutputPropertyNotifyMask);
    m_workAreaAtom = XInternAtom(m_display, "_NET_WORKAREA", False);
    m_clientListAtom = XInternAtom(m_display, "_NET_CLIENT_LIST", False);
    m_currentDesktopAtom = XInternAtom(m_display, "_NET_CURRENT_DESKTOP", False);
    // A null window makes the filter see events for all windows, the root included.
    gdk_window_add_filter(nullptr, &EventFilter::filter, this);
    // Taken after the events were selected, so a change during this first read still brings a
    // notification. It is the baseline for later checks, so construction itself announces nothing.
    m_announced = snapshot().screens;
}

X11Screens::~X11Screens()
{
    // GDK matches the function and data pair given when the filter was added. Both the filter and
    // a queued check hold a bare pointer to this object, so neither may outlive it.
    gdk_window_remove_filter(nullptr, &EventFilter::filter, this);
    m_checkSource.reset();
}

GdkFilterReturn X11Screens::EventFilter::filter(GdkXEvent* xevent, GdkEvent*, gpointer self)
{
    static_cast<X11Screens*>(self)->handle(*reinterpret_cast<XEvent*>(xevent));
    // GTK needs these events too, so the filter only watches and swallows none.
    return GDK_FILTER_CONTINUE;
}

void X11Screens::handle(const XEvent& event)
{
    const Window root = DefaultRootWindow(m_display);
    bool changed = false;
    if (event.type == PropertyNotify && event.xproperty.window == root) {
        const Atom atom = event.xproperty.atom;
        changed = atom == m_workAreaAtom || atom == m_clientListAtom || atom == m_currentDesktopAtom;
    } else if (event.type == ConfigureNotify && event.xconfigure.window == root) {
        changed = true;
    } else if (m_randrEventBase >= 0
        && (event.type == m_randrEventBase + RRScreenChangeNotify
            || event.type == m_randrEventBase + RRNotify)) {
        changed = true;
    }
    if (changed) {
        // Dropped right away rather than in the check, so nobody reads the old layout in between.
        m_snapshot.reset();
        scheduleCheck();
    }
}

void X11Screens::scheduleCheck()
{
    // One queued check covers the whole burst: ten events before the main loop turns lead to one
    // comparison.
    if (m_checkSource)
        return;
    m_checkSource.reset(g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) {
            auto* self = static_cast<X11Screens*>(data);
            // Returning G_SOURCE_REMOVE ends the source, so its id is given up first. This also
            // lets an event handled during the callback queue a new check.
            self->m_checkSource.release();
            self->checkForChanges();
            return G_SOURCE_REMOVE;
        },
        this, nullptr));
}

void X11Screens::checkForChanges()
{
    const std::vector<Screen>& current = snapshot().screens;
    if (current == m_announced)
        return;
    // Copied before the callback, since current points into the snapshot, which the callback may
    // drop through invalidate().
    m_announced = current;
    if (onScreensChanged)
        onScreensChanged();
}

// Queues no check, so this call alone does not lead to onScreensChanged. The server's own
// notification still does, as m_announced is left as it was.
void X11Screens::invalidate()
{
    m_snapshot.reset();
}

// The reference lasts only until the snapshot is next dropped; callers that keep the data must
// copy it.
const X11Screens::Snapshot& X11Screens::snapshot() const
{
    if (!m_snapshot)
        m_snapshot = readSnapshot();
    return *m_snapshot;
}

// Gathers the monitors and puts the main one first, then collects the reservations, and last
// converts everything to points. The order matters: the coordinate space is built from the first
// monitor.
X11Screens::Snapshot X11Screens::readSnapshot() const
{
    const Window root = DefaultRootWindow(m_display);
    const int rootWidth = DisplayWidth(m_display, DefaultScreen(m_display));
    const int rootHeight = DisplayHeight(m_display, DefaultScreen(m_display));
    const double scale = desktopScale();

    struct Monitor {
        std::string name;
        PixelRect rect;
        bool primary { false };
        std::optional<RROutput> output;
    };
    std::vector<Monitor> monitors;
    if (m_randrEventBase >= 0) {
        int count = 0;
        if (XRRMonitorInfo* infos = XRRGetMonitors(m_display, root, True, &count)) {
            for (int i = 0; i < count; ++i) {
                const XRRMonitorInfo& info = infos[i];
                Monitor monitor { atomName(m_display, info.name), { info.x, info.y, info.width, info.height },
                    info.primary != 0, std::nullopt };
                // A monitor may span several outputs; the first one supplies the refresh rate and
                // identity.
                if (info.noutput > 0)
                    monitor.output = info.outputs[0];
                if (!monitor.rect.isEmpty())
                    monitors.push_back(std::move(monitor));
            }
            XRRFreeMonitors(infos);
        }
    }
    // Without RandR or a usable monitor the whole root window counts as one screen, so the list is
    // never empty and front() below is valid.
    if (monitors.empty())
        monitors.push_back({ "screen", { 0, 0, rootWidth, rootHeight }, true, std::nullopt });
    // The primary monitor leads, as the display the desktop's origin belongs to. Without one, the
    // monitor of a real output at the root's top-left corner stands in, so that a monitor added by hand
    // (which the server may list first) does not move the origin.
    auto primary = std::find_if(monitors.begin(), monitors.end(), [](const Monitor& m) { return m.primary; });
    // A 1920x1080 monitor at 0,0 covers the root's corner pixel; one at 1920,0 does not.
    auto atOrigin = [](const Monitor& m) {
        return m.rect.x <= 0 && m.rect.y <= 0 && m.rect.maxX() > 0 && m.rect.maxY() > 0;
    };
    if (primary == monitors.end())
        primary = std::find_if(
            monitors.begin(), monitors.end(), [&](const Monitor& m) { return m.output && atOrigin(m); });
    if (primary == monitors.end())
        primary = std::find_if(monitors.begin(), monitors.end(), atOrigin);
    if (primary == monitors.end())
        primary = monitors.begin();
    // Brings the chosen monitor to the front and keeps the others in order: A, B, C with C chosen
    // becomes C, A, B.
    std::rotate(monitors.begin(), primary, primary + 1);

    std::vector<Strut> struts;
    const Atom partialAtom = XInternAtom(m_display, "_NET_WM_STRUT_PARTIAL", False);
    const Atom strutAtom = XInternAtom(m_display, "_NET_WM_STRUT", False);
    for (long client :
        longProperty(m_display, root, XInternAtom(m_display, "_NET_CLIENT_LIST", False), XA_WINDOW)) {
        std::vector<long> values = longProperty(m_display, client, partialAtom, XA_CARDINAL);
        // The partial form has 12 values. A window without it may still set the older property,
        // which has only the four edge widths.
        if (values.size() < 12)
            values = longProperty(m_display, client, strutAtom, XA_CARDINAL);
        if (values.size() > 12)
            values.resize(12);
        for (const Strut& strut : strutsFromProperty(values, rootWidth, rootHeight))
            struts.push_back(strut);
    }
    std::optional<PixelRect> workArea;
    const std::vector<long> areas
        = longProperty(m_display, root, XInternAtom(m_display, "_NET_WORKAREA", False), XA_CARDINAL);
    const std::vector<long> desktop
        = longProperty(m_display, root, XInternAtom(m_display, "_NET_CURRENT_DESKTOP", False), XA_CARDINAL);
    // A missing or negative desktop number counts as the first desktop.
    const size_t index = desktop.empty() ? 0 : static_cast<size_t>(std::max(0L, desktop[0]));
    // Each desktop has four values: x, y, width, height. Desktop 1 needs at least 8 values and
    // uses items 4 to 7; with fewer, the work area stays unset.
    if (areas.size() >= 4 * (index + 1)) {
        const long* area = &areas[4 * index];
        workArea = PixelRect { static_cast<int>(area[0]), static_cast<int>(area[1]),
            static_cast<int>(area[2]), static_cast<int>(area[3]) };
    }

    Snapshot snapshot;
    snapshot.space = ScreenSpace(monitors.front().rect, scale);
    // The Current variant returns what the server already knows, without the slow probing of the
    // outputs that XRRGetScreenResources may cause.
    XRRScreenResources* resources
        = m_randrEventBase >= 0 ? XRRGetScreenResourcesCurrent(m_display, root) : nullptr;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const Monitor& monitor = monitors[i];
        OutputFacts facts;
        if (monitor.output)
            facts = factsOf(m_display, resources, *monitor.output);
        Screen screen;
        screen.name = monitor.name;
        screen.frame = snapshot.space.rectFromPixels(monitor.rect);
        screen.visibleFrame
            = snapshot.space.rectFromPixels(visibleArea(monitor.rect, i == 0, struts, workArea));
        screen.backingScaleFactor = scale;
        screen.refreshRate = facts.refreshRate.value_or(60.0);
        screen.displayUUID = displayUUID(facts.edid, facts.name.empty() ? monitor.name : facts.name);
        snapshot.screens.push_back(std::move(screen));
    }
    if (resources)
        XRRFreeScreenResources(resources);
    return snapshot;
}

std::vector<Screen> X11Screens::screens() const
{
    return snapshot().screens;
}

// The first screen is the main one because readSnapshot() rotated it there.
std::optional<Screen> X11Screens::mainScreen() const
{
    const auto& all = snapshot().screens;
    if (all.empty())
        return std::nullopt;
    return all.front();
}

ScreenSpace X11Screens::space() const
{
    return snapshot().space;
}

std::optional<Screen> X11Screens::screenShowing(const Rect& rect) const
{
    std::optional<Screen> best;
    double bestArea = 0;
    for (const Screen& screen : snapshot().screens) {
        const Rect overlap = screen.frame.intersection(rect.standardized());
        const double area = overlap.width() * overlap.height();
        // Strictly greater, so a tie stays with the earlier screen and a rectangle that only
        // touches an edge, with area 0, picks none. Overlaps of 30x50 and 70x50 give 1500 and
        // 3500, and the second screen wins.
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

} // namespace kit
