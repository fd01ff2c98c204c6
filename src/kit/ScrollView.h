#pragma once

#include "kit/Color.h"
#include "kit/View.h"

#include <memory>

namespace core {
class WorkItem;
}

namespace kit {

class ClipView;
class Layer;

// A vertically scrolling viewport onto a document view, usually flipped so that its content stacks from
// the top. The wheel scrolls it; a thin overlay scroller, drawn over the content at the right edge,
// shows where the viewport is while it scrolls and fades a moment later. Draws no background. Main
// thread only.
class ScrollView : public View {
public:
    static std::shared_ptr<ScrollView> create(const Rect& frame = {});

    // The viewport; scroll it with contentView().scrollToPoint().
    ClipView& contentView() const { return *m_clip; }
    View* documentView() const;
    // The document is placed at the viewport's origin; a flipped document shows its top first.
    void setDocumentView(std::shared_ptr<View> document);

    // The part of the document shown, and its origin, in document coordinates.
    Rect documentVisibleRect() const;
    Point visibleOrigin() const;
    // Scrolls so that `point` of the document is the visible origin, as far as the document allows.
    void scrollToPoint(Point point);
    // Shows the document's top edge.
    void scrollToTop();
    // Whether the document is taller than the viewport.
    bool canScroll() const;

    enum class KnobStyle {
        // A dark knob, for light content.
        dark,
        // A light knob, for dark content.
        light,
    };
    KnobStyle knobStyle() const { return m_knobStyle; }
    void setKnobStyle(KnobStyle style);
    bool hasVerticalScroller() const { return m_hasVerticalScroller; }
    void setHasVerticalScroller(bool has);
    // Shows the scroller now; it fades after a moment.
    void flashScrollers();
    // The scroller's knob, in the scroll view's coordinates; empty while it is not shown.
    Rect knobFrame() const;

    // Points scrolled by one wheel notch.
    double lineScroll() const;

protected:
    explicit ScrollView(const Rect& frame);
    void scrollWheel(const MouseEvent& event) override;
    void resizeSubviews(Size oldSize) override;

private:
    void updateScroller();

    std::shared_ptr<ClipView> m_clip;
    std::shared_ptr<Layer> m_knob;
    KnobStyle m_knobStyle { KnobStyle::dark };
    bool m_hasVerticalScroller { true };
    bool m_knobShown { false };
    std::shared_ptr<core::WorkItem> m_fade;
};

} // namespace kit
