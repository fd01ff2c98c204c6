/*
 * Holds the installed main queue and its thread, and implements a queue whose work runs only
 * inside drain, advance or runUntil. Posting adds an entry under m_mutex and wakes runUntil;
 * popDue removes entries one at a time. Each item runs after the lock is released, so it can post
 * more work without deadlock.
 */
#include "core/MainQueue.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <thread>

namespace core {

namespace {
MainQueue* s_main = nullptr;
std::atomic<std::thread::id> s_mainThread;
} // namespace

MainQueue& MainQueue::main()
{
    assert(s_main && "no main queue installed");
    return *s_main;
}

bool MainQueue::hasMain()
{
    return s_main != nullptr;
}

void MainQueue::setMain(MainQueue* queue)
{
    s_main = queue;
    // The calling thread becomes the main thread, so install the queue from there.
    s_mainThread = queue ? std::this_thread::get_id() : std::thread::id();
}

bool MainQueue::isMainThread()
{
    const auto thread = s_mainThread.load();
    // With no queue installed the stored id is the default one, and every thread passes as main.
    return thread == std::thread::id() || thread == std::this_thread::get_id();
}

void ManualMainQueue::async(std::function<void()> work)
{
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({ m_clock.now(), m_nextOrder++, WorkItem::create(std::move(work)) });
    }
    m_posted.notify_all();
}

void ManualMainQueue::asyncAfter(double delay, std::shared_ptr<WorkItem> item)
{
    assertMainThread();
    {
        std::lock_guard lock(m_mutex);
        m_entries.push_back({ m_clock.now() + std::max(0.0, delay), m_nextOrder++, std::move(item) });
    }
    m_posted.notify_all();
}

// Entries are unsorted, so this scans for the earliest due, and order breaks ties: with dues 5, 3,
// 3 and limit 4, the first posted 3 is taken.
bool ManualMainQueue::popDue(double limit, Entry& out)
{
    std::lock_guard lock(m_mutex);
    auto best = m_entries.end();
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->due > limit)
            continue;
        if (best == m_entries.end() || it->due < best->due
            || (it->due == best->due && it->order < best->order))
            best = it;
    }
    if (best == m_entries.end())
        return false;
    out = std::move(*best);
    m_entries.erase(best);
    return true;
}

size_t ManualMainQueue::drain()
{
    size_t ran = 0;
    Entry entry;
    while (popDue(m_clock.now(), entry)) {
        entry.item->perform();
        ++ran;
    }
    return ran;
}

void ManualMainQueue::advance(double seconds)
{
    const double end = m_clock.now() + std::max(0.0, seconds);
    Entry entry;
    while (popDue(end, entry)) {
        // The clock steps to each due time, so an item due at 3 that asks for 2 more seconds runs
        // again at 5 within the same advance. Overdue entries never turn it back.
        if (entry.due > m_clock.now())
            m_clock.set(entry.due);
        entry.item->perform();
    }
    m_clock.set(end);
}

bool ManualMainQueue::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    using Clock = std::chrono::steady_clock;
    // The timeout is real time, while due times are judged by m_clock.
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeoutSeconds);
    while (true) {
        drain();
        if (done())
            return true;
        std::unique_lock lock(m_mutex);
        const bool ready = m_posted.wait_until(lock, deadline, [&] {
            return std::any_of(
                m_entries.begin(), m_entries.end(), [&](const Entry& e) { return e.due <= m_clock.now(); });
        });
        if (!ready) {
            // popDue locks m_mutex itself, so it must be free before this last drain.
            lock.unlock();
            drain();
            return done();
        }
    }
}

size_t ManualMainQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace core
