// The shelf window on the real desktop: a ShelfPanel on a GtkPanel with the click-through controller,
// driven with xdotool. The scene is a stand-in that takes the pointer over one card-sized view.

#include "DesktopFixture.h"
#include "kit/Layer.h"
#include "kit/Snapshot.h"
#include "kit/Window.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"
#include "kit/gtk/X11GlobalEventMonitor.h"
#include "shelf/ClickThroughController.h"
#include "shelf/ShelfPanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using kit::Point;
using kit::Rect;

// A card that counts the presses it gets.
class Card final : public kit::View {
public:
    static std::shared_ptr<Card> create(const Rect& frame) { return std::shared_ptr<Card>(new Card(frame)); }
    bool acceptsFirstMouse(const kit::MouseEvent&) const override { return true; }
    int presses { 0 };

protected:
    void mouseDown(const kit::MouseEvent&) override { ++presses; }

private:
    explicit Card(const Rect& frame)
        : kit::View(frame)
    {
        layer()->setBackgroundColor(kit::Color::fromRGB255(255, 179, 122));
        layer()->setCornerRadius(24);
    }
};

// The scene's side of the pointer: only the card takes it.
class CardScene final : public vidar::ClickThroughScene {
public:
    CardScene(kit::View& content, kit::View& card)
        : m_content(content)
        , m_card(card)
    {
    }
    void updateLook(std::optional<Point>) override { }
    bool isReordering() const override { return false; }
    void cancelStuckRowCarry() override { }
    bool resolvePointer(Point point) override { return m_card.frame().contains(point); }
    void clearHover() override { ++hoverClears; }
    Point scenePointFromScreen(Point screen) const override
    {
        return m_content.convertPointFromScreen(screen);
    }
    int hoverClears { 0 };

private:
    kit::View& m_content;
    kit::View& m_card;
};

class ShelfWindowDesktopTest : public test::DesktopTest {
protected:
    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped())
            return;
        desktop->installAsCurrent();
        shelf = vidar::ShelfPanel::create(
            5, [&](const Rect& frame) { return std::make_unique<kit::GtkPanel>(*desktop, frame); },
            &desktop->screens());
        auto& content = shelf->contentView();
        content.layer()->setBackgroundColor(kit::Color::fromRGB255(40, 40, 48));
        card = Card::create({ 178, 142, 92, 112 });
        content.addSubview(card);
        content.cardHitResolver = [this](Point point) -> kit::View* {
            return card->frame().contains(point) ? card.get() : nullptr;
        };
        shelf->window().setFrameOrigin({ 300, 100 });
        shelf->panel().orderFront();
        ASSERT_TRUE(runUntil([&] { return shelf->panel().isOnScreen(); }));
        scene = std::make_shared<CardScene>(content, *card);
        monitor = std::make_unique<kit::X11GlobalEventMonitor>(std::getenv("DISPLAY"));
        controller
            = vidar::ClickThroughController::create(shelf->window().shared_from_this(), scene, monitor.get());
        settle();
    }
    void TearDown() override
    {
        controller.reset();
        monitor.reset();
        shelf.reset();
        DesktopTest::TearDown();
    }

    // The root pixel of a window point, as xdotool wants it ("x y", y down).
    std::string pixel(Point point) const
    {
        Point screen = shelf->window().convertPointToScreen(point);
        return std::to_string(static_cast<int>(screen.x)) + " "
            + std::to_string(rootHeight() - static_cast<int>(screen.y));
    }
    bool moveTo(Point point) { return xdotool("mousemove " + pixel(point)); }
    void snapshot(const std::string& name)
    {
        auto image = captureShown(static_cast<kit::GtkPanel&>(shelf->panel()));
        ASSERT_TRUE(image);
        ASSERT_TRUE(kit::writePNG(*image, std::string(VIDAR_TEST_OUTPUT) + "/" + name + ".png"));
    }

    std::unique_ptr<vidar::ShelfPanel> shelf;
    std::shared_ptr<Card> card;
    std::shared_ptr<CardScene> scene;
    std::unique_ptr<kit::X11GlobalEventMonitor> monitor;
    std::shared_ptr<vidar::ClickThroughController> controller;
};

TEST_F(ShelfWindowDesktopTest, EmptyShelfSpaceLetsTheClickReachTheWindowBelow)
{
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    // A plain window of another program under the shelf's left part.
    const ::Window below = other.openWindow(300, rootHeight() - 100 - 300, 150, 300);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(below); }));
    shelf->panel().orderFront();
    settle();

    ASSERT_TRUE(moveTo({ 40, 200 }));
    ASSERT_TRUE(runUntil([&] { return shelf->panel().ignoresMouseEvents(); }));
    ASSERT_TRUE(xdotool("click 1"));
    ASSERT_TRUE(runUntil([&] { return !other.presses().empty(); }));
    EXPECT_EQ(card->presses, 0);

    // Over the card the shelf takes the click.
    ASSERT_TRUE(moveTo({ 200, 200 }));
    ASSERT_TRUE(runUntil([&] { return !shelf->panel().ignoresMouseEvents(); }));
    snapshot("shelf-window-over-card");
    ASSERT_TRUE(xdotool("click 1"));
    ASSERT_TRUE(runUntil([&] { return card->presses == 1; }));
    EXPECT_EQ(other.presses().size(), 1u);

    // Leaving the window clears the hover and makes it click-through again.
    int clears = scene->hoverClears;
    ASSERT_TRUE(xdotool("mousemove 5 5"));
    ASSERT_TRUE(runUntil([&] { return shelf->panel().ignoresMouseEvents(); }));
    EXPECT_GT(scene->hoverClears, clears);
}

TEST_F(ShelfWindowDesktopTest, SuperDragMovesTheShelfWithinTheClamp)
{
    ASSERT_TRUE(moveTo({ 600, 300 }));
    ASSERT_TRUE(xdotool("keydown super"));
    // Super held: the whole window takes the pointer.
    ASSERT_TRUE(moveTo({ 601, 300 }));
    bool takes = runUntil([&] { return !shelf->panel().ignoresMouseEvents(); });
    bool moved = false;
    bool clamped = false;
    if (takes) {
        // The window's new input shape reaches the server before the press does.
        settle();
        ASSERT_TRUE(xdotool("mousedown 1"));
        ASSERT_TRUE(xdotool("mousemove_relative -- 120 -40"));
        moved = runUntil([&] { return shelf->window().frame().origin == Point { 420, 140 }; });
        snapshot("shelf-window-super-drag");
        // Far down: the card row comes to rest on the screen's bottom edge.
        ASSERT_TRUE(xdotool("mousemove_relative -- 0 900"));
        clamped = runUntil([&] { return shelf->window().frame().origin.y == -142; });
        ASSERT_TRUE(xdotool("mouseup 1"));
    }
    ASSERT_TRUE(xdotool("keyup super"));
    EXPECT_TRUE(takes);
    EXPECT_TRUE(moved) << shelf->window().frame().origin.x << "," << shelf->window().frame().origin.y;
    EXPECT_TRUE(clamped) << shelf->window().frame().origin.y;
    EXPECT_EQ(card->presses, 0);
}

TEST_F(ShelfWindowDesktopTest, AMoveTheShelfDidNotAskForPassesTheClamp)
{
    const unsigned long xid = static_cast<kit::GtkPanel&>(shelf->panel()).xid();
    struct Case {
        const char* name;
        // Where another program puts the window's top-left corner, in root pixels.
        int x;
        int y;
        Point origin;
    };
    const Case cases[] = {
        // 992 wide: the right margin of 78 may leave the screen, no more.
        { "inside the screen", 400, 300, { 400, static_cast<double>(rootHeight() - 300 - 420) } },
        { "the card row under the bottom edge", 400, rootHeight() - 60, { 400, -142 } },
        { "past the right edge", 1900, 300,
            { 1920 - 992 + 78, static_cast<double>(rootHeight() - 300 - 420) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(xdotool(
            "windowmove " + std::to_string(xid) + " " + std::to_string(c.x) + " " + std::to_string(c.y)));
        EXPECT_TRUE(runUntil([&] { return shelf->window().frame().origin == c.origin; }))
            << shelf->window().frame().origin.x << ", " << shelf->window().frame().origin.y;
        // The server has carried out whatever the shelf asked before the next move comes.
        settle();
        EXPECT_EQ(shelf->window().frame().origin, c.origin);
    }
}

} // namespace
