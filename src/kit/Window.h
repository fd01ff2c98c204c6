#pragma once

#include "kit/Geometry.h"
#include "kit/services/EventMonitors.h"
#include "kit/services/Events.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

class EventDispatcher;
class Layer;
class Panel;
class View;

// A window of views: a content view that fills a Panel (the desktop backend's window, or a headless
// one), the first responder that takes key events, and the dispatcher that hands every pointer and
// key event of the panel to the right view. Made by create() and held by std::shared_ptr; it owns
// its panel and takes over the panel's callbacks, passing on the ones it does not use through its own
// onX properties. Main thread only; the panel delivers its events there.
//
// The panel shows a root layer of the window's own, as large as the window; the content view's layer
// is that root's only sublayer. Whoever changes the panel's size (the program, or the desktop) the root
// layer and the content view follow it. In every refresh in which the panel is about to draw, the
// window lays out first, so a change and the layout it calls for are drawn together.
class Window : public std::enable_shared_from_this<Window> {
public:
    static std::shared_ptr<Window> create(std::unique_ptr<Panel> panel);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Panel& panel() const { return *m_panel; }

    // Fills the window: its frame is (0, 0, window size) and follows the window's size.
    const std::shared_ptr<View>& contentView() const { return m_contentView; }
    void setContentView(std::shared_ptr<View> view);

    // In screen points, y up.
    Rect frame() const;
    void setFrame(const Rect& frame);
    void setFrameOrigin(Point origin);
    double backingScaleFactor() const;
    // Whether the window has the keyboard focus.
    bool isKey() const;

    // The view that takes key events; none when the window itself does.
    View* firstResponder() const;
    // Makes `view` (in this window, accepting first responder) the first responder, asking the panel
    // for the keyboard focus when it lacks it (also when `view` is the first responder already); none
    // ends editing, and a panel that has the focus gives
    // it back to the window that had it before. False when the view cannot or will not become first
    // responder, or the current one refuses to resign; nothing changes then.
    bool makeFirstResponder(View* view);

    // Window points from and to screen points.
    Point convertPointToScreen(Point point) const;
    Point convertPointFromScreen(Point point) const;

    EventDispatcher& dispatcher() const { return *m_dispatcher; }
    // What the panel delivers; also the way to inject events.
    void sendEvent(const MouseEvent& event);
    void sendEvent(const KeyEvent& event);

    // Lays out every view of the window that needs layout, parents first.
    void layoutIfNeeded();

    // Calls `handler` for each event of the kinds in `mask` that reaches the window, before any view
    // sees it: pointer moves, left-button drags, and changes of the held modifiers as pointer and key
    // events carry them. Returns the monitor's id.
    uint64_t addEventMonitor(EventMask mask, std::function<void(MonitoredEvent)> handler);
    // Stops calling the monitor's handler; an unknown id is ignored.
    void removeEventMonitor(uint64_t id);

    // The panel moved on the screen.
    std::function<void()> onMove;
    // The panel's visibility on screen changed.
    std::function<void()> onOcclusionChange;
    // isKey() changed.
    std::function<void()> onKeyStatusChange;

private:
    friend class View;

    explicit Window(std::unique_ptr<Panel> panel);
    void scheduleLayout();
    // Ends editing without touching the panel's keyboard focus (the responder left the window).
    void dropFirstResponder();
    void keyStatusChanged();
    // Sizes the root layer and the content view to the panel.
    void panelDidResize();
    // Tells the event monitors of `event` and of a change of the held modifiers.
    void notifyMonitors(std::optional<MonitoredEvent> event, ModifierFlags modifiers);

    struct EventMonitor {
        uint64_t id;
        EventMask mask;
        std::function<void(MonitoredEvent)> handler;
    };

    std::unique_ptr<Panel> m_panel;
    std::shared_ptr<Layer> m_rootLayer;
    std::shared_ptr<View> m_contentView;
    std::weak_ptr<View> m_firstResponder;
    std::unique_ptr<EventDispatcher> m_dispatcher;
    std::vector<EventMonitor> m_eventMonitors;
    uint64_t m_nextMonitorId { 1 };
    // The modifiers the last event carried, to tell when they change.
    ModifierFlags m_lastModifiers;
    bool m_layoutScheduled { false };
    // Some view asked for layout since the last pass.
    bool m_layoutPending { false };
};

} // namespace kit
