/*
 * Checks that a sent signal is posted to the main queue for the handlers watching it, and runs
 * them only when the queue drains.
 */
#include "kit/headless/HeadlessSignalEvents.h"

#include <gtest/gtest.h>

#include <csignal>

TEST(HeadlessSignalEvents, SendPostsTheLiveHandlersOfThatSignalOnly)
{
    core::ManualMediaClock clock { 0.0 };
    core::ManualMainQueue queue { clock };
    kit::HeadlessSignalEvents signals { queue };
    int usr1 = 0;
    int usr2 = 0;
    auto first = signals.watch(SIGUSR1, [&] { ++usr1; });
    auto second = signals.watch(SIGUSR2, [&] { ++usr2; });
    ASSERT_TRUE(first.has_value() && second.has_value());

    EXPECT_EQ(signals.send(SIGUSR1), 1);
    // Nothing runs inside send(): the handler waits on the queue.
    EXPECT_EQ(usr1, 0);
    queue.drain();
    EXPECT_EQ(usr1, 1);
    EXPECT_EQ(usr2, 0);

    EXPECT_EQ(signals.send(SIGUSR2), 1);
    // The call is already queued here, so reset() has to cancel it as well as later ones.
    second->reset();
    queue.drain();
    EXPECT_EQ(usr2, 0);
    EXPECT_EQ(signals.send(SIGUSR2), 0);
}
