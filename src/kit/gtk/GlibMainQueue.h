#pragma once

#include "core/MainQueue.h"
#include "kit/gtk/Handles.h"

#include <cstdint>
#include <mutex>
#include <set>

namespace kit {

// The main queue on the GLib main loop of the process (the default main context), which is also
// where GTK delivers events. All items wait in one GLib source whose ready time is the earliest due
// time on the monotonic clock (the clock SystemMediaClock reads). Due items run in time order, ties
// in the order they were posted, as on every main queue; items posted while a pass runs wait for
// the next pass, so window events get their turn in between. async() is thread-safe and wakes the
// loop; everything else belongs to the main thread. Nested main loops (a modal wait inside an item)
// keep running due items.
//
// Destroying the queue withdraws every item it still holds, so nothing it was given runs later.
class GlibMainQueue final : public core::MainQueue {
public:
    GlibMainQueue();
    ~GlibMainQueue() override;
    GlibMainQueue(const GlibMainQueue&) = delete;
    GlibMainQueue& operator=(const GlibMainQueue&) = delete;

    const core::MediaClock& clock() const override { return m_clock; }
    void async(std::function<void()> work) override;
    void asyncAfter(double delay, std::shared_ptr<core::WorkItem> item) override;
    using core::MainQueue::asyncAfter;

    // Runs the main loop until quit() is called from within it.
    void run();
    void quit();
    // Runs the main loop until `done` holds or `timeoutSeconds` of real time pass, checking after
    // every dispatch. Returns whether `done` held.
    bool runUntil(const std::function<bool()>& done, double timeoutSeconds);
    // Items posted but not yet run, cancelled ones included.
    size_t pendingCount() const;

private:
    struct Entry {
        int64_t due;
        uint64_t order;
        std::shared_ptr<core::WorkItem> item;

        bool operator<(const Entry& other) const
        {
            return due != other.due ? due < other.due : order < other.order;
        }
    };
    // GLib's dispatch hook of the queue's source (gboolean (GSource*, GSourceFunc, gpointer)).
    static int dispatch(_GSource* source, int (*)(void*), void*);

    void post(int64_t due, std::shared_ptr<core::WorkItem> item);
    void runDue();
    // With the lock held: points the source's ready time at the earliest entry.
    void updateReadyTimeLocked();

    core::SystemMediaClock m_clock;
    mutable std::mutex m_mutex;
    std::set<Entry> m_entries;
    uint64_t m_nextOrder { 0 };
    // Taken off the loop before the entries it runs go.
    SourceHandle m_source;
    MainLoopHandle m_loop;
};

} // namespace kit
