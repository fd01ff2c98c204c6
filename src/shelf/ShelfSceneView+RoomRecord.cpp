#include "panels/HistoryPanelView.h"
#include "shelf/ShelfSceneView.h"

// The history entry of the session the owner is in: written at its start, grown as people are seen,
// completed with its minutes at its end. The rules live in RoomRecord.

namespace vidar {

RoomRecord::Names ShelfSceneView::roomNamesFunction() const
{
    return [this](const std::vector<int64_t>& members) { return roomNames(members); };
}

HistoryEntry ShelfSceneView::stampRoomEntry(HistoryEntry entry)
{
    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    entry.id = identity.id;
    entry.seq = identity.seq;
    entry.friendUserId = identity.friendUserId;
    return entry;
}

void ShelfSceneView::beginRoomRecord(
    const std::optional<std::string>& topic, const std::vector<int64_t>& members)
{
    const auto began = m_roomRecord.begin(*history(),
        RoomRecord::Begin { .owner = cardCount(),
            .topic = topic,
            .members = members,
            .startedAt = togetherSession().startedAt,
            .now = now() },
        roomNamesFunction(), [this](HistoryEntry entry) { return stampRoomEntry(std::move(entry)); });
    if (began == RoomRecord::Began::written && m_panels.historyPanel->isShown())
        reloadHistoryRows({});
}

void ShelfSceneView::noteRoomMember(int64_t index)
{
    m_roomRecord.note(*history(), index, roomNamesFunction());
}

void ShelfSceneView::finishRoomRecord()
{
    m_roomRecord.finish(*history(), togetherSession().startedAt, now(), roomNamesFunction());
}

void ShelfSceneView::finishRoomRecordAtQuit()
{
    // A server keeps the room going while the program is away and gives it back at the next start,
    // which continues the open entry. The simulation's sessions end with the program.
    if (!m_people->serverAuthoritativeTogether())
        finishRoomRecord();
}

} // namespace vidar
