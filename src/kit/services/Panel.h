#pragma once

#include "kit/Color.h"
#include "kit/DisplayLink.h"
#include "kit/Geometry.h"
#include "kit/services/Events.h"
#include "kit/services/Screens.h"

#include <functional>
#include <memory>
#include <optional>

namespace kit {

class Layer;

// How a window stacks against other programs' windows.
enum class WindowLevel {
    normal = 0,
    // Above ordinary windows, as a floating palette.
    floating = 3,
    // Above floating palettes, as a window that asks for the owner's answer before anything else.
    modalPanel = 8,
};

// A borderless panel on the desktop: no title bar, no shadow, transparent where nothing is drawn,
// shown on every workspace, kept off the task bar and the pager, and moved only by the program. It
// never takes the keyboard focus by itself; makeKey() asks for it when a text field in it is clicked.
// It shows one layer tree and redraws it in every frame in which something under its root changed.
//
// Pointer and key events go to onMouseEvent and onKeyEvent, in window points with y up; while
// ignoresMouseEvents() is set, the pointer passes through the panel to whatever lies below it.
// Main thread only; the owner keeps it alive and no callback arrives after it is destroyed.
class Panel {
public:
    virtual ~Panel() = default;

    // In screen points, y up (see Screen).
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    void setFrameOrigin(Point origin) { setFrame({ origin, frame().size }); }

    // Shows the panel above the other windows of its level, without taking the focus.
    virtual void orderFront() = 0;
    // Hides it; it keeps its frame, content and settings.
    virtual void orderOut() = 0;
    virtual bool isVisible() const = 0;
    // Whether some part of the panel can be seen: shown, not minimised and not wholly covered.
    virtual bool isOnScreen() const = 0;

    virtual WindowLevel level() const = 0;
    virtual void setLevel(WindowLevel level) = 0;

    // While set, pointer events pass through the panel to the windows below it.
    virtual bool ignoresMouseEvents() const = 0;
    virtual void setIgnoresMouseEvents(bool ignores) = 0;

    // Device pixels per point.
    virtual double backingScaleFactor() const = 0;
    // The screen that shows the largest part of the panel; none when it is on no screen.
    virtual std::optional<Screen> screen() const = 0;

    // Keyboard focus: the panel has it only between makeKey() and resignKey(), or until the user
    // gives the focus to another window.
    virtual bool isKey() const = 0;
    virtual void makeKey() = 0;
    // Gives the focus back to the window that had it before makeKey().
    virtual void resignKey() = 0;
    // Set (the default, as the shelf is made), the panel takes the keyboard focus only when a view in
    // it asks for it, and keeps letting the desktop hand it back on a click until resignKey(). Unset,
    // it is an ordinary window that the desktop may give the focus whenever the owner clicks it or it
    // is shown (the first-run window).
    bool becomesKeyOnlyIfNeeded() const { return m_becomesKeyOnlyIfNeeded; }
    virtual void setBecomesKeyOnlyIfNeeded(bool onlyIfNeeded) { m_becomesKeyOnlyIfNeeded = onlyIfNeeded; }

    // The layer tree shown, in window points with y up, the root's superlayer space being the window.
    virtual std::shared_ptr<Layer> rootLayer() const = 0;
    virtual void setRootLayer(std::shared_ptr<Layer> layer) = 0;
    // Drawn under everything when the desktop cannot show a see-through window.
    virtual void setOpaqueFallbackColor(const Color& color) = 0;

    // A display link timed to the display the panel is on; it keeps running while the panel is
    // hidden. The caller owns it.
    virtual std::unique_ptr<DisplayLink> makeDisplayLink() = 0;

    // Window points from and to screen points.
    Point convertPointFromScreen(Point point) const { return point - frame().origin; }
    Point convertPointToScreen(Point point) const { return point + frame().origin; }

    std::function<void(const MouseEvent&)> onMouseEvent;
    std::function<void(const KeyEvent&)> onKeyEvent;
    // A frame the desktop chose on its own (a window manager's move or placement) goes through this
    // before it is taken: when the answer differs, the panel asks for the answer instead, once; a
    // desktop that insists keeps its frame. Frames the program sets are the program's business. Unset,
    // the desktop's frame is taken as it is.
    std::function<Rect(const Rect& proposed)> constrainFrame;
    // The panel moved on the screen, by the program or by the desktop.
    std::function<void()> onMove;
    // The panel's size changed, by the program or by the desktop; frame() has the new size.
    std::function<void()> onResize;
    // Once per display refresh while the panel is shown, just before it looks for changes to draw: the
    // moment to lay out, so that whatever layout changes is drawn in the same refresh.
    std::function<void()> onWillDraw;
    // isOnScreen() changed.
    std::function<void()> onOcclusionChange;
    // isKey() changed.
    std::function<void()> onKeyStatusChange;

protected:
    bool m_becomesKeyOnlyIfNeeded { true };
};

} // namespace kit
