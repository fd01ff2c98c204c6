/*
 * Checks a viewport that scrolls over a larger document. Direct calls, wheel events and size
 * changes all end in a visible origin clamped to the document, and hit tests, visible rectangles
 * and the overlay knob are then read back to see that they follow it. The document is mostly
 * flipped, with y growing downwards, while the window's y grows upwards, so most expected numbers
 * convert between the two.
 */
#include "kit/ScrollView.h"

#include "kit/ClipView.h"
#include "kit/EventDispatcher.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using kit::Point;
using kit::Rect;
using kit::ScrollView;
using kit::View;

// As wide as the viewports used here, so only vertical scrolling is possible. Being flipped, it
// shows its top at origin 0.
std::shared_ptr<View> flippedDocument(double height)
{
    auto document = View::create({ 0, 0, 200, height });
    document->setFlipped(true);
    return document;
}

TEST(ScrollView, ScrollingStaysWithinTheDocument)
{
    auto scroll = ScrollView::create({ 0, 0, 200, 300 });
    auto document = flippedDocument(1000);
    scroll->setDocumentView(document);
    EXPECT_EQ(scroll->visibleOrigin(), (Point { 0, 0 }));
    EXPECT_EQ(scroll->documentVisibleRect(), (Rect { 0, 0, 200, 300 }));
    EXPECT_TRUE(scroll->canScroll());

    struct Case {
        Point asked;
        Point shown;
    };
    // The highest origin is document height less viewport height, 1000 - 300 = 700, so 5000 ends
    // at 700 and -50 at 0.
    const Case cases[] = {
        { { 0, 250 }, { 0, 250 } }, { { 0, -50 }, { 0, 0 } }, { { 0, 5000 }, { 0, 700 } },
        { { 30, 100 }, { 0, 100 } }, // nothing to scroll sideways
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked.y);
        scroll->scrollToPoint(c.asked);
        EXPECT_EQ(scroll->visibleOrigin(), c.shown);
    }

    // A document that shrinks pulls the viewport back inside it.
    scroll->scrollToPoint({ 0, 700 });
    // 500 - 300 leaves 200 as the highest origin; at height 120 the document fits entirely and the
    // origin returns to 0.
    document->setFrameSize({ 200, 500 });
    EXPECT_EQ(scroll->visibleOrigin(), (Point { 0, 200 }));
    document->setFrameSize({ 200, 120 });
    EXPECT_EQ(scroll->visibleOrigin(), (Point { 0, 0 }));
    EXPECT_FALSE(scroll->canScroll());
    // So does a viewport that grows.
    document->setFrameSize({ 200, 1000 });
    scroll->scrollToPoint({ 0, 700 });
    // The limit falls to 1000 - 600 = 400, below the current 700.
    scroll->setFrameSize({ 200, 600 });
    EXPECT_EQ(scroll->visibleOrigin(), (Point { 0, 400 }));
    // The clip view scrolled directly is clamped the same way.
    scroll->contentView().scrollToPoint({ 0, 9999 });
    EXPECT_EQ(scroll->visibleOrigin(), (Point { 0, 400 }));
}

TEST(ScrollView, WheelScrollsTowardsTheTopOrTheBottom)
{
    test::VirtualTime time;
    kit::HeadlessWindowHost host({ 300, 400 });
    auto scroll = ScrollView::create({ 10, 10, 200, 300 });
    host.contentView().addSubview(scroll);
    scroll->setDocumentView(flippedDocument(1000));
    // One notch is the viewport height to the power 2/3, about 44.8 for 300.
    const double notch = scroll->lineScroll();
    EXPECT_NEAR(notch, std::pow(300.0, 2.0 / 3.0), 1e-9);

    host.scrollWheel({ 50, 50 }, -2); // two notches towards the bottom
    EXPECT_NEAR(scroll->visibleOrigin().y, 2 * notch, 1e-9);
    host.scrollWheel({ 50, 50 }, 1);
    EXPECT_NEAR(scroll->visibleOrigin().y, notch, 1e-9);
    // Ten notches are about 448, far more than the one notch left above, so the origin stops at 0.
    host.scrollWheel({ 50, 50 }, 10);
    EXPECT_EQ(scroll->visibleOrigin().y, 0);
    host.scrollWheel({ 50, 50 }, -100);
    EXPECT_EQ(scroll->visibleOrigin().y, 700);

    // A document that is not flipped shows its top at the highest origin.
    auto plain = View::create({ 0, 0, 200, 1000 });
    scroll->setDocumentView(plain);
    EXPECT_EQ(scroll->visibleOrigin().y, 700);
    // Without flipping, y grows upwards, so moving towards the bottom lowers the origin, to about
    // 655.2.
    host.scrollWheel({ 50, 50 }, -1);
    EXPECT_NEAR(scroll->visibleOrigin().y, 700 - notch, 1e-9);
}

TEST(ScrollView, ClicksReachTheRowsWhereTheyNowShow)
{
    kit::HeadlessWindowHost host({ 300, 400 });
    auto scroll = ScrollView::create({ 0, 0, 200, 300 });
    host.contentView().addSubview(scroll);
    auto document = flippedDocument(30 * 40);
    std::vector<std::shared_ptr<View>> rows;
    for (int i = 0; i < 40; ++i) {
        rows.push_back(View::create({ 0, i * 30.0, 200, 30 }));
        document->addSubview(rows.back());
    }
    scroll->setDocumentView(document);
    auto& content = host.contentView();
    EXPECT_EQ(content.hitTest({ 50, 295 }), rows[0].get()); // the top row, at the top of the viewport
    scroll->scrollToPoint({ 0, 300 });
    // Window y 295 is 5 below the viewport's top, which is document y 300 + 5 = 305, in the row
    // from 300 to 330. Window y 5 gives 595, in row 19.
    EXPECT_EQ(content.hitTest({ 50, 295 }), rows[10].get());
    EXPECT_EQ(content.hitTest({ 50, 5 }), rows[19].get());
    // Rows scrolled out of view cannot be hit outside the viewport.
    EXPECT_EQ(content.hitTest({ 50, 305 }), &content);
    EXPECT_EQ(rows[10]->visibleRect(), (Rect { 0, 0, 200, 30 }));
    EXPECT_EQ(rows[0]->visibleRect(), Rect());
}

TEST(ScrollView, TheOverlayKnobShowsWhileScrollingThenFades)
{
    // Lets the test step through the fade with advance() instead of waiting.
    test::VirtualTime time;
    kit::HeadlessWindowHost host({ 300, 400 });
    auto scroll = ScrollView::create({ 0, 0, 200, 300 });
    host.contentView().addSubview(scroll);
    scroll->setDocumentView(flippedDocument(1200));
    EXPECT_EQ(scroll->knobFrame(), Rect());

    scroll->flashScrollers();
    const Rect atTop = scroll->knobFrame();
    ASSERT_FALSE(atTop.isEmpty());
    // The track is the viewport height less 2 at each end, 296, and the knob takes the visible
    // share of it: 296 * 300 / 1200 = 74.
    EXPECT_NEAR(atTop.size.height, (300 - 4) * 300.0 / 1200.0, 1e-9);
    EXPECT_NEAR(atTop.maxY(), 298, 1e-9);
    EXPECT_NEAR(atTop.maxX(), 198, 1e-9);
    // 900 is the last origin, 1200 - 300, so the knob rests 2 above the bottom.
    scroll->scrollToPoint({ 0, 900 });
    EXPECT_NEAR(scroll->knobFrame().minY(), 2, 1e-9);

    time.advance(0.5);
    EXPECT_FALSE(scroll->knobFrame().isEmpty());
    time.advance(0.6);
    EXPECT_EQ(scroll->knobFrame(), Rect());

    // Nothing to scroll, nothing to show.
    scroll->documentView()->setFrameSize({ 200, 100 });
    scroll->flashScrollers();
    EXPECT_EQ(scroll->knobFrame(), Rect());
}

} // namespace
