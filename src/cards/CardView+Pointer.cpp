/*
 * Turns mouse events into clicks and drags. A press starts a delayed long press; if that matures
 * with the left button still held and onDragBegin agrees, the press becomes a drag reported
 * through onDragMove and onDragEnd. Otherwise the release is a click, tried on the delete mark,
 * then the note, then the card. The visible effects are only set as targets here, and advance()
 * eases towards them.
 */
#include "cards/CardView.h"
#include "core/MainQueue.h"
#include "kit/CurrentInput.h"
#include "kit/Layer.h"

#include <cmath>

namespace vidar {

namespace {

// Shared by all cards, like the button provider below.
double s_longPressDelay = 0.45;

std::function<bool()>& leftButtonProvider()
{
    static std::function<bool()> s_provider
        = [] { return kit::CurrentInput::pressedMouseButtons().contains(kit::MouseButton::left); };
    return s_provider;
}

// Movement beyond this many points before the long press matures keeps the press a click.
constexpr double kDragSlop = 6;

} // namespace

double CardView::longPressDelay()
{
    return s_longPressDelay;
}

void CardView::setLongPressDelay(double seconds)
{
    s_longPressDelay = seconds;
}

std::function<bool()> CardView::pressedLeftButtonProvider()
{
    return leftButtonProvider();
}

void CardView::setPressedLeftButtonProvider(std::function<bool()> provider)
{
    leftButtonProvider() = std::move(provider);
}

void CardView::cancelLongPress()
{
    if (m_longPressWork) {
        m_longPressWork->cancel();
        m_longPressWork.reset();
    }
}

bool CardView::hitsNote(kit::Point point) const
{
    return m_noteWrapper && m_noteWrapper->frame().insetBy(-6, -6).contains(point);
}

void CardView::mouseDown(const kit::MouseEvent& event)
{
    cancelLongPress();
    m_pressTarget = 1;
    m_pressWindowPoint = event.locationInWindow;
    m_dragCancelled = false;
    // A press on the note is a click on the note, never the start of a drag.
    if (hitsNote(convertPointFromView(event.locationInWindow, nullptr)))
        return;
    // The pending work holds the view weakly, so it does not keep a dropped card alive.
    std::weak_ptr<kit::View> weak = weak_from_this();
    m_longPressWork = core::MainQueue::main().asyncAfter(s_longPressDelay, [weak] {
        if (auto view = weak.lock())
            static_cast<CardView&>(*view).longPressFired();
    });
}

void CardView::longPressFired()
{
    m_longPressWork.reset();
    // The release went elsewhere: a press that is no longer held never becomes a drag.
    const auto& buttonDown = leftButtonProvider();
    if (!buttonDown || !buttonDown())
        return;
    // When onDragBegin is unset or refuses, the press stays a press and its release can still be a
    // click.
    if (onDragBegin && onDragBegin()) {
        m_isDraggingCard = true;
        m_pressTarget = 0;
        m_dragLiftTarget = 1;
    }
}

void CardView::mouseDragged(const kit::MouseEvent& event)
{
    const double dx = event.locationInWindow.x - m_pressWindowPoint.x;
    const double dy = event.locationInWindow.y - m_pressWindowPoint.y;
    if (m_isDraggingCard) {
        if (onDragMove)
            onDragMove(dx);
        return;
    }
    // This stops the long press only; the release still counts as a click. Moving by (4, 5), about
    // 6.4 points, cancels it, while (3, 5), about 5.8, does not.
    if (m_longPressWork && std::hypot(dx, dy) > kDragSlop)
        cancelLongPress();
}

void CardView::mouseUp(const kit::MouseEvent& event)
{
    cancelLongPress();
    m_pressTarget = 0;
    // Keeps the card alive until the method returns, even if a callback drops the last other
    // reference.
    auto self = shared_from_this();
    if (m_isDraggingCard) {
        m_isDraggingCard = false;
        m_dragLiftTarget = 0;
        m_tiltTarget = 0;
        if (onDragEnd)
            onDragEnd();
        return;
    }
    if (m_dragCancelled) {
        m_dragCancelled = false;
        return;
    }
    const kit::Point p = convertPointFromView(event.locationInWindow, nullptr);
    if (m_noteDeletable && m_noteWrapper && m_noteDeleteMark) {
        kit::Rect mark = m_noteDeleteMark->frame();
        // The mark's frame is relative to the wrapper, so the wrapper's origin brings it into view
        // coordinates. It is tested before the note, whose corner it overlaps.
        mark.origin = mark.origin + m_noteWrapper->frame().origin;
        if (mark.insetBy(-5, -5).contains(p)) {
            if (onDeleteSentNote)
                onDeleteSentNote();
            return;
        }
    }
    if (hitsNote(p)) {
        if (onNoteTap)
            onNoteTap();
        return;
    }
    // The card as it shows while swollen by hover, grown about its bottom centre.
    const double s = 1 + 0.6 * m_hover;
    const double w = bounds().width();
    const double h = bounds().height();
    const kit::Rect swollen { -(s - 1) * w / 2, 0, s * w, s * h };
    if (swollen.contains(p) && onTap)
        onTap();
}

// Ends the drag without calling onDragEnd. The flag stays set so that the release still to come is
// swallowed and not taken for a click.
void CardView::cancelDrag()
{
    if (!m_isDraggingCard)
        return;
    m_isDraggingCard = false;
    m_dragCancelled = true;
    m_dragLiftTarget = 0;
    m_tiltTarget = 0;
}

} // namespace vidar
