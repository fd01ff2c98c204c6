/*
 * Builds small view trees and checks that the tree, the backing layers and the window stay in
 * step. Each test changes frames, bounds, flipping, order or visibility, then compares what the
 * views and their layers report. Where a window matters, a HeadlessWindowHost supplies one, and
 * its content view is the root. Layout is queued, so its test drains the queue by hand before it
 * looks at sizes.
 */
#include "kit/View.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::Point;
using kit::Rect;
using kit::View;

// A view that answers a fixed view (or none) from its hit test, as the shelf's content view does.
class RedirectingView final : public View {
public:
    static std::shared_ptr<RedirectingView> create(const Rect& frame)
    {
        return std::shared_ptr<RedirectingView>(new RedirectingView(frame));
    }
    View* hitTest(Point point) override
    {
        // The point arrives in the superview's coordinates, so it is compared with the frame, not
        // the bounds: (160, 160) hits a 40 by 40 view at (150, 150).
        if (!frame().contains(point))
            return nullptr;
        return answer;
    }
    // Not owned: the test keeps the answered view alive. Null makes this view transparent to the
    // pointer, even inside its frame.
    View* answer { nullptr };

private:
    using View::View;
};

// Logs its name at each layout pass and gives its subviews half its own size, so resizing a parent
// makes its child need layout during the parent's pass.
class LayingOutView final : public View {
public:
    static std::shared_ptr<LayingOutView> create(std::string name, std::vector<std::string>& log)
    {
        return std::shared_ptr<LayingOutView>(new LayingOutView(std::move(name), log));
    }

protected:
    void layout() override
    {
        m_log.push_back(m_name);
        // A parent may size its children during its own pass; they are laid out after it.
        for (auto& subview : subviews())
            subview->setFrameSize({ frame().size.width / 2, frame().size.height / 2 });
    }

private:
    LayingOutView(std::string name, std::vector<std::string>& log)
        : View({})
        , m_name(std::move(name))
        , m_log(log)
    {
    }
    std::string m_name;
    std::vector<std::string>& m_log;
};

// Turns a hit into a name, so a failed check prints a word, not an address. An unlisted view gives
// "?", which keeps it apart from no view.
std::string nameOf(const View* view, const std::vector<std::pair<std::string, const View*>>& names)
{
    for (const auto& [name, candidate] : names) {
        if (candidate == view)
            return name;
    }
    return view ? "?" : "none";
}

TEST(View, HitTestFindsTheDeepestVisibleViewAndHonoursOverrides)
{
    auto root = View::create({ 0, 0, 200, 200 });
    auto panel = View::create({ 20, 20, 100, 100 });
    auto button = View::create({ 10, 10, 30, 30 });
    auto hiddenCover = View::create({ 0, 0, 100, 100 });
    auto glass = RedirectingView::create({ 150, 150, 40, 40 });
    auto behindGlass = View::create({ 150, 150, 40, 40 });
    root->addSubview(panel);
    panel->addSubview(button);
    panel->addSubview(hiddenCover);
    hiddenCover->setHidden(true);
    // Both views share one frame, and the glass is added later, so it lies on top and is asked
    // first; its answer of none lets the search go on.
    root->addSubview(behindGlass);
    root->addSubview(glass);
    const std::vector<std::pair<std::string, const View*>> names { { "root", root.get() },
        { "panel", panel.get() }, { "button", button.get() }, { "cover", hiddenCover.get() },
        { "glass", glass.get() }, { "behindGlass", behindGlass.get() } };

    struct Case {
        Point point;
        std::string hit;
    };
    const Case cases[] = {
        { { 35, 35 }, "button" }, // 20 + 10 + 5: inside the button, the hidden cover above it is skipped
        { { 30, 30 }, "button" }, // the button's lower-left corner belongs to it
        { { 60, 60 }, "panel" }, // the panel outside the button
        { { 60, 60 + 61 }, "root" }, // past the panel's top edge
        { { 5, 5 }, "root" },
        { { 160, 160 }, "behindGlass" }, // the glass answers none: the pointer reaches what lies below
        { { 250, 10 }, "none" }, // outside the root
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
        EXPECT_EQ(nameOf(root->hitTest(c.point), names), c.hit);
    }

    // The button covers 30 to 60 in the root, far from (160, 160): what an override answers is
    // passed up without a check that it contains the point.
    glass->answer = button.get();
    EXPECT_EQ(nameOf(root->hitTest({ 160, 160 }), names), "button");
    // A root that answers none lets the pointer through the whole window.
    auto transparentRoot = RedirectingView::create({ 0, 0, 200, 200 });
    transparentRoot->addSubview(View::create({ 0, 0, 50, 50 }));
    EXPECT_EQ(transparentRoot->hitTest({ 10, 10 }), nullptr);
    panel->setHidden(true);
    EXPECT_EQ(nameOf(root->hitTest({ 35, 35 }), names), "root");
}

TEST(View, ConversionsRoundTripThroughFlippedAndScrolledViews)
{
    kit::HeadlessWindowHost host({ 400, 300 }, 2, { 100, 50 });
    auto& content = host.contentView();
    auto flipped = View::create({ 10, 20, 200, 150 });
    flipped->setFlipped(true);
    flipped->setBoundsOrigin({ 0, 40 }); // scrolled down by 40
    auto inner = View::create({ 5, 30, 50, 60 }); // not flipped, inside the flipped view
    auto innerFlipped = View::create({ 7, 8, 20, 20 });
    innerFlipped->setFlipped(true);
    content.addSubview(flipped);
    flipped->addSubview(inner);
    inner->addSubview(innerFlipped);
    auto sibling = View::create({ 250, 100, 100, 100 });
    // Bounds shifted on both axes, once negatively: the sibling's (0, 0) lies at x 250 + 10 = 260
    // and y 100 − 15 = 85 in the content view.
    sibling->setBoundsOrigin({ -10, 15 });
    content.addSubview(sibling);

    // Worked by hand: inner's lower-left corner (0, 0) lies 30 + 60 = 90 below the flipped view's
    // top in its scrolled bounds, which is 90 − 40 = 50 points below its visible top edge; the flipped
    // view's top is at 20 + 150 = 170 in the window.
    EXPECT_EQ(inner->convertPointToView({ 0, 0 }, nullptr), (Point { 15, 120 }));
    EXPECT_EQ(inner->convertPointToScreen({ 0, 0 }), (Point { 115, 170 }));
    // The origin of a flipped view is its top-left corner, so y is 8 + 20 = 28 in the unflipped
    // inner view.
    EXPECT_EQ(innerFlipped->convertPointToView({ 0, 0 }, inner.get()), (Point { 7, 28 }));

    const View* views[] = { &content, flipped.get(), inner.get(), innerFlipped.get(), sibling.get() };
    const Point points[] = { { 0, 0 }, { 3.5, -7 }, { 120, 44.25 } };
    for (const View* from : views) {
        // The pairs include a view with itself and views on separate branches, so a conversion
        // cannot count on one being the other's ancestor.
        for (const View* to : views) {
            for (Point point : points) {
                SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
                Point there = from->convertPointToView(point, to);
                Point back = from->convertPointFromView(there, to);
                EXPECT_NEAR(back.x, point.x, 1e-9);
                EXPECT_NEAR(back.y, point.y, 1e-9);
                EXPECT_EQ(to->convertPointFromView(point, from), there);
                Point screen = from->convertPointToScreen(point);
                EXPECT_EQ(from->convertPointFromScreen(screen), point);
            }
        }
    }
    const Rect rect { 2, 3, 10, 4 };
    // A flip exchanges a rect's lower and upper edges, so converting the origin alone would
    // misplace it. Here y 3 to 7 becomes 28 − 7 = 21 to 28 − 3 = 25 in inner, and the window rect
    // is (24, 141, 10, 4).
    Rect inWindow = innerFlipped->convertRectToView(rect, nullptr);
    EXPECT_EQ(inWindow.size, rect.size);
    EXPECT_EQ(innerFlipped->convertRectFromView(inWindow, nullptr), rect);
}

TEST(View, BackingLayerFollowsTheFrameInFlippedSuperviews)
{
    auto parent = View::create({ 0, 0, 100, 80 });
    parent->setFlipped(true);
    auto child = View::create({ 10, 5, 30, 20 });
    parent->addSubview(child);
    // Layers are never flipped: the child's top edge lies 5 below the parent's top edge.
    EXPECT_EQ(child->layer()->frame(), (Rect { 10, -25, 30, 20 }));
    // The y of a flipped view is negated for its layer: 0 to 80 becomes −80 to 0, just as the
    // child's 5 to 25 became −25 to −5 above.
    EXPECT_EQ(parent->layer()->bounds(), (Rect { 0, -80, 100, 80 }));
    const auto inParentLayer = child->layer()->convertPoint({ 0, 0 }, parent->layer().get());
    ASSERT_TRUE(inParentLayer);
    // The child's lower-left corner is (10, 25) in the flipped parent: (10, −25) in its layer.
    EXPECT_EQ(*inParentLayer, (Point { 10, -25 }));

    // The child's own frame does not change here, yet its layer must be placed anew, because that
    // placement depends on the superview's flip.
    parent->setFlipped(false);
    EXPECT_EQ(child->layer()->frame(), (Rect { 10, 5, 30, 20 }));
}

TEST(View, AnchorPointAndPositionMoveWithoutMovingTheFrame)
{
    auto parent = View::create({ 0, 0, 300, 300 });
    auto child = View::create({ 100, 50, 40, 20 });
    parent->addSubview(child);
    auto layer = child->layer();
    EXPECT_EQ(layer->anchorPoint(), (Point { 0, 0 }));
    EXPECT_EQ(layer->position(), (Point { 100, 50 }));

    layer->setAnchorPoint({ 0.5, 0.2 });
    // Moving the anchor alone would shift the layer, so the position follows it to (120, 54): the
    // frame then still starts at 120 − 0.5 × 40 = 100 and 54 − 0.2 × 20 = 50.
    layer->setPosition({ child->frame().midX(), child->frame().minY() + 0.2 * child->frame().size.height });
    EXPECT_EQ(child->frame(), (Rect { 100, 50, 40, 20 }));
    EXPECT_EQ(layer->frame(), (Rect { 100, 50, 40, 20 }));

    // The next frame change places the layer by the anchor point it has now.
    child->setFrameOrigin({ 10, 10 });
    // The frame's origin plus the anchor's share of the size: 10 + 0.5 × 40 = 30 and 10 + 0.2 × 20
    // = 14.
    EXPECT_EQ(layer->position(), (Point { 30, 14 }));
    EXPECT_EQ(layer->frame(), (Rect { 10, 10, 40, 20 }));
}

TEST(View, SubviewsAndTheirLayersKeepOneOrder)
{
    auto parent = View::create({ 0, 0, 100, 100 });
    auto a = View::create();
    auto b = View::create();
    auto c = View::create();
    auto d = View::create();
    auto ornament = kit::Layer::create(); // a layer of the parent's own, not a view's
    parent->layer()->addSublayer(ornament);
    parent->addSubview(a);
    parent->addSubview(c);
    parent->addSubview(b, View::Ordering::below, c.get());
    // With no sibling named, below means below everything: d comes first among the subviews, and
    // its layer goes under the parent's ornament too.
    parent->addSubview(d, View::Ordering::below, nullptr);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>> { d, a, b, c }));
    EXPECT_EQ(parent->layer()->sublayers(),
        (std::vector<std::shared_ptr<kit::Layer>> {
            d->layer(), ornament, a->layer(), b->layer(), c->layer() }));

    parent->addSubview(d, View::Ordering::above, a.get());
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>> { a, d, b, c }));
    b->removeFromSuperview();
    EXPECT_EQ(b->superview(), nullptr);
    EXPECT_EQ(b->layer()->superlayer(), nullptr);
    EXPECT_EQ(parent->subviews(), (std::vector<std::shared_ptr<View>> { a, d, c }));

    // A cycle is refused.
    a->addSubview(parent);
    EXPECT_EQ(parent->superview(), nullptr);
    EXPECT_TRUE(a->subviews().empty());

    parent->removeAllSubviews();
    EXPECT_TRUE(parent->subviews().empty());
    EXPECT_EQ(parent->layer()->sublayers(), (std::vector<std::shared_ptr<kit::Layer>> { ornament }));
}

TEST(View, HiddenAndAlphaReachTheLayer)
{
    auto view = View::create({ 0, 0, 10, 10 });
    view->setAlpha(0.25);
    view->setHidden(true);
    EXPECT_EQ(view->layer()->opacity(), 0.25);
    EXPECT_TRUE(view->layer()->isHidden());
    auto child = View::create();
    view->addSubview(child);
    EXPECT_TRUE(child->isHiddenOrHasHiddenAncestor());
    EXPECT_FALSE(child->isHidden());
}

TEST(View, LayoutRunsParentsFirstOnTheMainQueue)
{
    test::VirtualTime time;
    kit::HeadlessWindowHost host({ 200, 200 });
    std::vector<std::string> log;
    auto parent = LayingOutView::create("parent", log);
    auto child = LayingOutView::create("child", log);
    parent->addSubview(child);
    host.contentView().addSubview(parent);
    // Runs whatever layout building the tree asked for, so the log below holds the resize alone.
    time.queue.drain();
    log.clear();

    parent->setFrame({ 0, 0, 100, 60 });
    EXPECT_TRUE(parent->needsLayout());
    EXPECT_TRUE(log.empty());
    time.queue.drain();
    EXPECT_EQ(log, (std::vector<std::string> { "parent", "child" }));
    // Half of 100 by 60, set during the parent's pass. The change marks the child while layout is
    // under way, and the same drain serves it, so no flag is left.
    EXPECT_EQ(child->frame().size, (kit::Size { 50, 30 }));
    EXPECT_FALSE(parent->needsLayout());
    EXPECT_FALSE(child->needsLayout());

    // An unchanged size asks for nothing.
    log.clear();
    parent->setFrameOrigin({ 5, 5 });
    time.queue.drain();
    EXPECT_TRUE(log.empty());
}

TEST(View, VisibleRectEndsAtClippingSuperviewsAndTheWindow)
{
    kit::HeadlessWindowHost host({ 100, 100 });
    auto clip = View::create({ 10, 10, 50, 50 });
    clip->setClipsToBounds(true);
    auto tall = View::create({ 0, -30, 40, 100 });
    host.contentView().addSubview(clip);
    clip->addSubview(tall);
    // In the clip, tall spans y −30 to 70 and the clip shows 0 to 50; in tall's own coordinates
    // that is 30 to 80, a height of 50.
    EXPECT_EQ(tall->visibleRect(), (Rect { 0, 30, 40, 50 }));
    EXPECT_TRUE(clip->layer()->masksToBounds());
    clip->setBoundsOrigin({ 0, 200 });
    // Scrolled to 200 to 250, the clip misses tall altogether; the result is the empty rect, not
    // one of negative size.
    EXPECT_EQ(tall->visibleRect(), Rect());
    auto outside = View::create({ 90, 90, 30, 30 });
    host.contentView().addSubview(outside);
    EXPECT_EQ(outside->visibleRect(), (Rect { 0, 0, 10, 10 }));
}

TEST(View, WindowLinksFollowTheTree)
{
    kit::HeadlessWindowHost host({ 100, 100 });
    auto parent = View::create();
    auto child = View::create();
    parent->addSubview(child);
    EXPECT_EQ(child->window(), nullptr);
    host.contentView().addSubview(parent);
    // Only the parent is added and removed, but the link reaches its whole subtree, so the child's
    // window changes with it.
    EXPECT_EQ(child->window(), &host.window());
    parent->removeFromSuperview();
    EXPECT_EQ(child->window(), nullptr);
    host.contentView().addSubview(parent);
    {
        // The window goes first: views kept elsewhere forget it.
        auto window = host.sharedWindow();
        EXPECT_EQ(child->window(), window.get());
    }
}

TEST(View, LayersChangeAtOnceExceptInsideAViewAnimationGroup)
{
    test::VirtualTime time;
    auto view = View::create({ 0, 0, 100, 100 });
    auto label = kit::Label::create("жук");
    view->addSubview(label);
    kit::Transaction::flush(); // everything has been shown, so plain layers would now animate
    view->setAlpha(0.5);
    view->setFrame({ 10, 10, 120, 80 });
    label->setFrame({ 5, 5, 60, 20 });
    EXPECT_TRUE(view->layer()->animationKeys().empty());
    // The label's sublayers must count as view backing as well, otherwise a change of the label's
    // frame could animate them.
    for (const auto& sublayer : label->layer()->sublayers()) {
        EXPECT_TRUE(sublayer->isViewBacking());
        EXPECT_TRUE(sublayer->animationKeys().empty());
    }
    EXPECT_EQ(view->layer()->presentedOpacity(), 0.5);

    kit::ViewAnimationGroup::run(0.3, [&] { view->setAlpha(0); });
    // The block changes alpha alone, so one key appears. The view already answers the final 0
    // while the animation is still on its layer.
    EXPECT_EQ(view->layer()->animationKeys(), (std::vector<std::string> { "opacity" }));
    EXPECT_EQ(view->alpha(), 0);
}

} // namespace
