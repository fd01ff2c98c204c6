// The shelf scene in the shelf window on the real desktop, with the click-through controller asking
// the scene itself, driven with xdotool.

#include "DesktopFixture.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/StudioCardView.h"
#include "cards/TimeBadge.h"
#include "kit/Snapshot.h"
#include "kit/Window.h"
#include "kit/gtk/GtkPanel.h"
#include "kit/gtk/X11Capture.h"
#include "kit/gtk/X11GlobalEventMonitor.h"
#include "model/OwnerAppearance.h"
#include "shelf/ClickThroughController.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneView.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using kit::Point;
using kit::Rect;

class ShelfSceneDesktopTest : public test::DesktopTest {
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
        scene = vidar::ShelfSceneView::create(
            5, { .owner = { .name = "Вика", .handle = "vika", .onboarded = true } });
        shelf->contentView().addSubview(scene);
        shelf->contentView().cardHitResolver = [this](Point point) { return scene->hitView(point); };
        shelf->window().setFrameOrigin({ 300, 100 });
        shelf->panel().orderFront();
        ASSERT_TRUE(runUntil([&] { return shelf->panel().isOnScreen(); }));
        monitor = std::make_unique<kit::X11GlobalEventMonitor>(std::getenv("DISPLAY"));
        controller
            = vidar::ClickThroughController::create(shelf->window().shared_from_this(), scene, monitor.get());
        settle();
    }
    void TearDown() override
    {
        controller.reset();
        monitor.reset();
        scene.reset();
        shelf.reset();
        DesktopTest::TearDown();
    }

    std::string pixel(Point scenePoint) const
    {
        Point screen = scene->convertPointToScreen(scenePoint);
        return std::to_string(static_cast<int>(screen.x)) + " "
            + std::to_string(rootHeight() - static_cast<int>(screen.y));
    }

    std::unique_ptr<vidar::ShelfPanel> shelf;
    std::shared_ptr<vidar::ShelfSceneView> scene;
    std::unique_ptr<kit::X11GlobalEventMonitor> monitor;
    std::shared_ptr<vidar::ClickThroughController> controller;
};

TEST_F(ShelfSceneDesktopTest, HoveringACardSlidesItsNeighboursAndLeavingLetsThePointerThrough)
{
    const auto& cards = scene->cards();
    ASSERT_TRUE(xdotool("mousemove " + pixel(cards[2]->frame().center())));
    ASSERT_TRUE(runUntil([&] { return scene->hoveredIndex() == 2; }));
    EXPECT_FALSE(shelf->panel().ignoresMouseEvents());
    EXPECT_EQ(cards[1]->slideTarget(), -30);
    EXPECT_EQ(cards[3]->slideTarget(), 30);
    EXPECT_EQ(cards[2]->hoverTarget(), 1);
    EXPECT_EQ(scene->studioCard->frame().origin.x, scene->studioOriginX() + 30);
    // The tray comes after its pause.
    ASSERT_TRUE(runUntil([&] { return scene->actionTray->isShown(); }));
    // Let the cards ease to their targets on their own frame ticks, then take a picture.
    for (int i = 0; i < 30; ++i) {
        for (const auto& card : cards)
            card->advance(1.0 / 30);
    }
    runFor(0.1);
    auto image = kit::captureScreen(desktop->xdisplay());
    ASSERT_TRUE(image);
    ASSERT_TRUE(kit::writePNG(*image, std::string(VIDAR_TEST_OUTPUT) + "/shelf-scene-hover.png"));

    // Empty space over the shelf lets the pointer through and drops the hover.
    ASSERT_TRUE(xdotool("mousemove " + pixel({ 40, 400 })));
    ASSERT_TRUE(runUntil([&] { return !scene->hoveredIndex(); }));
    EXPECT_TRUE(shelf->panel().ignoresMouseEvents());
    EXPECT_EQ(cards[1]->slideTarget(), 0);
}

} // namespace
