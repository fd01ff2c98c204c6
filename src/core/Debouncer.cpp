#include "core/Debouncer.h"

#include "core/MainQueue.h"

#include <algorithm>

namespace core {

Debouncer::Debouncer(
    double delay, std::function<void()> action, Deadline deadline, std::optional<double> longestWait)
    : m_delay(delay)
    , m_action(std::move(action))
    , m_deadline(deadline)
    , m_longestWait(longestWait)
{
}

Debouncer::~Debouncer()
{
    cancel();
}

void Debouncer::schedule()
{
    assertMainThread();
    if (!MainQueue::hasMain()) {
        cancel();
        fire();
        return;
    }
    auto& queue = MainQueue::main();
    if (m_pending) {
        if (m_deadline == Deadline::afterFirstRequest)
            return;
        m_pending->cancel();
    } else {
        m_firstRequestAt = queue.now();
    }
    double wait = m_delay;
    if (m_longestWait)
        wait = std::min(wait, std::max(0.0, m_firstRequestAt + *m_longestWait - queue.now()));
    // The item is withdrawn before the debouncer goes, so `this` is alive whenever it runs.
    m_pending = queue.asyncAfter(wait, [this] {
        m_pending.reset();
        fire();
    });
}

void Debouncer::cancel()
{
    assertMainThread();
    if (m_pending) {
        m_pending->cancel();
        m_pending.reset();
    }
}

void Debouncer::fire()
{
    // A copy: the action may release the owner, and this debouncer with it, while it runs.
    if (auto action = m_action)
        action();
}

} // namespace core
