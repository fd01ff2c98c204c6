#include "ShelfSceneFixture.h"
#include "ShelfSceneProbe.h"
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/LadderSlotView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Animation.h"
#include "kit/GradientLayer.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessScreens.h"
#include "panels/ProfileView.h"
#include "rig/BackdropView.h"
#include "rig/KawaiiRig.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfPlaceholderView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"

namespace shelf_scene_view_layout_test {

using vidar::ShelfSceneView;
using Slots = std::vector<int64_t>;

class ShelfSceneViewLayoutTest : public test::ShelfSceneTest {
protected:
    std::vector<double> cardXs(const ShelfSceneView& scene)
    {
        std::vector<double> xs;
        for (const auto& card : scene.cards())
            xs.push_back(card->frame().origin.x);
        return xs;
    }
};

core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

TEST_F(ShelfSceneViewLayoutTest, AnimatedMovesStartOneAfterTheOtherEveryFiftyMilliseconds)
{
    auto scene = makeScene();
    scene->applyFriendIds({ uuid(1), uuid(2), uuid(3), uuid(4), uuid(5) }, {});
    ASSERT_EQ(cardXs(*scene), (std::vector<double> { 78, 178, 278, 378, 478 }));
    // Layers already on screen animate their changes.
    kit::Transaction::flush();

    // Reversed: slot 4 leads and slot 0 trails.
    scene->applyPinnedOrder({ uuid(5), uuid(4), uuid(3), uuid(2), uuid(1) });
    EXPECT_EQ(scene->feedOrder(), (Slots { 4, 3, 2, 1, 0 }));
    // Nothing has moved yet: the first move waits for the next turn of the main queue.
    EXPECT_EQ(cardXs(*scene), (std::vector<double> { 78, 178, 278, 378, 478 }));
    struct Step {
        double advance;
        std::vector<double> xs;
    };
    // Halfway between the start times 0, 0.05, 0.10, 0.15 and 0.20 s.
    const Step steps[] = {
        { 0.025, { 78, 178, 278, 378, 78 } },
        { 0.05, { 78, 178, 278, 178, 78 } },
        { 0.05, { 78, 178, 278, 178, 78 } }, // slot 2 stays where it was
        { 0.05, { 78, 378, 278, 178, 78 } },
        { 0.05, { 478, 378, 278, 178, 78 } },
    };
    for (const auto& step : steps) {
        time.advance(step.advance);
        SCOPED_TRACE(time.now());
        EXPECT_EQ(cardXs(*scene), step.xs);
    }
    // Each move animates the card's layer for half a second, easing in and out.
    const auto* move
        = dynamic_cast<const kit::BasicAnimation*>(scene->cards()[0]->layer()->animation("position"));
    ASSERT_NE(move, nullptr);
    EXPECT_EQ(move->duration, 0.5);
    EXPECT_EQ(move->timingFunction, kit::TimingFunction::easeInEaseOut());
}

TEST_F(ShelfSceneViewLayoutTest, ASecondPassCancelsTheMovesOfTheFirstThatHaveNotStarted)
{
    auto scene = makeScene();
    scene->applyFriendIds({ uuid(1), uuid(2), uuid(3), uuid(4), uuid(5) }, {});
    scene->applyPinnedOrder({ uuid(5), uuid(4), uuid(3), uuid(2), uuid(1) });
    time.advance(0.06);
    EXPECT_EQ(cardXs(*scene), (std::vector<double> { 78, 178, 278, 178, 78 }));
    // Back to slot order before slot 0 ever left: it must never reach 478.
    scene->applyPinnedOrder({ uuid(1), uuid(2), uuid(3), uuid(4), uuid(5) });
    for (int i = 0; i < 30; ++i) {
        time.advance(0.01);
        EXPECT_NE(scene->cards()[0]->frame().origin.x, 478);
        EXPECT_NE(scene->cards()[1]->frame().origin.x, 378);
    }
    EXPECT_EQ(cardXs(*scene), (std::vector<double> { 78, 178, 278, 378, 478 }));
}

TEST_F(ShelfSceneViewLayoutTest, WithoutAnimationCardsJumpAtOnce)
{
    auto scene = makeScene();
    // A circle order reorders without animation.
    scene->applyFriendIds({ uuid(1), uuid(2), uuid(3), uuid(4), uuid(5) }, { uuid(2), uuid(1) });
    EXPECT_EQ(scene->feedOrder(), (Slots { 1, 0, 2, 3, 4 }));
    EXPECT_EQ(cardXs(*scene), (std::vector<double> { 178, 78, 278, 378, 478 }));
    // Captions hang centred under their cards with the top edge at 130.
    const auto& caption = *scene->captions()[0];
    EXPECT_EQ(caption.frame().origin.x, 178 + 46 - caption.frame().size.width / 2);
    EXPECT_EQ(caption.frame().origin.y + caption.frame().size.height, 130);
    // Only the unread refresh that new friend ids ask for waits, for this turn; no move is delayed.
    time.queue.drain();
    EXPECT_EQ(time.queue.pendingCount(), 0u);
}

TEST_F(ShelfSceneViewLayoutTest, AnEmptyFeedShowsThePlaceholderAndHidesEveryCard)
{
    auto scene = makeScene();
    scene->setPresentSlots(std::set<int64_t> {});
    EXPECT_FALSE(scene->panels().placeholder->isHidden());
    EXPECT_EQ(scene->panels().placeholder->frame().origin, (kit::Point { 78, 142 }));
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(scene->cards()[i]->isHidden());
        EXPECT_TRUE(scene->captions()[i]->isHidden());
    }
    EXPECT_TRUE(scene->backdrop()->glowHidden());
    for (const auto& slot : scene->ladderSlots())
        EXPECT_TRUE(slot->isHidden());
    EXPECT_TRUE(scene->ladderNote()->isHidden());
    EXPECT_EQ(scene->panels().studioCard->frame().origin.x, 242);
}

TEST_F(ShelfSceneViewLayoutTest, LadderSlotsInviteUntilThreeFriendsStand)
{
    auto scene = makeScene();
    struct Case {
        std::set<int64_t> present;
        bool waiting;
        std::vector<double> ladder;
    };
    const Case cases[] = {
        { { 0 }, false, { 178, 278 } },
        { { 0, 1 }, false, { 278 } },
        { { 0, 1, 2 }, false, {} },
        { { 0, 1, 2 }, true, { 378 } },
        { { 0 }, true, { 178, 278 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.present.size() << " present, waiting " << c.waiting);
        scene->setWaitingInvite(c.waiting, c.waiting ? std::optional<std::string>("Оля") : std::nullopt);
        scene->setPresentSlots(c.present);
        scene->relayout(false);
        std::vector<double> shown;
        for (const auto& slot : scene->ladderSlots()) {
            if (!slot->isHidden())
                shown.push_back(slot->frame().origin.x);
        }
        EXPECT_EQ(shown, c.ladder);
        EXPECT_EQ(scene->ladderNote()->isHidden(), c.ladder.empty());
        if (!c.ladder.empty()) {
            const kit::Rect note = scene->ladderNote()->frame();
            EXPECT_EQ(note.origin.y, 120);
            EXPECT_DOUBLE_EQ(
                note.origin.x + note.size.width / 2, (c.ladder.front() + c.ladder.back() + 92) / 2);
            EXPECT_EQ(scene->ladderSlots()[0]->kind(),
                c.waiting ? vidar::LadderSlotView::Kind::waiting("Оля")
                          : vidar::LadderSlotView::Kind::empty());
        }
        scene->setPresentSlots(std::nullopt);
    }
}

TEST_F(ShelfSceneViewLayoutTest, APairOfPresentSlotsLeavesTheRowForTheTogetherCard)
{
    auto scene = makeScene();
    scene->together()->show({ 0, 2 }, false);
    scene->setPresentSlots(std::set<int64_t> { 0, 2 });
    ASSERT_TRUE(scene->shelfPlan());
    EXPECT_TRUE(scene->shelfPlan()->pins.empty());
    EXPECT_EQ(scene->shelfPlan()->pair, (vidar::ShelfPlan::Slot { 78, 150 }));
    for (const auto& card : scene->cards())
        EXPECT_TRUE(card->isHidden());
    EXPECT_FALSE(scene->together()->isHidden());
    EXPECT_EQ(scene->together()->frame(), (kit::Rect { 78, 142, 150, 112 }));
    // The caption hangs centred under the pair slot, its top edge at y 130.
    EXPECT_DOUBLE_EQ(scene->togetherCaption()->frame().midX(), 153);
    EXPECT_DOUBLE_EQ(scene->togetherCaption()->frame().maxY(), 130);
    EXPECT_EQ(scene->togetherCaption()->alpha(), 1);

    // A room whose members are not all here is not shown: they stay single cards.
    scene->together()->show({ 0, 3 }, false);
    scene->relayout(false);
    EXPECT_FALSE(scene->shelfPlan()->pair);
    EXPECT_EQ(scene->shelfPlan()->pins.size(), 2u);
    EXPECT_TRUE(scene->together()->isHidden());
    EXPECT_FALSE(scene->cards()[0]->isHidden());
}

TEST_F(ShelfSceneViewLayoutTest, PresentSlotsLayOutOnlyWhenTheSetChanges)
{
    auto scene = makeScene();
    // Every layout pass re-places an open profile, which spreads it over the scene again: shrunk to a
    // point after each look, the overlay tells how many passes placed it.
    auto& profile = *scene->panels().profileView;
    profile.show({}, {}, std::nullopt, std::nullopt);
    size_t placed = 0;
    auto passes = [&] {
        if (profile.frame().size == scene->frame().size)
            ++placed;
        profile.setFrame({ 0, 0, 1, 1 });
        return placed;
    };
    // Every pair choice puts the server's listed pair back on the card: taken off after each look, the
    // card tells how many choices ran.
    scene->people()->setServerAuthoritativeTogether(true);
    test::ShelfSceneProbe::listPairs(
        *scene, { vidar::RemoteRoom::pair(0, 1, std::nullopt, std::nullopt, date) });
    size_t chosen = 0;
    auto reconciles = [&] {
        if (!scene->together()->members().empty()) {
            ++chosen;
            scene->together()->hide();
            test::ShelfSceneProbe::togetherSession(*scene).remotePairShown.reset();
        }
        return chosen;
    };
    const size_t p0 = passes(), r0 = reconciles();
    scene->setPresentSlots(std::nullopt);
    EXPECT_EQ(passes(), p0);
    EXPECT_EQ(reconciles(), r0);
    scene->setPresentSlots(std::set<int64_t> { 0, 1 });
    EXPECT_EQ(passes(), p0 + 1);
    EXPECT_EQ(reconciles(), r0 + 1);
    scene->setPresentSlots(std::set<int64_t> { 1, 0 });
    EXPECT_EQ(passes(), p0 + 1);
    // An in-place change is compared once, after it.
    scene->updatePresentSlots([](auto& present) {
        present->insert(2);
        present->erase(2);
    });
    EXPECT_EQ(passes(), p0 + 1);
    scene->updatePresentSlots([](auto& present) { present->insert(3); });
    EXPECT_EQ(passes(), p0 + 2);
    // Slot 3 joined the row; 0 and 1 sit together on the card the choice filled.
    EXPECT_EQ(scene->shelfPlan()->pins.size(), 1u);
    EXPECT_TRUE(scene->shelfPlan()->pair);
    EXPECT_EQ(reconciles(), r0 + 2);
    scene->setPresentSlots(std::nullopt);
    EXPECT_EQ(passes(), p0 + 3);
    EXPECT_EQ(reconciles(), r0 + 3);
}

TEST_F(ShelfSceneViewLayoutTest, EveryPassClosesTheComposerAndFramesTheGlow)
{
    auto scene = makeScene();
    scene->composer()->show({ 10, 10 });
    ASSERT_TRUE(scene->composer()->isShown());
    scene->relayout(false);
    EXPECT_FALSE(scene->composer()->isShown());
    // The glow reaches 40 points beyond the first card and beyond the console (right edge 714).
    EXPECT_EQ(scene->backdrop()->gradient()->frame(),
        (kit::Rect { 78 - 56 - 40, 0, 714 - 56 + 40 - (78 - 56 - 40), 152 }));
    EXPECT_FALSE(scene->backdrop()->glowHidden());
}

TEST_F(ShelfSceneViewLayoutTest, TheShelfWindowKeepsRoomRightOfTheHoveredConsole)
{
    const kit::Screen screen { .name = "A",
        .frame = { 0, 0, 1440, 900 },
        .visibleFrame = { 0, 0, 1440, 900 },
        .displayUUID = std::nullopt };
    kit::HeadlessScreens screens { { screen } };
    auto shelf = vidar::ShelfPanel::create(
        5,
        [&](const kit::Rect& frame) {
            auto panel = std::make_unique<kit::HeadlessPanel>(frame);
            panel->setScreen(screen);
            return panel;
        },
        &screens);
    // Far off the right edge: only the side inset may leave the screen.
    shelf->window().setFrameOrigin({ 1000, 100 });
    auto scene = makeScene();
    shelf->contentView().addSubview(scene);
    // In the window, with the owner's card at 578: 992 - (578 + 136) - 30 = 248 on the right.
    EXPECT_EQ(shelf->contentLeftInset(), 78);
    EXPECT_EQ(shelf->contentRightInset(), 248);
    EXPECT_EQ(shelf->window().frame().origin, (kit::Point { 1440 - 992 + 248, 100 }));

    // Two friends: the owner's card moves left and the right inset grows.
    scene->setPresentSlots(std::set<int64_t> { 0, 1 });
    EXPECT_EQ(scene->studioOriginX(), 378);
    EXPECT_EQ(shelf->contentRightInset(), 992 - (378 + 136) - 30);
}

TEST_F(ShelfSceneViewLayoutTest, AHoveredPairPushesTheOwnersGroupRightUntilItsCardEmpties)
{
    auto scene = makeScene();
    scene->together()->show({ 5, 1 }, false);
    test::ShelfSceneProbe::setPairHovered(*scene, true);
    scene->relayout(false);
    const auto& plan = *scene->shelfPlan();
    ASSERT_TRUE(plan.pair);
    // The owner's card, caption and console stand 30 points right of their planned place.
    EXPECT_EQ(scene->panels().studioCard->frame().origin.x, plan.studio.x + 30);
    EXPECT_EQ(scene->panels().studioConsole->frame().origin.x, plan.studio.x + 30 + 100);
    // The owner sits in the pair: its tray offers "выйти" under the card.
    EXPECT_TRUE(scene->panels().roomTray->isShown());
    EXPECT_FALSE(scene->panels().togetherEnd->isShown());
    EXPECT_DOUBLE_EQ(scene->panels().roomTray->frame().midX(), plan.pair->midX());
    EXPECT_EQ(scene->panels().roomTray->frame().origin.y, 148);

    // The pair left the card: the hover is dropped.
    scene->together()->show({}, false);
    scene->relayout(false);
    EXPECT_FALSE(scene->pairHovered());
    EXPECT_FALSE(scene->hoveredIndex());
    EXPECT_FALSE(scene->panels().roomTray->isShown());
    EXPECT_EQ(scene->panels().studioCard->frame().origin.x, scene->studioOriginX());
}

TEST_F(ShelfSceneViewLayoutTest, EachSlotsHeadTakesItsStyleFromTheHeadChoice)
{
    heads.style = vidar::HeadChoice::Style::mix;
    auto scene = makeScene();
    std::vector<vidar::RigStyle> styles;
    for (const auto& rig : scene->headRigs())
        styles.push_back(std::dynamic_pointer_cast<vidar::KawaiiRig>(rig)->style());
    using enum vidar::RigStyle::Value;
    EXPECT_EQ(styles, (std::vector<vidar::RigStyle> { kawaii, kawaii, sticker, sticker, hybrid }));
}

TEST_F(ShelfSceneViewLayoutTest, TheHoverEndsWhenTheHoveredCardOrThePairLeavesTheRow)
{
    struct Case {
        const char* name;
        std::set<int64_t> present;
        bool staysHovered;
    };
    const Case cases[] = {
        { "the hovered card leaves", { 0, 1, 3, 4 }, false },
        { "another card leaves", { 0, 2, 3, 4 }, true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Where the owner's card stands on the same row without a hover.
        auto unhovered = makeScene();
        unhovered->setPresentSlots(c.present);
        unhovered->relayout(false);
        const double ownerX = unhovered->panels().studioCard->frame().origin.x;
        auto scene = makeScene();
        std::vector<bool> reports;
        scene->onHoverChange = [&](bool hovering) { reports.push_back(hovering); };
        ASSERT_TRUE(scene->resolvePointer(scene->cards()[2]->frame().center()));
        ASSERT_EQ(scene->hoveredIndex(), 2);
        scene->setPresentSlots(c.present);
        scene->relayout(false);
        time.advance(1);
        EXPECT_EQ(scene->hoveredIndex().has_value(), c.staysHovered);
        EXPECT_EQ(reports.back(), c.staysHovered);
        if (!c.staysHovered) {
            // The neighbours slide back and the owner's group returns.
            for (const auto& card : scene->cards())
                EXPECT_EQ(card->slideTarget(), 0);
            EXPECT_EQ(scene->panels().studioCard->frame().origin.x, ownerX);
        }
    }

    // The pair hovered, then its room empties.
    auto scene = makeScene();
    scene->together()->show({ 0, 2 }, false);
    scene->setPresentSlots(std::set<int64_t> { 0, 2 });
    scene->relayout(false);
    ASSERT_TRUE(scene->resolvePointer(scene->together()->frame().center()));
    ASSERT_TRUE(scene->pairHovered());
    scene->together()->show({}, false);
    scene->relayout(false);
    EXPECT_FALSE(scene->pairHovered());
}

} // namespace shelf_scene_view_layout_test
