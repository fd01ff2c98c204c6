/*
 * Keeps a tree of views and a matching tree of layers in step, and carries coordinates, layout and
 * events through it. Changes to the tree go through attach() and detachFromSuperview(), which
 * update the subview list, the layers, the superview pointer and the window together. Geometry
 * setters store the new value, place the layer again and mark tracking as out of date, and layout
 * requests wait for the window's pass. Subclass hooks run in the middle of these walks and may
 * change the tree, so the walks that call them go over copies of the subview list.
 */
#include "kit/View.h"

#include "core/MainQueue.h"
#include "kit/EventDispatcher.h"
#include "kit/Layer.h"
#include "kit/Window.h"

#include <algorithm>
#include <atomic>

namespace kit {

namespace {

// Shared by all views, so an id names one area across the whole program. Counting starts at 1,
// which keeps it apart from the default id 0.
std::atomic<uint64_t> s_nextTrackingAreaId { 1 };

// Takes two opposite corners in either order. A conversion between flipped and unflipped views
// swaps top and bottom, and this keeps the size from turning negative.
Rect rectThrough(Point a, Point b)
{
    return Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y));
}

} // namespace

std::shared_ptr<View> View::create(const Rect& frame)
{
    // The constructor is protected, which std::make_shared cannot reach. Ownership by a shared_ptr
    // is still required, since shared_from_this() is used during removal and layout.
    return std::shared_ptr<View>(new View(frame));
}

View::View(const Rect& frame, std::shared_ptr<Layer> layer)
    : m_frame(frame)
    , m_layer(layer ? std::move(layer) : Layer::create())
{
    // Changes to a view's own layer apply at once except inside a view animation group.
    m_layer->setIsViewBacking(true);
    // A view's layer hangs from the view's lower-left corner until its owner moves the anchor.
    m_layer->setAnchorPoint({ 0, 0 });
    updateLayerGeometry();
}

View::~View()
{
    // Subviews kept elsewhere outlive this view: they leave its layer and its window.
    for (auto& subview : m_subviews) {
        // The raw pointer is cleared before anything else, so that the hooks run by setWindow()
        // cannot reach the view being destroyed.
        subview->m_superview = nullptr;
        subview->m_layer->removeFromSuperlayer();
        subview->setWindow(nullptr);
    }
}

void View::setFrame(const Rect& frame)
{
    if (frame == m_frame)
        return;
    const Size oldSize = m_frame.size;
    // Stored before any hook runs, so resizeSubviews() and the superview see the new frame and
    // only the old size has to be passed along.
    m_frame = frame;
    updateLayerGeometry();
    noteGeometryChange();
    if (oldSize != frame.size) {
        setNeedsLayout();
        resizeSubviews(oldSize);
    }
    // The superview hears of moves as well as size changes, after this view's own subviews have
    // been resized.
    if (m_superview)
        m_superview->subviewFrameDidChange(*this);
}

void View::setFrameOrigin(Point origin)
{
    setFrame({ origin, m_frame.size });
}

void View::setFrameSize(Size size)
{
    setFrame({ m_frame.origin, size });
}

void View::setBoundsOrigin(Point origin)
{
    if (origin == m_boundsOrigin)
        return;
    m_boundsOrigin = origin;
    updateLayerGeometry();
    noteGeometryChange();
}

void View::setFlipped(bool flipped)
{
    if (flipped == m_flipped)
        return;
    m_flipped = flipped;
    updateLayerGeometry();
    // Subviews keep their frames, which now read from the other edge.
    for (auto& subview : m_subviews)
        subview->updateLayerGeometry();
    noteGeometryChange();
}

void View::setClipsToBounds(bool clips)
{
    if (clips == m_clipsToBounds)
        return;
    m_clipsToBounds = clips;
    m_layer->setMasksToBounds(clips);
    // Clipping changes the visible rectangle of the views inside, and areas made with
    // inVisibleRect follow that rectangle.
    noteGeometryChange();
}

// Hidden flags play no part here; only clipping and the window's edges cut the rectangle.
Rect View::visibleRect() const
{
    if (!m_window)
        return bounds().standardized();
    // In window coordinates: cut by every clipping superview and by the window's own edges.
    Rect visible = convertRectToView(bounds(), nullptr);
    const View* root = this;
    for (const View* ancestor = m_superview; ancestor; ancestor = ancestor->m_superview) {
        if (ancestor->m_clipsToBounds)
            visible = visible.intersection(ancestor->convertRectToView(ancestor->bounds(), nullptr));
        root = ancestor;
    }
    // The outermost view is the window's content view, so its frame stands for the window's edges.
    // It cuts even when that view does not clip.
    visible = visible.intersection(root->frame().standardized());
    if (visible.isEmpty())
        return {};
    return convertRectFromView(visible, nullptr);
}

void View::setHidden(bool hidden)
{
    if (hidden == m_hidden)
        return;
    m_hidden = hidden;
    m_layer->setHidden(hidden);
    // A hidden view must not go on receiving keys. Showing it again does not give the first
    // responder status back.
    if (hidden)
        dropFirstResponderInside();
    noteGeometryChange();
}

bool View::isHiddenOrHasHiddenAncestor() const
{
    for (const View* view = this; view; view = view->m_superview) {
        if (view->m_hidden)
            return true;
    }
    return false;
}

void View::setAlpha(double alpha)
{
    if (alpha == m_alpha)
        return;
    m_alpha = alpha;
    m_layer->setOpacity(alpha);
}

void View::addSubview(std::shared_ptr<View> view)
{
    attach(std::move(view), Ordering::above, nullptr);
}

void View::addSubview(std::shared_ptr<View> view, Ordering ordering, const View* sibling)
{
    attach(std::move(view), ordering, sibling);
}

// Keeps m_subviews and the sublayers in the same order, back to front. hitTest() relies on this
// when it tries the last subview first.
void View::attach(std::shared_ptr<View> view, Ordering ordering, const View* sibling)
{
    core::assertMainThread();
    // If this view is the given view or lies inside it, adding would close a loop and the walks up
    // the superviews would never end.
    if (!view || isDescendant(view.get()))
        return;
    // The view is about to be detached, so it cannot serve as its own neighbour; the request falls
    // back to the top or the bottom.
    if (sibling == view.get())
        sibling = nullptr;
    // Must come before the sibling is looked up, because erasing shifts positions when both share
    // this superview. Putting A above C in A, B, C first leaves B, C, then finds C at index 1 and
    // inserts at 2, giving B, C, A.
    if (view->m_superview)
        view->detachFromSuperview();
    auto siblingAt = std::find_if(m_subviews.begin(), m_subviews.end(),
        [&](const std::shared_ptr<View>& subview) { return subview.get() == sibling; });
    const bool hasSibling = sibling && siblingAt != m_subviews.end();
    if (!hasSibling) {
        if (ordering == Ordering::above) {
            m_layer->addSublayer(view->m_layer);
            m_subviews.push_back(view);
        } else {
            m_layer->insertSublayer(view->m_layer, 0);
            m_subviews.insert(m_subviews.begin(), view);
        }
    } else if (ordering == Ordering::above) {
        m_layer->insertSublayerAbove(view->m_layer, sibling->m_layer.get());
        m_subviews.insert(siblingAt + 1, view);
    } else {
        m_layer->insertSublayerBelow(view->m_layer, sibling->m_layer.get());
        m_subviews.insert(siblingAt, view);
    }
    // Needed before the geometry update, which asks whether the superview is flipped. The window
    // comes last, so viewDidMoveToWindow() finds the view fully in place.
    view->m_superview = this;
    view->updateLayerGeometry();
    view->noteGeometryChange();
    view->setWindow(m_window);
}

void View::removeFromSuperview()
{
    core::assertMainThread();
    if (!m_superview)
        return;
    // The caller may hold the last reference only through the superview.
    auto self = shared_from_this();
    detachFromSuperview();
}

// Requires a superview and a caller that keeps this view alive.
void View::detachFromSuperview()
{
    // This and the tracking request need m_window, which the end of the method clears.
    dropFirstResponderInside();
    if (m_window)
        m_window->dispatcher().setNeedsTrackingUpdate();
    View* superview = m_superview;
    m_superview = nullptr;
    m_layer->removeFromSuperlayer();
    auto it = std::find_if(superview->m_subviews.begin(), superview->m_subviews.end(),
        [&](const std::shared_ptr<View>& subview) { return subview.get() == this; });
    // Erasing may drop the last reference; the caller holds one.
    std::shared_ptr<View> keep;
    if (it != superview->m_subviews.end()) {
        keep = std::move(*it);
        superview->m_subviews.erase(it);
    }
    setWindow(nullptr);
}

void View::removeAllSubviews()
{
    auto subviews = m_subviews;
    for (auto& subview : subviews) {
        // A hook run for an earlier subview may already have moved this one elsewhere.
        if (subview->m_superview == this)
            subview->detachFromSuperview();
    }
}

bool View::isDescendant(const View* ancestor) const
{
    if (!ancestor)
        return false;
    for (const View* view = this; view; view = view->m_superview) {
        if (view == ancestor)
            return true;
    }
    return false;
}

void View::setWindow(Window* window)
{
    // A subtree shares one window, so a match here means that nothing below needs changing either.
    if (window == m_window)
        return;
    m_window = window;
    m_needsTrackingUpdate = true;
    // A layout requested while the view had no window could not be scheduled, so it is passed on
    // now.
    if (window && m_needsLayout)
        window->scheduleLayout();
    auto subviews = m_subviews;
    for (auto& subview : subviews)
        subview->setWindow(window);
    // Runs after the subviews have been told, so their hooks come before their superview's.
    viewDidMoveToWindow();
}

bool View::superviewIsFlipped() const
{
    // A content view sits in its window, whose coordinates are never flipped.
    return m_superview && m_superview->m_flipped;
}

void View::updateLayerGeometry()
{
    const double width = m_frame.size.width;
    const double height = m_frame.size.height;
    // Layers are never flipped: a flipped view's point (x, y) is its layer's point (x, −y).
    const Rect layerBounds = m_flipped ? Rect(m_boundsOrigin.x, -(m_boundsOrigin.y + height), width, height)
                                       : Rect(m_boundsOrigin, m_frame.size);
    // A view with frame (10, 20, 100, 30) in a flipped superview covers layer y from −50 to −20.
    // With the anchor at (0, 0) its position is (10, −50); with (0.5, 0.5) it is (60, −35), and
    // the layer covers the same place.
    const double minY = superviewIsFlipped() ? -(m_frame.origin.y + height) : m_frame.origin.y;
    const Point anchor = m_layer->anchorPoint();
    m_layer->setBounds(layerBounds);
    m_layer->setPosition({ m_frame.origin.x + anchor.x * width, minY + anchor.y * height });
}

void View::noteGeometryChange()
{
    m_needsTrackingUpdate = true;
    if (m_window)
        m_window->dispatcher().setNeedsTrackingUpdate();
}

void View::dropFirstResponderInside()
{
    if (!m_window)
        return;
    View* responder = m_window->firstResponder();
    // The responder may be this view or anything inside it; a responder elsewhere keeps its
    // status.
    if (responder && responder->isDescendant(this))
        m_window->dropFirstResponder();
}

Point View::convertToSuperview(Point point) const
{
    const Point offset = point - m_boundsOrigin;
    // When both spaces run the same way, the offset adds to the frame's origin; otherwise it
    // counts back from the opposite edge. For a flipped view at y = 20 with height 30 in an
    // unflipped superview, y = 5 becomes 20 + 30 − 5 = 45, and convertFromSuperview() turns 45
    // back into 5.
    const double y = m_flipped == superviewIsFlipped() ? m_frame.origin.y + offset.y
                                                       : m_frame.origin.y + m_frame.size.height - offset.y;
    return { m_frame.origin.x + offset.x, y };
}

Point View::convertFromSuperview(Point point) const
{
    const double dx = point.x - m_frame.origin.x;
    const double dy = m_flipped == superviewIsFlipped() ? point.y - m_frame.origin.y
                                                        : m_frame.origin.y + m_frame.size.height - point.y;
    return { dx + m_boundsOrigin.x, dy + m_boundsOrigin.y };
}

Point View::convertPointToView(Point point, const View* view) const
{
    if (view == this)
        return point;
    // Goes all the way up to window coordinates, then down into the target view. Both views must
    // therefore share a root for the result to mean anything. The way down passes null, which
    // keeps the two conversion methods from calling each other endlessly.
    for (const View* current = this; current; current = current->m_superview)
        point = current->convertToSuperview(point);
    return view ? view->convertPointFromView(point, nullptr) : point;
}

Point View::convertPointFromView(Point point, const View* view) const
{
    if (view == this)
        return point;
    if (view)
        point = view->convertPointToView(point, nullptr);
    std::vector<const View*> chain;
    for (const View* current = this; current; current = current->m_superview)
        chain.push_back(current);
    // Outermost view first, because each step expects a point in its own superview's coordinates.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        point = (*it)->convertFromSuperview(point);
    return point;
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    // Two opposite corners are enough, because these conversions only shift and mirror. Layer
    // transforms, which could rotate, are not consulted.
    return rectThrough(convertPointToView({ rect.minX(), rect.minY() }, view),
        convertPointToView({ rect.maxX(), rect.maxY() }, view));
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    return rectThrough(convertPointFromView({ rect.minX(), rect.minY() }, view),
        convertPointFromView({ rect.maxX(), rect.maxY() }, view));
}

Point View::convertPointToScreen(Point point) const
{
    Point inWindow = convertPointToView(point, nullptr);
    return m_window ? m_window->convertPointToScreen(inWindow) : inWindow;
}

Point View::convertPointFromScreen(Point point) const
{
    Point inWindow = m_window ? m_window->convertPointFromScreen(point) : point;
    return convertPointFromView(inWindow, nullptr);
}

void View::setNeedsLayout()
{
    core::assertMainThread();
    m_needsLayout = true;
    if (m_window)
        m_window->scheduleLayout();
}

void View::layoutSubtreeIfNeeded()
{
    // layout() may remove this view from its superview, which could otherwise destroy it during
    // the walk.
    auto self = shared_from_this();
    if (m_needsLayout) {
        // Cleared before the call, so a request made during layout() survives for a later pass.
        m_needsLayout = false;
        layout();
    }
    auto subviews = m_subviews;
    for (auto& subview : subviews) {
        // Subviews that layout has moved away are skipped. The rest are visited even when this
        // view needed no layout, and after it, so sizes it has just given them are handled in the
        // same walk.
        if (subview->m_superview == this)
            subview->layoutSubtreeIfNeeded();
    }
}

uint64_t View::addTrackingArea(const Rect& rect, uint32_t options)
{
    TrackingArea area { s_nextTrackingAreaId++, rect, options };
    m_trackingAreas.push_back(area);
    if (m_window)
        m_window->dispatcher().setNeedsTrackingUpdate();
    return area.id;
}

void View::removeTrackingArea(uint64_t id)
{
    // An unknown id removes nothing.
    std::erase_if(m_trackingAreas, [&](const TrackingArea& area) { return area.id == id; });
    if (m_window)
        m_window->dispatcher().setNeedsTrackingUpdate();
}

void View::removeAllTrackingAreas()
{
    m_trackingAreas.clear();
    if (m_window)
        m_window->dispatcher().setNeedsTrackingUpdate();
}

View* View::hitTest(Point point)
{
    // The point must lie in this frame before any subview is asked, so a subview that sticks out
    // gets no hits there, even when this view does not clip.
    if (m_hidden || !m_frame.standardized().contains(point))
        return nullptr;
    const Point local = convertFromSuperview(point);
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        if (View* hit = (*it)->hitTest(local))
            return hit;
    }
    return this;
}

bool View::acceptsFirstMouse(const MouseEvent& event) const
{
    // A press this view does not take goes on to its superview (mouseDown), so the superview decides
    // whether it acts: a title on a button must not swallow the button's first click.
    return m_superview && m_superview->acceptsFirstMouse(event);
}

bool View::acceptsFirstResponder() const
{
    return false;
}

bool View::isFirstResponder() const
{
    return m_window && m_window->firstResponder() == this;
}

void View::mouseDown(const MouseEvent& event)
{
    // The event is handed up unchanged until an override takes it; at the content view it is
    // dropped.
    if (m_superview)
        m_superview->mouseDown(event);
}

void View::mouseDragged(const MouseEvent& event)
{
    if (m_superview)
        m_superview->mouseDragged(event);
}

void View::mouseUp(const MouseEvent& event)
{
    if (m_superview)
        m_superview->mouseUp(event);
}

// Not passed on, unlike presses: a superview with tracking areas of its own is told separately and
// would hear the same movement twice.
void View::mouseMoved(const MouseEvent&)
{
}

void View::mouseEntered(const MouseEvent&)
{
}

void View::mouseExited(const MouseEvent&)
{
}

void View::scrollWheel(const MouseEvent& event)
{
    if (m_superview)
        m_superview->scrollWheel(event);
}

void View::keyDown(const KeyEvent& event)
{
    if (m_superview)
        m_superview->keyDown(event);
}

void View::keyUp(const KeyEvent& event)
{
    if (m_superview)
        m_superview->keyUp(event);
}

void View::layout()
{
}

// Runs after layout has been requested but before it happens, so frames set here are in place when
// layout() is called.
void View::resizeSubviews(Size)
{
}

// Called for changes made through setFrame(); adding or removing a subview does not lead here.
void View::subviewFrameDidChange(View&)
{
}

// Also called on leaving, when window() is already null.
void View::viewDidMoveToWindow()
{
}

void View::updateTrackingAreas()
{
}

bool View::becomeFirstResponder()
{
    return true;
}

bool View::resignFirstResponder()
{
    return true;
}

void View::windowKeyStatusDidChange()
{
}

} // namespace kit
