/*
 * Routes a window's mouse and key events to views and keeps track of which tracking areas hold the
 * pointer. Each mouse event first brings layout up to date and stores the pointer, then runs
 * track(), and only then reaches its target. track() has collect() walk the view tree for the
 * areas under the pointer, compares them with the previous set and sends the difference as exits
 * and entries. Views are remembered through weak pointers and locked for each delivery, because
 * any handler may remove or release views.
 */
#include "kit/EventDispatcher.h"

#include "core/MainQueue.h"
#include "kit/View.h"
#include "kit/Window.h"

#include <algorithm>

namespace kit {

EventDispatcher::EventDispatcher(Window& window)
    : m_window(window)
{
}

View* EventDispatcher::viewUnderPointer() const
{
    auto view = m_underPointer.lock();
    // A live view may have left this window since it was recorded, so being alive is not enough.
    return view && view->window() == &m_window ? view.get() : nullptr;
}

View* EventDispatcher::pressedView() const
{
    auto view = m_pressed.lock();
    return view && view->window() == &m_window ? view.get() : nullptr;
}

View* EventDispatcher::hitTest(Point location) const
{
    auto content = m_window.contentView();
    return content ? content->hitTest(location) : nullptr;
}

void EventDispatcher::dispatch(const MouseEvent& event)
{
    // Hit tests and tracking below read view geometry, so pending layout has to land first.
    m_window.layoutIfNeeded();
    m_modifiers = event.modifiers;
    m_timestamp = event.timestamp;
    switch (event.type) {
    case MouseEvent::Type::exited:
        // With no pointer, collect() finds no areas, so track() sends an exit for every tracked
        // area that asked for one.
        m_pointer.reset();
        track(nullptr);
        return;
    case MouseEvent::Type::entered:
    case MouseEvent::Type::moved:
        m_pointer = event.locationInWindow;
        track(event.type == MouseEvent::Type::moved ? &event : nullptr);
        return;
    case MouseEvent::Type::down: {
        m_pointer = event.locationInWindow;
        // Runs before the hit test because its handlers may rearrange the tree; the press then
        // goes to what is there afterwards.
        track(nullptr);
        m_pressed.reset();
        View* hit = hitTest(event.locationInWindow);
        if (!hit)
            return;
        auto target = hit->shared_from_this();
        // m_pressed was cleared above, so returning here also leaves the drags and release of this
        // press without a target.
        if (!m_window.isKey() && !target->acceptsFirstMouse(event))
            return;
        // Also when it edits already: another window may have taken the keyboard focus meanwhile.
        if (target->acceptsFirstResponder())
            m_window.makeFirstResponder(target.get());
        m_pressed = target;
        // Changing the first responder may have taken the view out of the window.
        if (target->window() == &m_window)
            target->mouseDown(event);
        return;
    }
    case MouseEvent::Type::dragged: {
        m_pointer = event.locationInWindow;
        track(nullptr);
        auto target = m_pressed.lock();
        if (target && target->window() == &m_window)
            target->mouseDragged(event);
        return;
    }
    case MouseEvent::Type::up: {
        m_pointer = event.locationInWindow;
        track(nullptr);
        auto target = m_pressed.lock();
        // Cleared before delivery, so pressedView() is already null while mouseUp() runs.
        m_pressed.reset();
        if (target && target->window() == &m_window)
            target->mouseUp(event);
        return;
    }
    case MouseEvent::Type::scrollWheel: {
        m_pointer = event.locationInWindow;
        track(nullptr);
        if (View* hit = hitTest(event.locationInWindow)) {
            auto target = hit->shared_from_this();
            target->scrollWheel(event);
        }
        return;
    }
    }
}

void EventDispatcher::dispatch(const KeyEvent& event)
{
    m_modifiers = event.modifiers;
    m_timestamp = event.timestamp;
    View* responder = m_window.firstResponder();
    if (!responder)
        return;
    // Holds the responder alive even if its handler drops it from the tree.
    auto target = responder->shared_from_this();
    if (event.type == KeyEvent::Type::keyDown)
        target->keyDown(event);
    else
        target->keyUp(event);
}

void EventDispatcher::setNeedsTrackingUpdate()
{
    // Set before the early returns, so the need is recorded even when nothing can be queued; many
    // calls before the queue runs share one queued block.
    m_trackingDirty = true;
    if (m_trackingScheduled || m_tracking || !core::MainQueue::hasMain())
        return;
    // The queued block holds the window weakly, so it neither prolongs the window's life nor
    // touches a dead one.
    auto window = m_window.weak_from_this();
    if (window.expired())
        return;
    m_trackingScheduled = true;
    core::MainQueue::main().async([window] {
        if (auto strong = window.lock()) {
            // Cleared before layout, so geometry that changes from here on can queue another pass.
            strong->dispatcher().m_trackingScheduled = false;
            strong->layoutIfNeeded();
            // A pointer event handled in the meantime has already run track() and cleared the
            // flag, leaving nothing to do.
            if (strong->dispatcher().m_trackingDirty)
                strong->dispatcher().updateTracking();
        }
    });
}

void EventDispatcher::updateTracking()
{
    track(nullptr);
}

MouseEvent EventDispatcher::syntheticEvent(MouseEvent::Type type) const
{
    MouseEvent event;
    event.type = type;
    event.locationInWindow = m_pointer.value_or(Point {});
    event.modifiers = m_modifiers;
    event.timestamp = m_timestamp;
    return event;
}

// Walks the tree parent first, appending the areas that hold the pointer. A view flagged for
// rebuilding passes `rebuild` down to its subviews, as its move shifts them too.
void EventDispatcher::collect(View& view, bool rebuild, std::vector<Inside>& inside)
{
    rebuild = rebuild || view.m_needsTrackingUpdate;
    if (rebuild) {
        // Cleared before the call, so that a flag raised during the rebuild survives for the next
        // pass.
        view.m_needsTrackingUpdate = false;
        view.updateTrackingAreas();
    }
    if (view.isHidden())
        return;
    if (m_pointer && !view.m_trackingAreas.empty()) {
        const Point local = view.convertPointFromView(*m_pointer, nullptr);
        const Rect visible = view.visibleRect();
        for (size_t index = 0; index < view.m_trackingAreas.size(); ++index) {
            const TrackingArea& area = view.m_trackingAreas[index];
            if (!area.has(TrackingArea::activeAlways) && !m_window.isKey())
                continue;
            const Rect rect = area.has(TrackingArea::inVisibleRect)
                ? visible
                : area.rect.standardized().intersection(visible);
            if (rect.contains(local))
                inside.push_back({ view.weak_from_this(), index, area.options });
        }
    }
    // Iterates over a copy because updateTrackingAreas() may change the list; the superview check
    // then skips views that were moved away meanwhile.
    auto subviews = view.m_subviews;
    for (auto& subview : subviews) {
        if (subview->m_superview == &view)
            collect(*subview, rebuild, inside);
    }
}

// Does the whole comparison first and sends events last. `moveEvent` is null unless the pointer
// really moved, and then no mouseMoved() goes out.
void EventDispatcher::track(const MouseEvent* moveEvent)
{
    if (m_tracking)
        return;
    // Guards the walk alone: an updateTrackingAreas() that leads back here returns at once instead
    // of recursing.
    m_tracking = true;
    std::vector<Inside> inside;
    if (auto content = m_window.contentView())
        collect(*content, false, inside);
    m_tracking = false;
    m_trackingDirty = false;

    // The same view (by ownership, so a new view at a freed address is another view) and place.
    auto same = [](const Inside& a, const Inside& b) {
        return a.index == b.index && !a.view.owner_before(b.view) && !b.view.owner_before(a.view);
    };
    std::vector<Inside> exits;
    // Backwards because collect() lists outer views first: with outer A and inner B stored as [A,
    // B], leaving both exits B, then A.
    for (auto it = m_inside.rbegin(); it != m_inside.rend(); ++it) {
        if (std::none_of(inside.begin(), inside.end(), [&](const Inside& now) { return same(now, *it); }))
            exits.push_back(*it);
    }
    std::vector<Inside> entries;
    for (const auto& now : inside) {
        if (std::none_of(
                m_inside.begin(), m_inside.end(), [&](const Inside& before) { return same(before, now); }))
            entries.push_back(now);
    }
    // Stored before any handler runs, so a nested track() started by one compares against the new
    // state and does not repeat these exits and entries.
    m_inside = inside;
    m_underPointer.reset();
    if (m_pointer) {
        if (View* hit = hitTest(*m_pointer))
            m_underPointer = hit->weak_from_this();
    }

    // Handlers may change the tree; every view is held while it hears its event.
    for (const auto& exit : exits) {
        if (!(exit.options & TrackingArea::mouseEnteredAndExited))
            continue;
        // No window check here, unlike for moves below: a view already taken out of the window
        // still has to hear the exit that matches its entry.
        if (auto view = exit.view.lock())
            view->mouseExited(syntheticEvent(MouseEvent::Type::exited));
    }
    for (const auto& entry : entries) {
        if (!(entry.options & TrackingArea::mouseEnteredAndExited))
            continue;
        if (auto view = entry.view.lock())
            view->mouseEntered(syntheticEvent(MouseEvent::Type::entered));
    }
    if (moveEvent) {
        for (const auto& now : inside) {
            if (!(now.options & TrackingArea::mouseMoved))
                continue;
            // An exit or entry handler above may have removed the view, and a removed view gets no
            // moves.
            if (auto view = now.view.lock(); view && view->window() == &m_window)
                view->mouseMoved(*moveEvent);
        }
    }
}

} // namespace kit
