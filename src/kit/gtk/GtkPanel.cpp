#include "kit/gtk/GtkPanel.h"

#include "core/MainQueue.h"
#include "kit/CairoHandles.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/X11SharedImage.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xrandr.h>
#include <X11/extensions/shape.h>
#include <algorithm>
#include <cairo-xlib.h>
#include <cmath>
#include <string_view>
#include <sys/mman.h>
#include <vector>

namespace kit {

namespace {

// The change checker runs after the display links of the program and the evaluation of animations, so
// a change made in a tick is drawn in the same refresh, and well before GTK paints.
constexpr int kContentCheckPriority = FrameStage::draw;
// Frames asked for and not yet confirmed by the server; more than this many in flight means the server
// is not answering, and the oldest are forgotten.
constexpr size_t kMaximumPendingFrames = 16;
// How long a geometry that answers no frame asked for waits for the answer to the latest one.
constexpr int64_t kAnswerTimeoutMicroseconds = 250'000;
// How long after the last update layers kept a fraction of a pixel off their place are drawn in place:
// longer than the gap between two frames of the animation under way (half as long again, so that frames
// at 3 a second, the owner-idle rate, do not each bring a settling frame of their own), at least 0.2 s
// and at most a second, short enough not to be noticed.
constexpr int64_t kSettleMinimumMicroseconds = 200'000;
// Frames closer than this (40 a second and more) are drawn at every frame while anything moves.
constexpr int64_t kSmoothFrameGapMicroseconds = 25'000;
constexpr int64_t kSettleMaximumMicroseconds = 1'000'000;

double mediaNow()
{
    return static_cast<double>(g_get_monotonic_time()) / 1e6;
}

ModifierFlags modifiersOf(unsigned state)
{
    ModifierFlags flags;
    if (state & GDK_SHIFT_MASK)
        flags = flags.with(Modifier::shift);
    if (state & GDK_CONTROL_MASK)
        flags = flags.with(Modifier::control);
    if (state & GDK_MOD1_MASK)
        flags = flags.with(Modifier::option);
    if (state & (GDK_MOD4_MASK | GDK_SUPER_MASK))
        flags = flags.with(Modifier::command);
    if (state & GDK_LOCK_MASK)
        flags = flags.with(Modifier::capsLock);
    return flags;
}

std::optional<MouseButton> buttonOf(unsigned button)
{
    switch (button) {
    case 1:
        return MouseButton::left;
    case 2:
        return MouseButton::middle;
    case 3:
        return MouseButton::right;
    default:
        return std::nullopt;
    }
}

std::optional<MouseButton> lowestHeldButton(unsigned state)
{
    if (state & GDK_BUTTON1_MASK)
        return MouseButton::left;
    if (state & GDK_BUTTON3_MASK)
        return MouseButton::right;
    if (state & GDK_BUTTON2_MASK)
        return MouseButton::middle;
    return std::nullopt;
}

Key keyOf(guint keyval)
{
    switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
        return Key::enter;
    case GDK_KEY_Escape:
        return Key::escape;
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab:
        return Key::tab;
    case GDK_KEY_BackSpace:
        return Key::backspace;
    case GDK_KEY_Delete:
    case GDK_KEY_KP_Delete:
        return Key::deleteForward;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
        return Key::left;
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
        return Key::right;
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
        return Key::up;
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down:
        return Key::down;
    case GDK_KEY_Home:
    case GDK_KEY_KP_Home:
        return Key::home;
    case GDK_KEY_End:
    case GDK_KEY_KP_End:
        return Key::end;
    case GDK_KEY_Page_Up:
    case GDK_KEY_KP_Page_Up:
        return Key::pageUp;
    case GDK_KEY_Page_Down:
    case GDK_KEY_KP_Page_Down:
        return Key::pageDown;
    default:
        return Key::other;
    }
}

// XWayland announces itself by an extension of its own from version 23 on; before that only its
// outputs' names ("XWAYLAND0", ...) tell.
bool serverIsXWayland(Display* display)
{
    int opcode = 0;
    int eventBase = 0;
    int errorBase = 0;
    if (XQueryExtension(display, "XWAYLAND", &opcode, &eventBase, &errorBase))
        return true;
    if (!XRRQueryExtension(display, &eventBase, &errorBase))
        return false;
    XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
    if (!resources)
        return false;
    bool found = false;
    for (int i = 0; i < resources->noutput && !found; ++i) {
        if (XRROutputInfo* info = XRRGetOutputInfo(display, resources, resources->outputs[i])) {
            found = std::string_view(info->name, static_cast<size_t>(info->nameLen)).starts_with("XWAYLAND");
            XRRFreeOutputInfo(info);
        }
    }
    XRRFreeScreenResources(resources);
    return found;
}

double windowHeight(GdkWindow* window)
{
    return window ? gdk_window_get_height(window) : 0;
}

template <typename Handler>
void connectHandler(GtkWidget* widget, const char* signal, Handler handler, gpointer self)
{
    g_signal_connect(widget, signal, G_CALLBACK(handler), self);
}

} // namespace

struct GtkPanel::Signals {
    static gboolean onDraw(GtkWidget* widget, cairo_t* cr, gpointer data);
    static gboolean onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data);
    static gboolean onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data);
    static gboolean onMotion(GtkWidget*, GdkEventMotion* event, gpointer data);
    static gboolean onCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data);
    static gboolean onScroll(GtkWidget*, GdkEventScroll* event, gpointer data);
    static gboolean onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data);
    static gboolean onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data);
    static void onCommit(GtkIMContext*, const gchar* text, gpointer data);
    static gboolean onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data);
    static gboolean onAnswerTimeout(gpointer data);
    static gboolean onSettleTimeout(gpointer data);
    static gboolean onMap(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean onUnmap(GtkWidget*, GdkEvent*, gpointer data);
    static gboolean onVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data);
    static gboolean onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data);
    static gboolean onFocusIn(GtkWidget*, GdkEventFocus*, gpointer data);
    static gboolean onFocusOut(GtkWidget*, GdkEventFocus*, gpointer data);
    static gboolean onDelete(GtkWidget*, GdkEvent*, gpointer);
    static void onRealize(GtkWidget*, gpointer data);
    static void onCompositedChanged(GdkScreen* screen, gpointer data);
};

GtkPanel::GtkPanel(GtkDesktop& desktop, const Rect& frame)
    : m_desktop(desktop)
    , m_contentChecker(desktop.screens().mainScreen() ? desktop.screens().mainScreen()->refreshRate : 60.0,
          kContentCheckPriority, &desktop.refreshGroup())
{
    makeCompositor();
    if (Display* display = desktop.xdisplay())
        m_underXWayland = serverIsXWayland(display);
    m_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    configureWindow();

    m_inputMethod.reset(gtk_im_multicontext_new());
    g_signal_connect(m_inputMethod.get(), "commit", G_CALLBACK(&Signals::onCommit), this);

    GdkScreen* screen = gtk_widget_get_screen(m_window);
    m_compositedHandler = SignalConnection(screen,
        g_signal_connect(screen, "composited-changed", G_CALLBACK(&Signals::onCompositedChanged), this));

    setFrame(frame);
    // Where the panel starts is not a move, and its size is not a resize.
    m_reported = { m_x, m_y, m_width, m_height };
    gtk_widget_realize(m_window);

    // Paused for good: every check is asked for by a change (requestFrame()).
    m_contentChecker.onFrame = [this](double) { checkContent(); };
    m_contentChecker.setPaused(true);
    m_contentChecker.start();
}

GtkPanel::~GtkPanel()
{
    if (m_root)
        m_root->setTreeObserver(nullptr);
    m_contentChecker.stop();
    m_answerTimeout.reset();
    m_settleTimeout.reset();
    m_compositedHandler.reset();
    m_windowSurface.reset();
    g_signal_handlers_disconnect_by_data(m_inputMethod.get(), this);
    g_signal_handlers_disconnect_by_data(m_window, this);
    gtk_im_context_set_client_window(m_inputMethod.get(), nullptr);
    m_inputMethod.reset();
    gtk_widget_destroy(m_window);
}

void GtkPanel::configureWindow()
{
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_decorated(window, FALSE);
    applyShowingHints();
    gtk_window_set_title(window, "Vidar");
    gtk_widget_set_app_paintable(m_window, TRUE);

    GdkScreen* screen = gtk_widget_get_screen(m_window);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    m_seeThrough = rgba && gdk_screen_is_composited(screen);
    gtk_widget_set_visual(m_window, m_seeThrough ? rgba : gdk_screen_get_system_visual(screen));

    gtk_widget_add_events(m_window,
        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK | GDK_ENTER_NOTIFY_MASK
            | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_SMOOTH_SCROLL_MASK | GDK_KEY_PRESS_MASK
            | GDK_KEY_RELEASE_MASK | GDK_VISIBILITY_NOTIFY_MASK | GDK_STRUCTURE_MASK | GDK_FOCUS_CHANGE_MASK);

    connectHandler(m_window, "draw", &Signals::onDraw, this);
    connectHandler(m_window, "button-press-event", &Signals::onButtonPress, this);
    connectHandler(m_window, "button-release-event", &Signals::onButtonRelease, this);
    connectHandler(m_window, "motion-notify-event", &Signals::onMotion, this);
    connectHandler(m_window, "enter-notify-event", &Signals::onCrossing, this);
    connectHandler(m_window, "leave-notify-event", &Signals::onCrossing, this);
    connectHandler(m_window, "scroll-event", &Signals::onScroll, this);
    connectHandler(m_window, "key-press-event", &Signals::onKeyPress, this);
    connectHandler(m_window, "key-release-event", &Signals::onKeyRelease, this);
    connectHandler(m_window, "configure-event", &Signals::onConfigure, this);
    connectHandler(m_window, "map-event", &Signals::onMap, this);
    connectHandler(m_window, "unmap-event", &Signals::onUnmap, this);
    connectHandler(m_window, "visibility-notify-event", &Signals::onVisibility, this);
    connectHandler(m_window, "window-state-event", &Signals::onWindowState, this);
    connectHandler(m_window, "focus-in-event", &Signals::onFocusIn, this);
    connectHandler(m_window, "focus-out-event", &Signals::onFocusOut, this);
    connectHandler(m_window, "delete-event", &Signals::onDelete, this);
    g_signal_connect(m_window, "realize", G_CALLBACK(&Signals::onRealize), this);
}

GtkPanel::Role GtkPanel::roleFor(bool becomesKeyOnlyIfNeeded, bool underXWayland)
{
    // A utility window is a palette to window managers on X11: kept off the task bar and the window
    // cycling, never focused for being shown. weston's XWayland window manager goes further and never
    // activates one, not even on a click, and maps it as a positioned surface of its own (see
    // docs/desktop.md); there every panel is an ordinary window, the hints keeping it off the task bar.
    return becomesKeyOnlyIfNeeded && !underXWayland ? Role::utility : Role::normal;
}

void GtkPanel::applyShowingHints()
{
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_type_hint(window,
        roleFor(m_becomesKeyOnlyIfNeeded, m_underXWayland) == Role::utility ? GDK_WINDOW_TYPE_HINT_UTILITY
                                                                            : GDK_WINDOW_TYPE_HINT_NORMAL);
    gtk_window_set_skip_taskbar_hint(window, TRUE);
    gtk_window_set_skip_pager_hint(window, TRUE);
    gtk_window_set_keep_above(window, m_level != WindowLevel::normal);
    gtk_window_stick(window);
    applyFocusHints();
}

void GtkPanel::applyFocusHints()
{
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_set_accept_focus(window, !m_becomesKeyOnlyIfNeeded || m_wantsFocus);
    gtk_window_set_focus_on_map(window, !m_becomesKeyOnlyIfNeeded);
}

void GtkPanel::setBecomesKeyOnlyIfNeeded(bool onlyIfNeeded)
{
    Panel::setBecomesKeyOnlyIfNeeded(onlyIfNeeded);
    // Said before the next showing; a shown window keeps the role it was mapped with.
    if (!isVisible())
        applyShowingHints();
    else
        applyFocusHints();
}

void GtkPanel::applyBoundingShape()
{
    GdkWindow* window = gtk_widget_get_window(m_window);
    if (!window)
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase))
        return;
    const cairo_region_t* region = m_drawnShape.region();
    const int count = cairo_region_num_rectangles(region);
    std::vector<XRectangle> rectangles(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t rect;
        cairo_region_get_rectangle(region, i, &rect);
        rectangles[static_cast<size_t>(i)] = { static_cast<short>(rect.x), static_cast<short>(rect.y),
            static_cast<unsigned short>(rect.width), static_cast<unsigned short>(rect.height) };
    }
    XShapeCombineRectangles(
        display, GDK_WINDOW_XID(window), ShapeBounding, 0, 0, rectangles.data(), count, ShapeSet, YXBanded);
    m_shaped = true;
}

void GtkPanel::applyInputShape()
{
    GdkWindow* window = gtk_widget_get_window(m_window);
    if (!window)
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    int eventBase = 0;
    int errorBase = 0;
    if (!XShapeQueryExtension(display, &eventBase, &errorBase))
        return;
    // As large as the window is or is about to be, whichever is larger: a window that grows takes
    // clicks in its new part at once, one that shrinks keeps them until it has shrunk.
    const int scale = gtk_widget_get_scale_factor(m_window);
    const int width = std::max(m_width, m_reported.width) * scale;
    const int height = std::max(m_height, m_reported.height) * scale;
    XRectangle whole { 0, 0, static_cast<unsigned short>(std::min(width, 0xFFFF)),
        static_cast<unsigned short>(std::min(height, 0xFFFF)) };
    XShapeCombineRectangles(display, GDK_WINDOW_XID(window), ShapeInput, 0, 0, &whole,
        m_ignoresMouseEvents ? 0 : 1, ShapeSet, Unsorted);
    gdk_display_flush(gdk_window_get_display(window));
}

// What can only be said to a realized window; runs again whenever the window is realized anew.
void GtkPanel::applyRealizedState()
{
    GdkWindow* window = gtk_widget_get_window(m_window);
    if (!window)
        return;
    // No move, resize, minimise, maximise or close from the window manager: the program places
    // the panel itself.
    gdk_window_set_functions(window, static_cast<GdkWMFunction>(0));
    gdk_window_set_decorations(window, static_cast<GdkWMDecoration>(0));
    Display* display = GDK_WINDOW_XDISPLAY(window);
    const Window xwindow = GDK_WINDOW_XID(window);
    // Compositors of the compton family draw a shadow around every window unless told otherwise.
    const long noShadow = 0;
    XChangeProperty(display, xwindow, XInternAtom(display, "_COMPTON_SHADOW", False), XA_CARDINAL, 32,
        PropModeReplace, reinterpret_cast<const unsigned char*>(&noShadow), 1);
    gtk_im_context_set_client_window(m_inputMethod.get(), window);
    applyInputShape();
}

Rect GtkPanel::frame() const
{
    return m_desktop.screens().space().rectFromLogical(m_x, m_y, m_width, m_height);
}

GtkPanel::Geometry GtkPanel::geometryOf(const Rect& frame) const
{
    const Rect standard = frame.standardized();
    const Point origin = m_desktop.screens().space().logicalOrigin(standard);
    return { static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)),
        std::max(1, static_cast<int>(std::lround(standard.width()))),
        std::max(1, static_cast<int>(std::lround(standard.height()))) };
}

void GtkPanel::setFrame(const Rect& frame)
{
    const Geometry asked = geometryOf(frame);
    m_x = asked.x;
    m_y = asked.y;
    m_width = asked.width;
    m_height = asked.height;
    m_lastAsked = asked;
    m_lastFrameRequest = g_get_monotonic_time();
    if (m_pendingFrames.empty() || m_pendingFrames.back() != asked) {
        if (m_pendingFrames.size() == kMaximumPendingFrames)
            m_pendingFrames.pop_front();
        m_pendingFrames.push_back(asked);
    }
    applyFrame();
    resizeRootToWindow();
    applyInputShape();
}

void GtkPanel::applyFrame()
{
    GtkWindow* window = GTK_WINDOW(m_window);
    gtk_window_move(window, m_x, m_y);
    gtk_window_resize(window, m_width, m_height);
    gtk_window_set_default_size(window, m_width, m_height);
}

void GtkPanel::orderFront()
{
    if (!gtk_widget_get_visible(m_window)) {
        // GTK forgets the position of a hidden window, and the window manager what it was told of the
        // last showing; say both again before mapping.
        applyShowingHints();
        applyFrame();
        gtk_widget_show(m_window);
    }
    if (GdkWindow* window = gtk_widget_get_window(m_window))
        gdk_window_raise(window);
    // Whatever changed while the panel was hidden is drawn now.
    m_contentChecker.requestFrame();
}

void GtkPanel::orderOut()
{
    if (m_isKey)
        resignKey();
    gtk_widget_hide(m_window);
    // A hidden panel may stay hidden for hours: its back buffer and kept pictures (megabytes at scale
    // 2) go, and the first draw after it is shown again paints everything afresh.
    m_settleTimeout.reset();
    makeCompositor();
    m_heapReturn.giveBack();
    m_windowSurface.reset();
    m_drawnRoot = nullptr;
}

void GtkPanel::makeCompositor()
{
    m_compositor = std::make_unique<LayerCompositor>();
    // The back buffer lives in memory shared with the server where it can, so present() puts it onto
    // the window without copying it first.
    m_compositor->setSurfaceFactory([this](int width, int height) {
        GdkWindow* window = gtk_widget_get_window(m_window);
        if (!window)
            return cairo::SurfaceHandle();
        GdkVisual* visual = gdk_window_get_visual(window);
        return X11SharedImage::createSurface(GDK_WINDOW_XDISPLAY(window), GDK_VISUAL_XVISUAL(visual),
            gdk_visual_get_depth(visual), width, height);
    });
    // Freed from the shared segment itself, so that the server's view of the pages goes too; a
    // buffer of the heap's (no MIT-SHM) refuses, and keeps its pages.
    m_compositor->setPageRelease(
        [](unsigned char* start, size_t bytes) { return madvise(start, bytes, MADV_REMOVE) == 0; });
}

bool GtkPanel::presentsFromSharedMemory() const
{
    return X11SharedImage::of(m_compositor->surface()) != nullptr;
}

bool GtkPanel::isVisible() const
{
    return gtk_widget_get_visible(m_window);
}

bool GtkPanel::hasBackBuffer() const
{
    return m_compositor->surface() != nullptr;
}

void GtkPanel::waitUntilPresented()
{
    if (cairo_surface_t* buffer = m_compositor->surface())
        if (X11SharedImage* shared = X11SharedImage::of(buffer))
            shared->waitUntilRead();
}

bool GtkPanel::isOnScreen() const
{
    return m_onScreen;
}

void GtkPanel::setLevel(WindowLevel level)
{
    m_level = level;
    gtk_window_set_keep_above(GTK_WINDOW(m_window), level != WindowLevel::normal);
    // Without a window manager nobody keeps the panel above; raising it now is the best there is.
    if (level != WindowLevel::normal && isVisible())
        if (GdkWindow* window = gtk_widget_get_window(m_window))
            gdk_window_raise(window);
}

void GtkPanel::setIgnoresMouseEvents(bool ignores)
{
    if (ignores == m_ignoresMouseEvents)
        return;
    m_ignoresMouseEvents = ignores;
    // Ignoring: an empty input region, so the server finds no part of the window under the pointer.
    applyInputShape();
}

double GtkPanel::backingScaleFactor() const
{
    return gtk_widget_get_scale_factor(m_window);
}

std::optional<Screen> GtkPanel::screen() const
{
    return m_desktop.screens().screenShowing(frame());
}

void GtkPanel::makeKey()
{
    GdkWindow* window = gtk_widget_get_window(m_window);
    if (!window || !isVisible())
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    if (focus != GDK_WINDOW_XID(window))
        m_focusBeforeKey = focus;
    m_wantsFocus = true;
    applyFocusHints();
    guint32 time = gtk_get_current_event_time();
    if (time == GDK_CURRENT_TIME)
        time = gdk_x11_get_server_time(window);
    gdk_window_focus(window, time);
}

void GtkPanel::resignKey()
{
    m_wantsFocus = false;
    applyFocusHints();
    GdkWindow* window = gtk_widget_get_window(m_window);
    if (!window || !m_isKey)
        return;
    Display* display = GDK_WINDOW_XDISPLAY(window);
    GdkDisplay* gdkDisplay = gdk_window_get_display(window);
    // Back to the window that had the focus, if it still exists; else to whatever is under the pointer.
    const Window previous = m_focusBeforeKey > PointerRoot ? m_focusBeforeKey : PointerRoot;
    gdk_x11_display_error_trap_push(gdkDisplay);
    XSetInputFocus(display, previous, RevertToPointerRoot, gdk_x11_get_server_time(window));
    XSync(display, False);
    if (gdk_x11_display_error_trap_pop(gdkDisplay))
        XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    m_focusBeforeKey = 0;
}

void GtkPanel::setRootLayer(std::shared_ptr<Layer> layer)
{
    core::assertMainThread();
    if (m_root)
        m_root->setTreeObserver(nullptr);
    m_root = std::move(layer);
    if (m_root)
        m_root->setTreeObserver(this);
    resizeRootToWindow();
    m_drawnRoot = nullptr;
    if (isVisible())
        gtk_widget_queue_draw(m_window);
}

void GtkPanel::layerTreeDidChange()
{
    if (!m_checking && isVisible())
        m_contentChecker.requestFrame();
}

void GtkPanel::resizeRootToWindow()
{
    if (!m_root)
        return;
    const Rect bounds = m_root->bounds();
    const Size size { static_cast<double>(m_width), static_cast<double>(m_height) };
    if (bounds.size != size)
        m_root->setBounds({ bounds.origin, size });
}

void GtkPanel::setOpaqueFallbackColor(const Color& color)
{
    m_fallbackColor = color.withAlpha(1).clamped();
    if (!m_seeThrough && isVisible())
        gtk_widget_queue_draw(m_window);
}

std::unique_ptr<DisplayLink> GtkPanel::makeDisplayLink()
{
    const auto current = screen() ? screen() : m_desktop.screens().mainScreen();
    return std::make_unique<TimerDisplayLink>(
        current ? current->refreshRate : 60.0, FrameStage::tick, &m_desktop.refreshGroup());
}

unsigned long GtkPanel::xid() const
{
    GdkWindow* window = gtk_widget_get_window(m_window);
    return window ? GDK_WINDOW_XID(window) : 0;
}

void GtkPanel::checkContent()
{
    if (!isVisible())
        return;
    if (onWillDraw) {
        m_checking = true;
        onWillDraw();
        m_checking = false;
    }
    if (!m_root || !isVisible())
        return;
    if (m_root.get() == m_drawnRoot && m_root->treeVersion() == m_drawnVersion)
        return;
    if (!gtk_widget_get_realized(m_window)) {
        gtk_widget_queue_draw(m_window);
        return;
    }
    cairo::RegionHandle region(cairo_region_create());
    if (updateBackBuffer(region.get()))
        present(region.get());
}

void GtkPanel::present(const cairo_region_t* region)
{
    GdkWindow* window = gtk_widget_get_window(m_window);
    cairo_surface_t* buffer = m_compositor->surface();
    const int scale = gtk_widget_get_scale_factor(m_window);
    const int width = gtk_widget_get_allocated_width(m_window) * scale;
    const int height = gtk_widget_get_allocated_height(m_window) * scale;
    // A window not on screen yet, or a buffer of another size (a resize under way), is drawn by GTK
    // when it is exposed or allocated.
    if (!window || !buffer || !gdk_window_is_viewable(window)
        || cairo_image_surface_get_width(buffer) != width
        || cairo_image_surface_get_height(buffer) != height) {
        gtk_widget_queue_draw_region(m_window, region);
        return;
    }
    const int count = cairo_region_num_rectangles(region);
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t rect;
        cairo_region_get_rectangle(region, i, &rect);
        m_compositor->prepareToRead(
            { rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale });
    }
    const unsigned long xid = GDK_WINDOW_XID(window);
    if (X11SharedImage* shared = X11SharedImage::of(buffer); shared
        && shared->display() == GDK_WINDOW_XDISPLAY(window)
        && shared->depth() == gdk_visual_get_depth(gdk_window_get_visual(window))) {
        shared->put(xid, region, scale);
        ++m_renderCount;
        return;
    }
    if (!m_windowSurface || m_windowSurfaceXid != xid) {
        m_windowSurface.reset(cairo_xlib_surface_create(GDK_WINDOW_XDISPLAY(window), xid,
            GDK_VISUAL_XVISUAL(gdk_window_get_visual(window)), width, height));
        m_windowSurfaceXid = xid;
    } else if (cairo_xlib_surface_get_width(m_windowSurface.get()) != width
        || cairo_xlib_surface_get_height(m_windowSurface.get()) != height) {
        cairo_xlib_surface_set_size(m_windowSurface.get(), width, height);
    }
    if (cairo_surface_status(m_windowSurface.get()) != CAIRO_STATUS_SUCCESS) {
        m_windowSurface.reset();
        gtk_widget_queue_draw_region(m_window, region);
        return;
    }
    {
        cairo::ContextHandle cr(cairo_create(m_windowSurface.get()));
        for (int i = 0; i < count; ++i) {
            cairo_rectangle_int_t rect;
            cairo_region_get_rectangle(region, i, &rect);
            cairo_rectangle(
                cr.get(), rect.x * scale, rect.y * scale, rect.width * scale, rect.height * scale);
        }
        cairo_clip(cr.get());
        // The buffer already lies on the panel's backdrop, so it replaces what is there in one copy.
        cairo_set_operator(cr.get(), CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr.get(), buffer, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_NEAREST);
        cairo_paint(cr.get());
    }
    cairo_surface_flush(m_windowSurface.get());
    gdk_display_flush(gdk_window_get_display(window));
    ++m_renderCount;
}

bool GtkPanel::updateBackBuffer(cairo_region_t* region)
{
    if (!m_root)
        return false;
    const double scale = gtk_widget_get_scale_factor(m_window);
    const Size size { static_cast<double>(gtk_widget_get_allocated_width(m_window)),
        static_cast<double>(gtk_widget_get_allocated_height(m_window)) };
    // Drawn on nothing, so that what is drawn shows in the buffer's alpha: the window's shape. Where
    // the desktop cannot show through the window, the shape takes what was laid over the backdrop.
    if (m_shapedBackdrop != backdrop()) {
        m_shapedBackdrop = backdrop();
        m_compositor->setNeedsFullRepaint();
    }
    // The server may still be reading the last frame out of a shared buffer.
    if (X11SharedImage* shared = X11SharedImage::of(m_compositor->surface()))
        shared->waitUntilRead();
    const int64_t now = g_get_monotonic_time();
    const bool heapLookDue
        = m_heapReturn.isDue(now, m_lastUpdateDrew ? HeapReturn::Pace::drawing : HeapReturn::Pace::still);
    // Now that the server has read it all: what the last frames left showing only the backdrop (the
    // first frame's empty rows, a bubble gone) need not stay in memory.
    if (heapLookDue)
        m_compositor->giveBackPlainPages();
    const int64_t gap = now - m_lastUpdate;
    // At a hovered card's 60 frames a second a frame left undrawn shows as a stall; two short gaps in a
    // row tell such a rate from two updates that merely came close.
    m_compositor->setDrawsEveryFrame(
        gap <= kSmoothFrameGapMicroseconds && m_lastGap <= kSmoothFrameGapMicroseconds);
    m_lastGap = gap;
    const auto& damage = m_compositor->update(*m_root, Rect(m_root->bounds().origin, size), scale);
    if (!damage.empty()) {
        for (const DeviceRect& rect : damage)
            m_compositor->prepareToRead(rect);
        if (m_drawnShape.update(m_compositor->surface(), damage, backdrop()) || !m_shaped)
            applyBoundingShape();
    }
    m_drawnRoot = m_root.get();
    m_drawnVersion = m_root->treeVersion();
    if (heapLookDue)
        m_heapReturn.look();
    m_lastUpdate = now;
    // Every update puts the settling off: while frames keep coming the layers are still moving.
    if (m_compositor->isSettled()) {
        m_settleTimeout.reset();
    } else {
        const int64_t settle
            = std::clamp(gap + gap / 2, kSettleMinimumMicroseconds, kSettleMaximumMicroseconds);
        m_settleTimeout.reset(
            g_timeout_add(static_cast<unsigned>(settle / 1000), &Signals::onSettleTimeout, this));
    }
    // Whatever this window shows moving keeps the program's frame clock at its rate.
    if (!damage.empty() || !m_compositor->isSettled())
        m_desktop.refreshGroup().noteShownMotion();
    if (region) {
        for (const DeviceRect& rect : damage) {
            const int x0 = static_cast<int>(std::floor(rect.x / scale));
            const int y0 = static_cast<int>(std::floor(rect.y / scale));
            const int x1 = static_cast<int>(std::ceil((rect.x + rect.width) / scale));
            const int y1 = static_cast<int>(std::ceil((rect.y + rect.height) / scale));
            const cairo_rectangle_int_t points { x0, y0, x1 - x0, y1 - y0 };
            cairo_region_union_rectangle(region, &points);
        }
    }
    m_lastUpdateDrew = !damage.empty();
    return !damage.empty();
}

std::optional<Color> GtkPanel::backdrop() const
{
    if (m_seeThrough)
        return std::nullopt;
    return m_fallbackColor;
}

void GtkPanel::armAnswerTimeout()
{
    if (m_answerTimeout)
        return;
    m_answerTimeout.reset(g_timeout_add(kAnswerTimeoutMicroseconds / 1000, &Signals::onAnswerTimeout, this));
}

void GtkPanel::takeGeometry(const Geometry& geometry)
{
    // Screen points have y up, so a window that grows downwards moves its origin.
    const auto& space = m_desktop.screens().space();
    const bool moved = space.rectFromLogical(geometry.x, geometry.y, geometry.width, geometry.height).origin
        != space.rectFromLogical(m_reported.x, m_reported.y, m_reported.width, m_reported.height).origin;
    const bool resized = m_reported.width != geometry.width || m_reported.height != geometry.height;
    m_reported = geometry;
    m_x = geometry.x;
    m_y = geometry.y;
    m_width = geometry.width;
    m_height = geometry.height;
    resizeRootToWindow();
    if (resized)
        applyInputShape();
    // The move last: its listener may do anything, even destroy the panel.
    if (resized && onResize)
        onResize();
    if (moved && onMove)
        onMove();
}

void GtkPanel::takeDesktopGeometry(const Geometry& geometry)
{
    // A report of the frame the window has, or of the one the program asked for, is no move of the
    // desktop's (a restacking reports the place again).
    if (constrainFrame && geometry != m_reported && geometry != m_lastAsked) {
        const Rect proposed = m_desktop.screens().space().rectFromLogical(
            geometry.x, geometry.y, geometry.width, geometry.height);
        const Geometry constrained = geometryOf(constrainFrame(proposed));
        // Asked once: when the desktop answers the constrained frame with its own again, the desktop
        // wins, or the two would trade frames for ever.
        if (constrained != geometry && constrained != m_lastAsked) {
            setFrame(m_desktop.screens().space().rectFromLogical(
                constrained.x, constrained.y, constrained.width, constrained.height));
            return;
        }
    }
    takeGeometry(geometry);
}

void GtkPanel::setOnScreenState(bool mapped, bool iconified, bool obscured)
{
    m_mapped = mapped;
    m_iconified = iconified;
    m_obscured = obscured;
    const bool onScreen = mapped && !iconified && !obscured;
    if (onScreen == m_onScreen)
        return;
    m_onScreen = onScreen;
    if (onOcclusionChange)
        onOcclusionChange();
}

void GtkPanel::setKeyState(bool key)
{
    if (key == m_isKey)
        return;
    m_isKey = key;
    if (key)
        gtk_im_context_focus_in(m_inputMethod.get());
    else
        gtk_im_context_focus_out(m_inputMethod.get());
    if (onKeyStatusChange)
        onKeyStatusChange();
}

void GtkPanel::deliver(const MouseEvent& event)
{
    if (onMouseEvent)
        onMouseEvent(event);
}

void GtkPanel::deliver(const KeyEvent& event)
{
    if (onKeyEvent)
        onKeyEvent(event);
}

MouseEvent GtkPanel::mouseEvent(
    MouseEvent::Type type, double height, double x, double y, unsigned state) const
{
    MouseEvent event;
    event.type = type;
    event.locationInWindow = { x, height - y };
    event.modifiers = modifiersOf(state);
    event.timestamp = mediaNow();
    return event;
}

gboolean GtkPanel::Signals::onDraw(GtkWidget* widget, cairo_t* cr, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    const double scale = gtk_widget_get_scale_factor(widget);
    const int width = gtk_widget_get_allocated_width(widget) * static_cast<int>(scale);
    const int height = gtk_widget_get_allocated_height(widget) * static_cast<int>(scale);
    cairo_surface_t* buffer = nullptr;
    if (self->m_root) {
        // Whatever changed since the last check (or a first frame, a new size or a new backdrop) is
        // painted into the back buffer first; GTK's clip holds what it asked for and what was exposed.
        cairo_surface_t* current = self->m_compositor->surface();
        if (self->m_root.get() != self->m_drawnRoot || self->m_root->treeVersion() != self->m_drawnVersion
            || !current || cairo_image_surface_get_width(current) != width
            || cairo_image_surface_get_height(current) != height
            || self->m_shapedBackdrop != self->backdrop())
            self->updateBackBuffer(nullptr);
        buffer = self->m_compositor->surface();
        if (buffer
            && (cairo_image_surface_get_width(buffer) != width
                || cairo_image_surface_get_height(buffer) != height))
            buffer = nullptr;
        // Without a clip rectangle GTK's clip is empty, and nothing is read.
        GdkRectangle clip;
        if (buffer && gdk_cairo_get_clip_rectangle(cr, &clip)) {
            const int s = static_cast<int>(scale);
            self->m_compositor->prepareToRead({ clip.x * s, clip.y * s, clip.width * s, clip.height * s });
        }
    }
    // A shared buffer goes straight onto GTK's paint buffer: painted through Cairo, it would be copied
    // into a shared-memory pool of Cairo's first, which then stays mapped for the program's life.
    if (X11SharedImage* shared = X11SharedImage::of(buffer);
        shared && shared->paint(cr, static_cast<int>(scale))) {
        ++self->m_renderCount;
        return TRUE;
    }
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    if (buffer) {
        // The buffer already lies on the panel's backdrop, so it replaces what is there in one copy.
        // GTK's context is in window points; the back buffer is in device pixels.
        cairo_scale(cr, 1 / scale, 1 / scale);
        cairo_set_source_surface(cr, buffer, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    } else if (self->m_seeThrough) {
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
    } else {
        const Color& c = self->m_fallbackColor;
        cairo_set_source_rgb(cr, c.red, c.green, c.blue);
    }
    cairo_paint(cr);
    cairo_restore(cr);
    ++self->m_renderCount;
    return TRUE;
}

gboolean GtkPanel::Signals::onButtonPress(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    // GDK adds its own double- and triple-press events after the plain ones; counting is done here.
    if (event->type != GDK_BUTTON_PRESS)
        return TRUE;
    const auto button = buttonOf(event->button);
    if (!button)
        return TRUE;
    GtkSettings* settings = gtk_widget_get_settings(self->m_window);
    gint doubleClickTime = 400;
    gint doubleClickDistance = 5;
    g_object_get(settings, "gtk-double-click-time", &doubleClickTime, "gtk-double-click-distance",
        &doubleClickDistance, nullptr);
    const bool continues = self->m_clickCount > 0 && event->button == self->m_lastPressButton
        && event->time - self->m_lastPressTime <= static_cast<guint32>(doubleClickTime)
        && std::abs(event->x - self->m_lastPressX) <= doubleClickDistance
        && std::abs(event->y - self->m_lastPressY) <= doubleClickDistance;
    self->m_clickCount = continues ? self->m_clickCount + 1 : 1;
    self->m_lastPressTime = event->time;
    self->m_lastPressButton = event->button;
    self->m_lastPressX = event->x;
    self->m_lastPressY = event->y;

    MouseEvent mouse = self->mouseEvent(
        MouseEvent::Type::down, windowHeight(event->window), event->x, event->y, event->state);
    mouse.button = *button;
    mouse.clickCount = self->m_clickCount;
    self->deliver(mouse);
    return TRUE;
}

gboolean GtkPanel::Signals::onButtonRelease(GtkWidget*, GdkEventButton* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    const auto button = buttonOf(event->button);
    if (!button)
        return TRUE;
    MouseEvent mouse = self->mouseEvent(
        MouseEvent::Type::up, windowHeight(event->window), event->x, event->y, event->state);
    mouse.button = *button;
    mouse.clickCount = event->button == self->m_lastPressButton ? self->m_clickCount : 1;
    self->deliver(mouse);
    return TRUE;
}

gboolean GtkPanel::Signals::onMotion(GtkWidget*, GdkEventMotion* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    const auto held = lowestHeldButton(event->state);
    MouseEvent mouse = self->mouseEvent(held ? MouseEvent::Type::dragged : MouseEvent::Type::moved,
        windowHeight(event->window), event->x, event->y, event->state);
    if (held)
        mouse.button = *held;
    self->deliver(mouse);
    return TRUE;
}

gboolean GtkPanel::Signals::onCrossing(GtkWidget*, GdkEventCrossing* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    if (event->detail == GDK_NOTIFY_INFERIOR)
        return TRUE;
    const auto type = event->type == GDK_ENTER_NOTIFY ? MouseEvent::Type::entered : MouseEvent::Type::exited;
    self->deliver(self->mouseEvent(type, windowHeight(event->window), event->x, event->y, event->state));
    return TRUE;
}

gboolean GtkPanel::Signals::onScroll(GtkWidget*, GdkEventScroll* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    MouseEvent mouse = self->mouseEvent(
        MouseEvent::Type::scrollWheel, windowHeight(event->window), event->x, event->y, event->state);
    switch (event->direction) {
    case GDK_SCROLL_UP:
        mouse.scrollingDeltaY = 1;
        break;
    case GDK_SCROLL_DOWN:
        mouse.scrollingDeltaY = -1;
        break;
    case GDK_SCROLL_LEFT:
        mouse.scrollingDeltaX = 1;
        break;
    case GDK_SCROLL_RIGHT:
        mouse.scrollingDeltaX = -1;
        break;
    case GDK_SCROLL_SMOOTH: {
        double dx = 0;
        double dy = 0;
        gdk_event_get_scroll_deltas(reinterpret_cast<GdkEvent*>(event), &dx, &dy);
        // GDK counts towards the bottom and the right as positive.
        mouse.scrollingDeltaX = -dx;
        mouse.scrollingDeltaY = -dy;
        break;
    }
    }
    if (mouse.scrollingDeltaX != 0 || mouse.scrollingDeltaY != 0)
        self->deliver(mouse);
    return TRUE;
}

gboolean GtkPanel::Signals::onKeyPress(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    const bool repeat = !self->m_keysDown.insert(event->hardware_keycode).second;
    self->m_filteringKeyPress = true;
    self->m_committedText.clear();
    const bool filtered = gtk_im_context_filter_keypress(self->m_inputMethod.get(), event);
    self->m_filteringKeyPress = false;
    // The input method took the key into a sequence it is still composing.
    if (filtered && self->m_committedText.empty())
        return TRUE;
    KeyEvent key;
    key.type = KeyEvent::Type::keyDown;
    key.key = keyOf(event->keyval);
    key.characters = std::move(self->m_committedText);
    self->m_committedText.clear();
    key.keyCode = event->hardware_keycode;
    key.modifiers = modifiersOf(event->state);
    key.isRepeat = repeat;
    key.timestamp = mediaNow();
    self->deliver(key);
    return TRUE;
}

gboolean GtkPanel::Signals::onKeyRelease(GtkWidget*, GdkEventKey* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    self->m_keysDown.erase(event->hardware_keycode);
    if (gtk_im_context_filter_keypress(self->m_inputMethod.get(), event))
        return TRUE;
    KeyEvent key;
    key.type = KeyEvent::Type::keyUp;
    key.key = keyOf(event->keyval);
    key.keyCode = event->hardware_keycode;
    key.modifiers = modifiersOf(event->state);
    key.timestamp = mediaNow();
    self->deliver(key);
    return TRUE;
}

void GtkPanel::Signals::onCommit(GtkIMContext*, const gchar* text, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    if (self->m_filteringKeyPress) {
        self->m_committedText += text;
        return;
    }
    // Committed on its own, as at the end of a compose sequence.
    KeyEvent key;
    key.type = KeyEvent::Type::keyDown;
    key.key = Key::none;
    key.characters = text;
    key.modifiers = self->m_desktop.input().modifierFlags();
    key.timestamp = mediaNow();
    self->deliver(key);
}

gboolean GtkPanel::Signals::onConfigure(GtkWidget*, GdkEventConfigure* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    const Geometry reported { event->x, event->y, std::max(1, event->width), std::max(1, event->height) };
    // The server answers the frames the program asked for in order, GTK sending a new place and a new
    // size as two requests. Only the answer to the latest frame is taken: an earlier answer, or the new
    // place still at the old size, would send the window back until the next answer. A geometry that
    // answers nothing asked for is the desktop's, unless a frame asked for is still on its way; then it
    // is taken only if no answer to that frame comes in time (a window manager may have adjusted it).
    auto& pending = self->m_pendingFrames;
    if (const auto answered = std::find(pending.begin(), pending.end(), reported);
        answered != pending.end()) {
        const bool latest = std::next(answered) == pending.end();
        pending.erase(pending.begin(), std::next(answered));
        if (!latest)
            return FALSE;
        self->m_unanswered.reset();
    } else if (!pending.empty()) {
        self->m_unanswered = reported;
        self->armAnswerTimeout();
        return FALSE;
    } else {
        self->takeDesktopGeometry(reported);
        return FALSE;
    }
    self->takeGeometry(reported);
    return FALSE;
}

gboolean GtkPanel::Signals::onSettleTimeout(gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    // The source ends with this call whatever it returns.
    self->m_settleTimeout.release();
    if (!self->isVisible() || !gtk_widget_get_realized(self->m_window))
        return G_SOURCE_REMOVE;
    cairo::RegionHandle region(cairo_region_create());
    if (self->updateBackBuffer(region.get()))
        self->present(region.get());
    return G_SOURCE_REMOVE;
}

gboolean GtkPanel::Signals::onAnswerTimeout(gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    // The source ends with this call whatever it returns.
    self->m_answerTimeout.release();
    if (!self->m_unanswered || self->m_pendingFrames.empty())
        return G_SOURCE_REMOVE;
    // The program is still asking for new frames: wait for their answers.
    if (g_get_monotonic_time() - self->m_lastFrameRequest < kAnswerTimeoutMicroseconds) {
        self->armAnswerTimeout();
        return G_SOURCE_REMOVE;
    }
    const Geometry geometry = *self->m_unanswered;
    self->m_unanswered.reset();
    self->m_pendingFrames.clear();
    // The window manager placed the window elsewhere than asked.
    self->takeDesktopGeometry(geometry);
    return G_SOURCE_REMOVE;
}

gboolean GtkPanel::Signals::onMap(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    // Mapped only once a window manager has managed the window (framed it, where it frames windows):
    // the region said before it did is said again for the frame to take.
    self->applyInputShape();
    self->setOnScreenState(true, self->m_iconified, false);
    return FALSE;
}

gboolean GtkPanel::Signals::onUnmap(GtkWidget*, GdkEvent*, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    self->setOnScreenState(false, self->m_iconified, self->m_obscured);
    return FALSE;
}

gboolean GtkPanel::Signals::onVisibility(GtkWidget*, GdkEventVisibility* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    self->setOnScreenState(self->m_mapped, self->m_iconified, event->state == GDK_VISIBILITY_FULLY_OBSCURED);
    return FALSE;
}

gboolean GtkPanel::Signals::onWindowState(GtkWidget*, GdkEventWindowState* event, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    const bool iconified = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
    self->setOnScreenState(self->m_mapped, iconified, self->m_obscured);
    return FALSE;
}

gboolean GtkPanel::Signals::onFocusIn(GtkWidget*, GdkEventFocus*, gpointer data)
{
    static_cast<GtkPanel*>(data)->setKeyState(true);
    return FALSE;
}

gboolean GtkPanel::Signals::onFocusOut(GtkWidget*, GdkEventFocus*, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    // The owner typed elsewhere for now; whether a click brings the focus back is still the panel's
    // (applyFocusHints()), so a field the owner clicks again takes typing again.
    self->m_keysDown.clear();
    self->setKeyState(false);
    return FALSE;
}

gboolean GtkPanel::Signals::onDelete(GtkWidget*, GdkEvent*, gpointer)
{
    // The panel belongs to the program; a close request from the desktop is ignored.
    return TRUE;
}

void GtkPanel::Signals::onRealize(GtkWidget*, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    // A new X window (its visual may have changed too): the surface for the old one goes, and its
    // shape is made afresh from a drawing of everything.
    self->m_windowSurface.reset();
    self->m_shaped = false;
    self->m_drawnShape.clear();
    self->m_compositor->setNeedsFullRepaint();
    self->m_drawnRoot = nullptr;
    self->applyRealizedState();
}

void GtkPanel::Signals::onCompositedChanged(GdkScreen* screen, gpointer data)
{
    auto* self = static_cast<GtkPanel*>(data);
    GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
    const bool seeThrough = rgba && gdk_screen_is_composited(screen);
    if (seeThrough == self->m_seeThrough)
        return;
    // A window's visual is fixed when it is created, so the X window is made anew with the other one.
    const bool wasVisible = self->isVisible();
    gtk_widget_hide(self->m_window);
    gtk_widget_unrealize(self->m_window);
    self->m_seeThrough = seeThrough;
    gtk_widget_set_visual(self->m_window, seeThrough ? rgba : gdk_screen_get_system_visual(screen));
    gtk_widget_realize(self->m_window);
    if (wasVisible)
        self->orderFront();
}

} // namespace kit
