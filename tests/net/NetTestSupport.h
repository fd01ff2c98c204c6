#pragma once

#include "core/Task.h"
#include "net/ApiClient.h"
#include "support/Patience.h"
#include "support/VirtualTime.h"
#include "support/backend/LoopbackServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

namespace test {

// Starts the task and runs the main queue (waiting in real time for worker threads) until it ends.
template <typename T>
T await(core::ManualMainQueue& queue, core::Task<T> task, double timeoutSeconds = kPatience)
{
    task.start();
    const bool done = queue.runUntil([&] { return task.isDone(); }, timeoutSeconds);
    EXPECT_TRUE(done) << "task did not finish";
    if (!done)
        std::abort(); // a result that never came cannot be returned; fail loudly rather than hang
    return std::move(task.result());
}

inline void await(core::ManualMainQueue& queue, core::Task<void> task, double timeoutSeconds = kPatience)
{
    task.start();
    const bool done = queue.runUntil([&] { return task.isDone(); }, timeoutSeconds);
    EXPECT_TRUE(done) << "task did not finish";
}

// Runs the main queue until `done` holds, also when `done` watches another thread (the server) and nothing
// arrives on the queue meanwhile: the queue only wakes for its own work, so it is asked in short slices.
inline bool waitUntil(
    core::ManualMainQueue& queue, const std::function<bool()>& done, double timeoutSeconds = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (queue.runUntil(done, 0.01))
            return true;
    }
    return done();
}

// Waits in real time, without running the main queue, until `done` holds (it watches other threads);
// false when it does not within `timeoutSeconds`.
inline bool waitWithoutRunning(const std::function<bool()>& done, double timeoutSeconds = kPatience)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// A loopback backend and a REST client on it, on virtual main-queue time.
class LoopbackTest : public ::testing::Test {
protected:
    template <typename T> T run(core::Task<T> task) { return await(time.queue, std::move(task)); }

    VirtualTime time;
    LoopbackServer server;
    std::shared_ptr<vidar::ApiClient> api { vidar::ApiClient::create(*vidar::Url::parse(server.baseURL())) };
};

} // namespace test
