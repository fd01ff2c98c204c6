#include "panels/UnreadPanelView.h"

#include <algorithm>

namespace vidar {

namespace {
std::string groupKey(const HistoryEntry& entry)
{
    if (entry.friendUserId)
        return "user:" + core::lowercaseString(*entry.friendUserId);
    if (entry.friendIndex >= 0)
        return "friend:" + std::to_string(entry.friendIndex);
    return "name:" + entry.name;
}
} // namespace

std::vector<UnreadPanelView::Group> UnreadPanelView::group(const std::vector<HistoryEntry>& entries)
{
    std::vector<Group> groups;
    for (const auto& entry : entries) {
        const std::string key = groupKey(entry);
        auto found = std::ranges::find(groups, key, &Group::key);
        if (found == groups.end())
            groups.push_back({ key, entry.name, { entry } });
        else
            found->entries.push_back(entry);
    }
    return groups;
}

std::set<core::Uuid> UnreadPanelView::configure(
    std::vector<HistoryEntry> actionable, std::vector<HistoryEntry> entries, Date now, HeadToken headToken)
{
    record("configure(" + std::to_string(actionable.size()) + ", " + std::to_string(entries.size()) + ", "
        + core::CallRecord::number(now.sinceReferenceDate) + ")");
    std::set<core::Uuid> shown;
    for (const auto& entry : entries)
        shown.insert(entry.id);
    m_actionable = std::move(actionable);
    m_entries = std::move(entries);
    m_headToken = std::move(headToken);
    return shown;
}

} // namespace vidar
