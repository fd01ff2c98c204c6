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
#include "model/HeadPresets.h"
#include "model/OwnerAppearance.h"
#include "panels/InviteJoinView.h"
#include "panels/InviteLinkText.h"
#include "panels/InvitePanelView.h"
#include "panels/OnboardingButton.h"
#include "shelf/ClickThroughController.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneView.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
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
    EXPECT_EQ(scene->panels().studioCard->frame().origin.x, scene->studioOriginX() + 30);
    // The tray comes after its pause.
    ASSERT_TRUE(runUntil([&] { return scene->panels().actionTray->isShown(); }));
    // Let the cards ease to their targets on their own frame ticks, then take a picture once the window
    // has drawn where they came to.
    auto& panel = static_cast<kit::GtkPanel&>(shelf->panel());
    const uint64_t drawn = panel.renderCount();
    for (int i = 0; i < 30; ++i) {
        for (const auto& card : cards)
            card->advance(1.0 / 30);
    }
    ASSERT_TRUE(runUntil([&] { return panel.renderCount() > drawn; }));
    settle();
    auto image = captureShown(panel);
    ASSERT_TRUE(image);
    ASSERT_TRUE(kit::writePNG(*image, std::string(VIDAR_TEST_OUTPUT) + "/shelf-scene-hover.png"));

    // Empty space over the shelf lets the pointer through and drops the hover.
    ASSERT_TRUE(xdotool("mousemove " + pixel({ 40, 400 })));
    ASSERT_TRUE(runUntil([&] { return !scene->hoveredIndex(); }));
    EXPECT_TRUE(shelf->panel().ignoresMouseEvents());
    EXPECT_EQ(cards[1]->slideTarget(), 0);
}

TEST_F(ShelfSceneDesktopTest, TheInvitationViewsTakeClicksWhileAnotherWindowHoldsTheFocus)
{
    // Someone else's window has the keyboard; the shelf never takes it.
    test::OtherClient other;
    ASSERT_TRUE(other.isOpen());
    const Window editor = other.openWindow(1300, 100, 300, 200);
    ASSERT_TRUE(runUntil([&] { return other.isMapped(editor); }));
    XSetInputFocus(other.display(), editor, RevertToParent, CurrentTime);
    XSync(other.display(), False);
    auto click = [&](const kit::View& control) {
        const Point centre = control.convertPointToView(control.bounds().center(), scene.get());
        // The window takes the pointer once the click-through controller finds a control under it.
        if (!xdotool("mousemove " + pixel(centre))
            || !runUntil([&] { return !shelf->panel().ignoresMouseEvents(); }))
            return false;
        // The server has the window's new input shape before the click.
        settle();
        return xdotool("click 1");
    };

    // "Скопировать" puts the invitation message on the desktop's clipboard.
    desktop->pasteboard().setString("что-то своё");
    scene->openInvitePanel();
    scene->showCreatedInvite("https://vidar.app/join/Mx7Kp2", "Mx7Kp2", "friends");
    settle();
    ASSERT_TRUE(click(*scene->panels().invitePanel->copyButton()));
    ASSERT_TRUE(
        runUntil([&] { return scene->panels().invitePanel->copyButton()->title() == "Скопировано"; }));
    EXPECT_EQ(desktop->pasteboard().string(),
        vidar::InviteLinkText::share("https://vidar.app/join/Mx7Kp2", "Mx7Kp2", "Вика"));

    // The join card: only a press on "Присоединиться" asks to join, "не сейчас" closes it.
    int accepts = 0;
    scene->onAcceptInviteScreen = [&] { ++accepts; };
    scene->showInviteScreen("Оля", vidar::HeadPresets::all()[2], "friends");
    EXPECT_FALSE(scene->panels().invitePanel->isShown());
    settle();
    EXPECT_EQ(accepts, 0);
    ASSERT_TRUE(click(*scene->panels().inviteJoin->joinButton()));
    ASSERT_TRUE(runUntil([&] { return accepts == 1; }));
    ASSERT_TRUE(click(*scene->panels().inviteJoin->laterButton()));
    ASSERT_TRUE(runUntil([&] { return !scene->panels().inviteJoin->isShown(); }));
    EXPECT_EQ(accepts, 1);
    // The keyboard stayed where it was.
    Window focused = 0;
    int revert = 0;
    XGetInputFocus(other.display(), &focused, &revert);
    EXPECT_EQ(focused, editor);
}

} // namespace
