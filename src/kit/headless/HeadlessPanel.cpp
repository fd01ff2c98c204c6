/*
 * Turns changes of frame, focus and input into the panel's callbacks, run directly inside the call
 * that caused them. Frame changes from either side meet in setFrame() and focus changes in
 * setKey(), and both stay silent when nothing changed.
 */
#include "kit/headless/HeadlessPanel.h"

#include "kit/headless/HeadlessDisplayLink.h"

namespace kit {

HeadlessPanel::HeadlessPanel(const Rect& frame, double backingScaleFactor)
    : m_frame(frame)
    , m_backingScaleFactor(backingScaleFactor)
{
}

void HeadlessPanel::setFrame(const Rect& frame)
{
    // Compared before m_frame is overwritten, while the callbacks run after it. Going from origin
    // (0, 0) to (10, 0) at the same size runs onMove alone.
    const bool moved = frame.origin != m_frame.origin;
    const bool resized = frame.size != m_frame.size;
    m_frame = frame;
    if (moved && onMove)
        onMove();
    if (resized && onResize)
        onResize();
}

void HeadlessPanel::setFrameFromDesktop(const Rect& frame)
{
    setFrame(constrainFrame ? constrainFrame(frame) : frame);
}

void HeadlessPanel::makeKey()
{
    setKey(true);
}

void HeadlessPanel::resignKey()
{
    setKey(false);
}

void HeadlessPanel::setKeyFromDesktop(bool key)
{
    setKey(key);
}

void HeadlessPanel::setKey(bool key)
{
    if (key == m_key)
        return;
    m_key = key;
    if (onKeyStatusChange)
        onKeyStatusChange();
}

std::unique_ptr<DisplayLink> HeadlessPanel::makeDisplayLink()
{
    return std::make_unique<HeadlessDisplayLink>();
}

void HeadlessPanel::deliver(const MouseEvent& event)
{
    if (!m_ignoresMouseEvents && onMouseEvent)
        onMouseEvent(event);
}

void HeadlessPanel::deliver(const KeyEvent& event)
{
    if (onKeyEvent)
        onKeyEvent(event);
}

} // namespace kit
