#include "shelf/UnreadCardController.h"

#include "core/MainQueue.h"

#include <utility>

namespace vidar {

std::shared_ptr<UnreadCardController> UnreadCardController::create(Delegate& delegate)
{
    return std::make_shared<UnreadCardController>(delegate);
}

void UnreadCardController::scheduleRefresh()
{
    if (m_refreshScheduled)
        return;
    m_refreshScheduled = true;
    // The scene that owns this object may be gone by the time the queue gets here.
    core::MainQueue::main().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->m_refreshScheduled)
            return;
        self->m_refreshScheduled = false;
        self->m_delegate.unreadRefreshDue();
    });
}

void UnreadCardController::dragEnded()
{
    if (!std::exchange(m_heldByDrag, false))
        return;
    m_delegate.unreadRefreshDue();
}

void UnreadCardController::dragCancelled()
{
    if (!m_heldByDrag)
        return;
    core::MainQueue::main().async([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || !self->m_heldByDrag)
            return;
        self->m_heldByDrag = false;
        self->m_delegate.unreadRefreshDue();
    });
}

void UnreadCardController::cardMade()
{
    ++m_epoch;
    m_leaving = false;
}

int64_t UnreadCardController::startLeaving()
{
    m_leaving = true;
    return ++m_epoch;
}

bool UnreadCardController::flightLanded(int64_t epoch)
{
    if (epoch != m_epoch)
        return false;
    m_leaving = false;
    return true;
}

void UnreadCardController::noteShown(const std::set<core::Uuid>& ids)
{
    m_shown.insert(ids.begin(), ids.end());
}

std::set<core::Uuid> UnreadCardController::takeShown()
{
    return std::exchange(m_shown, {});
}

} // namespace vidar
