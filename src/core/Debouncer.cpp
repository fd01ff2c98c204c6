#include "core/Debouncer.h"

#include "core/MainQueue.h"

namespace core {

Debouncer::Debouncer(double delay, std::function<void()> action, Deadline deadline)
    : m_delay(delay)
    , m_action(std::move(action))
    , m_deadline(deadline)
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
    if (m_pending) {
        if (m_deadline == Deadline::afterFirstRequest)
            return;
        m_pending->cancel();
    }
    // The item is withdrawn before the debouncer goes, so `this` is alive whenever it runs.
    m_pending = MainQueue::main().asyncAfter(m_delay, [this] {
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
