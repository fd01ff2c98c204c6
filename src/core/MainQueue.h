#pragma once

#include "core/MediaClock.h"

#include <atomic>
#include <cassert>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace core {

// A unit of delayed work that can be cancelled before it runs. Cancelling after it ran does nothing.
class WorkItem {
public:
    explicit WorkItem(std::function<void()> work)
        : m_work(std::move(work))
    {
    }
    static std::shared_ptr<WorkItem> create(std::function<void()> work)
    {
        return std::make_shared<WorkItem>(std::move(work));
    }

    void cancel() { m_cancelled = true; }
    bool isCancelled() const { return m_cancelled; }
    // Runs the work unless cancelled; the queue calls it on the main thread.
    void perform()
    {
        if (!m_cancelled && m_work)
            m_work();
    }

private:
    std::function<void()> m_work;
    std::atomic<bool> m_cancelled { false };
};

// The main thread's serial queue: every event, tick and delayed item of the user interface runs
// here, one at a time. async() may be called from any thread; that is how worker threads hand
// results back. The rest is main-thread only.
class MainQueue {
public:
    virtual ~MainQueue() = default;

    virtual const MediaClock& clock() const = 0;
    double now() const { return clock().now(); }

    // Thread-safe.
    virtual void async(std::function<void()> work) = 0;
    // Runs the item after at least `delay` seconds of media time.
    virtual void asyncAfter(double delay, std::shared_ptr<WorkItem> item) = 0;
    std::shared_ptr<WorkItem> asyncAfter(double delay, std::function<void()> work)
    {
        auto item = WorkItem::create(std::move(work));
        asyncAfter(delay, item);
        return item;
    }

    // The process's main queue. Set once at start-up (or by a test fixture) and cleared by it; the thread
    // that sets it is the main thread from then on.
    static MainQueue& main();
    static bool hasMain();
    static void setMain(MainQueue*);
    // Whether the caller runs on the thread that installed the main queue; any thread while none is
    // installed (tools and render tests that need no queue).
    static bool isMainThread();
};

// Main-thread-only entry points call it first: a debug build stops at the first call from another thread,
// where the fault is, instead of at the data race it would cause later. Costs nothing in a release build.
inline void assertMainThread()
{
    assert(MainQueue::isMainThread() && "a main-thread-only entry point was called on another thread");
}

// A main queue driven by hand, on a ManualMediaClock: nothing runs until the owner drains or
// advances it. Due items run in time order, ties in the order they were scheduled; items posted
// by running items join the same pass when they are due. Used by tests and by tools that step a
// scene frame by frame.
class ManualMainQueue final : public MainQueue {
public:
    explicit ManualMainQueue(ManualMediaClock& clock)
        : m_clock(clock)
    {
    }

    const MediaClock& clock() const override { return m_clock; }
    void async(std::function<void()> work) override;
    void asyncAfter(double delay, std::shared_ptr<WorkItem> item) override;
    using MainQueue::asyncAfter;

    // Runs everything due now, including what those items post for now. Returns how many ran.
    size_t drain();
    // Moves the clock forward, stopping at each due item's time to run it.
    void advance(double seconds);
    // Waits in real time for work posted from other threads and runs it, until `done` holds or
    // `timeoutSeconds` of real time pass. Returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds = 5.0);
    // Items waiting, cancelled ones included.
    size_t pendingCount() const;

private:
    struct Entry {
        double due;
        uint64_t order;
        std::shared_ptr<WorkItem> item;
    };
    bool popDue(double limit, Entry& out);

    ManualMediaClock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::vector<Entry> m_entries;
    uint64_t m_nextOrder { 0 };
};

} // namespace core
