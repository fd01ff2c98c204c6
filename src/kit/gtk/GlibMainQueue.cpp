/*
 * Keeps work items in a set sorted by due time, then posting order, and runs them from one GLib
 * source. Posting inserts an entry and points the source's ready time at the earliest one; at that
 * time GLib calls the dispatch hook, which drains the due entries and sets the ready time again.
 * The mutex guards the set and the order counter, and is released while an item runs so that the
 * item can post more.
 */
#include "kit/gtk/GlibMainQueue.h"

#include <glib.h>

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

// GLib allocates this block and handles it as a plain GSource, so `base` must stay the first
// member for the casts to hold.
struct QueueSource {
    GSource base;
    GlibMainQueue* queue;
};

} // namespace

int GlibMainQueue::dispatch(GSource* source, GSourceFunc, gpointer)
{
    reinterpret_cast<QueueSource*>(source)->queue->runDue();
    return G_SOURCE_CONTINUE;
}

GlibMainQueue::GlibMainQueue()
    : m_loop(g_main_loop_new(nullptr, FALSE))
{
    static GSourceFuncs funcs = { nullptr, nullptr, &GlibMainQueue::dispatch, nullptr, nullptr, nullptr };
    m_source.reset(g_source_new(&funcs, sizeof(QueueSource)));
    GSource* source = m_source.get();
    reinterpret_cast<QueueSource*>(source)->queue = this;
    g_source_set_priority(source, G_PRIORITY_DEFAULT);
    // Otherwise GLib blocks the source during its own dispatch, and a nested loop inside an item
    // would run no queue items.
    g_source_set_can_recurse(source, TRUE);
    g_source_set_name(source, "kit main queue");
    g_source_set_ready_time(source, -1);
    g_source_attach(source, nullptr);
}

GlibMainQueue::~GlibMainQueue() = default;

void GlibMainQueue::async(std::function<void()> work)
{
    post(g_get_monotonic_time(), core::WorkItem::create(std::move(work)));
}

void GlibMainQueue::asyncAfter(double delay, std::shared_ptr<core::WorkItem> item)
{
    core::assertMainThread();
    // Due times are whole microseconds; rounding up keeps an item from running before its due
    // time on the media clock, which reads the same monotonic clock.
    const double delayMicroseconds = std::ceil(std::max(0.0, delay) * 1e6);
    post(g_get_monotonic_time() + static_cast<int64_t>(delayMicroseconds), std::move(item));
}

void GlibMainQueue::post(int64_t due, std::shared_ptr<core::WorkItem> item)
{
    std::lock_guard lock(m_mutex);
    m_entries.insert({ due, m_nextOrder++, std::move(item) });
    // Setting the ready time wakes the loop when it sleeps in another thread.
    updateReadyTimeLocked();
}

void GlibMainQueue::updateReadyTimeLocked()
{
    g_source_set_ready_time(m_source.get(), m_entries.empty() ? -1 : m_entries.begin()->due);
}

void GlibMainQueue::runDue()
{
    const int64_t now = g_get_monotonic_time();
    uint64_t endOrder;
    {
        std::lock_guard lock(m_mutex);
        endOrder = m_nextOrder;
    }
    while (true) {
        std::shared_ptr<core::WorkItem> item;
        {
            std::lock_guard lock(m_mutex);
            // Stops at the first entry that is either not yet due or older than this pass. With
            // `endOrder` 2, an item posted as order 2 by item 0 is skipped; its due time has
            // passed by the next loop turn, which picks it up.
            auto it = std::find_if(m_entries.begin(), m_entries.end(),
                [&](const Entry& entry) { return entry.due > now || entry.order < endOrder; });
            if (it == m_entries.end() || it->due > now) {
                updateReadyTimeLocked();
                return;
            }
            item = it->item;
            // Erased before it runs, so a nested pass cannot run it again.
            m_entries.erase(it);
        }
        item->perform();
    }
}

void GlibMainQueue::run()
{
    g_main_loop_run(m_loop.get());
}

void GlibMainQueue::quit()
{
    g_main_loop_quit(m_loop.get());
}

bool GlibMainQueue::runUntil(const std::function<bool()>& done, double timeoutSeconds)
{
    bool timedOut = false;
    // The iteration below may block indefinitely; this timer wakes it at the deadline even when
    // nothing else happens.
    const SourceHandle timer(g_timeout_source_new(0));
    const double timeout = std::max(0.0, timeoutSeconds) * 1e6;
    g_source_set_ready_time(timer.get(), g_get_monotonic_time() + static_cast<int64_t>(timeout));
    g_source_set_callback(
        timer.get(),
        [](gpointer flag) {
            *static_cast<bool*>(flag) = true;
            return G_SOURCE_REMOVE;
        },
        &timedOut, nullptr);
    g_source_attach(timer.get(), nullptr);
    while (!done() && !timedOut)
        g_main_context_iteration(nullptr, TRUE);
    return done();
}

size_t GlibMainQueue::pendingCount() const
{
    std::lock_guard lock(m_mutex);
    return m_entries.size();
}

} // namespace kit
