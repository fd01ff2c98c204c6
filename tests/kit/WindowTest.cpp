/*
 * Checks a kit::Window through the HeadlessPanel it owns: requests go in through the window and
 * are read back from the panel, while sizes, focus changes and mouse events go in through the
 * panel and are read back from the window. Between them the tests cover the content view's size,
 * the hand-over of the first responder, event delivery and views that outlive the window. The
 * tests reach the panel by a raw pointer, which is good only while the window lives.
 */
#include "kit/Window.h"

#include "kit/EventDispatcher.h"
#include "kit/Layer.h"
#include "kit/View.h"
#include "kit/headless/HeadlessPanel.h"

#include <gtest/gtest.h>

namespace {

using kit::Rect;
using kit::View;

// A view that takes key events and can be told to refuse to give them up.
class Responder final : public View {
public:
    static std::shared_ptr<Responder> create() { return std::shared_ptr<Responder>(new Responder); }
    bool acceptsFirstResponder() const override { return true; }
    bool refusesToResign { false };
    int keyStatusChanges { 0 };
    std::vector<std::string> log;

protected:
    bool becomeFirstResponder() override
    {
        // Notes whether the window already names this view as first responder when it calls. The
        // test expects "become(first)", so the window must record the new responder before telling
        // it.
        log.push_back(isFirstResponder() ? "become(first)" : "become");
        return true;
    }
    bool resignFirstResponder() override
    {
        log.push_back("resign");
        // Answering false is a veto: the window keeps this view as first responder, and
        // makeFirstResponder returns false.
        return !refusesToResign;
    }
    void windowKeyStatusDidChange() override { ++keyStatusChanges; }

private:
    Responder()
        : View({ 0, 0, 10, 10 })
    {
    }
};

std::shared_ptr<kit::Window> makeWindow(
    kit::HeadlessPanel*& panel, const Rect& frame = { 100, 200, 320, 240 })
{
    auto owned = std::make_unique<kit::HeadlessPanel>(frame);
    // The pointer is taken before ownership moves into the window; afterwards owned is empty.
    panel = owned.get();
    return kit::Window::create(std::move(owned));
}

TEST(Window, ContentViewFillsTheWindowAndFollowsItsSize)
{
    kit::HeadlessPanel* panel = nullptr;
    auto window = makeWindow(panel);
    ASSERT_NE(window->contentView(), nullptr);
    EXPECT_EQ(window->contentView()->frame(), (Rect { 0, 0, 320, 240 }));
    EXPECT_EQ(window->contentView()->window(), window.get());
    // The panel shows the window's root, which holds the content view's layer.
    ASSERT_NE(panel->rootLayer(), nullptr);
    EXPECT_EQ(window->contentView()->layer()->superlayer(), panel->rootLayer().get());

    int moves = 0;
    window->onMove = [&] { ++moves; };
    window->setFrame({ 0, 0, 400, 100 });
    // The content view's frame is in window coordinates, so its origin stays (0, 0) wherever the
    // window goes; just the size follows.
    EXPECT_EQ(window->contentView()->frame(), (Rect { 0, 0, 400, 100 }));
    EXPECT_EQ(panel->rootLayer()->bounds(), (Rect { 0, 0, 400, 100 }));
    EXPECT_EQ(moves, 1);
    window->setFrameOrigin({ 5, 5 });
    EXPECT_EQ(moves, 2);
    EXPECT_EQ(window->convertPointToScreen({ 1, 2 }), (kit::Point { 6, 7 }));
    EXPECT_EQ(window->convertPointFromScreen({ 6, 7 }), (kit::Point { 1, 2 }));

    auto replacement = View::create();
    // Holding the old view keeps it alive past its replacement, so its cleared window link can be
    // checked.
    auto old = window->contentView();
    window->setContentView(replacement);
    EXPECT_EQ(old->window(), nullptr);
    EXPECT_EQ(replacement->frame(), (Rect { 0, 0, 400, 100 }));
    EXPECT_EQ(replacement->window(), window.get());
}

TEST(Window, FollowsASizeTheDesktopGivesThePanel)
{
    kit::HeadlessPanel* panel = nullptr;
    auto window = makeWindow(panel);
    auto child = View::create({ 10, 10, 20, 20 });
    window->contentView()->addSubview(child);

    // The panel resized without the window asking, as a window manager may do.
    panel->setFrame({ 100, 200, 500, 300 });
    EXPECT_EQ(window->contentView()->frame(), (Rect { 0, 0, 500, 300 }));
    EXPECT_EQ(panel->rootLayer()->bounds(), (Rect { 0, 0, 500, 300 }));
    EXPECT_EQ(window->contentView()->layer()->bounds(), (Rect { 0, 0, 500, 300 }));
    EXPECT_TRUE(window->contentView()->needsLayout());
    // The content view grows, but its subviews keep their frames: resizing them is left to layout.
    EXPECT_EQ(child->frame(), (Rect { 10, 10, 20, 20 }));

    // Before it draws, the panel has the window lay out.
    ASSERT_TRUE(panel->onWillDraw);
    panel->onWillDraw();
    EXPECT_FALSE(window->contentView()->needsLayout());
}

TEST(Window, FirstResponderChangesAskBothViews)
{
    kit::HeadlessPanel* panel = nullptr;
    auto window = makeWindow(panel);
    auto first = Responder::create();
    auto second = Responder::create();
    window->contentView()->addSubview(first);
    window->contentView()->addSubview(second);

    EXPECT_TRUE(window->makeFirstResponder(first.get()));
    EXPECT_EQ(first->log, (std::vector<std::string> { "become(first)" }));
    EXPECT_TRUE(panel->isKey());
    // Giving a view the keys also made the panel key, and the view heard of that change once.
    EXPECT_EQ(first->keyStatusChanges, 1);

    first->refusesToResign = true;
    EXPECT_FALSE(window->makeFirstResponder(second.get()));
    EXPECT_EQ(window->firstResponder(), first.get());
    first->refusesToResign = false;
    EXPECT_TRUE(window->makeFirstResponder(second.get()));
    EXPECT_EQ(window->firstResponder(), second.get());

    // A plain view cannot take keys; a view elsewhere cannot either.
    auto plain = View::create();
    window->contentView()->addSubview(plain);
    EXPECT_FALSE(window->makeFirstResponder(plain.get()));
    auto stray = Responder::create();
    EXPECT_FALSE(window->makeFirstResponder(stray.get()));
    EXPECT_EQ(window->firstResponder(), second.get());

    // The desktop taking the focus tells the first responder; hiding it ends its editing.
    panel->setKeyFromDesktop(false);
    // The count is 1, not 2: the panel was already key when second took over, so losing the focus
    // is the first change it hears of.
    EXPECT_EQ(second->keyStatusChanges, 1);
    second->setHidden(true);
    EXPECT_EQ(window->firstResponder(), nullptr);
    EXPECT_EQ(second->log.back(), "resign");
}

TEST(Window, ViewsOutliveTheirWindowSafely)
{
    std::shared_ptr<View> kept = View::create();
    {
        kit::HeadlessPanel* panel = nullptr;
        auto window = makeWindow(panel);
        window->contentView()->addSubview(kept);
        EXPECT_EQ(kept->window(), window.get());
    }
    EXPECT_EQ(kept->window(), nullptr);
    // With no window there is no screen origin to add, and the view's own origin is zero, so the
    // point comes back as it was.
    EXPECT_EQ(kept->convertPointToScreen({ 3, 4 }), (kit::Point { 3, 4 }));
    // Both calls would normally concern the window. Here there is none, and the test asks only
    // that they return.
    kept->setNeedsLayout();
    kept->setFrame({ 0, 0, 5, 5 });
}

TEST(Window, EventsFromThePanelReachTheDispatcher)
{
    kit::HeadlessPanel* panel = nullptr;
    auto window = makeWindow(panel);
    kit::MouseEvent moved;
    moved.type = kit::MouseEvent::Type::moved;
    moved.locationInWindow = { 12, 34 };
    panel->deliver(moved);
    EXPECT_EQ(window->dispatcher().pointerLocation(), (kit::Point { 12, 34 }));
    // The content view has no subviews, so it is itself the deepest view under (12, 34).
    EXPECT_EQ(window->dispatcher().viewUnderPointer(), window->contentView().get());
    // Ignoring the mouse, the panel passes nothing on.
    panel->setIgnoresMouseEvents(true);
    moved.locationInWindow = { 50, 50 };
    panel->deliver(moved);
    // Still the first location: the move to (50, 50) stopped at the panel.
    EXPECT_EQ(window->dispatcher().pointerLocation(), (kit::Point { 12, 34 }));
}

} // namespace
