/*
 * Checks what follows from a hover once the scene has been told of it, by calling setHovered,
 * setPairHovered, setPeek and clearHover directly instead of sending pointer positions. A hover
 * sets slide and swell targets along the row, moves the captions and the owner's cards, and starts
 * timers for the action tray and for unwrapping a waiting gift. The tests step the fixture's clock
 * to just before and just after those delays. Changing or clearing the hover has to stop the
 * timers of the card that was left.
 */
#include "ShelfTouchFixture.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "together/TogetherCardView.h"

namespace {

using vidar::ShelfSceneView;

class ShelfSceneViewHoverTest : public test::ShelfTouchTest {
protected:
    // Records each onHoverChange report in the fixture's list. The list starts empty for every
    // test, because the framework builds a new fixture for each one.
    std::shared_ptr<ShelfSceneView> makeHoverScene()
    {
        auto scene = makeScene();
        scene->onHoverChange = [this](bool hovering) { reports.push_back(hovering); };
        return scene;
    }
    // Reads the targets, not the current positions, so the values can be compared right after a
    // hover change without waiting for an animation.
    static std::vector<double> slides(const ShelfSceneView& scene)
    {
        std::vector<double> values;
        for (const auto& card : scene.cards())
            values.push_back(card->slideTarget());
        return values;
    }
    static std::vector<double> hovers(const ShelfSceneView& scene)
    {
        std::vector<double> values;
        for (const auto& card : scene.cards())
            values.push_back(card->hoverTarget());
        return values;
    }
    std::vector<bool> reports;
};

TEST_F(ShelfSceneViewHoverTest, HoveringTheMiddleCardSlidesItsNeighboursAndMovesTheOwnerCardsRight)
{
    auto scene = makeHoverScene();
    const double studioX = scene->studioOriginX();
    ASSERT_EQ(scene->panels().studioCard->frame().origin.x, studioX);

    scene->setHovered(2);
    EXPECT_EQ(scene->hoveredIndex(), 2);
    EXPECT_EQ(hovers(*scene), (std::vector<double> { 0, 0, 1, 0, 0 }));
    EXPECT_EQ(slides(*scene), (std::vector<double> { -30, -30, 0, 30, 30 }));
    EXPECT_EQ(scene->panels().studioCard->frame().origin.x, studioX + 30);
    // The console stands 100 to the right of the owner's card and has to move by the same 30, so
    // that the gap between the two stays as it was.
    EXPECT_EQ(scene->panels().studioConsole->frame().origin.x, studioX + 30 + 100);
    // Captions follow where their cards are heading.
    const auto& caption = *scene->captions()[0];
    // The card's frame still gives its resting place while the slide is kept separately as a
    // target. The caption is therefore expected 30 left of the frame's centre, under the spot
    // where the card will end up.
    EXPECT_DOUBLE_EQ(caption.frame().midX(), scene->cards()[0]->frame().midX() - 30);

    scene->setHovered(std::nullopt);
    EXPECT_EQ(slides(*scene), (std::vector<double> { 0, 0, 0, 0, 0 }));
    EXPECT_EQ(hovers(*scene), (std::vector<double> { 0, 0, 0, 0, 0 }));
    EXPECT_EQ(scene->panels().studioCard->frame().origin.x, studioX);
}

TEST_F(ShelfSceneViewHoverTest, APairSplittingUnderAnOpenStripLeavesTheRowOpenAroundTheHoveredCard)
{
    struct Case {
        const char* hovered;
        std::vector<int64_t> pair;
    };
    // The strip open over the third card; the pair beside it, or further along the row.
    const Case cases[] = {
        { "a card after the pair's slots", { 1, 2 } },
        { "a card before the pair's slots", { 0, 4 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hovered);
        auto scene = makeHoverScene();
        // The pair is given 24 seconds. The clock runs 1 second before the hover and 24 after it,
        // 25 in all, so the pair ends while card 3 is hovered and its strip is open. The further 2
        // seconds let the row settle.
        scene->startRoom(c.pair, vidar::TogetherActivity::work, std::nullopt, std::nullopt, std::nullopt,
            false, std::nullopt, 24);
        time.advance(1);
        scene->setHovered(3);
        scene->openPingPanel(3);
        ASSERT_EQ(scene->hoveredIndex(), 3);
        // The simulation's pair ends after its 24 s while the strip stays open.
        time.advance(24);
        ASSERT_TRUE(scene->together()->members().empty());
        time.advance(2);
        ASSERT_TRUE(scene->panels().pingStrip->isShown());
        ASSERT_EQ(scene->hoveredIndex(), 3);

        // Every card stands aside the hovered one, its caption under it, and no two overlap.
        const double hoveredCentre = scene->cards()[3]->frame().midX();
        std::vector<kit::Rect> resting;
        for (int64_t j = 0; j < 5; ++j) {
            SCOPED_TRACE(j);
            const auto& card = *scene->cards()[static_cast<size_t>(j)];
            ASSERT_FALSE(card.isHidden());
            const double centre = card.frame().midX();
            // The side is judged by where the card stands and not by its slot number, so the check
            // holds whatever order the row has after the split. Only the hovered card itself stays
            // in place.
            const double expected = j == 3 ? 0 : (centre < hoveredCentre ? -30 : 30);
            EXPECT_EQ(card.slideTarget(), expected);
            EXPECT_DOUBLE_EQ(scene->captions()[static_cast<size_t>(j)]->frame().midX(), centre + expected);
            // The frame alone leaves out the slide, so the target is added to get the place where
            // the card comes to rest. Overlaps are then looked for between these final rectangles,
            // each pair compared once.
            resting.push_back(card.frame().offsetBy(card.slideTarget(), 0));
        }
        for (size_t a = 0; a < resting.size(); ++a) {
            for (size_t b = a + 1; b < resting.size(); ++b)
                EXPECT_FALSE(resting[a].intersects(resting[b])) << a << " and " << b;
        }
    }
}

TEST_F(ShelfSceneViewHoverTest, OneReportPerEnterAndLeave)
{
    auto scene = makeHoverScene();
    scene->setHovered(1);
    // Going from card to card is not a new entry, and neither is hovering the same card twice: the
    // three calls give a single true. Likewise the second clearHover finds nothing hovered and
    // reports nothing.
    scene->setHovered(2);
    scene->setHovered(2);
    EXPECT_EQ(reports, (std::vector<bool> { true }));
    scene->clearHover();
    scene->clearHover();
    EXPECT_EQ(reports, (std::vector<bool> { true, false }));
    EXPECT_FALSE(scene->hoveredIndex());
}

TEST_F(ShelfSceneViewHoverTest, TheTrayShowsAfterAPauseUnderTheCard)
{
    auto scene = makeHoverScene();
    scene->setHovered(1);
    // The pause lies between 0.1 and 0.13 seconds: the tray is still hidden at the first and shown
    // at the second.
    time.advance(0.1);
    EXPECT_FALSE(scene->panels().actionTray->isShown());
    time.advance(0.03);
    ASSERT_TRUE(scene->panels().actionTray->isShown());
    const double centerX = scene->cards()[1]->frame().midX();
    EXPECT_EQ(scene->panels().actionTray->frame().origin, (kit::Point { centerX - 59, 148 }));

    // Leaving within the pause never shows it.
    scene->setHovered(std::nullopt);
    EXPECT_FALSE(scene->panels().actionTray->isShown());
    scene->setHovered(3);
    time.advance(0.05);
    // The card is left after 0.05 seconds, with its timer still running. The full second
    // afterwards shows that the timer was cancelled and not merely late.
    scene->clearHover();
    time.advance(1);
    EXPECT_FALSE(scene->panels().actionTray->isShown());
}

TEST_F(ShelfSceneViewHoverTest, ADwellUnwrapsOnlyForTheCardStillHovered)
{
    auto scene = makeHoverScene();
    const auto gifts = put(*scene, { gift(1, vidar::PingGesture::wave), gift(2, vidar::PingGesture::peace) });
    scene->updateCardTraces();
    scene->setHovered(1);
    // Half a second on each card makes one second of hovering in all, yet nothing starts, because
    // the dwell begins anew with each card. With 0.2 more, card 2 alone has had 0.7 seconds, which
    // is enough.
    time.advance(0.5);
    scene->setHovered(2);
    time.advance(0.5);
    EXPECT_TRUE(scene->unwrapInFlight().empty());
    time.advance(0.2);
    // The dwell on card 2 has started its gift's unwrap; card 1's gift stays wrapped.
    EXPECT_EQ(scene->unwrapInFlight(), (std::set<core::Uuid> { gifts[1] }));
    time.advance(1);
    EXPECT_TRUE(isPerformed(*scene, gifts[1]));
    EXPECT_FALSE(isPerformed(*scene, gifts[0]));
}

TEST_F(ShelfSceneViewHoverTest, MovingOntoTheTogetherCardArmsNoDwell)
{
    auto scene = makeHoverScene();
    const auto gifts = put(*scene, { gift(3, vidar::PingGesture::wave) });
    scene->together()->show({ 0, 1 }, false);
    scene->relayout(false);
    scene->setHovered(3);
    time.advance(0.3);
    // The dwell on card 3 has run for 0.3 seconds when the pointer moves to the together card. It
    // must be dropped here, or the gift would unwrap within the 2 seconds below. The shelf as a
    // whole stays hovered, so no leave is reported.
    scene->setPairHovered(true);
    EXPECT_FALSE(scene->hoveredIndex());
    EXPECT_TRUE(scene->pairHovered());
    EXPECT_EQ(scene->together()->hoverTarget, 1);
    EXPECT_EQ(scene->together()->slideTarget, 0);
    // The cards left of the together card slide left.
    for (const auto& card : scene->cards()) {
        // The cards of friends who sit together are hidden behind the together card and take no
        // part in the slide, so they are passed over.
        if (!card->isHidden()) {
            EXPECT_EQ(
                card->slideTarget(), card->frame().midX() < scene->together()->frame().midX() ? -30 : 30);
        }
    }
    time.advance(2);
    EXPECT_FALSE(isPerformed(*scene, gifts[0]));
    EXPECT_EQ(reports, (std::vector<bool> { true }));
    EXPECT_EQ(scene->panels().studioCard->frame().origin.x, scene->studioOriginX() + 30);
}

TEST_F(ShelfSceneViewHoverTest, PeekingShowsOneCardAtATimeWithAFreshPunch)
{
    vidar::AppSettings compact;
    compact.compact = true;
    auto scene = makeScene(5, compact);
    const auto gifts = put(*scene, { gift(3, vidar::PingGesture::wave) });
    scene->setPeek(2);
    EXPECT_FALSE(scene->cards()[2]->isHidden());
    scene->setPeek(3);
    EXPECT_TRUE(scene->cards()[2]->isHidden());
    EXPECT_FALSE(scene->cards()[3]->isHidden());
    // A peek starts the same dwell as a hover. It counts from the moment card 3 came out, so 0.7
    // seconds are enough for its gift to begin unwrapping.
    time.advance(0.7);
    EXPECT_EQ(scene->unwrapInFlight(), (std::set<core::Uuid> { gifts[0] }));
    scene->clearHover();
    EXPECT_FALSE(scene->peekIndex());
    EXPECT_TRUE(scene->cards()[3]->isHidden());
}

TEST_F(ShelfSceneViewHoverTest, ClearingTheHoverAlsoClearsTheOwnerControls)
{
    auto scene = makeHoverScene();
    // The console cell is lit directly, without the shelf reporting a hover for it. The reports at
    // the end therefore come from card 0 alone: one enter and one leave.
    scene->panels().studioConsole->setHovered(vidar::StudioConsoleView::Cell::history);
    scene->setHovered(0);
    scene->clearHover();
    EXPECT_FALSE(scene->panels().studioConsole->hovered());
    EXPECT_EQ(reports, (std::vector<bool> { true, false }));
}

} // namespace
