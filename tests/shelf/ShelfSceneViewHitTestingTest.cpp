/*
 * Checks where the shelf scene sends the pointer. Points go to resolvePointer, which updates the
 * hover or the peek and tells whether the scene takes the pointer, and to hitView, which names the
 * view a click there would reach. The scene remembers its hover between calls, so the order of the
 * points is part of a test: the same point can give another answer once a card is swollen or
 * peeking. Two further tests feed screen points to updateLook and read which heads turn.
 * Coordinates grow to the right and upwards, with the card row standing on y 142.
 */
#include "ShelfSceneFixture.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/DemoCardView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "kit/CurrentInput.h"
#include "kit/Layer.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "panels/HistoryPanelView.h"
#include "panels/InvitePanelView.h"
#include "rig/MiniStripBadges.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfPlaceholderView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"

#include <functional>
#include <string>

namespace {

using vidar::ShelfSceneView;

class ShelfSceneViewHitTestingTest : public test::ShelfSceneTest {
protected:
    // The slot is used as an index with no range check, so it must be below the scene's card
    // count; makeScene() gives five cards, slots 0 to 4.
    static kit::Point center(const ShelfSceneView& scene, int64_t slot)
    {
        return scene.cards()[static_cast<size_t>(slot)]->frame().center();
    }
};

// The same empty point is tried before and after the card. The first try shows that nothing is
// hovered to begin with, the second that leaving a card really clears the stored index instead of
// only returning false.
TEST_F(ShelfSceneViewHitTestingTest, ResolutionHoversTheCardUnderThePointerAndLetsEmptySpaceThrough)
{
    auto scene = makeScene();
    EXPECT_FALSE(scene->resolvePointer({ 40, 400 }));
    EXPECT_TRUE(scene->resolvePointer(center(*scene, 2)));
    EXPECT_EQ(scene->hoveredIndex(), 2);
    EXPECT_FALSE(scene->resolvePointer({ 40, 400 }));
    EXPECT_FALSE(scene->hoveredIndex());
}

TEST_F(ShelfSceneViewHitTestingTest, AHoveredCardKeepsTheHoverOverItsSwollenArea)
{
    // Card 1 has to be hovered first, because only the hovered card is hit on its enlarged area.
    // At rest it is 92 wide and 112 high with its centre at x 224. Enlarged, its half width is 46
    // * 1.664 = 76.5, and its top lies at 142 + 112 * 1.664 = 328.
    auto scene = makeScene();
    ASSERT_TRUE(scene->resolvePointer(center(*scene, 1)));
    // Card 1 spans 178...270; swollen 1.664 times about its bottom centre it reaches 300.5 and 328 high.
    EXPECT_TRUE(scene->resolvePointer({ 290, 150 }));
    EXPECT_EQ(scene->hoveredIndex(), 1);
    // The height is 322, above the resting top of 254 but below the swollen top of 328, so this
    // point belongs to card 1 only while it is hovered.
    EXPECT_TRUE(scene->resolvePointer({ 200, 142 + 180 }));
    EXPECT_EQ(scene->hoveredIndex(), 1);
    // An unhovered card is only entered through its own, slid frame: card 2 slid 30 right.
    EXPECT_EQ(scene->hoverIndex({ 310, 150 }), 2);
    // At card height but too far left: the swollen card 1 begins at 224 - 76.5 = 147.5, and no
    // other card's frame reaches x 40.
    EXPECT_FALSE(scene->hoverIndex({ 40, 150 }));
}

TEST_F(ShelfSceneViewHitTestingTest, TheOwnerCardsAreHitOnlyWhenNothingElseIsHovered)
{
    auto scene = makeScene();
    kit::Point owner = scene->panels().studioCard->frame().center();
    EXPECT_TRUE(scene->resolvePointer(owner));
    EXPECT_EQ(scene->panels().studioCard->hovered(), vidar::StudioCardView::Zone::head);
    EXPECT_EQ(scene->hitView(owner), scene->panels().studioCard.get());
    kit::Point console = scene->panels().studioConsole->frame().center();
    // Going straight from the owner's card to the console must clear the zone lit on the card, or
    // both would look hovered at once.
    EXPECT_TRUE(scene->resolvePointer(console));
    EXPECT_FALSE(scene->panels().studioCard->hovered());
    EXPECT_EQ(scene->hitView(console), scene->panels().studioConsole.get());
    // A hovered card keeps the owner's controls unlit.
    scene->setHovered(4);
    // The pointer rests on the card that is already hovered, so this call has to keep card 4 and
    // also put out the console, which was still lit from the step before.
    scene->resolvePointer(scene->cards()[4]->frame().center());
    EXPECT_FALSE(scene->panels().studioConsole->hovered());
    EXPECT_FALSE(scene->panels().studioCard->hovered());
}

TEST_F(ShelfSceneViewHitTestingTest, ClicksGoToTheCardUnderThePointerOrToNobody)
{
    auto scene = makeScene();
    // No resolvePointer call comes first: hitView finds the card from the point alone, without a
    // hover set up beforehand.
    EXPECT_EQ(scene->hitView(center(*scene, 3)), scene->cards()[3].get());
    EXPECT_EQ(scene->hitView({ 40, 400 }), nullptr);
    // This point is level with the cards but left of the row, whereas the one before is high above
    // it. Both must give null, so that a click beside a card is not taken by its neighbour.
    EXPECT_EQ(scene->hitView({ 40, 150 }), nullptr);
}

TEST_F(ShelfSceneViewHitTestingTest, ThePlaceholderIsHitOnItsFrameAndNotWithCommand)
{
    kit::HeadlessInputState input;
    // The scene reads the modifier keys through this global source, so it has to be in place
    // before the hit tests. It points at a local object and is reset to null at the end, because
    // later tests in the same process would otherwise read a destroyed one.
    kit::CurrentInput::setSource(&input);
    // With no friends at all the placeholder takes the place of the cards; the assertion below
    // makes sure it is visible before its frame is used.
    auto scene = makeScene(0);
    ASSERT_FALSE(scene->panels().placeholder->isHidden());
    kit::Point inside = scene->panels().placeholder->frame().center();
    EXPECT_TRUE(scene->resolvePointer(inside));
    EXPECT_EQ(
        scene->panels().placeholder->layer()->backgroundColor(), vidar::Tokens::Chrome::cellFillHover());
    EXPECT_EQ(scene->hitView(inside), scene->panels().placeholder.get());
    // Exactly its frame: one point left of it is outside.
    kit::Point outside { scene->panels().placeholder->frame().minX() - 1, inside.y };
    EXPECT_FALSE(scene->resolvePointer(outside));
    EXPECT_EQ(scene->panels().placeholder->layer()->backgroundColor(), vidar::Tokens::Chrome::cellFill());
    input.setModifierFlags(kit::ModifierFlags {}.with(kit::Modifier::command));
    // Only the placeholder is ruled out here. With command held the hit may be null or another
    // view, and the test accepts either.
    EXPECT_NE(scene->hitView(inside), scene->panels().placeholder.get());
    kit::CurrentInput::setSource(nullptr);
}

TEST_F(ShelfSceneViewHitTestingTest, CompactModeUsesOnlyTheStripAndThePeekedCard)
{
    vidar::AppSettings compact;
    compact.compact = true;
    auto scene = makeScene(5, compact);
    // Above the strip's heads, where card 2 peeks out once its head is under the pointer.
    const kit::Point where { 56 * 2 + 46, 100 };
    // The same point is asked again further down with the opposite result. It lies at (158, 100),
    // where a hidden card must not react: in compact mode a card can be hit only after its head
    // has brought it out.
    EXPECT_FALSE(scene->resolvePointer(where));
    EXPECT_EQ(scene->hitView(where), nullptr);
    const kit::Point head = scene->panels().miniStrip->badges()[2]->frame().center();
    EXPECT_TRUE(scene->resolvePointer(head));
    EXPECT_EQ(scene->peekIndex(), 2);
    // Moving up from the head onto the peeked card keeps the peek.
    EXPECT_TRUE(scene->resolvePointer(where));
    EXPECT_EQ(scene->peekIndex(), 2);
    EXPECT_EQ(scene->hitView(where), scene->cards()[2].get());
    // Leaving both the head and the peeked card ends the peek.
    EXPECT_FALSE(scene->resolvePointer({ 900, 400 }));
    EXPECT_FALSE(scene->peekIndex());
}

TEST_F(ShelfSceneViewHitTestingTest, TheNearestHeadWithinReachLooksAtThePointer)
{
    kit::HeadlessWindowHost host({ 992, 420 });
    auto scene = makeScene();
    host.contentView().addSubview(scene);
    // Collects one flag per head, so a comparison also fails when a second head looks at the
    // pointer along with the expected one.
    auto targets = [&] {
        std::vector<bool> looking;
        for (const auto& rig : scene->headRigs())
            looking.push_back(rig->lookTarget().has_value());
        return looking;
    };
    // updateLook takes screen coordinates. The scene sits in a host window so that its own points
    // can be converted to them.
    auto screen = [&](kit::Point scenePoint) { return scene->convertPointToScreen(scenePoint); };

    // The pointer is 10 right of card 1's centre. In the card that is (46 + 10, 56), and less the
    // rig's inset of 6 on both axes it becomes (50, 50).
    scene->updateLook(screen(center(*scene, 1) + kit::Point { 10, 0 }));
    EXPECT_EQ(targets(), (std::vector<bool> { false, true, false, false, false }));
    // The target is in the rig's own space, 6 points inside the card.
    EXPECT_EQ(scene->headRigs()[1]->lookTarget(), (kit::Point { 46 + 10 - 6, 56 - 6 }));

    // Halfway between two heads the lower index wins.
    kit::Point between = (center(*scene, 1) + center(*scene, 2)) * 0.5;
    scene->updateLook(screen(between));
    EXPECT_EQ(targets(), (std::vector<bool> { false, true, false, false, false }));

    // 260 points or more from every head: nobody looks.
    scene->updateLook(screen(center(*scene, 0) + kit::Point { -260, 0 }));
    EXPECT_EQ(targets(), (std::vector<bool> { false, false, false, false, false }));
    scene->updateLook(std::nullopt);
    EXPECT_EQ(targets(), (std::vector<bool> { false, false, false, false, false }));
}

TEST_F(ShelfSceneViewHitTestingTest, AShownPopoverTakesThePointerBeforeTheCardsItCovers)
{
    // The shelf stands on the bottom of the screen, so the popovers open upwards over the card row.
    kit::HeadlessWindowHost host({ 992, 420 });
    host.panel().setScreen(kit::Screen { .name = "main",
        .frame = { 0, 0, 1920, 1080 },
        .visibleFrame = { 0, 0, 1920, 1080 },
        .backingScaleFactor = 2,
        .refreshRate = 60,
        .displayUUID = std::nullopt });
    struct Case {
        std::string name;
        std::function<void(ShelfSceneView&)> open;
        std::function<const kit::View&(const ShelfSceneView&)> panel;
    };
    // The panel getters spell out their reference return type. A lambda's deduced return type
    // drops the reference, so without it they would return a view by value instead of the scene's
    // own panel.
    const Case cases[] = {
        { "together hub", [](ShelfSceneView& s) { s.openTogetherHub(false); },
            [](const ShelfSceneView& s) -> const kit::View& { return *s.panels().togetherHub; } },
        { "history", [](ShelfSceneView& s) { s.openHistory(); },
            [](const ShelfSceneView& s) -> const kit::View& { return *s.panels().historyPanel; } },
        { "invitation popover", [](ShelfSceneView& s) { s.openInvitePanel(); },
            [](const ShelfSceneView& s) -> const kit::View& { return *s.panels().invitePanel; } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeScene();
        host.contentView().addSubview(scene);
        // The owner and a friend together: the together card stands beside the owner's card.
        scene->acceptTogether(0, vidar::TogetherActivity::coffee, std::nullopt);
        scene->relayout(false);
        c.open(*scene);
        const kit::View& panel = c.panel(*scene);
        // The panel has to rise more than 20 points above the bottom of the cards at 142,
        // otherwise it would cover none of them and the checks below would have nothing to test.
        ASSERT_GT(panel.frame().maxY(), 142 + 20);

        // Every card and the together card where the panel covers them.
        std::vector<const kit::View*> covered;
        for (const auto& card : scene->cards())
            covered.push_back(card.get());
        covered.push_back(scene->together().get());
        bool tested = false;
        for (const kit::View* view : covered) {
            // The panel is shrunk by 2 on each side before intersecting, so the centre used below
            // is clearly inside it and does not depend on how its very edge is hit. Cards that are
            // hidden or not covered are skipped, and the flag proves that at least one was tried.
            const kit::Rect under = view->frame().intersection(panel.frame().insetBy(2, 2));
            if (view->isHidden() || under.isEmpty())
                continue;
            tested = true;
            // The pointer rests on a card outside the panel first, then moves onto the panel.
            ASSERT_TRUE(scene->resolvePointer(scene->cards()[1]->frame().center()));
            ASSERT_EQ(scene->hoveredIndex(), 1);
            EXPECT_TRUE(scene->resolvePointer(under.center()));
            EXPECT_FALSE(scene->hoveredIndex());
            EXPECT_FALSE(scene->pairHovered());
            for (const auto& card : scene->cards()) {
                EXPECT_EQ(card->hoverTarget(), 0);
                EXPECT_EQ(card->slideTarget(), 0);
            }
            EXPECT_EQ(scene->together()->hoverTarget, 0);
            // The action tray appears only after a delay, so the clock runs on for a second.
            // Without that, a timer left armed by the card hovered just before would go unnoticed.
            time.advance(1);
            EXPECT_FALSE(scene->panels().actionTray->isShown());
            EXPECT_FALSE(scene->panels().roomTray->isShown());
            EXPECT_FALSE(scene->panels().togetherEnd->isShown());
        }
        EXPECT_TRUE(tested);
        // The host is shared by the cases, so the scene is taken out before the next one is added
        // on top of it.
        scene->removeFromSuperview();
    }
}

TEST_F(ShelfSceneViewHitTestingTest, AHeadGlancingAtATouchOrAnInvitationKeepsItsLookWhileThePointerMoves)
{
    kit::HeadlessWindowHost host({ 992, 420 });
    struct Case {
        const char* what;
        std::function<void(ShelfSceneView&)> arrive;
    };
    const Case cases[] = {
        { "a touch", [](ShelfSceneView& s) { s.receiveReaction(1, "🔥"); } },
        { "a together invitation",
            [](ShelfSceneView& s) { s.receiveTogetherInvite(1, vidar::TogetherActivity::coffee); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto scene = makeScene();
        host.contentView().addSubview(scene);
        auto screen = [&](kit::Point scenePoint) { return scene->convertPointToScreen(scenePoint); };
        auto& head = *scene->headRigs()[1];
        c.arrive(*scene);
        // The head turns towards what arrived a moment later.
        time.advance(0.2);
        ASSERT_TRUE(head.isGlancing());
        const auto glance = head.lookTarget();
        ASSERT_TRUE(glance);

        // The pointer passes right over the card, then goes away: the glance holds.
        scene->updateLook(screen(center(*scene, 1) + kit::Point { 30, 20 }));
        EXPECT_EQ(head.lookTarget(), glance);
        scene->updateLook(screen(center(*scene, 4)));
        EXPECT_EQ(head.lookTarget(), glance);
        scene->updateLook(std::nullopt);
        EXPECT_EQ(head.lookTarget(), glance);

        // Once the glance is over, the head follows the pointer again.
        head.advance(1.3);
        ASSERT_FALSE(head.isGlancing());
        scene->updateLook(screen(center(*scene, 1) + kit::Point { 30, 20 }));
        EXPECT_EQ(head.lookTarget(), (kit::Point { 46 + 30 - 6, 56 + 20 - 6 }));
        scene->removeFromSuperview();
    }
}

} // namespace
