#pragma once

#include "kit/Geometry.h"
#include "kit/TrackingArea.h"
#include "kit/services/Events.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kit {

class Layer;
class Window;

// A rectangle of the user interface that draws through its own backing layer, holds subviews and takes
// pointer and key events. Views are std::shared_ptr made by create(); a superview owns its subviews and
// each subview knows its superview by a raw pointer only the superview sets. Main thread only.
//
// Geometry: `frame` places the view in its superview's coordinates; `bounds` is the view's own space,
// as large as the frame, whose origin is the coordinate of its lower-left corner (its upper-left corner
// when the view is flipped). Moving the bounds origin scrolls the contents. Views are not flipped by
// default: y grows upwards, as in windows and on screens; a flipped view's y grows downwards.
//
// The backing layer follows the frame, bounds, hidden flag and alpha. Its anchor point starts at the
// lower-left corner, and the anchor point, position, transform and every look property may be changed
// by the view's owner: a changed anchor point and a matching position leave the frame where it is, and
// the next frame change places the layer by the anchor point it then has. The frame ignores the layer's
// transform (a pressed control that shrinks keeps its frame and its hit area).
//
// Events go to the view under the pointer (hitTest) and, for keys, to the window's first responder.
// Unless a subclass handles them, presses, drags, releases, wheel turns and keys pass on to the
// superview.
class View : public std::enable_shared_from_this<View> {
public:
    static std::shared_ptr<View> create(const Rect& frame = {});
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Geometry.
    Rect frame() const { return m_frame; }
    void setFrame(const Rect& frame);
    void setFrameOrigin(Point origin);
    void setFrameSize(Size size);
    Rect bounds() const { return { m_boundsOrigin, m_frame.size }; }
    void setBoundsOrigin(Point origin);
    bool isFlipped() const { return m_flipped; }
    void setFlipped(bool flipped);
    // Subviews and drawing outside the bounds are cut away, and the visible rectangle of every view
    // inside ends at the bounds.
    bool clipsToBounds() const { return m_clipsToBounds; }
    void setClipsToBounds(bool clips);
    // The part of the bounds not cut away by clipping superviews or the window's edges; empty when none.
    Rect visibleRect() const;

    // Appearance.
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    bool isHiddenOrHasHiddenAncestor() const;
    double alpha() const { return m_alpha; }
    void setAlpha(double alpha);
    const std::shared_ptr<Layer>& layer() const { return m_layer; }

    // The tree. Adding a view first removes it from its current superview; adding a view to itself or
    // to one of its own descendants would make a cycle and is refused.
    View* superview() const { return m_superview; }
    const std::vector<std::shared_ptr<View>>& subviews() const { return m_subviews; }
    void addSubview(std::shared_ptr<View> view);
    enum class Ordering {
        above,
        below,
    };
    // Places the view just above or below `sibling`; without a sibling (or when `sibling` is not a
    // subview) above all subviews or below all of them.
    void addSubview(std::shared_ptr<View> view, Ordering ordering, const View* sibling);
    void removeFromSuperview();
    void removeAllSubviews();
    // Whether this view is `ancestor` or lies somewhere inside it.
    bool isDescendant(const View* ancestor) const;
    // The window whose content view this view is or lies inside; none otherwise.
    Window* window() const { return m_window; }

    // Conversion between this view's coordinates and another view's in the same window (none: the
    // window's coordinates, origin at its lower-left corner, y up) or the screen's.
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;
    // Without a window, window coordinates stand in for the screen's.
    Point convertPointToScreen(Point point) const;
    Point convertPointFromScreen(Point point) const;

    // Layout. A view whose size changes needs layout; the window lays out every view that needs it
    // before it hit-tests an event or draws, parents before their subviews, and soon after the request
    // on the main queue.
    bool needsLayout() const { return m_needsLayout; }
    void setNeedsLayout();
    // Lays out this view, when it needs it, and then every subview that needs it.
    void layoutSubtreeIfNeeded();

    // Tracking areas; see TrackingArea. Returns the new area's id.
    uint64_t addTrackingArea(const Rect& rect, uint32_t options);
    void removeTrackingArea(uint64_t id);
    void removeAllTrackingAreas();
    const std::vector<TrackingArea>& trackingAreas() const { return m_trackingAreas; }

    // The deepest visible view whose frame holds the point, given in the superview's coordinates (the
    // window's for a content view): the last subview first, then this view itself. Hidden views and
    // everything in them are never hit. Overrides may answer another view, or none to let the pointer
    // through.
    virtual View* hitTest(Point point);
    // Whether a press that reaches the view while its window is not the key window acts at once rather
    // than being spent on the window. The view that takes the press answers: by default a view passes
    // presses on to its superview, and this question with them (no at the content view). A view that
    // takes presses itself (overrides mouseDown) answers for itself.
    virtual bool acceptsFirstMouse(const MouseEvent& event) const;
    // Whether the view takes key events: a press on it makes it the window's first responder.
    virtual bool acceptsFirstResponder() const;
    bool isFirstResponder() const;

protected:
    explicit View(const Rect& frame, std::shared_ptr<Layer> layer = nullptr);

    // Event hooks. Presses, drags, releases, wheel turns and key events pass to the superview unless
    // overridden; entering, leaving and moving (from tracking areas) do nothing.
    virtual void mouseDown(const MouseEvent& event);
    virtual void mouseDragged(const MouseEvent& event);
    virtual void mouseUp(const MouseEvent& event);
    virtual void mouseMoved(const MouseEvent& event);
    virtual void mouseEntered(const MouseEvent& event);
    virtual void mouseExited(const MouseEvent& event);
    virtual void scrollWheel(const MouseEvent& event);
    virtual void keyDown(const KeyEvent& event);
    virtual void keyUp(const KeyEvent& event);

    // Lays out subviews; called by the layout pass when the view needs layout.
    virtual void layout();
    // The frame size changed from `oldSize`; the view has the new size already.
    virtual void resizeSubviews(Size oldSize);
    // A subview's frame changed.
    virtual void subviewFrameDidChange(View& subview);
    // The view joined a window, left one or moved to another.
    virtual void viewDidMoveToWindow();
    // Rebuild tracking areas here: called before the pointer is next followed whenever the view's
    // geometry, or that of a superview, changed (all areas stay until removed).
    virtual void updateTrackingAreas();
    // Becoming and leaving the first responder; answering false refuses.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    // Sent to the first responder when its window gains or loses the keyboard focus.
    virtual void windowKeyStatusDidChange();

private:
    friend class EventDispatcher;
    friend class Window;

    void attach(std::shared_ptr<View> view, Ordering ordering, const View* sibling);
    void detachFromSuperview();
    void setWindow(Window* window);
    void updateLayerGeometry();
    void noteGeometryChange();
    void dropFirstResponderInside();
    Point convertToSuperview(Point point) const;
    Point convertFromSuperview(Point point) const;
    bool superviewIsFlipped() const;

    Rect m_frame;
    Point m_boundsOrigin;
    bool m_flipped { false };
    bool m_clipsToBounds { false };
    bool m_hidden { false };
    double m_alpha { 1 };
    std::shared_ptr<Layer> m_layer;
    View* m_superview { nullptr };
    std::vector<std::shared_ptr<View>> m_subviews;
    Window* m_window { nullptr };
    bool m_needsLayout { false };
    bool m_needsTrackingUpdate { true };
    std::vector<TrackingArea> m_trackingAreas;
};

} // namespace kit
