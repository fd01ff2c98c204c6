/*
 * Shows a document view through a clip view and draws a thin overlay knob for its vertical
 * position. The clip view holds the scroll offset, and the wheel, scrollToTop() and outside
 * callers go through its scrollToPoint(). Its change callback leads to updateScroller(), which
 * lays out the knob from knobFrame(). The knob appears only after flashScrollers() has set the
 * shown flag, and a delayed item on the main queue clears it again.
 */
#include "kit/ScrollView.h"

#include "core/MainQueue.h"
#include "kit/ClipView.h"
#include "kit/Layer.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// The overlay knob: a thin rounded bar inset from the right edge.
constexpr double kKnobWidth = 6;
constexpr double kKnobInset = 2;
constexpr double kMinimumKnobHeight = 18;
// How long the scroller stays after the last scroll.
constexpr double kScrollerLinger = 1.0;

} // namespace

std::shared_ptr<ScrollView> ScrollView::create(const Rect& frame)
{
    return std::shared_ptr<ScrollView>(new ScrollView(frame));
}

ScrollView::ScrollView(const Rect& frame)
    : View(frame)
    , m_clip(ClipView::create())
    , m_knob(Layer::create())
{
    m_clip->setFrame({ 0, 0, frame.size.width, frame.size.height });
    addSubview(m_clip);
    m_knob->setName("scroller.knob");
    m_knob->setIsViewBacking(true);
    // With the anchor at the corner, the layer's position is its lower-left corner, so
    // updateScroller() can use the origin of knobFrame() as it is.
    m_knob->setAnchorPoint({ 0, 0 });
    m_knob->setCornerRadius(kKnobWidth / 2);
    m_knob->setHidden(true);
    layer()->addSublayer(m_knob);
    // The scroll view owns the clip view, so the clip's callback never outlives it.
    m_clip->onChange = [this] { updateScroller(); };
    // The member's initial value sets no colour on the layer; this call does.
    setKnobStyle(m_knobStyle);
}

View* ScrollView::documentView() const
{
    return m_clip->documentView();
}

void ScrollView::setDocumentView(std::shared_ptr<View> document)
{
    if (document)
        document->setFrameOrigin({});
    // The pointer is moved away here, so scrollToTop() reads the document back from the clip view.
    m_clip->setDocumentView(std::move(document));
    scrollToTop();
}

Rect ScrollView::documentVisibleRect() const
{
    return m_clip->documentVisibleRect();
}

Point ScrollView::visibleOrigin() const
{
    return m_clip->bounds().origin;
}

void ScrollView::scrollToPoint(Point point)
{
    m_clip->scrollToPoint(point);
}

void ScrollView::scrollToTop()
{
    View* document = documentView();
    if (!document)
        return;
    const Rect frame = document->frame();
    // For an unflipped document the top edge itself is passed, which lies above the last origin
    // that fills the viewport; the clip view is relied on to hold it back.
    m_clip->scrollToPoint({ frame.minX(), document->isFlipped() ? frame.minY() : frame.maxY() });
}

bool ScrollView::canScroll() const
{
    View* document = documentView();
    // Equal heights do not count as scrollable, so knobFrame() has a range above zero once it gets
    // past this test.
    return document && document->frame().height() > m_clip->frame().height();
}

void ScrollView::setKnobStyle(KnobStyle style)
{
    m_knobStyle = style;
    m_knob->setBackgroundColor(style == KnobStyle::light ? Color::white(0.55) : Color::black(0.5));
}

// Turning the scroller on does not show it by itself: the knob also needs a recent
// flashScrollers().
void ScrollView::setHasVerticalScroller(bool has)
{
    m_hasVerticalScroller = has;
    updateScroller();
}

double ScrollView::lineScroll() const
{
    // The desktop's own rule for a wheel notch: the two-thirds power of the page.
    return std::max(1.0, std::pow(std::max(0.0, m_clip->frame().height()), 2.0 / 3.0));
}

void ScrollView::scrollWheel(const MouseEvent& event)
{
    View* document = documentView();
    if (!document || event.scrollingDeltaY == 0)
        return;
    // In a viewport 512 points high a notch is 64 points, so a delta of 2 moves the origin by 128.
    const double distance = event.scrollingDeltaY * lineScroll();
    Point origin = visibleOrigin();
    // A positive delta moves towards the top of the content.
    origin.y += document->isFlipped() ? -distance : distance;
    m_clip->scrollToPoint(origin);
    flashScrollers();
}

void ScrollView::flashScrollers()
{
    m_knobShown = true;
    updateScroller();
    // The earlier item must be cancelled, or it would hide the knob in the middle of a longer
    // scroll. Each call starts the full delay again.
    if (m_fade)
        m_fade->cancel();
    if (!core::MainQueue::hasMain())
        return;
    // The item holds only a weak reference, so a pending one neither keeps the scroll view alive
    // nor touches it after it is gone.
    std::weak_ptr<View> weak = weak_from_this();
    m_fade = core::MainQueue::main().asyncAfter(kScrollerLinger, [weak] {
        if (auto view = std::static_pointer_cast<ScrollView>(weak.lock())) {
            view->m_knobShown = false;
            view->updateScroller();
        }
    });
}

Rect ScrollView::knobFrame() const
{
    View* document = documentView();
    if (!m_hasVerticalScroller || !m_knobShown || !document || !canScroll())
        return {};
    const Rect viewport = m_clip->frame();
    const double documentHeight = document->frame().height();
    const double track = std::max(0.0, viewport.height() - 2 * kKnobInset);
    // The knob's share of the track equals the viewport's share of the document, with a minimum
    // height that the track itself caps: a viewport 10 high has a track of 6 and a knob of 6, not
    // 18.
    const double knob
        = std::min(track, std::max(kMinimumKnobHeight, track * viewport.height() / documentHeight));
    const double range = documentHeight - viewport.height();
    double fraction = range > 0 ? (visibleOrigin().y - document->frame().minY()) / range : 0;
    fraction = std::clamp(fraction, 0.0, 1.0);
    // Fraction of the way from the document's top, which is where the knob hangs from.
    const double fromTop = document->isFlipped() ? fraction : 1 - fraction;
    // The y axis points up, so the knob hangs down from maxY. With a viewport 200 high, a flipped
    // document of 800 and an origin 300 below its top, the track is 196, the knob 49, the fraction
    // 300 / 600 = 0.5, and y is 200 - 2 - 49 - 73.5 = 75.5.
    const double y = viewport.maxY() - kKnobInset - knob - fromTop * (track - knob);
    return { viewport.maxX() - kKnobInset - kKnobWidth, y, kKnobWidth, knob };
}

void ScrollView::updateScroller()
{
    const Rect knob = knobFrame();
    m_knob->setHidden(knob.isEmpty());
    if (!knob.isEmpty()) {
        m_knob->setBounds({ 0, 0, knob.size.width, knob.size.height });
        m_knob->setPosition(knob.origin);
    }
}

void ScrollView::resizeSubviews(Size)
{
    // The clip view is resized first, because the knob's size and place are computed from its
    // frame.
    m_clip->setFrame({ 0, 0, frame().size.width, frame().size.height });
    updateScroller();
}

} // namespace kit
