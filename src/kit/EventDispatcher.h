#pragma once

#include "kit/Geometry.h"
#include "kit/services/Events.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace kit {

class View;
class Window;

// Hands a window's events to its views. Owned by the window; main thread only.
//
// Presses go to the view the content view's hit test names, drags and the release to that same view
// wherever the pointer goes, as long as it stays in the window; a press on a view that does not accept
// the first mouse, while the window lacks the keyboard focus, is spent and so are its drags and its
// release (a view that passes presses on answers as the view that takes them, see View). A press on a
// view that accepts first responder makes it the first responder, and takes the keyboard focus back
// for it when it already was one but another window has the focus. Wheel turns
// go to the view under the pointer; key events to the first responder. Either passes on to the
// superviews unless a view handles it.
//
// Tracking areas: after every pointer event, and soon (on the main queue) after any view's geometry
// changed, the dispatcher calls updateTrackingAreas() on the views that moved, finds the areas of
// visible views that hold the pointer and sends mouseExited() to the views whose areas it left (last
// entered first) and then mouseEntered() to those it entered (outer views first), so every entry is
// matched by one exit: when the pointer crosses views, when a view moves, hides or leaves the window
// under a still pointer, and when the pointer leaves the window. An area counts as the same area
// across a rebuild when it is the view's area at the same place in its list.
class EventDispatcher {
public:
    explicit EventDispatcher(Window& window);
    EventDispatcher(const EventDispatcher&) = delete;
    EventDispatcher& operator=(const EventDispatcher&) = delete;

    void dispatch(const MouseEvent& event);
    void dispatch(const KeyEvent& event);

    // The last pointer location in window points; none while the pointer is outside the window.
    std::optional<Point> pointerLocation() const { return m_pointer; }
    // The view the hit test named at the pointer after the last pointer event or tracking update.
    View* viewUnderPointer() const;
    // The view taking the drags and release of the press under way; none between presses.
    View* pressedView() const;

    // Geometry changed somewhere: follow the pointer again soon.
    void setNeedsTrackingUpdate();
    // Follows the pointer now: rebuilds the tracking areas that need it and sends entries and exits.
    void updateTracking();

private:
    struct Inside {
        std::weak_ptr<View> view;
        size_t index { 0 };
        uint32_t options { 0 };
    };

    void track(const MouseEvent* event);
    void collect(View& view, bool rebuild, std::vector<Inside>& inside);
    MouseEvent syntheticEvent(MouseEvent::Type type) const;
    View* hitTest(Point location) const;

    Window& m_window;
    std::optional<Point> m_pointer;
    ModifierFlags m_modifiers;
    double m_timestamp { 0 };
    std::weak_ptr<View> m_pressed;
    std::weak_ptr<View> m_underPointer;
    std::vector<Inside> m_inside;
    bool m_tracking { false };
    bool m_trackingScheduled { false };
    bool m_trackingDirty { true };
};

} // namespace kit
