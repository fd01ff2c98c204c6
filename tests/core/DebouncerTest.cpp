#include "core/Debouncer.h"

#include "core/MainQueue.h"
#include "support/VirtualTime.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using core::Debouncer;
using Deadline = Debouncer::Deadline;
using testing::DoubleNear;
using testing::ElementsAre;

class DebouncerTest : public test::VirtualTimeTest {
protected:
    // The times (since the start of the test) at which the action ran.
    std::vector<double> runs;
    const double start = time.now();
    std::function<void()> record()
    {
        return [this] { runs.push_back(time.now() - start); };
    }
};

TEST_F(DebouncerTest, EachRequestMovesTheRunAfterTheLastOne)
{
    Debouncer debouncer(1.0, record());
    debouncer.schedule();
    time.advance(0.6);
    debouncer.schedule();
    time.advance(0.6);
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(debouncer.isPending());
    time.advance(0.4);
    EXPECT_THAT(runs, ElementsAre(DoubleNear(1.6, 1e-9)));
    EXPECT_FALSE(debouncer.isPending());
    time.advance(5);
    EXPECT_EQ(runs.size(), 1u);
}

TEST_F(DebouncerTest, TheFirstRequestFixesTheRunWhenAskedTo)
{
    Debouncer debouncer(0.5, record(), Deadline::afterFirstRequest);
    for (int step = 0; step < 10; ++step) {
        debouncer.schedule();
        time.advance(0.1);
    }
    // Requests every 0.1 s for a second: one run per half second, not one per request and not none.
    EXPECT_THAT(runs, ElementsAre(DoubleNear(0.5, 1e-9), DoubleNear(1.0, 1e-9)));
}

TEST_F(DebouncerTest, RequestsThatNeverStopStillRunWithinTheLongestWait)
{
    struct Case {
        std::string name;
        double every; // seconds between requests
        std::vector<double> runs; // within the first 9.9 seconds
    };
    const Case cases[] = {
        // Every request moves the run, but never past three seconds after the first unsaved one.
        { "every half second", 0.5, { 3.0, 6.0, 9.0 } },
        { "every 0.7 s", 0.7, { 3.0, 6.5 } },
        // Quiet enough for the ordinary delay: a run one second after each request.
        { "every two seconds", 2.0, { 1.0, 3.0, 5.0, 7.0, 9.0 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const double begin = time.now();
        std::vector<double> seen;
        Debouncer debouncer(
            1.0, [&] { seen.push_back(time.now() - begin); }, Deadline::afterLastRequest, 3.0);
        double now = 0;
        for (int step = 0; step * c.every < 9.9; ++step) {
            time.advance(step * c.every - now);
            now = step * c.every;
            debouncer.schedule();
        }
        time.advance(9.9 - now);
        ASSERT_EQ(seen.size(), c.runs.size()) << testing::PrintToString(seen);
        for (size_t i = 0; i < seen.size(); ++i)
            EXPECT_NEAR(seen[i], c.runs[i], 1e-6) << i;
        debouncer.cancel();
    }
}

TEST_F(DebouncerTest, CancellingOrDestroyingWithdrawsThePendingRun)
{
    Debouncer cancelled(1.0, record());
    cancelled.schedule();
    cancelled.cancel();
    EXPECT_FALSE(cancelled.isPending());
    {
        Debouncer destroyed(1.0, record());
        destroyed.schedule();
    }
    time.advance(2);
    EXPECT_TRUE(runs.empty());
    // A cancelled debouncer still takes new requests.
    cancelled.schedule();
    time.advance(1);
    EXPECT_THAT(runs, ElementsAre(DoubleNear(3.0, 1e-9)));
}

TEST_F(DebouncerTest, TheActionMayReleaseItsOwner)
{
    struct Owner {
        Debouncer save;
        int* saves;
        std::unique_ptr<Owner>* holder;
        Owner(int* saves, std::unique_ptr<Owner>* holder)
            : save(1.0,
                [this] {
                    ++*this->saves;
                    this->holder->reset();
                })
            , saves(saves)
            , holder(holder)
        {
        }
    };
    int saves = 0;
    std::unique_ptr<Owner> owner;
    owner = std::make_unique<Owner>(&saves, &owner);
    owner->save.schedule();
    time.advance(1);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(owner, nullptr);
}

TEST(Debouncer, WithoutAMainQueueTheActionRunsAtOnce)
{
    int runs = 0;
    Debouncer debouncer(1.0, [&] { ++runs; });
    debouncer.schedule();
    debouncer.schedule();
    EXPECT_EQ(runs, 2);
    EXPECT_FALSE(debouncer.isPending());
}

#ifndef NDEBUG
TEST(MainThreadDeathTest, MainThreadOnlyEntryPointsStopOnAnotherThread)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    test::VirtualTime time;
    Debouncer debouncer(1.0, [] {});
    auto fromWorker = [](auto call) { std::thread(call).join(); };
    EXPECT_DEATH(fromWorker([&] { time.queue.asyncAfter(1.0, [] {}); }), "main-thread-only");
    EXPECT_DEATH(fromWorker([&] { debouncer.schedule(); }), "main-thread-only");
    // Posting back to the main thread is what other threads are for.
    fromWorker([&] { time.queue.async([] {}); });
    EXPECT_EQ(time.queue.drain(), 1u);
}
#endif

} // namespace
