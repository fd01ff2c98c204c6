/*
 * Drives coroutines by hand to check when they start, where they resume and when their frames are
 * freed. A Task does nothing until it is started or detached; it then runs on the caller's stack
 * up to the first real wait. awaitCallback turns a callback into such a wait, and its completion,
 * from whichever thread, only posts the resumption to the main queue. Tests therefore have to
 * drain, advance or runUntil before a flow goes on. Releasing abandoned flows goes through the
 * same queue.
 */
#include "core/Task.h"

#include "core/Expected.h"
#include "support/Patience.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using test::VirtualTimeTest;

core::Task<int> answer(std::vector<std::string>& trace)
{
    trace.push_back("answer");
    co_return 42;
}

core::Task<std::string> sequence(std::vector<std::string>& trace)
{
    trace.push_back("start");
    const int a = co_await answer(trace);
    trace.push_back("after " + std::to_string(a));
    co_return "done";
}

// Completes on a worker thread, as the network clients do.
core::Task<core::Expected<int, std::string>> fromWorker(int value, std::thread::id& resumedOn)
{
    auto start = [value](core::Completion<core::Expected<int, std::string>> done) {
        // The detached thread takes its own copies, because it may still be running when the
        // enclosing lambda has returned.
        std::thread([done, value] {
            if (value < 0)
                done(std::unexpected("negative"));
            else
                done(value * 2);
        }).detach();
    };
    auto result = co_await core::awaitCallback<core::Expected<int, std::string>>(std::move(start));
    // Read after the wait, so it names the thread that resumed the coroutine. The caller's
    // variable must outlive the task.
    resumedOn = std::this_thread::get_id();
    co_return result;
}

// Counts how many of it are alive, to see frames released.
struct Alive {
    explicit Alive(int& count)
        : count(count)
    {
        ++count;
    }
    // As a local of a coroutine it is destroyed when the body ends or when the suspended frame is
    // destroyed, so the count covers both.
    ~Alive() { --count; }
    int& count;
};

class TaskTest : public VirtualTimeTest { };

TEST_F(TaskTest, IsLazyAndRunsNestedTasksInOrderUntilTheFirstSuspension)
{
    std::vector<std::string> trace;
    auto task = sequence(trace);
    EXPECT_TRUE(trace.empty());
    task.start();
    // Nothing in the chain really waits, so start alone takes it to the end without the queue.
    EXPECT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), "done");
    EXPECT_EQ(trace, (std::vector<std::string> { "start", "answer", "after 42" }));
}

TEST_F(TaskTest, ResumesOnTheMainQueueNotOnTheWorkerThread)
{
    struct Case {
        int value;
        core::Expected<int, std::string> expected;
    };
    const Case cases[] = { { 21, 42 }, { -1, std::unexpected("negative") } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::thread::id resumedOn;
        auto task = fromWorker(c.value, resumedOn);
        task.start();
        // Not a race with the worker: even if it has already answered, the resumption waits in the
        // queue until runUntil runs it.
        EXPECT_FALSE(task.isDone());
        ASSERT_TRUE(time.queue.runUntil([&] { return task.isDone(); }, test::kPatience));
        EXPECT_EQ(task.result(), c.expected);
        EXPECT_EQ(resumedOn, std::this_thread::get_id());
    }
}

TEST_F(TaskTest, CompletionCalledInlineStillResumesOnlyWhenTheQueueRuns)
{
    bool resumed = false;
    auto flow = [&]() -> core::Task<int> {
        auto start = [](core::Completion<int> done) {
            done(7);
            done(8); // the first call wins
        };
        int v = co_await core::awaitCallback<int>(std::move(start));
        resumed = true;
        co_return v;
    };
    auto task = flow();
    task.start();
    EXPECT_FALSE(resumed);
    // Runs the posted resumption. Resuming inside done would have continued the coroutine before
    // its start function had returned.
    time.queue.drain();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), 7);
}

TEST_F(TaskTest, DetachedTaskRunsToTheEndAndReportsItsResult)
{
    std::vector<int> results;
    auto flow = []() -> core::Task<int> {
        co_await core::sleepFor(2.0);
        co_return 5;
    };
    flow().detach([&](int v) { results.push_back(v); });
    // Stops short of the 2.0 the flow sleeps; the further 0.1 lands on the due time.
    time.advance(1.9);
    EXPECT_TRUE(results.empty());
    time.advance(0.1);
    EXPECT_EQ(results, (std::vector<int> { 5 }));
}

TEST_F(TaskTest, DetachedFlowWhoseCompletionIsDroppedIsReleasedWhole)
{
    int alive = 0;
    bool finished = false;
    std::optional<core::Completion<void>> kept;
    // A coroutine lambda reaches its captures through the closure object, so inner and outer have
    // to outlive their frames. Called as temporaries they would leave dangling references.
    auto inner = [&]() -> core::Task<void> {
        Alive guard(alive);
        auto start = [&](core::Completion<void> done) { kept = done; };
        co_await core::awaitCallback<void>(std::move(start));
    };
    auto outer = [&]() -> core::Task<void> {
        Alive guard(alive);
        co_await inner();
        finished = true;
    };
    outer().detach();
    // Both frames are suspended: outer waits for inner, and inner for the completion in kept.
    EXPECT_EQ(alive, 2);
    kept.reset(); // the operation gives up without answering
    time.queue.drain();
    EXPECT_EQ(alive, 0);
    // The frames are destroyed and not resumed, so the code after the co_await does not run.
    EXPECT_FALSE(finished);
}

TEST_F(TaskTest, OwnedTaskDestroyedWhilePendingIgnoresALateCompletion)
{
    int alive = 0;
    std::optional<core::Completion<int>> kept;
    {
        auto flow = [&]() -> core::Task<int> {
            Alive guard(alive);
            auto start = [&](core::Completion<int> done) { kept = done; };
            co_return co_await core::awaitCallback<int>(std::move(start));
        };
        auto task = flow();
        task.start();
        EXPECT_EQ(alive, 1);
    }
    EXPECT_EQ(alive, 0);
    (*kept)(3);
    // The late call still posts one item, which must find the task gone and leave the freed frame
    // alone.
    EXPECT_EQ(time.queue.drain(), 1u);
    EXPECT_EQ(alive, 0);
}

TEST_F(TaskTest, PendingResumptionThrownAwayWithTheQueueReleasesTheFlow)
{
    int alive = 0;
    {
        core::ManualMediaClock clock;
        core::ManualMainQueue queue(clock);
        core::MainQueue::setMain(&queue);
        auto flow = [&]() -> core::Task<void> {
            Alive guard(alive);
            co_await core::sleepFor(10.0);
        };
        flow().detach();
        EXPECT_EQ(alive, 1);
        // Put back before the local queue is destroyed at the end of the block. Otherwise the main
        // queue would be a dead object just when the dropped sleep needs it.
        core::MainQueue::setMain(&time.queue);
    }
    // The dropped sleep hands the abandonment to the queue that is still there.
    time.queue.drain();
    EXPECT_EQ(alive, 0);
}

TEST_F(TaskTest, LongChainsOfReadyTasksDoNotGrowTheStack)
{
    auto leaf = [](int i) -> core::Task<int> { co_return i; };
    auto loop = [&]() -> core::Task<long> {
        long sum = 0;
        // If each finished leaf resumed the loop by a nested call, the stack would be 200,000
        // resumptions deep by the end.
        for (int i = 0; i < 200000; ++i)
            sum += co_await leaf(1);
        co_return sum;
    };
    auto task = loop();
    task.start();
    ASSERT_TRUE(task.isDone());
    EXPECT_EQ(task.result(), 200000);
}

TEST_F(TaskTest, ManyWorkersCompletingAtOnceResumeEveryTask)
{
    constexpr int kCount = 32;
    std::atomic<int> started { 0 };
    std::vector<int> results;
    auto flow = [&](int i) -> core::Task<int> {
        auto start = [&, i](core::Completion<int> done) {
            ++started;
            std::thread([done, i] { done(i); }).detach();
        };
        co_return co_await core::awaitCallback<int>(std::move(start));
    };
    // The callbacks run as the test thread works through the queue, so results needs no lock
    // although 32 threads complete.
    for (int i = 0; i < kCount; ++i)
        flow(i).detach([&](int v) { results.push_back(v); });
    ASSERT_TRUE(time.queue.runUntil([&] { return results.size() == kCount; }, test::kPatience));
    // Workers finish in no fixed order. Once sorted, results[i] == i shows that each value came
    // exactly once.
    std::sort(results.begin(), results.end());
    for (int i = 0; i < kCount; ++i)
        EXPECT_EQ(results[i], i);
}

} // namespace
