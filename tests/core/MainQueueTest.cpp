/*
 * Runs a queue whose time moves only when the test advances it, so order and due times can be
 * checked exactly. Blocks are posted at once or with a delay, then advance or runUntil runs them.
 */
#include "core/MainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

struct Fixture {
    // Declared before the queue that is built on it, so it is also destroyed after it.
    core::ManualMediaClock clock { 0.0 };
    core::ManualMainQueue queue { clock };
};

TEST(ManualMainQueue, RunsDueItemsInTimeOrderThenSchedulingOrder)
{
    Fixture f;
    std::string trace;
    f.queue.asyncAfter(2.0, [&] { trace += "c"; });
    f.queue.asyncAfter(1.0, [&] { trace += "a"; });
    f.queue.asyncAfter(1.0, [&] { trace += "b"; });
    f.queue.async([&] { trace += "0"; });
    // Reaches the items due at 0 and 1.0; the later step of 0.5 lands exactly on 2.0, which counts
    // as due.
    f.queue.advance(1.5);
    EXPECT_EQ(trace, "0ab");
    EXPECT_DOUBLE_EQ(f.clock.now(), 1.5);
    f.queue.advance(0.5);
    EXPECT_EQ(trace, "0abc");
}

TEST(ManualMainQueue, ItemsSeeTheirOwnDueTimeAndChainWithinOneAdvance)
{
    Fixture f;
    std::vector<double> seen;
    f.queue.asyncAfter(1.0, [&] {
        seen.push_back(f.clock.now());
        // Due at 1.0 + 1.0 = 2.0, counted from the running item's own time and not from the 5.0
        // being advanced to.
        f.queue.asyncAfter(1.0, [&] { seen.push_back(f.clock.now()); });
    });
    f.queue.advance(5.0);
    EXPECT_EQ(seen, (std::vector<double> { 1.0, 2.0 }));
    EXPECT_DOUBLE_EQ(f.clock.now(), 5.0);
}

TEST(ManualMainQueue, CancelledItemsNeverRun)
{
    Fixture f;
    int runs = 0;
    auto item = f.queue.asyncAfter(0.5, [&] { ++runs; });
    item->cancel();
    f.queue.advance(1.0);
    EXPECT_EQ(runs, 0);
    EXPECT_EQ(f.queue.pendingCount(), 0u);
}

TEST(ManualMainQueue, RunUntilPicksUpWorkPostedFromAnotherThread)
{
    Fixture f;
    bool done = false;
    std::thread worker([&] { f.queue.async([&] { done = true; }); });
    EXPECT_TRUE(f.queue.runUntil([&] { return done; }, 5.0));
    worker.join();
}

TEST(ManualMainQueue, RunUntilGivesUpAfterItsTimeout)
{
    Fixture f;
    EXPECT_FALSE(f.queue.runUntil([] { return false; }, 0.05));
}

} // namespace
