/*
 * Scrolls a document by moving the bounds origin of the view that clips it, while the document's
 * own frame stays put. Explicit scrolls, a new document and later size changes all go through
 * constrainScrollPoint(), and onChange then tells the owner.
 */
#include "kit/ClipView.h"

#include <algorithm>

namespace kit {

std::shared_ptr<ClipView> ClipView::create()
{
    return std::shared_ptr<ClipView>(new ClipView);
}

ClipView::ClipView()
    : View({})
{
    setClipsToBounds(true);
}

void ClipView::setDocumentView(std::shared_ptr<View> document)
{
    if (document == m_document)
        return;
    if (m_document)
        m_document->removeFromSuperview();
    m_document = std::move(document);
    if (m_document) {
        setFlipped(m_document->isFlipped());
        addSubview(m_document);
    }
    setBoundsOrigin({});
    reclamp();
}

Point ClipView::constrainScrollPoint(Point point) const
{
    if (!m_document)
        return {};
    const Rect document = m_document->frame();
    const Size viewport = frame().size;
    // The outer max keeps the upper limit from falling below the lower one, as std::clamp
    // requires: a document from 0 to 300 under a viewport of 100 scrolls to 200, one of 50 stays
    // at 0.
    const double maxX = std::max(document.minX(), document.maxX() - viewport.width);
    const double maxY = std::max(document.minY(), document.maxY() - viewport.height);
    return { std::clamp(point.x, document.minX(), maxX), std::clamp(point.y, document.minY(), maxY) };
}

void ClipView::scrollToPoint(Point point)
{
    const Point clamped = constrainScrollPoint(point);
    if (clamped == bounds().origin)
        return;
    setBoundsOrigin(clamped);
    if (onChange)
        onChange();
}

Rect ClipView::documentVisibleRect() const
{
    if (!m_document)
        return {};
    return bounds().intersection(m_document->frame());
}

void ClipView::subviewFrameDidChange(View& subview)
{
    if (&subview == m_document.get())
        reclamp();
}

void ClipView::resizeSubviews(Size)
{
    reclamp();
}

void ClipView::reclamp()
{
    const Point clamped = constrainScrollPoint(bounds().origin);
    if (clamped != bounds().origin)
        setBoundsOrigin(clamped);
    // Sent even when the origin held, since the document or viewport may have changed size.
    if (onChange)
        onChange();
}

} // namespace kit
