#pragma once

#include "kit/CairoHandles.h"
#include "kit/Layer.h"
#include "kit/gtk/DrawnShape.h"
#include "kit/gtk/Handles.h"
#include "kit/gtk/HeapReturn.h"
#include "kit/gtk/TimerDisplayLink.h"
#include "kit/services/Panel.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <set>
#include <string>

struct _GtkWidget;
struct _cairo_region;
struct _GtkIMContext;

namespace kit {

class GtkDesktop;
class LayerCompositor;

// A Panel as a GTK toplevel on X11. The window is undecorated and marked as a utility window (an
// ordinary one when it is not becomesKeyOnlyIfNeeded(), and always under XWayland, see roleFor()) that
// is sticky, skips the task bar and pager, offers the window manager no functions (so it cannot be
// moved or resized by it) and asks compositors of the compton family for no shadow; these hints are
// said again before every showing. It accepts the focus from makeKey() until resignKey() (an ordinary
// window always). It is a managed window, not an override-redirect one, so that a text field in it can
// get the keyboard focus; with no window manager running it is placed and stacked exactly as asked.
//
// See-through: with a compositing manager the window has an ARGB visual and clears to transparent;
// without one its partly transparent pixels lie on the opaque fallback colour. Click-through: the
// window's X input region is always explicit (applyInputShape()): the whole window, or nothing while it
// ignores the mouse, so that the server sends pointer events to the window below.
//
// Shape: once the tree is drawn, the window's X bounding shape is what it draws (DrawnShape): a
// compositor shadows only that, and without one the rest of the window is not there at all. Clicks
// land only where something is drawn, and then only while the window takes the pointer.
//
// Drawing: the root layer fills the window (its bounds origin at the window's lower-left corner, its
// size kept equal to the window's). A checker runs in a refresh in which something under the root
// changed, after the program's display links and the evaluation of animations (FrameStage): it calls
// onWillDraw and, when the root's tree version moved, a LayerCompositor repaints what changed into a
// back buffer of the window's size in pixels (kept layer pictures, only the damaged region), and just
// that region is put onto the window; so only the damaged pixels travel to the X server, as an image
// instead of Cairo's trapezoids. Where the server allows it the back buffer is memory shared with it
// (X11SharedImage), so nothing is copied on the way. The checker
// sleeps until a change wakes it (the panel watches its root, see LayerTreeObserver), so an unchanged
// tree wakes nothing at all, and nothing runs while the panel is hidden. Animations change presented
// values, which is a change like any other.
//
// Geometry: frame() is what the program last asked for until the server answers; a size or place the
// desktop imposes (a configure nobody asked for) then replaces it and is reported by onMove and
// onResize. Answers to frames asked for before the latest one are passed over, so a panel moved or
// resized at every frame never jumps back.
//
// Made on a GtkDesktop that outlives it; main thread only.
class GtkPanel final : public Panel, private LayerTreeObserver {
public:
    GtkPanel(GtkDesktop& desktop, const Rect& frame);
    ~GtkPanel() override;
    GtkPanel(const GtkPanel&) = delete;
    GtkPanel& operator=(const GtkPanel&) = delete;

    Rect frame() const override;
    void setFrame(const Rect& frame) override;
    void orderFront() override;
    void orderOut() override;
    bool isVisible() const override;
    bool isOnScreen() const override;
    WindowLevel level() const override { return m_level; }
    void setLevel(WindowLevel level) override;
    bool ignoresMouseEvents() const override { return m_ignoresMouseEvents; }
    void setIgnoresMouseEvents(bool ignores) override;
    double backingScaleFactor() const override;
    std::optional<Screen> screen() const override;
    bool isKey() const override { return m_isKey; }
    void makeKey() override;
    void resignKey() override;
    void setBecomesKeyOnlyIfNeeded(bool onlyIfNeeded) override;
    std::shared_ptr<Layer> rootLayer() const override { return m_root; }
    void setRootLayer(std::shared_ptr<Layer> layer) override;
    void setOpaqueFallbackColor(const Color& color) override;
    std::unique_ptr<DisplayLink> makeDisplayLink() override;

    // How many times the layer tree has been drawn into the window.
    uint64_t renderCount() const { return m_renderCount; }
    // Whether some layer is shown a fraction of a pixel off its place and will be drawn in place once
    // nothing has changed for a moment: a timer of the panel's own is armed for it.
    bool isSettling() const { return static_cast<bool>(m_settleTimeout); }
    // Whether the panel keeps a back buffer of its drawing (and with it its kept pictures): from the
    // first draw until it is ordered out.
    bool hasBackBuffer() const;
    // Whether the back buffer is an image shared with the X server, put onto the window without a copy.
    bool presentsFromSharedMemory() const;
    // Returns once the X server has taken everything put onto the window so far: the puts travel on a
    // connection of their own, so a request on GDK's (a screenshot) may otherwise be served first.
    void waitUntilPresented();
    // Whether the window has a visual with alpha under a compositor.
    bool isSeeThrough() const { return m_seeThrough; }
    // The X window, for tests and tools.
    unsigned long xid() const;

    // What the window tells the window manager it is.
    enum class Role {
        // A palette: off the window cycling, not focused for being shown.
        utility,
        // An ordinary window, activated on a click.
        normal,
    };
    // A panel that takes the focus only when a view asks is a utility window, except under XWayland,
    // whose window manager (weston's) never activates one.
    static Role roleFor(bool becomesKeyOnlyIfNeeded, bool underXWayland);

private:
    // A place and size in GTK's coordinates (root origin, y down).
    struct Geometry {
        int x { 0 };
        int y { 0 };
        int width { 1 };
        int height { 1 };
        bool operator==(const Geometry&) const = default;
    };

    // A change under the root: look for something to draw in this refresh, or the next one.
    void layerTreeDidChange() override;
    void configureWindow();
    // The hints a window manager reads when the window is mapped: its role, staying above, on every
    // workspace, off the task bar and the pager, and whether it takes the focus. A window manager
    // forgets some of them (the workspace, sticking) when the window is withdrawn, and GTK follows it,
    // so they are said again before every showing.
    void applyShowingHints();
    // Whether the desktop may give the window the keyboard focus on a click: always for an ordinary
    // window, and for a panel from makeKey() until resignKey().
    void applyFocusHints();
    // Sets the X input region anew: the whole window while it takes the pointer, nothing while clicks
    // pass through it. Always an explicit region, said again at every size change and once the window
    // is mapped: a window with no input region of its own changes size without a word to anyone, so a
    // window manager that copied the region onto its frame (xfwm4) keeps the old one, and one that
    // manages the window after the region was set (openbox) gives its frame a full one.
    void applyInputShape();
    // Gives the window the shape of what it draws (DrawnShape), once it has drawn its tree.
    void applyBoundingShape();
    // A compositor whose back buffer is shared with the X server where the server allows it.
    void makeCompositor();
    void applyRealizedState();
    void applyFrame();
    void checkContent();
    // Brings the back buffer up to date and returns whether anything was repainted; `region` (when
    // given) collects the repainted rectangles in window points.
    bool updateBackBuffer(_cairo_region* region);
    // Copies the repainted `region` (window points) of the back buffer onto the window at once,
    // without GTK's frame cycle: no window-sized pixmap is made and copied for each frame, no turn of
    // the main loop waits for GTK's paint, and GTK asks the server nothing. Falls back to GTK's
    // drawing when the window or the buffer cannot take it.
    void present(const _cairo_region* region);
    // What the back buffer is drawn on: nothing on a see-through panel, else the opaque fallback colour.
    std::optional<Color> backdrop() const;
    void resizeRootToWindow();
    void armAnswerTimeout();
    // Takes the geometry the server reported as the frame, telling of a move or a resize.
    void takeGeometry(const Geometry& geometry);
    // A geometry the desktop chose, not the answer to the program's latest frame: taken once it has
    // passed constrainFrame, else the constrained frame is asked for instead.
    void takeDesktopGeometry(const Geometry& geometry);
    // A frame in screen points as GTK's coordinates, rounded as the server takes it.
    Geometry geometryOf(const Rect& frame) const;
    void setOnScreenState(bool mapped, bool iconified, bool obscured);
    void setKeyState(bool key);
    void deliver(const MouseEvent& event);
    void deliver(const KeyEvent& event);
    // An event at (x, y) of a window `height` points tall, in GTK's y-down window coordinates.
    MouseEvent mouseEvent(MouseEvent::Type type, double height, double x, double y, unsigned state) const;

    // GTK's signal handlers, which reach the panel through their user data.
    struct Signals;

    GtkDesktop& m_desktop;
    _GtkWidget* m_window { nullptr };
    GObjectHandle<_GtkIMContext> m_inputMethod;
    TimerDisplayLink m_contentChecker;

    // The window's place in GTK's coordinates (root origin, y down), as asked or as last reported.
    int m_x { 0 };
    int m_y { 0 };
    int m_width { 1 };
    int m_height { 1 };
    // Where the server last said the window was, to tell real moves and resizes from repeated reports.
    Geometry m_reported;
    // Frames asked of the server and not yet answered, oldest first.
    std::deque<Geometry> m_pendingFrames;
    // The last geometry reported while frames were pending that answered none of them.
    std::optional<Geometry> m_unanswered;
    // Monotonic microseconds of the last setFrame().
    int64_t m_lastFrameRequest { 0 };
    // The frame the program last asked for.
    std::optional<Geometry> m_lastAsked;
    SourceId m_answerTimeout;
    // Armed while the back buffer shows some layer where it was last drawn rather than where it is
    // (it moved by less than can be seen): once nothing has changed for a while it is drawn in place.
    SourceId m_settleTimeout;
    // Monotonic microseconds of the last update of the back buffer, and the gap before it.
    int64_t m_lastUpdate { 0 };
    int64_t m_lastGap { INT64_MAX };
    // Whether the last update drew anything.
    bool m_lastUpdateDrew { true };

    WindowLevel m_level { WindowLevel::floating };
    bool m_ignoresMouseEvents { false };
    bool m_seeThrough { false };
    // The X server is XWayland (it has the XWAYLAND extension).
    bool m_underXWayland { false };
    Color m_fallbackColor { Color::fromRGB255(28, 28, 32) };

    bool m_mapped { false };
    bool m_iconified { false };
    bool m_obscured { false };
    bool m_onScreen { false };
    bool m_isKey { false };
    // Between makeKey() and resignKey(): a view in the panel takes typing, so a click on the panel may
    // give it the focus back after the owner typed elsewhere.
    bool m_wantsFocus { false };
    unsigned long m_focusBeforeKey { 0 };

    std::shared_ptr<Layer> m_root;
    std::unique_ptr<LayerCompositor> m_compositor;
    HeapReturn m_heapReturn;
    // The window as a Cairo surface of its own, for present(), and the X window it was made for.
    cairo::SurfaceHandle m_windowSurface;
    unsigned long m_windowSurfaceXid { 0 };
    const Layer* m_drawnRoot { nullptr };
    uint64_t m_drawnVersion { 0 };
    // Where the back buffer holds something drawn; the window's bounding shape once the tree is drawn.
    DrawnShape m_drawnShape;
    // The backdrop the back buffer's partly transparent pixels were last laid over.
    std::optional<Color> m_shapedBackdrop;
    bool m_shaped { false };
    // Set while the checker runs: changes made by onWillDraw are part of the frame it asks for.
    bool m_checking { false };
    uint64_t m_renderCount { 0 };

    // Click counting across presses.
    uint32_t m_lastPressTime { 0 };
    unsigned m_lastPressButton { 0 };
    double m_lastPressX { 0 };
    double m_lastPressY { 0 };
    int m_clickCount { 0 };
    // Keys held down, to mark presses that come from the key repeating.
    std::set<uint16_t> m_keysDown;
    // Text the input method committed during the key press being filtered.
    bool m_filteringKeyPress { false };
    std::string m_committedText;

    SignalConnection m_compositedHandler;
};

} // namespace kit
