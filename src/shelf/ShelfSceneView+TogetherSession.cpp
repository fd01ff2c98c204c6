/*
 * Moves the together card between empty, a friends' session and the owner's pair. requestTogether
 * leaves a pending invite that declineTogether or acceptTogether takes back; acceptTogether seats
 * the owner with the friend, while startRoom seats friends only. Both fill m_togetherSession
 * before the relayout and then arm a timed end, and endTogether clears that state and hides the
 * card. In member lists the index cardCount() is the owner.
 */
#include "cards/CaptionView.h"
#include "cards/CardView.h"
#include "cards/StudioConsoleView.h"
#include "panels/HistoryPanelView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>
#include <set>
#include <utility>
#include <variant>

// The session the together card shows: the owner's pair request, the owner's pair, friends' sessions,
// and the one end path of every session. The card's member list says what is shown; the scene's
// TogetherSession keeps the rest.

namespace vidar {

namespace {

// How long a pair with the owner runs without a server to end it.
constexpr double kOwnerPairHold = 240;

} // namespace

void ShelfSceneView::requestTogether(
    int64_t friendIndex, TogetherActivity activity, const std::optional<std::string>& customLabel)
{
    // One request waits at a time, and none is made while the owner is seated or the friend is
    // already on the card.
    if (!isShelfSlot(friendIndex) || isTogetherMember(friendIndex) || isOwnerTogether()
        || m_people->pendingInvite())
        return;
    history()->markLightRead(friendIndex, now());
    markChatRead(friendIndex, std::nullopt);
    const auto label = TogetherText::trimmed(customLabel);
    m_people->setPendingInvite(
        PendingInvite { .friendIndex = friendIndex, .activity = activity, .label = label });
    setCardNote(friendIndex,
        CardNote {
            .value = CardNote::Together { .label = label.value_or(std::string(activity.labelButton())) } },
        true);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    demaskGhostIfNeeded();
    if (onRequestTogether)
        onRequestTogether(friendIndex, activity);
}

void ShelfSceneView::declineTogether(int64_t friendIndex)
{
    // Taking the invite doubles as the check: if none is handed back for this friend, the note and
    // the hub stay as they are.
    if (!m_people->takePendingInvite(friendIndex))
        return;
    clearCardNote(friendIndex);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
}

void ShelfSceneView::acceptTogether(
    int64_t friendIndex, TogetherActivity activity, std::optional<Date> startedAt)
{
    // Keeps the scene alive until the call returns, even if something called from here drops its
    // last other owner.
    auto protect = shared_from_this();
    // A friend who is no shelf slot cannot sit on the card: the shown server pair stays.
    if (!isShelfSlot(friendIndex))
        return;
    // Ended without reconciling, because the owner's pair is about to take the card and a remote
    // pair must not be brought back in between.
    if (!isOwnerTogether() && togetherSession().remotePairShown)
        endTogether(false);
    // A friend seated in a session with no remote pair behind it stays there, and the pending
    // request is left untaken.
    if (isTogetherMember(friendIndex) && !togetherSession().remotePairShown)
        return;

    // Whoever the waiting request was for, it is over now.
    std::optional<std::string> label;
    // The label carries over only from a request to this same friend: one made to friend 2 is used
    // up when friend 4 accepts, but its label is dropped.
    if (auto pending = m_people->takePendingInvite(); pending && pending->friendIndex == friendIndex)
        label = pending->label;
    clearCardNote(friendIndex);
    // Checked after the request is taken, so an accept that comes while the owner is seated still
    // clears the request and the note.
    if (isOwnerTogether())
        return;

    auto& session = m_togetherSession;
    // A timer armed for the previous session would otherwise end this one early.
    session.cancelEnd();
    session.remotePairShown.reset();
    // The friends' session the pair replaces is no longer on the card.
    session.shownRoom.reset();
    session.activityLabel = label.value_or(std::string(activity.labelWithOwner()));
    session.startedAt = startedAt.value_or(now());
    beginRoomRecord(session.activityLabel, { friendIndex });
    together()->show({ cardCount(), friendIndex }, false, std::nullopt, ownerPairDressing(activity));
    relayout(true);
    if (m_panels.togetherHub->isShown())
        closeTogetherHub();
    armSessionEnd(kOwnerPairHold);
}

void ShelfSceneView::startTogether(int64_t a, int64_t b, std::optional<TogetherActivity> activity,
    const std::optional<std::string>& label, std::optional<Date> startedAt, double hold)
{
    if (a == b)
        return;
    // With no occupancy given, startRoom counts the two members as those present, out of roomCap
    // seats, behind a closed door.
    startRoom({ a, b }, activity, label, startedAt, std::nullopt, false, std::nullopt, hold);
}

void ShelfSceneView::startRoom(const std::vector<int64_t>& members, std::optional<TogetherActivity> activity,
    const std::optional<std::string>& label, std::optional<Date> startedAt,
    std::optional<RoomOccupancy> occupancy, bool openDoor, const std::optional<std::string>& roomId,
    double hold)
{
    if (members.empty() || isOwnerTogether())
        return;
    if (!std::ranges::all_of(members, [&](int64_t member) { return isShelfSlot(member); }))
        return;
    // Refuses a member listed twice: { 3, 3 } makes a set of one against a list of two.
    if (std::set<int64_t>(members.begin(), members.end()).size() != members.size())
        return;

    // The trimmed label wins, then the activity's pair wording; with neither, the phrase stays
    // empty.
    std::optional<std::string> phrase = TogetherText::trimmed(label);
    if (!phrase && activity)
        phrase = std::string(activity->labelPair());
    // A session already logged for these members and start time is shown again without a second
    // history entry.
    if (!remoteRoomLogged(members, startedAt))
        writeFriendsSession(members, phrase, startedAt);

    auto& session = m_togetherSession;
    session.cancelEnd();
    for (int64_t member : members)
        cancelUnwrap(member);
    session.activityLabel = phrase;
    session.startedAt = startedAt.value_or(now());
    // A report of 5 present and 8 seats is shown as such even if only 2 members are listed;
    // without a report those 2 count against roomCap.
    const int64_t seats = occupancy ? occupancy->cap : roomCap;
    const int64_t present = occupancy ? occupancy->count : static_cast<int64_t>(members.size());
    together()->show(members, false, TogetherCardView::Occupancy { .count = present, .cap = seats },
        friendsSessionDressing(activity));
    // Reads session.startedAt, so it has to come after the assignment above.
    session.shownRoom
        = RemoteRoom::make(members, present, seats, openDoor, roomId, activity, label, *session.startedAt);
    relayout(true);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    armSessionEnd(hold);
}

void ShelfSceneView::writeFriendsSession(const std::vector<int64_t>& members,
    const std::optional<std::string>& phrase, std::optional<Date> startedAt)
{
    // The list must not be empty, which startRoom has checked before calling.
    const int64_t a = members.front();
    // An entry names two friends at most: { 4, 1, 6 } records 4 and 1, and { 4 } records 4 as its
    // own partner.
    const int64_t b = members.size() >= 2 ? members[1] : a;
    const auto names = slotColumn(&SlotRecord::name);
    std::string partnerName
        = b >= 0 && b < static_cast<int64_t>(names.size()) ? names[static_cast<size_t>(b)] : "";
    HistoryEntry entry = incomingEntry(takeEntryIdentity(EntryAuthor::incoming), a,
        HistoryEntry::Kind::together(b, std::move(partnerName), phrase));
    // The entry carries the session's start when it is known, not the moment it was learned of.
    entry.ts = startedAt.value_or(now());
    recordIncoming(entry);
}

void ShelfSceneView::armSessionEnd(double seconds)
{
    // When the server decides about sessions, no local timer may end one.
    if (m_people->serverAuthoritativeTogether())
        return;
    auto weak = weakSelf();
    m_togetherSession.armEnd(seconds, [weak] {
        if (auto scene = weak.lock())
            scene->endTogether(true);
    });
}

void ShelfSceneView::endTogether(bool resumeCircle)
{
    // Makes a repeated end harmless, for instance a timer firing after the card was emptied.
    if (together()->members().empty())
        return;
    auto protect = shared_from_this();
    // Runs first, while the label, the start time and the member list are still in place.
    finishRoomRecord();

    auto& session = m_togetherSession;
    session.roomTraffic.reset();
    // An invitation into a room that is over is no longer open: its note leaves the guest's card.
    if (auto room = m_people->closeOwnerRoom()) {
        for (int64_t guest : room->invited) {
            const auto note = cardNotes().find(guest);
            // Only a together note is removed; a guest's card that has since taken another kind of
            // note keeps it.
            if (note != cardNotes().end() && std::holds_alternative<CardNote::Together>(note->second.value))
                clearCardNote(guest);
        }
    }
    session.shownRoom.reset();
    m_roomGestures.clear();
    clearRoomChat();

    const Date moment = now();
    for (const auto& entry : history()->unread()) {
        if (entry.kind.isRoomKnock())
            history()->markRead(entry.id, moment);
    }
    refreshInboxLight();

    session.activityLabel.reset();
    session.startedAt.reset();
    session.remotePairShown.reset();

    const kit::Rect before = togetherCaption()->frame();
    // Dropping the time can change the caption's size, so it is centred again on its old middle:
    // 100 wide at x 50 has its middle at 100, and shrunk to 60 it starts at 70.
    if (togetherCaption()->setTime(std::nullopt)) {
        const kit::Size size = togetherCaption()->frame().size;
        togetherCaption()->setFrameOrigin(
            { before.midX() - size.width / 2, togetherCaptionTop - size.height });
    }

    together()->hide();
    relayout(true);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    // Left to the end, when the old session's state is gone and a remote pair can take the empty
    // card.
    if (resumeCircle)
        reconcileRemotePair();
}

void ShelfSceneView::tapTogetherWord()
{
    if (isOwnerTogether()) {
        leaveTogetherStep();
        return;
    }
    // Without a shown room the tap does nothing, matching togetherWord, which tests the same two
    // cases in the same order and then offers no word.
    if (togetherSession().shownRoom)
        enterRoom(false);
}

std::optional<std::string> ShelfSceneView::togetherWord() const
{
    if (isOwnerTogether())
        return "выйти";
    if (const auto& room = togetherSession().shownRoom)
        return room->openDoor ? "зайти" : "постучаться";
    return std::nullopt;
}

std::string ShelfSceneView::roomWords(const RemoteRoom& room)
{
    return TogetherText::roomWords(room.label, room.activity);
}

std::vector<std::string> ShelfSceneView::roomNames(const std::vector<int64_t>& members) const
{
    std::vector<std::string> result;
    result.reserve(members.size());
    for (int64_t member : members)
        result.push_back(member == cardCount() ? std::string("ты") : m_people->friendDisplayName(member));
    return result;
}

std::function<void(HeadPuppet&, int64_t)> ShelfSceneView::friendsSessionDressing(
    std::optional<TogetherActivity> activity)
{
    // The card keeps the returned function for its heads, so the scene is held weakly; once it is
    // gone, a head is only set awake.
    auto weak = weakSelf();
    return [weak, activity](HeadPuppet& head, int64_t member) {
        head.set(VitalMode::awake(1.0));
        auto scene = weak.lock();
        if (!scene)
            return;
        head.setScene(scene->sceneFamily(member), Animate::no);
        // Both a member without a slot value and a slot whose category is empty come out here as
        // no category.
        const auto category = scene->slotValue(&SlotRecord::now, member).value_or(std::nullopt);
        if (!category)
            return;
        head.setNow(category);
        head.setHeadphones(activity == TogetherActivity::lofi || *category == AppCategory::listening);
    };
}

std::function<void(HeadPuppet&, int64_t)> ShelfSceneView::ownerPairDressing(TogetherActivity activity)
{
    auto weak = weakSelf();
    return [weak, activity](HeadPuppet& head, int64_t member) {
        head.set(VitalMode::awake(1.0));
        auto scene = weak.lock();
        if (!scene)
            return;
        head.setScene(scene->sceneFamily(member), Animate::no);
        head.setNow(scene->slotValue(&SlotRecord::now, member).value_or(std::nullopt));
        // Unlike the friends' dressing, only the shared activity decides on headphones; a member's
        // own listening category does not, and an empty category is passed on as well.
        head.setHeadphones(activity == TogetherActivity::lofi);
    };
}

} // namespace vidar
