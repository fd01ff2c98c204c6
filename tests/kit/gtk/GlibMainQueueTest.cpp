/*
 * Checks that callbacks posted to a queue on GLib's main loop run in due-time order, never early,
 * and not at all once cancelled or once the queue is destroyed. Items wait until the test turns
 * the loop with runUntil, which tells whether its condition came true within the given seconds.
 * Callbacks therefore write to the test's locals without locks, even when worker threads posted
 * them.
 */
#include "kit/gtk/GlibMainQueue.h"

#include "support/Patience.h"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using kit::GlibMainQueue;

TEST(GlibMainQueue, RunsDueItemsInTimeOrderEvenWhenTheLoopWasLate)
{
    GlibMainQueue queue;
    std::vector<std::string> order;
    queue.asyncAfter(0.020, [&] { order.push_back("late"); });
    queue.asyncAfter(0.010, [&] { order.push_back("early"); });
    queue.asyncAfter(0.010, [&] { order.push_back("early, posted second"); });
    queue.async([&] { order.push_back("now"); });
    // The loop does not run while everything falls due, as after a long frame.
    const double posted = queue.now();
    // posted is read after the four posts, so the latest due time is at most posted + 0.020 and
    // everything is due before the loop first turns. Running overdue items in posting order would
    // put "late" first.
    while (queue.now() < posted + 0.020)
        g_usleep(1000);
    ASSERT_TRUE(queue.runUntil([&] { return order.size() == 4; }, test::kPatience));
    EXPECT_EQ(order, (std::vector<std::string> { "now", "early", "early, posted second", "late" }));
    EXPECT_EQ(queue.pendingCount(), 0u);
}

TEST(GlibMainQueue, DelayedItemNeverRunsBeforeItsDueTime)
{
    GlibMainQueue queue;
    // Read before posting, so the due time is at least posted + 0.050 however long the posting
    // takes.
    const double posted = queue.now();
    double ranAt = 0;
    queue.asyncAfter(0.050, [&] { ranAt = queue.now(); });
    ASSERT_TRUE(queue.runUntil([&] { return ranAt > 0; }, test::kPatience));
    EXPECT_GE(ranAt - posted, 0.050);
}

TEST(GlibMainQueue, CancelledItemDoesNotRun)
{
    GlibMainQueue queue;
    bool cancelledRan = false;
    bool otherRan = false;
    auto item = queue.asyncAfter(0.005, [&] { cancelledRan = true; });
    queue.asyncAfter(0.010, [&] { otherRan = true; });
    item->cancel();
    ASSERT_TRUE(queue.runUntil([&] { return otherRan; }, test::kPatience));
    EXPECT_FALSE(cancelledRan);
}

TEST(GlibMainQueue, WorkerThreadsWakeTheLoopAndKeepTheirOrder)
{
    GlibMainQueue queue;
    constexpr int kThreads = 4;
    constexpr int kItems = 200;
    std::vector<std::vector<int>> seen(kThreads);
    int total = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kItems; ++i)
                queue.async([&, t, i] {
                    seen[t].push_back(i);
                    ++total;
                });
        });
    }
    // The loop sleeps with no timer of its own until the workers' posts wake it.
    const bool done = queue.runUntil([&] { return total == kThreads * kItems; }, test::kPatience);
    // Joined before the assertion: a failing ASSERT_TRUE returns from the test, and destroying a
    // joinable std::thread ends the process.
    for (auto& worker : workers)
        worker.join();
    ASSERT_TRUE(done);
    for (int t = 0; t < kThreads; ++t) {
        SCOPED_TRACE(t);
        std::vector<int> expected(kItems);
        for (int i = 0; i < kItems; ++i)
            expected[i] = i;
        EXPECT_EQ(seen[t], expected);
    }
}

TEST(GlibMainQueue, AnItemThatRepostsItselfDoesNotStarveOtherSources)
{
    GlibMainQueue queue;
    int spins = 0;
    std::function<void()> spin = [&] {
        ++spins;
        queue.async(spin);
    };
    queue.async(spin);
    bool timerFired = false;
    // The timer is another source on the same loop. A queue that ran items until it was empty
    // would never get to it, since each spin posts the next.
    g_timeout_add(
        10,
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timerFired);
    EXPECT_TRUE(queue.runUntil([&] { return timerFired; }, test::kPatience));
    EXPECT_GT(spins, 1);
}

TEST(GlibMainQueue, NestedLoopInsideAnItemKeepsRunningItems)
{
    GlibMainQueue queue;
    bool innerRan = false;
    bool nestedSawInner = false;
    bool outerDone = false;
    queue.async([&] {
        // Posted while the outer item is still running, so only the nested loop can run it before
        // the outer one finishes.
        queue.async([&] { innerRan = true; });
        nestedSawInner = queue.runUntil([&] { return innerRan; }, test::kPatience);
        outerDone = true;
    });
    ASSERT_TRUE(queue.runUntil([&] { return outerDone; }, test::kPatience));
    EXPECT_TRUE(nestedSawInner);
}

TEST(GlibMainQueue, DestroyedQueueWithdrawsWhatItHeld)
{
    bool ran = false;
    {
        GlibMainQueue queue;
        queue.asyncAfter(0.005, [&] { ran = true; });
        queue.async([&] { ran = true; });
        EXPECT_EQ(queue.pendingCount(), 2u);
    }
    GlibMainQueue later;
    // The condition never holds, so the loop turns for 50 ms, ten times the withdrawn item's
    // delay; a source left behind would fire here.
    later.runUntil([] { return false; }, 0.05);
    EXPECT_FALSE(ran);
}

TEST(GlibMainQueue, MediaClockIsTheLoopsMonotonicClock)
{
    GlibMainQueue queue;
    // Read between two readings of GLib's clock (which counts whole microseconds).
    const double before = static_cast<double>(g_get_monotonic_time()) / 1e6;
    const double now = queue.now();
    const double after = static_cast<double>(g_get_monotonic_time()) / 1e6;
    EXPECT_GE(now, before);
    // A finer clock may read 5.0000015 s where GLib's whole microseconds give 5.000001, hence the
    // slack of one microsecond.
    EXPECT_LE(now, after + 1e-6);
}
