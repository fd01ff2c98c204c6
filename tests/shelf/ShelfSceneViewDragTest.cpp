#include "ShelfSceneFixture.h"
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/PingStripView.h"
#include "kit/Animation.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "panels/ProfileView.h"
#include "shelf/ShelfPanel.h"
#include "together/TogetherCardView.h"
#include "together/TogetherPickPanel.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace shelf_scene_view_drag_test {

using vidar::ShelfSceneView;
using Scene = std::shared_ptr<ShelfSceneView>;
using Slots = std::vector<int64_t>;
using Xs = std::vector<double>;
using Ids = std::vector<core::Uuid>;

core::Uuid uuid(int n)
{
    core::Uuid u {};
    u.data[15] = static_cast<uint8_t>(n);
    return u;
}

const core::Uuid A = uuid(1), B = uuid(2), C = uuid(3), D = uuid(4), E = uuid(5);

class ShelfSceneViewDragTest : public test::ShelfSceneTest {
protected:
    // Five friends in slot order, the cards at 78, 178, 278, 378 and 478, every save recorded.
    Scene makeFullScene()
    {
        auto scene = makeScene();
        scene->applyFriendIds({ A, B, C, D, E }, {});
        watch(*scene);
        return scene;
    }
    void watch(ShelfSceneView& scene)
    {
        scene.onOwnerProfileChanged = [this](const vidar::OwnerProfileData& p) { saved.push_back(p); };
    }
    // What the card reports to the scene once its long press matured, and while it is dragged.
    static bool press(ShelfSceneView& scene, int64_t slot)
    {
        return scene.cards()[static_cast<size_t>(slot)]->onDragBegin();
    }
    static void move(ShelfSceneView& scene, int64_t slot, double dx)
    {
        scene.cards()[static_cast<size_t>(slot)]->onDragMove(dx);
    }
    static void release(ShelfSceneView& scene, int64_t slot)
    {
        scene.cards()[static_cast<size_t>(slot)]->onDragEnd();
    }
    static Xs cardXs(const ShelfSceneView& scene)
    {
        Xs xs;
        for (const auto& card : scene.cards())
            xs.push_back(card->frame().origin.x);
        return xs;
    }
    // Lets every staggered move of a layout pass start.
    void settleMoves() { time.advance(1); }

    std::vector<vidar::OwnerProfileData> saved;
};

TEST_F(ShelfSceneViewDragTest, TheDraggedCardFollowsThePointerWhileItsNeighbourMakesRoom)
{
    auto scene = makeFullScene();
    ASSERT_EQ(cardXs(*scene), (Xs { 78, 178, 278, 378, 478 }));
    // Layers already on screen animate their changes.
    kit::Transaction::flush();
    ASSERT_TRUE(press(*scene, 1));
    EXPECT_TRUE(scene->isReordering());

    // 178 + 140 = 318: 240 / 100 = 2.4 is position 2.
    move(*scene, 1, 140);
    auto& dragged = *scene->cards()[1];
    EXPECT_EQ(dragged.slideTarget(), 140);
    // The dragged card is not moved by the preview; it eases after the pointer on its own tick.
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 178, 178, 378, 478 }));
    const auto* slide
        = dynamic_cast<const kit::BasicAnimation*>(scene->cards()[2]->layer()->animation("position"));
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(slide->duration, 0.28);
    EXPECT_EQ(slide->timingFunction, kit::TimingFunction::easeInEaseOut());
    // Both captions go where their cards are heading.
    EXPECT_DOUBLE_EQ(scene->captions()[1]->frame().midX(), 178 + 46 + 140);
    EXPECT_DOUBLE_EQ(scene->captions()[2]->frame().midX(), 178 + 46);
    EXPECT_EQ(scene->pinnedOrder(), Ids {});
    EXPECT_TRUE(saved.empty());

    // Back over its own place: the neighbour returns.
    move(*scene, 1, 10);
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 178, 278, 378, 478 }));
    move(*scene, 1, 140);

    // Halfway there on the card's own tick.
    dragged.advance(0.05);
    ASSERT_EQ(dragged.slide(), 70);
    const double seen = 178 + dragged.slide();
    release(*scene, 1);
    EXPECT_FALSE(scene->isReordering());
    // The card stays exactly where it was seen and then slides into its new slot.
    EXPECT_EQ(dragged.slideTarget(), 0);
    EXPECT_EQ(dragged.slide(), 0);
    EXPECT_DOUBLE_EQ(dragged.frame().origin.x, seen);
    EXPECT_EQ(scene->feedOrder(), (Slots { 0, 2, 1, 3, 4 }));
    EXPECT_EQ(scene->pinnedOrder(), (Ids { A, C, B, D, E }));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].pinnedOrder, (Ids { A, C, B, D, E }));
    settleMoves();
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 278, 178, 378, 478 }));
}

TEST_F(ShelfSceneViewDragTest, TheCardStaysWithinTheRowOfFriendCards)
{
    struct Case {
        int64_t slot;
        double dx;
        double slide;
        Xs xs;
    };
    const Case cases[] = {
        // Far beyond the last card: at the last pin, the others shifted left.
        { 1, 1000, 478 - 178, { 78, 178, 178, 278, 378 } },
        // Left of the first card: at the first pin.
        { 3, -1000, 78 - 378, { 178, 278, 378, 378, 478 } },
        { 0, -40, 0, { 78, 178, 278, 378, 478 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " by " << c.dx);
        auto scene = makeFullScene();
        ASSERT_TRUE(press(*scene, c.slot));
        move(*scene, c.slot, c.dx);
        EXPECT_EQ(scene->cards()[static_cast<size_t>(c.slot)]->slideTarget(), c.slide);
        EXPECT_EQ(cardXs(*scene), c.xs);
    }
}

TEST_F(ShelfSceneViewDragTest, HalfAPitchPastAPositionCountsAsTheNextToTheRight)
{
    struct Case {
        int64_t slot;
        double dx;
        Xs xs;
    };
    const Case cases[] = {
        { 0, 49.9, { 78, 178, 278, 378, 478 } },
        { 0, 50, { 78, 78, 278, 378, 478 } },
        { 0, 149.9, { 78, 78, 278, 378, 478 } },
        { 0, 150, { 78, 78, 178, 378, 478 } },
        // Leftwards, exactly half a pitch still rounds to the right: the card keeps its place.
        { 4, -50, { 78, 178, 278, 378, 478 } },
        { 4, -50.1, { 78, 178, 278, 478, 478 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " by " << c.dx);
        auto scene = makeFullScene();
        ASSERT_TRUE(press(*scene, c.slot));
        move(*scene, c.slot, c.dx);
        EXPECT_EQ(cardXs(*scene), c.xs);
    }
}

TEST_F(ShelfSceneViewDragTest, AReleaseThatChangedNothingOnlyLaysTheShelfOutAgain)
{
    auto scene = makeFullScene();
    ASSERT_TRUE(press(*scene, 2));
    move(*scene, 2, 45);
    auto& card = *scene->cards()[2];
    card.advance(0.05);
    release(*scene, 2);
    EXPECT_DOUBLE_EQ(card.frame().origin.x, 278 + 22.5);
    EXPECT_EQ(scene->pinnedOrder(), Ids {});
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(scene->feedOrder(), (Slots { 0, 1, 2, 3, 4 }));
    // The layout pass slides it back to its slot.
    settleMoves();
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 178, 278, 378, 478 }));
}

TEST_F(ShelfSceneViewDragTest, ACommitThatLeavesTheFeedAsItWasStillSendsTheCardHome)
{
    // Three friends; slots 3 and 4 have none but stand in the row.
    auto scene = makeScene();
    scene->applyFriendIds({ A, B, C }, {});
    watch(*scene);
    ASSERT_TRUE(press(*scene, 2));
    move(*scene, 2, 200);
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 178, 278, 278, 378 }));
    scene->cards()[2]->advance(10);
    release(*scene, 2);
    // Friends always come before empty slots, so the new pinned order gives the same feed.
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].pinnedOrder, (Ids { A, B, C }));
    EXPECT_EQ(scene->feedOrder(), (Slots { 0, 1, 2, 3, 4 }));
    settleMoves();
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 178, 278, 378, 478 }));

    // The same again: the pinned order is already this one, nothing is reported, the card goes home.
    ASSERT_TRUE(press(*scene, 2));
    move(*scene, 2, 200);
    release(*scene, 2);
    EXPECT_EQ(saved.size(), 1u);
    settleMoves();
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 178, 278, 378, 478 }));
}

TEST_F(ShelfSceneViewDragTest, TheCommittedOrderListsEveryFriendOnTheShelfAndIsKept)
{
    struct Case {
        int64_t slot;
        double dx;
        Ids pinned;
        Slots feed;
    };
    // Slot 3 (D) is not present: the row is 0, 1, 2, 4 at 78, 178, 278, 378.
    const Case cases[] = {
        // To the end: just after the card now before it, so behind the absent slot.
        { 0, 300, { B, C, D, E, A }, { 1, 2, 3, 4, 0 } },
        // To the middle: before the card now after it, the absent slot keeping its place.
        { 4, -200, { A, E, B, C, D }, { 0, 4, 1, 2, 3 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.slot << " by " << c.dx);
        saved.clear();
        auto scene = makeFullScene();
        scene->setPresentSlots(std::set<int64_t> { 0, 1, 2, 4 });
        settleMoves();
        ASSERT_TRUE(press(*scene, c.slot));
        move(*scene, c.slot, c.dx);
        release(*scene, c.slot);
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0].pinnedOrder, c.pinned);
        EXPECT_EQ(scene->feedOrder(), c.feed);

        // A shelf started from the saved profile shows the same order.
        auto again = makeScene(5, {}, saved[0]);
        again->applyFriendIds({ A, B, C, D, E }, {});
        EXPECT_EQ(again->feedOrder(), c.feed);
    }
}

TEST_F(ShelfSceneViewDragTest, APressIsRefusedWhereNoReorderingCanHappen)
{
    struct Case {
        std::string name;
        std::function<void(ShelfSceneView&)> prepare;
        int64_t slot;
    };
    const Case cases[] = {
        { "slot without a friend",
            [](ShelfSceneView& s) {
                s.applyFriendIds({ A, B }, {});
            },
            2 },
        { "hidden card",
            [](ShelfSceneView& s) {
                s.setPresentSlots(std::set<int64_t> { 0, 1, 2 });
            },
            3 },
        { "only one card", [](ShelfSceneView& s) { s.setPresentSlots(std::set<int64_t> { 1 }); }, 1 },
        { "the other friend in the owner's pair",
            [](ShelfSceneView& s) {
                s.setPresentSlots(std::set<int64_t> { 0, 1 });
                s.together()->show({ 1, 5 }, false);
            },
            0 },
        { "another drag running", [](ShelfSceneView& s) { ASSERT_TRUE(s.cards()[0]->onDragBegin()); }, 1 },
        { "reaction strip",
            [](ShelfSceneView& s) {
                s.panels().pingStrip->show({ 0, 0 });
            },
            1 },
        { "together picker",
            [](ShelfSceneView& s) {
                s.panels().togetherPick->show({ 0, 0 });
            },
            1 },
        { "bubble composer",
            [](ShelfSceneView& s) {
                s.composer()->show({ 0, 0 });
            },
            1 },
        { "profile",
            [](ShelfSceneView& s) { s.panels().profileView->show({}, {}, std::nullopt, std::nullopt); }, 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto scene = makeFullScene();
        c.prepare(*scene);
        const bool running = scene->isReordering();
        const Xs before = cardXs(*scene);
        EXPECT_FALSE(press(*scene, c.slot));
        EXPECT_EQ(scene->isReordering(), running);
        if (running)
            continue;
        // Without a drag, moves and a release do nothing.
        move(*scene, 0, 150);
        release(*scene, 0);
        EXPECT_EQ(cardXs(*scene), before);
        EXPECT_EQ(scene->cards()[0]->slideTarget(), 0);
        EXPECT_TRUE(saved.empty());
    }

    auto compact = makeScene(5, vidar::AppSettings { .compact = true });
    compact->applyFriendIds({ A, B, C, D, E }, {});
    EXPECT_FALSE(press(*compact, 1));
    EXPECT_FALSE(compact->isReordering());
}

TEST_F(ShelfSceneViewDragTest, StartingADragDropsTheHoverAndTheLateMovesOfTheLastLayout)
{
    auto scene = makeFullScene();
    std::vector<bool> hovering;
    scene->onHoverChange = [&](bool on) { hovering.push_back(on); };
    scene->setHovered(1);
    // A new order whose staggered moves have not started yet.
    scene->applyPinnedOrder({ E, D, C, B, A });
    ASSERT_TRUE(press(*scene, 1));
    EXPECT_EQ(scene->hoveredIndex(), std::nullopt);
    EXPECT_EQ(hovering, (std::vector<bool> { true, false }));
    for (const auto& card : scene->cards())
        EXPECT_EQ(card->slideTarget(), 0);
    settleMoves();
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 178, 278, 378, 478 }));
}

TEST_F(ShelfSceneViewDragTest, ALayoutPassDuringTheDragCancelsItAndCommitsNothing)
{
    auto scene = makeFullScene();
    ASSERT_TRUE(press(*scene, 1));
    move(*scene, 1, 140);
    auto& card = *scene->cards()[1];
    card.advance(0.05);
    const double seen = 178 + card.slide();

    scene->relayout(true);
    EXPECT_FALSE(scene->isReordering());
    EXPECT_EQ(card.slideTarget(), 0);
    EXPECT_DOUBLE_EQ(card.frame().origin.x, seen);
    EXPECT_EQ(scene->pinnedOrder(), Ids {});
    EXPECT_EQ(scene->feedOrder(), (Slots { 0, 1, 2, 3, 4 }));
    settleMoves();
    EXPECT_EQ(cardXs(*scene), (Xs { 78, 178, 278, 378, 478 }));

    // The card's own release after the cancel finds no drag.
    move(*scene, 1, 300);
    release(*scene, 1);
    EXPECT_EQ(card.slideTarget(), 0);
    EXPECT_TRUE(saved.empty());
}

// The whole gesture through the window: the card's long press, its movement threshold and the scene.
class ShelfSceneViewDragGestureTest : public ShelfSceneViewDragTest {
protected:
    ShelfSceneViewDragGestureTest()
    {
        scene = makeFullScene();
        // As in the shelf window: the scene names the view that takes a press.
        content->addSubview(scene);
        content->cardHitResolver = [weak = std::weak_ptr(scene)](kit::Point point) -> kit::View* {
            auto scene = weak.lock();
            return scene ? scene->hitView(point) : nullptr;
        };
        host.contentView().addSubview(content);
    }
    void pass(double seconds)
    {
        time.advance(seconds);
        time.queue.drain();
    }
    kit::Point centerOf(int64_t slot) const
    {
        return scene->cards()[static_cast<size_t>(slot)]->frame().center();
    }

    kit::HeadlessWindowHost host { { 992, 420 } };
    std::shared_ptr<vidar::ShelfContentView> content = vidar::ShelfContentView::create({ 0, 0, 992, 420 });
    Scene scene;
};

TEST_F(ShelfSceneViewDragGestureTest, AHeldPressDragsAndTheReleaseCommits)
{
    const kit::Point start = centerOf(1);
    host.mouseDown(start);
    pass(0.44);
    EXPECT_FALSE(scene->isReordering());
    pass(0.02);
    ASSERT_TRUE(scene->isReordering());
    host.dragMouse(start + kit::Point { 140, 3 });
    EXPECT_EQ(scene->cards()[1]->slideTarget(), 140);
    host.mouseUp(start + kit::Point { 140, 3 });
    EXPECT_FALSE(scene->isReordering());
    EXPECT_EQ(scene->pinnedOrder(), (Ids { A, C, B, D, E }));
    EXPECT_EQ(saved.size(), 1u);
    // A drop is no tap.
    EXPECT_FALSE(scene->panels().profileView->isShown());
}

TEST_F(ShelfSceneViewDragGestureTest, MovingBeforeTheLongPressKeepsItAClick)
{
    const kit::Point start = centerOf(1);
    host.mouseDown(start);
    host.dragMouse(start + kit::Point { 5, 4 });
    pass(0.5);
    EXPECT_FALSE(scene->isReordering());
    host.mouseUp(start + kit::Point { 5, 4 });
    EXPECT_TRUE(scene->panels().profileView->isShown());
    EXPECT_EQ(scene->profileFriendShown(), 1);
    EXPECT_TRUE(saved.empty());
}

TEST_F(ShelfSceneViewDragGestureTest, AReleaseAfterACancelledDragIsNeitherADropNorATap)
{
    const kit::Point start = centerOf(1);
    host.mouseDown(start);
    pass(0.45);
    ASSERT_TRUE(scene->isReordering());
    host.dragMouse(start + kit::Point { 140, 0 });
    // A friend leaves the row: the layout pass cancels the drag.
    scene->setPresentSlots(std::set<int64_t> { 0, 1, 2, 3 });
    EXPECT_FALSE(scene->isReordering());
    EXPECT_FALSE(scene->cards()[1]->isDraggingCard());
    host.dragMouse(start + kit::Point { 240, 0 });
    host.mouseUp(start + kit::Point { 240, 0 });
    EXPECT_FALSE(scene->panels().profileView->isShown());
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(scene->pinnedOrder(), Ids {});
}

} // namespace shelf_scene_view_drag_test
