#include "kit/gtk/UnixSignalEvents.h"

#include "core/MainQueue.h"
#include "kit/gtk/GlibMainQueue.h"
#include "support/Patience.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

// A GLib main queue as the process's main queue; no display needed.
class UnixSignalEventsTest : public ::testing::Test {
protected:
    void SetUp() override { core::MainQueue::setMain(&queue); }
    void TearDown() override { core::MainQueue::setMain(nullptr); }

    kit::GlibMainQueue queue;
    kit::UnixSignalEvents signals { queue };
};

TEST_F(UnixSignalEventsTest, DeliversEachUserSignalToItsHandlerOnTheMainQueue)
{
    const std::thread::id mainThread = std::this_thread::get_id();
    std::string trace;
    bool onMainThread = true;
    auto usr1 = signals.watch(SIGUSR1, [&] {
        trace += "1";
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    });
    auto usr2 = signals.watch(SIGUSR2, [&] {
        trace += "2";
        onMainThread = onMainThread && std::this_thread::get_id() == mainThread;
    });
    ASSERT_TRUE(usr1.has_value()) << usr1.error();
    ASSERT_TRUE(usr2.has_value()) << usr2.error();

    // Sent from another thread, as `kill` from another process would arrive anywhere.
    std::thread([] { ::kill(::getpid(), SIGUSR2); }).join();
    ASSERT_TRUE(queue.runUntil([&] { return trace == "2"; }, test::kPatience)) << trace;
    ::kill(::getpid(), SIGUSR1);
    ASSERT_TRUE(queue.runUntil([&] { return trace == "21"; }, test::kPatience)) << trace;
    EXPECT_TRUE(onMainThread);
}

TEST_F(UnixSignalEventsTest, TheHandlerRunsAsAQueueItemNotInsideTheSignal)
{
    std::string trace;
    auto watch = signals.watch(SIGUSR1, [&] { trace += "signal;"; });
    ASSERT_TRUE(watch.has_value());
    ::kill(::getpid(), SIGUSR1);
    // Whatever the queue holds already runs first: the signal only posts its handler behind it.
    queue.async([&] { trace += "before;"; });
    ASSERT_TRUE(queue.runUntil([&] { return trace.find("signal;") != std::string::npos; }, test::kPatience));
    EXPECT_EQ(trace, "before;signal;");
}

TEST_F(UnixSignalEventsTest, AWatchThatGoesRunsNothingMoreEvenWhenAlreadyPosted)
{
    int calls = 0;
    auto watch = signals.watch(SIGUSR2, [&] { ++calls; });
    ASSERT_TRUE(watch.has_value());
    // A second watch keeps the signal from its default action after the first goes.
    auto keeper = signals.watch(SIGUSR2, [] {});
    ASSERT_TRUE(keeper.has_value());
    ::kill(::getpid(), SIGUSR2);
    // Let GLib note the signal and post the handler, then drop the watch before the item runs.
    bool posted = false;
    queue.runUntil([&] { return posted = queue.pendingCount() > 0; }, test::kPatience);
    ASSERT_TRUE(posted);
    watch->reset();
    queue.runUntil([&] { return queue.pendingCount() == 0; }, test::kPatience);
    EXPECT_EQ(calls, 0);
}

TEST_F(UnixSignalEventsTest, RefusesSignalsItCannotWatch)
{
    for (int signalNumber : { SIGKILL, SIGSEGV, SIGCHLD }) {
        SCOPED_TRACE(signalNumber);
        auto watch = signals.watch(signalNumber, [] {});
        ASSERT_FALSE(watch.has_value());
        EXPECT_NE(watch.error().find("[signal]"), std::string::npos);
    }
}

} // namespace
