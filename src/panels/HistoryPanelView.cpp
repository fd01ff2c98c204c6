#include "panels/HistoryPanelView.h"

namespace vidar {

void HistoryPanelView::configure(std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries,
    std::set<core::Uuid> highlight, Date now, SlotToken slotToken, HeadToken headToken)
{
    record("configure(" + std::to_string(actionable.size()) + ", " + std::to_string(entries.size()) + ", "
        + std::to_string(highlight.size()) + ", " + core::CallRecord::number(now.sinceReferenceDate) + ")");
    m_actionable = std::move(actionable);
    m_entries = std::move(entries);
    m_highlight = std::move(highlight);
    m_slotToken = std::move(slotToken);
    m_headToken = std::move(headToken);
}

} // namespace vidar
