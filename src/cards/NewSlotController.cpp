/*
 * Swaps the one held event in or out with std::exchange, handing the old one back to the caller,
 * and moves the epoch on whenever a call has stored or cleared an event.
 */
#include "cards/NewSlotController.h"

#include <utility>

namespace vidar {

std::optional<NewSlotController::Event> NewSlotController::present(Event event)
{
    std::optional<Event> replaced = std::exchange(m_current, std::move(event));
    ++m_epoch;
    return replaced;
}

std::optional<NewSlotController::Event> NewSlotController::dismiss(DismissReason)
{
    if (!m_current)
        return std::nullopt;
    std::optional<Event> cleared = std::exchange(m_current, std::nullopt);
    ++m_epoch;
    return cleared;
}

bool NewSlotController::shows(const core::Uuid& friendUserId) const
{
    return m_current && m_current->friendUserId == friendUserId;
}

} // namespace vidar
