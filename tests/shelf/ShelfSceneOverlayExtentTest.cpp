#include "ShelfSceneFixture.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessScreens.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InvitePanelView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "shelf/OverlayWindowGrowth.h"
#include "shelf/ShelfPanel.h"

namespace {

using vidar::ShelfSceneView;
using Extent = std::optional<ShelfSceneView::OverlayExtent>;

// The visible frame of a screen that leaves `below` points under a shelf window standing at y 300 and
// `above` points over its bottom edge.
kit::Screen screenAround(double below, double above)
{
    const double base = 300;
    return { .name = "A",
        .frame = { 0, base - below - 40, 1920, below + above + 80 },
        .visibleFrame = { 0, base - below, 1920, below + above },
        .displayUUID = std::nullopt };
}

class ShelfSceneOverlayExtentTest : public test::ShelfSceneTest {
protected:
    // The scene in a window at y 300 on a screen with that room; the scene fills the window.
    std::shared_ptr<ShelfSceneView> makeSceneOnScreen(double below, double above)
    {
        auto scene = makeScene();
        auto panel = std::make_unique<kit::HeadlessPanel>(kit::Rect { 100, 300, 992, 420 });
        panel->setScreen(screenAround(below, above));
        window = kit::Window::create(std::move(panel));
        window->contentView()->addSubview(scene);
        scene->onOverlayExtent = [this](const Extent& extent) { reports.push_back(extent); };
        return scene;
    }

    std::shared_ptr<kit::Window> window;
    std::vector<Extent> reports;
};

TEST_F(ShelfSceneOverlayExtentTest, PopoversHangFromTheCardsOrStandWhereTheScreenLeavesRoom)
{
    struct Case {
        double below;
        double above;
        double y;
        double cap;
    };
    const Case cases[] = {
        // Hanging from 134 keeps 4 points above the visible bottom.
        { 200, 600, 134 - 316, 596 },
        // Not enough room below: it stands on y 4 and fits under the top.
        { 100, 800, 4, 796 },
        // Neither: as low as the screen allows.
        { 100, 300, -96, 296 },
        // The scene's lower edge under the visible bottom: 4 points above that bottom.
        { -20, 700, 24, 676 },
        { 100, 700, 4, 696 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.below << " " << c.above);
        auto scene = makeSceneOnScreen(c.below, c.above);
        EXPECT_EQ(scene->popoverY(316), c.y);
        EXPECT_EQ(scene->popoverHeightCap(), c.cap);
        scene->openFriendSearch();
        EXPECT_EQ(scene->panels().friendSearch->frame().origin.y, c.y);
    }
}

TEST_F(ShelfSceneOverlayExtentTest, WithoutAWindowPopoversStayInsideTheScene)
{
    auto scene = makeScene();
    EXPECT_EQ(scene->popoverY(316), 4);
    EXPECT_EQ(scene->popoverY(100), 34);
    EXPECT_EQ(scene->popoverHeightCap(), 868);
}

TEST_F(ShelfSceneOverlayExtentTest, OffEveryScreenTheShelfMeasuresAgainstTheMainScreen)
{
    const kit::Screen main = screenAround(200, 600);
    kit::HeadlessScreens screens { { main } };
    // The panel itself reports no screen.
    auto shelf = vidar::ShelfPanel::create(
        5, [](const kit::Rect& frame) { return std::make_unique<kit::HeadlessPanel>(frame); }, &screens);
    shelf->window().setFrameOrigin({ 100, 300 });
    auto scene = makeScene();
    shelf->contentView().addSubview(scene);
    ASSERT_EQ(shelf->window().frame().origin.y + scene->frame().origin.y, 300);
    EXPECT_EQ(scene->popoverY(316), 134 - 316);
}

TEST_F(ShelfSceneOverlayExtentTest, ADroppingPopoverReportsItsReachAndDropsTheScrims)
{
    auto scene = makeSceneOnScreen(200, 600);
    scene->panels().friendSearch->setFrameSize({ 300, 316 });
    scene->openFriendSearch();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (ShelfSceneView::OverlayExtent { -182, 134 }));
    EXPECT_EQ(scene->popoverDrop(), 186);
    // The application grows the window by the same depth.
    EXPECT_EQ(vidar::OverlayWindowGrowth::needed(reports.back(), 420).drop, 186);

    scene->closeFriendSearch();
    EXPECT_EQ(reports.back(), std::nullopt);
    EXPECT_EQ(scene->popoverDrop(), 0);
}

TEST_F(ShelfSceneOverlayExtentTest, EveryCallReportsEvenWhenNothingIsShown)
{
    auto scene = makeSceneOnScreen(200, 600);
    scene->closeHistory();
    scene->closeHistory();
    EXPECT_EQ(reports, (std::vector<Extent> { std::nullopt, std::nullopt }));
    EXPECT_EQ(scene->popoverDrop(), 0);
}

TEST_F(ShelfSceneOverlayExtentTest, TheProfileCountsItsPlatesNotItsFrame)
{
    auto scene = makeSceneOnScreen(200, 600);
    // A plan left over on a hidden profile counts for nothing.
    scene->panels().profileView->place({ 10, -300, 50, 50 }, scene->frame().size, std::nullopt, std::nullopt);
    scene->closeHistory();
    EXPECT_EQ(reports.back(), std::nullopt);

    scene->panels().profileView->setFrame({ 0, -500, 992, 2000 });
    scene->openOwnerProfile();
    // The owner's plates stand around the owner's card, the actions hanging below the scene: the reach
    // is their plan's, and the scrims drop as far as the window has to grow for it.
    ASSERT_TRUE(scene->panels().profileView->plan());
    const kit::Rect reach = scene->panels().profileView->plan()->union_;
    const kit::Rect owner = scene->panels().studioCard->frame();
    EXPECT_LT(reach.minY(), 0);
    EXPECT_GT(reach.maxY(), owner.maxY());
    EXPECT_EQ(reports.back(), (ShelfSceneView::OverlayExtent { reach.minY(), reach.maxY() }));
    EXPECT_EQ(scene->popoverDrop(), vidar::OverlayWindowGrowth::dropBelow(reach.minY()));
    EXPECT_GT(scene->popoverDrop(), 0);
}

TEST_F(ShelfSceneOverlayExtentTest, BothScrimsCoverTheGrownWindowAndTheHoleMovesWithTheDrop)
{
    auto scene = makeSceneOnScreen(200, 600);
    // A tall history left open under the profile reaches 100 points below the scene.
    scene->panels().historyPanel->setFrame({ 10, -100, 200, 300 });
    scene->panels().historyPanel->show({ 10, -100 });
    scene->openProfile(1);
    ASSERT_TRUE(scene->panels().historyPanel->isShown());
    EXPECT_EQ(scene->popoverDrop(), 104);
    EXPECT_EQ(scene->profileScrim()->frame(), (kit::Rect { 0, -104, 992, 524 }));

    // The re-anchored profile's hole is given in the scrim's coordinates, 104 points up.
    scene->relayout(false);
    ASSERT_TRUE(scene->profileHoleScene());
    const kit::Rect hole = *scene->profileHoleScene();
    EXPECT_EQ(scene->profileScrim()->holeForTest(), hole.offsetBy(0, 104));
    // The mask cuts that hole with corners of 24 points: its middle shows the card, a point 3 inside its
    // corner stays dimmed.
    ASSERT_EQ(scene->profileScrim()->layer()->mask(), scene->profileScrim()->hole());
    const auto& mask = *scene->profileScrim()->hole();
    const kit::Rect local = hole.offsetBy(0, 104);
    ASSERT_TRUE(mask.path());
    EXPECT_FALSE(mask.path()->contains(local.center(), kit::FillRule::evenOdd));
    EXPECT_TRUE(mask.path()->contains({ local.minX() + 3, local.minY() + 3 }, kit::FillRule::evenOdd));
    EXPECT_TRUE(mask.path()->contains({ local.minX() - 1, local.midY() }, kit::FillRule::evenOdd));

    // A sub-panel's catcher covers the same depth.
    scene->panels().invitePanel->setFrameSize({ 320, 300 });
    scene->openInvitePanel();
    scene->openPingPanel(1);
    EXPECT_FALSE(scene->actionScrim()->isHidden());
    EXPECT_EQ(scene->actionScrim()->frame(),
        (kit::Rect { 0, -scene->popoverDrop(), 992, 420 + scene->popoverDrop() }));
    EXPECT_GT(scene->popoverDrop(), 0);
}

TEST_F(ShelfSceneOverlayExtentTest, CompactModeStillCountsShownPopovers)
{
    auto scene = makeScene(5, vidar::AppSettings { .compact = true });
    std::vector<Extent> seen;
    scene->onOverlayExtent = [&](const Extent& extent) { seen.push_back(extent); };
    EXPECT_TRUE(scene->isCompact());
    scene->panels().friendSearch->setFrameSize({ 300, 316 });
    scene->openFriendSearch();
    EXPECT_EQ(seen.back(), (ShelfSceneView::OverlayExtent { 4, 320 }));
}

TEST_F(ShelfSceneOverlayExtentTest, TheWindowSizesFollowTheSlotCount)
{
    auto scene = makeScene();
    EXPECT_EQ(scene->fullPanelSize(), (kit::Size { 992, 420 }));
    EXPECT_EQ(scene->compactPanelSize(), (kit::Size { 430, 168 }));
}

TEST_F(ShelfSceneOverlayExtentTest, CardNotesReachAboveTheCardsAndKeepTheBottomAtTheFloor)
{
    using CardNote = ShelfSceneView::CardNote;
    auto scene = makeSceneOnScreen(200, 600);
    auto noteTop = [&](int64_t slot) {
        const auto& card = *scene->cards()[static_cast<size_t>(slot)];
        return card.frame().minY() + card.sentNoteRect()->maxY();
    };
    scene->setCardNote(1, CardNote { CardNote::Together { "кофе" } }, false);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back(), (ShelfSceneView::OverlayExtent { 4, noteTop(1) }));

    // A taller stack on another card sets the top, and a lower note on a later card leaves it.
    for (const char* line : { "раз", "два", "три" })
        scene->appendCardMessage(3, core::randomUuid(), line, false);
    ASSERT_GT(noteTop(3), noteTop(1));
    EXPECT_EQ(reports.back(), (ShelfSceneView::OverlayExtent { 4, noteTop(3) }));
    scene->setCardNote(4, CardNote { CardNote::Together { "кино" } }, false);
    EXPECT_EQ(reports.back(), (ShelfSceneView::OverlayExtent { 4, noteTop(3) }));
    scene->deleteSentNote(4);

    // A hidden card's note reaches nowhere.
    scene->cards()[3]->setHidden(true);
    scene->closeHistory();
    EXPECT_EQ(reports.back(), (ShelfSceneView::OverlayExtent { 4, noteTop(1) }));

    // A popover dropping under the scene takes the bottom; the note keeps the top.
    scene->panels().friendSearch->setFrameSize({ 300, 316 });
    scene->openFriendSearch();
    EXPECT_EQ(reports.back(), (ShelfSceneView::OverlayExtent { -182, noteTop(1) }));
    scene->closeFriendSearch();

    // Without notes nothing reaches out.
    scene->deleteSentNote(1);
    scene->cards()[3]->setHidden(false);
    scene->deleteSentNote(3);
    EXPECT_EQ(reports.back(), std::nullopt);
}

} // namespace
