/*
 * Keeps three places in step while the owner is in a room: the room record in m_people, the label,
 * start time and shown friends' room in m_togetherSession, and the heads on the together card.
 * Creating, restoring and entering open the record first, then fill the session, seat the heads
 * and lay the scene out. The owner is a member like the guests, under index cardCount(), so
 * occupancy counts include the owner. Guests who are only invited stay in the record's invited
 * list and take no seat until roomGuestJoined.
 */
#include "cards/StudioConsoleView.h"
#include "model/HistoryLog.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>

// The room the owner is in: assembling one, inviting more guests, rebuilding it from the server,
// guests arriving, leaving and declining, friends knocking and being let in, and the owner knocking on
// or walking into a friends' room. The server is reached only through the room callbacks.

namespace vidar {

namespace {

bool contains(const std::vector<int64_t>& list, int64_t value)
{
    return std::ranges::find(list, value) != list.end();
}

std::string fullRoomNotice(int64_t count)
{
    return "в комнате уже " + std::to_string(count) + " — мест нет";
}

} // namespace

void ShelfSceneView::clearForOwnerRoom()
{
    auto& session = m_togetherSession;
    if (session.remotePairShown)
        endTogether(false);
    // Emptied here as well, so that no remote pair remains whichever way the branch above went.
    session.remotePairShown.reset();
    // The friend of a pending pair request must not accept into a pair the owner no longer sees.
    if (auto pending = m_people->takePendingInvite()) {
        if (onCancelTogether)
            onCancelTogether(pending->friendIndex);
        clearCardNote(pending->friendIndex);
    }
    // An ending still pending from the earlier sitting must not run once the new room stands.
    session.cancelEnd();
}

// readFirst is true when the owner invites, since inviting a friend answers what they sent. A
// restored room passes false: the owner did nothing new, so unread entries must stay unread.
void ShelfSceneView::inviteNotes(const std::vector<int64_t>& guests, const std::string& label, bool readFirst)
{
    for (int64_t guest : guests) {
        if (readFirst) {
            history()->markLightRead(guest, now());
            markChatRead(guest, std::nullopt);
        }
        setCardNote(guest, CardNote { .value = CardNote::Together { .label = label } }, true);
    }
}

bool ShelfSceneView::createRoom(TogetherActivity activity, const std::optional<std::string>& topic,
    const std::vector<int64_t>& invite, bool openDoor)
{
    // Holds the scene alive until the method returns, even if a callback drops the last outside
    // reference to it. The scene must therefore be owned by a shared_ptr.
    auto protect = shared_from_this();
    if (isOwnerTogether()) {
        showNotice("ты уже в комнате");
        return false;
    }
    const auto normalized = OwnerRoomRules::normalizedTopic(topic);
    // Chosen before clearForOwnerRoom, so that who is busy is judged by the pairs as they stood
    // when the owner asked.
    const auto guests = OwnerRoomRules::chooseGuests(
        invite, cardCount(), [this](int64_t slot) { return isBusyInAnyPair(slot); });

    clearForOwnerRoom();
    m_people->openOwnerRoom(
        OwnerRoom { .activity = activity, .topic = normalized, .openDoor = openDoor, .invited = guests });
    auto& session = m_togetherSession;
    session.shownRoom.reset();
    // A topic wins over the activity's name. Without one, the session takes labelWithOwner() and
    // the notes to guests take labelButton().
    session.activityLabel = normalized.value_or(std::string(activity.labelWithOwner()));
    session.startedAt = now();
    beginRoomRecord(session.activityLabel, {});
    // The count is 1 because only the owner is seated; the invited friends are not members yet.
    together()->show({ cardCount() }, false, TogetherCardView::Occupancy { .count = 1, .cap = roomCap },
        roomHeadDressing(RoomHead::created, activity));
    inviteNotes(guests, normalized.value_or(std::string(activity.labelButton())), true);
    relayout(true);
    if (m_panels.togetherHub->isShown())
        closeTogetherHub();
    demaskGhostIfNeeded();
    // Receives the normalized topic and the chosen guests, not the raw arguments, and runs after
    // the scene already shows the room.
    if (onCreateRoom)
        onCreateRoom(activity, normalized, guests, openDoor);
    return true;
}

// Returns the friends really invited; an empty result means that nothing was changed or sent.
std::vector<int64_t> ShelfSceneView::addGuests(const std::vector<int64_t>& slots)
{
    if (!isOwnerTogether() || !m_people->ownerRoom())
        return {};
    const auto& members = together()->members();
    // Members include the owner: if roomCap were 6, four members would leave 2 free seats. Friends
    // already invited are handed to the chooser separately.
    const int64_t freeSeats = roomCap - static_cast<int64_t>(members.size());
    auto kept = OwnerRoomRules::chooseMoreGuests(
        slots, cardCount(), members, m_people->ownerRoom()->invited, freeSeats);
    if (kept.empty())
        return {};
    // Recorded before the hub reloads and before the callback, so both find the new guests in the
    // room's record.
    m_people->addInvited(kept);
    inviteNotes(kept, togetherSession().activityLabel.value_or("вместе"), true);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    if (onInviteMoreToRoom)
        onInviteMoreToRoom(kept);
    return kept;
}

// Unlike createRoom, it calls no room callback of its own to announce the room and marks nothing
// read. It returns false, changing nothing, if the owner is already in a room.
bool ShelfSceneView::restoreOwnerRoom(TogetherActivity activity, const std::optional<std::string>& topic,
    bool openDoor, const std::vector<int64_t>& members, const std::vector<int64_t>& invited,
    std::optional<Date> startedAt)
{
    auto protect = shared_from_this();
    if (isOwnerTogether())
        return false;
    const auto normalized = OwnerRoomRules::normalizedTopic(topic);
    // Slots off the shelf and repeats are dropped, and being present outranks being invited. Given
    // valid slots, members {2, 2, 3} and invited {3, 4, 4} become present {2, 3} and waiting {4}.
    std::vector<int64_t> present;
    for (int64_t slot : members) {
        if (isShelfSlot(slot) && !contains(present, slot))
            present.push_back(slot);
    }
    std::vector<int64_t> waiting;
    for (int64_t slot : invited) {
        if (isShelfSlot(slot) && !contains(present, slot) && !contains(waiting, slot))
            waiting.push_back(slot);
    }

    clearForOwnerRoom();
    m_people->openOwnerRoom(
        OwnerRoom { .activity = activity, .topic = normalized, .openDoor = openDoor, .invited = waiting });
    auto& session = m_togetherSession;
    session.shownRoom.reset();
    session.activityLabel = normalized.value_or(std::string(activity.labelWithOwner()));
    // The given start time is kept, so a restored room does not begin anew; the present moment
    // stands in only when none is given.
    session.startedAt = startedAt.value_or(now());
    beginRoomRecord(session.activityLabel, present);
    std::vector<int64_t> shown { cardCount() };
    shown.insert(shown.end(), present.begin(), present.end());
    // Taken before the list is moved into show(), where it could no longer be relied on. Present
    // {2, 3} plus the owner gives 3.
    const auto count = static_cast<int64_t>(shown.size());
    together()->show(std::move(shown), false, TogetherCardView::Occupancy { .count = count, .cap = roomCap },
        roomHeadDressing(RoomHead::restored, activity));
    for (int64_t slot : present)
        noteRoomMember(slot);
    for (int64_t slot : waiting)
        noteRoomMember(slot);
    inviteNotes(waiting, normalized.value_or(std::string(activity.labelButton())), false);
    relayout(true);
    return true;
}

// Builds the function that dresses a head as it is seated. It holds the scene weakly, so it may
// outlive it; the head is then only set awake.
std::function<void(HeadPuppet&, int64_t)> ShelfSceneView::roomHeadDressing(
    RoomHead kind, TogetherActivity activity)
{
    auto weak = weakSelf();
    return [weak, kind, activity](HeadPuppet& head, int64_t index) {
        head.set(VitalMode::awake(1.0));
        auto scene = weak.lock();
        if (!scene)
            return;
        head.setScene(scene->sceneFamily(index), Animate::no);
        // An index without a value and a record without a category both collapse into an empty
        // category.
        const auto category = scene->slotValue(&SlotRecord::now, index).value_or(std::nullopt);
        switch (kind) {
        case RoomHead::created:
        case RoomHead::entered:
            head.setNow(std::nullopt);
            head.setHeadphones(activity == TogetherActivity::lofi);
            break;
        case RoomHead::restored:
            // A restored room shows what each friend is doing, but never a category for the owner.
            head.setNow(index == scene->cardCount() ? std::nullopt : category);
            head.setHeadphones(activity == TogetherActivity::lofi);
            break;
        case RoomHead::joined:
            // With no category the head keeps what it has, instead of being cleared as in the
            // other cases. Headphones go on for a lofi room or for a guest who is listening.
            if (category)
                head.setNow(category);
            head.setHeadphones(activity == TogetherActivity::lofi || category == AppCategory::listening);
            break;
        }
    };
}

void ShelfSceneView::roomGuestJoined(int64_t slot)
{
    const auto& members = together()->members();
    // A repeated arrival, a slot off the shelf or a full room is ignored, so the same event may
    // come twice without harm.
    if (!isOwnerTogether() || !isShelfSlot(slot) || contains(members, slot)
        || static_cast<int64_t>(members.size()) >= roomCap)
        return;
    clearCardNote(slot);
    if (m_people->ownerRoom())
        m_people->dropInvited(slot);
    noteRoomMember(slot);
    noteRoomTraffic(slot, true);
    // Counted before join() seats the guest, hence the added one: 3 members give 4.
    const auto count = static_cast<int64_t>(members.size()) + 1;
    // The owner can be seated without a room record; the guest's head is then dressed for the idle
    // activity.
    const TogetherActivity activity
        = m_people->ownerRoom() ? m_people->ownerRoom()->activity : TogetherActivity(TogetherActivity::idle);
    together()->join(slot, TogetherCardView::Occupancy { .count = count, .cap = roomCap },
        roomHeadDressing(RoomHead::joined, activity));
    relayout(true);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
}

void ShelfSceneView::roomGuestLeft(int64_t slot)
{
    const auto& members = together()->members();
    // The owner's own departure is not handled here, and a guest who is not seated is ignored.
    if (slot == cardCount() || !contains(members, slot))
        return;
    // Counted before leave() removes the guest: 4 members give 3.
    const auto count = static_cast<int64_t>(members.size()) - 1;
    together()->leave(slot, TogetherCardView::Occupancy { .count = count, .cap = roomCap });
    noteRoomTraffic(slot, false);
    relayout(true);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
}

void ShelfSceneView::roomInviteDeclined(int64_t slot)
{
    if (!m_people->ownerRoom())
        return;
    // Once off the invited list, the friend can be let in again; while on it, letIn only answers
    // that they were already called.
    m_people->dropInvited(slot);
    clearCardNote(slot);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
}

void ShelfSceneView::receiveRoomKnock(int64_t slot, const std::optional<std::string>& topic)
{
    if (!isShelfSlot(slot) || !isOwnerTogether() || isTogetherMember(slot)
        || (m_people->ownerRoom() && contains(m_people->ownerRoom()->invited, slot)))
        return;
    // One unread knock per friend is enough: further knocks are dropped until the first has been
    // read.
    const auto unread = history()->unread(slot);
    if (std::ranges::any_of(unread, [](const HistoryEntry& entry) { return entry.kind.isRoomKnock(); }))
        return;
    // The topic is the knock's own if it has one, then the room's trimmed topic, then the
    // session's label.
    std::optional<std::string> entryTopic = topic;
    if (!entryTopic) {
        entryTopic
            = m_people->ownerRoom() ? TogetherText::trimmed(m_people->ownerRoom()->topic) : std::nullopt;
        if (!entryTopic)
            entryTopic = togetherSession().activityLabel;
    }
    const HistoryEntry entry = incomingEntry(
        takeEntryIdentity(EntryAuthor::incoming), slot, HistoryEntry::Kind::roomKnock(entryTopic));
    recordIncoming(entry);
    // A silent inbox withholds only the notice; the knock is in the history either way.
    if (!m_people->inboxIsSilent())
        showRoomNotice(m_people->friendDisplayName(slot) + " просится в комнату");
}

void ShelfSceneView::letIn(int64_t slot)
{
    if (!isOwnerTogether()) {
        showRoomNotice("этой комнаты уже нет");
        return;
    }
    if (isTogetherMember(slot)) {
        showRoomNotice(m_people->friendDisplayName(slot) + " уже здесь");
        return;
    }
    if (m_people->ownerRoom() && contains(m_people->ownerRoom()->invited, slot)) {
        showRoomNotice(m_people->friendDisplayName(slot) + " уже позван");
        return;
    }
    // The reasons with a notice of their own are ruled out above, so an empty result here is
    // reported as a full room.
    if (addGuests({ slot }).empty())
        showRoomNotice(fullRoomNotice(static_cast<int64_t>(together()->members().size())));
}

// Returns true only when the knock was handed to onKnockRoom; most refusals explain themselves in
// a notice.
bool ShelfSceneView::knockRoom()
{
    const auto& room = togetherSession().shownRoom;
    if (!room)
        return false;
    if (isOwnerTogether()) {
        showNotice("ты уже в комнате");
        return false;
    }
    if (room->count >= room->cap) {
        showNotice(fullRoomNotice(room->count));
        return false;
    }
    // An unbound knock has nowhere to go. Where the server owns the rooms it can only take a knock on
    // a room it named: friends' pairs carry no id there. The simulation's rooms never have one.
    if (!onKnockRoom || (m_people->serverAuthoritativeTogether() && !room->roomId)) {
        showNotice("в закрытую дверь пока не постучаться");
        return false;
    }
    // Copied because room refers into the session, which the callback may change, while the notice
    // below still needs its words.
    const RemoteRoom knocked = *room;
    onKnockRoom(knocked.roomId);
    showNotice("постучались в «" + OwnerRoomRules::cutWords(roomWords(knocked)) + "»");
    return true;
}

bool ShelfSceneView::enterRoom(bool force)
{
    auto protect = shared_from_this();
    if (!togetherSession().shownRoom)
        return false;
    if (isOwnerTogether()) {
        showNotice("ты уже в комнате");
        return false;
    }
    // A copy, since shownRoom is reset further down and the room's fields are used to the end.
    const RemoteRoom room = *togetherSession().shownRoom;
    // Without force, a closed door turns entering into knocking, and the result is then that of
    // the knock. The full-room check below applies even with force.
    if (!room.openDoor && !force)
        return knockRoom();
    if (room.count >= room.cap) {
        showNotice(fullRoomNotice(room.count));
        return false;
    }
    auto& session = m_togetherSession;
    session.cancelEnd();
    const TogetherActivity activity = room.activity.value_or(TogetherActivity::idle);
    m_people->openOwnerRoom(OwnerRoom { .activity = activity,
        .topic = TogetherText::trimmed(room.label),
        .openDoor = room.openDoor,
        .invited = {} });
    session.shownRoom.reset();
    session.remotePairShown.reset();
    session.startedAt = room.startedAt;
    beginRoomRecord(roomWords(room), room.members);
    // The owner is added to those already there, so a room of 2 is shown as 3, measured against
    // that room's own cap.
    together()->join(cardCount(), TogetherCardView::Occupancy { .count = room.count + 1, .cap = room.cap },
        roomHeadDressing(RoomHead::entered, activity));
    relayout(true);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    demaskGhostIfNeeded();
    if (onJoinRoom)
        onJoinRoom(room.roomId);
    return true;
}

void ShelfSceneView::offerRoomEntry()
{
    // Sets the pair's hover without waiting for the pointer, and the armed offer later takes it
    // back. The weak reference lets it fire harmlessly after the scene is gone.
    setPairHovered(true);
    auto weak = weakSelf();
    m_roomOffer.arm([weak] {
        if (auto scene = weak.lock())
            scene->dropOfferedHover();
    });
}

void ShelfSceneView::dropOfferedHover()
{
    // The offer ends whatever the pointer does; only a room still shown is let go.
    if (!togetherSession().shownRoom || (!m_pairHovered && !hoveredIndex()))
        return;
    // The hover state and all targets are cleared before the tray, actions and hover callbacks
    // run, so these see the hover as ended.
    m_hoveredIndex.reset();
    m_pairHovered = false;
    together()->hoverTarget = 0;
    together()->slideTarget = 0;
    for (auto& card : cards()) {
        card->setHoverTarget(0);
        card->setSlideTarget(0);
    }
    updateHoverTray();
    updateTogetherActions(std::nullopt, true);
    if (!together()->members().empty())
        layoutTogetherCaption(together()->frame().midX(), false);
    followHover();
    fireHoverChange();
}

std::vector<TogetherPickPanel::Guest> ShelfSceneView::roomGuestOptions() const
{
    std::vector<TogetherPickPanel::Guest> options;
    // A bound onSetFriendOnShelf marks a shelf kept by the server, where a slot without a friendId
    // cannot be invited and is skipped.
    const bool serverShelf = static_cast<bool>(onSetFriendOnShelf);
    for (int64_t slot = 0; slot < cardCount(); ++slot) {
        const auto& record = slots()[static_cast<size_t>(slot)];
        if (serverShelf && !record.friendId)
            continue;
        if (isTogetherMember(slot))
            continue;
        if (m_people->isInRemotePair(slot))
            continue;
        // The original slot number is kept, so options may have gaps: with slot 1 seated, 0 and 2
        // can follow each other. Sleeping friends are offered too, marked as not awake.
        options.push_back({ .slot = slot, .name = record.name, .awake = record.alive });
    }
    return options;
}

kit::Point ShelfSceneView::roomSubPanelOrigin(kit::Size size) const
{
    const kit::Rect anchor = together()->isHidden() ? bounds() : together()->frame();
    // Centred on the anchor and kept 4 from either edge. In a scene 800 wide, a panel of 200
    // centred at 760 would start at 660 but is held at 596; centred at 50 it starts at 4. If the
    // panel is too wide for both margins, the right one wins.
    const double x
        = std::min(std::max(anchor.midX() - size.width / 2, 4.0), frame().width() - size.width - 4);
    return { x, popoverY(size.height) };
}

} // namespace vidar
