#include "cards/CaptionView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>
#include <cmath>

// Friends who are together without the owner. In live mode the server lists them; the card shows the
// newest session whose people are all present while the owner is in none, and the hub lists the rest.
// Every friends' session shown is written to the history once, also across a relaunch.

namespace vidar {

namespace {

// How long a friends' session from the server's list is held; only mock mode ends sessions by time,
// and there the list stays empty.
constexpr double kServerPairHold = 24;

bool sameSecond(Date x, Date y)
{
    return std::trunc(x.unixTime()) == std::trunc(y.unixTime());
}

} // namespace

void ShelfSceneView::applyRemotePairs(const std::vector<RemoteRoom>& pairs)
{
    m_people->applyRemotePairs(pairs);
}

void ShelfSceneView::remotePairsChanged()
{
    auto protect = shared_from_this();
    reconcileRemotePair();
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
}

void ShelfSceneView::reconcileRemotePair()
{
    if (!m_people->serverAuthoritativeTogether())
        return;
    const auto choice = m_togetherSession.beginPairChoice();
    if (!choice)
        return;
    // The owner's own session always wins.
    if (isOwnerTogether())
        return;
    auto protect = shared_from_this();
    auto& session = m_togetherSession;

    const auto want = m_people->firstPresentPair();

    if (want && session.remotePairShown && session.remotePairShown->members == want->members) {
        if (*session.remotePairShown == *want)
            return;
        // The same people with a new label, activity or start: only the caption follows.
        session.remotePairShown = *want;
        session.activityLabel = TogetherText::trimmed(want->label);
        if (!session.activityLabel && want->activity)
            session.activityLabel = std::string(want->activity->labelPair());
        session.startedAt = want->startedAt;
        if (shelfPlan() && shelfPlan()->pair)
            layoutTogetherCaption(shelfPlan()->pair->x + together()->frame().width() / 2, false);
        if (m_panels.togetherHub->isShown())
            reloadTogetherHub();
        return;
    }

    if (!want) {
        if (session.remotePairShown) {
            session.remotePairShown.reset();
            endTogether(true);
        }
        return;
    }

    const RemoteRoom room = *want;
    startRoom(room.members, room.activity, room.label, room.startedAt,
        RoomOccupancy { .count = room.count, .cap = room.cap }, room.openDoor, room.roomId, kServerPairHold);
    if (together()->members() == room.members)
        session.remotePairShown = room;
    else
        session.remotePairShown.reset();
}

bool ShelfSceneView::remoteRoomLogged(const std::vector<int64_t>& members, std::optional<Date> startedAt)
{
    if (m_togetherSession.remoteRoomLogged(members, startedAt))
        return true;
    if (!startedAt || members.empty())
        return false;
    // The memory of logged sessions starts empty at launch; the history remembers what an earlier run
    // wrote.
    const int64_t a = members.front();
    const int64_t b = members.size() >= 2 ? members[1] : a;
    return std::ranges::any_of(history()->entries(), [&](const HistoryEntry& entry) {
        const auto* together = std::get_if<HistoryEntry::Kind::Together>(&entry.kind.value());
        if (!together || entry.mine || !sameSecond(entry.ts, *startedAt))
            return false;
        return (entry.friendIndex == a && together->partner == b)
            || (entry.friendIndex == b && together->partner == a);
    });
}

std::vector<std::string> ShelfSceneView::otherPairLines() const
{
    const auto names = slotColumn(&SlotRecord::name);
    const Date moment = now();
    std::vector<std::string> lines;
    for (const auto& room : m_people->remotePairs()) {
        const auto& shown = togetherSession().remotePairShown;
        if (shown && shown->members == room.members)
            continue;
        lines.push_back(TogetherText::pairLine(room, names, moment));
    }
    return lines;
}

} // namespace vidar
