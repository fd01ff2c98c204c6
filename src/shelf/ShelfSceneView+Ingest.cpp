#include "panels/HistoryPanelView.h"
#include "shelf/ShelfSceneView.h"

// Server-kept events keep their identity in the history: the inbox context handed over right before a
// receive call, the plain write of an event shown nowhere, and a friend's status change that reads the
// friend's earlier status entries.

namespace vidar {

void ShelfSceneView::setPendingDurable(
    const core::Uuid& id, std::optional<int64_t> seq, std::optional<core::Uuid> friendUserId)
{
    m_pendingDurable = PendingDurable { .id = id, .seq = seq, .friendUserId = friendUserId };
}

ShelfSceneView::PendingDurable ShelfSceneView::takeEntryIdentity(EntryAuthor author)
{
    if (author == EntryAuthor::incoming) {
        if (auto pending = std::exchange(m_pendingDurable, std::nullopt))
            return *pending;
    }
    return PendingDurable { .id = core::randomUuid(), .seq = std::nullopt, .friendUserId = std::nullopt };
}

void ShelfSceneView::ingestDurableEvent(const core::Uuid& id, std::optional<int64_t> seq,
    std::optional<int64_t> slot, std::optional<core::Uuid> friendUserId, const std::string& name, bool mine,
    std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind, std::optional<std::string> gestureRaw)
{
    history()->append(HistoryEntry {
        .id = id,
        .ts = ts,
        .friendIndex = slot.value_or(-1),
        .name = name,
        .mine = mine,
        .readAt = readAt,
        .kind = std::move(kind),
        .friendUserId = friendUserId,
        .seq = seq,
        .gestureRaw = std::move(gestureRaw),
        .performed = false,
    });
}

void ShelfSceneView::ingestStatusChange(const core::Uuid& id, std::optional<int64_t> seq,
    std::optional<int64_t> slot, std::optional<core::Uuid> friendUserId, const std::string& name,
    std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind)
{
    // Only the newest status of a friend is news; the ones it replaces are read now.
    history()->collapsePreviousStatus(id, friendUserId, slot);
    history()->append(HistoryEntry {
        .id = id,
        .ts = ts,
        .friendIndex = slot.value_or(-1),
        .name = name,
        .mine = false,
        .readAt = readAt,
        .kind = std::move(kind),
        .friendUserId = friendUserId,
        .seq = seq,
        .gestureRaw = std::nullopt,
        .performed = false,
    });
    if (m_panels.historyPanel->isShown())
        reloadHistoryRows({});
}

} // namespace vidar
