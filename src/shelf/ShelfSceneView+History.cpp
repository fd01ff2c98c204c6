#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "panels/HistoryPanelView.h"
#include "panels/UnreadPanelView.h"
#include "shelf/ShelfSceneView.h"

#include <algorithm>

// The history panel under the owner's card, and the answers to what needs one: a friend request, an
// invitation to do something together and a knock on the owner's room. The unread panel answers
// through the same operations.

namespace vidar {

namespace {
constexpr double kPanelMargin = 4;
} // namespace

void ShelfSceneView::openHistory()
{
    closeExcluded(OverlayStack::Opening::history);

    const Date now = this->now();
    history()->prune(now);
    std::set<core::Uuid> highlight;
    for (const auto& entry : history()->entries()) {
        if (!entry.isRead())
            highlight.insert(entry.id);
    }
    // What is only to be seen is seen by opening; what needs an answer waits for one.
    history()->markLightRead(now);
    reloadHistoryRows(highlight);

    const kit::Size panel = m_panels.historyPanel->frame().size;
    m_panels.historyPanel->show(
        { std::max(studioOriginX() + Tokens::Layout::studioW - panel.width, kPanelMargin),
            popoverY(panel.height) });
    syncOverlayPanel();
    if (m_panels.studioConsole->engaged() != StudioConsoleView::Cell::history)
        m_panels.studioConsole->setEngaged(StudioConsoleView::Cell::history);
}

void ShelfSceneView::openInboxForDecision()
{
    if (isCompact())
        setCompactMode(false);
    openHistory();
}

void ShelfSceneView::reloadHistoryRows(const std::set<core::Uuid>& highlight)
{
    std::vector<HistoryEntry> actionable;
    std::vector<HistoryEntry> rest;
    const auto& entries = history()->entries();
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry)
        (!entry->isRead() && entry->kind.isActionable() ? actionable : rest).push_back(*entry);

    auto weak = weakSelf();
    auto slotToken = [weak](int64_t index) -> std::optional<kit::Image> {
        auto scene = weak.lock();
        return scene ? scene->headToken(index) : std::nullopt;
    };
    auto headToken = [weak](const HistoryEntry& entry) -> std::optional<kit::Image> {
        auto scene = weak.lock();
        if (!scene)
            return std::nullopt;
        return scene->headToken(scene->unreadProfileIndex(entry).value_or(entry.friendIndex));
    };
    m_panels.historyPanel->configure(
        std::move(actionable), std::move(rest), highlight, now(), slotToken, headToken);
}

namespace {
// The pending friend request that an entry announced.
std::optional<int64_t> requestFor(const std::map<int64_t, core::Uuid>& historyIds, const core::Uuid& entry)
{
    auto found = std::ranges::find_if(historyIds, [&](const auto& pair) { return pair.second == entry; });
    if (found == historyIds.end())
        return std::nullopt;
    return found->first;
}
} // namespace

void ShelfSceneView::acceptActionable(const HistoryEntry& entry)
{
    const Date now = this->now();
    if (entry.kind.is<HistoryEntry::Kind::RoomKnock>()) {
        history()->markRead(entry.id, now);
        letIn(entry.friendIndex);
    } else if (entry.kind.is<HistoryEntry::Kind::FriendRequest>()) {
        if (auto request = requestFor(m_incomingInviteHistoryId, entry.id))
            acceptIncomingFriend(*request);
        else
            history()->markRead(entry.id, now);
    } else if (entry.kind.is<HistoryEntry::Kind::TogetherInvite>()) {
        acceptTogetherInvite(entry);
    } else {
        history()->markRead(entry.id, now);
    }
    reloadHistoryRows({});
}

void ShelfSceneView::declineActionable(const HistoryEntry& entry)
{
    const Date now = this->now();
    if (entry.kind.is<HistoryEntry::Kind::FriendRequest>()) {
        if (auto request = requestFor(m_incomingInviteHistoryId, entry.id))
            declineIncomingFriend(*request);
        else
            history()->markRead(entry.id, now);
    } else if (entry.kind.is<HistoryEntry::Kind::TogetherInvite>()) {
        declineTogetherInvite(entry);
    } else {
        // A knock declined leaves the friend outside without a word.
        history()->markRead(entry.id, now);
    }
    reloadHistoryRows({});
}

} // namespace vidar
