#include "shelf/UnreadCardController.h"

#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace unread_card_controller_test {

using vidar::UnreadCardController;

// Counts the refreshes the controller asks for; a refresh may do more, as the scene's does.
struct Scene final : UnreadCardController::Delegate {
    int refreshes { 0 };
    std::function<void()> duringRefresh;

    void unreadRefreshDue() override
    {
        ++refreshes;
        if (duringRefresh)
            duringRefresh();
    }
};

class UnreadCardControllerTest : public test::VirtualTimeTest {
protected:
    Scene scene;
    std::shared_ptr<UnreadCardController> unread { UnreadCardController::create(scene) };
};

TEST_F(UnreadCardControllerTest, RefreshesAskedForInOneTurnRunOnceAfterIt)
{
    unread->scheduleRefresh();
    unread->scheduleRefresh();
    unread->scheduleRefresh();
    EXPECT_TRUE(unread->isRefreshScheduled());
    EXPECT_EQ(time.queue.pendingCount(), 1u);
    EXPECT_EQ(scene.refreshes, 0);
    time.queue.drain();
    EXPECT_EQ(scene.refreshes, 1);
    EXPECT_FALSE(unread->isRefreshScheduled());

    // The next turn asks again and gets its own refresh.
    unread->scheduleRefresh();
    time.queue.drain();
    EXPECT_EQ(scene.refreshes, 2);
}

TEST_F(UnreadCardControllerTest, ARefreshThatAsksForAnotherGetsIt)
{
    scene.duringRefresh = [&] {
        if (scene.refreshes == 1)
            unread->scheduleRefresh();
    };
    unread->scheduleRefresh();
    time.queue.drain();
    EXPECT_EQ(scene.refreshes, 2);
    EXPECT_FALSE(unread->isRefreshScheduled());
}

TEST_F(UnreadCardControllerTest, NothingRunsOnceTheOwnerLetGo)
{
    unread->scheduleRefresh();
    unread->holdForDrag();
    unread->dragCancelled();
    unread.reset();
    time.queue.drain();
    EXPECT_EQ(scene.refreshes, 0);
}

TEST_F(UnreadCardControllerTest, ARefreshHeldByADragRunsWhenItIsReleased)
{
    // Without a held refresh the release asks for none.
    unread->dragEnded();
    EXPECT_EQ(scene.refreshes, 0);

    unread->holdForDrag();
    EXPECT_TRUE(unread->isHeldByDrag());
    unread->dragEnded();
    EXPECT_EQ(scene.refreshes, 1);
    EXPECT_FALSE(unread->isHeldByDrag());
    unread->dragEnded();
    time.queue.drain();
    EXPECT_EQ(scene.refreshes, 1);
}

TEST_F(UnreadCardControllerTest, ARefreshHeldByACancelledDragRunsAfterTheTurnIfStillHeld)
{
    unread->dragCancelled();
    time.queue.drain();
    EXPECT_EQ(scene.refreshes, 0);

    unread->holdForDrag();
    unread->dragCancelled();
    EXPECT_EQ(scene.refreshes, 0);
    time.queue.drain();
    EXPECT_EQ(scene.refreshes, 1);
    EXPECT_FALSE(unread->isHeldByDrag());

    // A new drag released within the same turn already ran it: the late turn adds nothing.
    unread->holdForDrag();
    unread->dragCancelled();
    unread->holdForDrag();
    unread->dragEnded();
    EXPECT_EQ(scene.refreshes, 2);
    time.queue.drain();
    EXPECT_EQ(scene.refreshes, 2);
}

TEST_F(UnreadCardControllerTest, OnlyTheLatestFlightLands)
{
    unread->cardMade();
    const int64_t first = unread->startLeaving();
    EXPECT_TRUE(unread->isLeaving());
    // A new card came while the old one flew: its landing concerns nobody.
    unread->cardMade();
    EXPECT_FALSE(unread->isLeaving());
    EXPECT_FALSE(unread->flightLanded(first));

    const int64_t second = unread->startLeaving();
    EXPECT_NE(second, first);
    EXPECT_FALSE(unread->flightLanded(first));
    EXPECT_TRUE(unread->isLeaving());
    EXPECT_TRUE(unread->flightLanded(second));
    EXPECT_FALSE(unread->isLeaving());

    // Taken off the shelf mid-flight: no longer leaving, and a later card makes the landing stale.
    const int64_t third = unread->startLeaving();
    unread->cardGone();
    EXPECT_FALSE(unread->isLeaving());
    unread->cardMade();
    EXPECT_FALSE(unread->flightLanded(third));
}

TEST_F(UnreadCardControllerTest, WhatThePanelShowedIsTakenOnce)
{
    const core::Uuid a = core::randomUuid();
    const core::Uuid b = core::randomUuid();
    const core::Uuid c = core::randomUuid();
    unread->noteShown({ a, b });
    unread->noteShown({ b, c });
    EXPECT_EQ(unread->takeShown(), (std::set<core::Uuid> { a, b, c }));
    EXPECT_TRUE(unread->takeShown().empty());
}

} // namespace unread_card_controller_test
