#pragma once

#include "kit/View.h"

#include <functional>

namespace kit {

// The viewport of a scroll view: it clips its one subview, the document view, and its bounds origin is
// the point of the document shown at its lower-left corner (upper-left when the document is flipped,
// since the clip view is flipped exactly when its document is). The origin always stays within the
// document: from 0 to the document's height less the viewport's (0 when the document is shorter).
// Owned by its scroll view; main thread only.
class ClipView final : public View {
public:
    static std::shared_ptr<ClipView> create();

    View* documentView() const { return m_document.get(); }
    void setDocumentView(std::shared_ptr<View> document);

    // Moves the bounds origin to `point` (document coordinates), clamped to the document.
    void scrollToPoint(Point point);
    // `point` clamped so the viewport stays within the document.
    Point constrainScrollPoint(Point point) const;
    // The part of the document shown.
    Rect documentVisibleRect() const;

    // The bounds origin moved, or the document's size changed; set by the scroll view.
    std::function<void()> onChange;

protected:
    ClipView();
    void subviewFrameDidChange(View& subview) override;
    void resizeSubviews(Size oldSize) override;

private:
    void reclamp();

    std::shared_ptr<View> m_document;
};

} // namespace kit
