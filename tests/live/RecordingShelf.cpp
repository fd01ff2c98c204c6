/*
 * Records what is asked of a shelf as lines of text, so that a test can compare a whole sequence
 * of calls at once. Lines come from two sides: the shelf's own methods, and a PeopleRecorder that
 * follow() attaches to a ShelfPeople to turn its change notices into lines of the same record.
 * Arguments too large for a line are kept in separate lists such as applied or newSlots. Received
 * reactions, gestures and bubbles also go into a real HistoryLog, taking their identity from a
 * setPendingDurable() call made just before. Answers the shelf must give, such as acceptsNewSlot,
 * are plain fields.
 */
#include "live/RecordingShelf.h"

#include <algorithm>
#include <cstdio>

namespace test {

using namespace vidar;

namespace {

std::string yesNo(bool value)
{
    return value ? "yes" : "no";
}

// Gives "[0, 2]" for two slots and "[]" for none, in the order of the list, so the order the
// caller passed can be checked.
std::string slots(const std::vector<int64_t>& list)
{
    std::string out = "[";
    for (size_t i = 0; i < list.size(); ++i)
        out += (i ? ", " : "") + std::to_string(list[i]);
    return out + "]";
}

std::string number(std::optional<int64_t> value)
{
    return value ? std::to_string(*value) : "none";
}

// Seconds since 2001 to the millisecond, so that a start time's fraction shows.
std::string date(const std::optional<Date>& value)
{
    if (!value)
        return "none";
    // A start time of 0.5 s after the reference date reads "0.500". Finer fractions are rounded
    // away, so two dates less than a millisecond apart can give the same text.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value->sinceReferenceDate);
    return buffer;
}

} // namespace

std::string RecordingShelf::text(const core::Uuid& id)
{
    return core::uppercaseString(id);
}

std::string RecordingShelf::text(const std::optional<core::Uuid>& id)
{
    return id ? text(*id) : "none";
}

// An unset value reads "none" and an empty string reads as nothing at all, so the two can be told
// apart. A string that is itself "none" looks the same as an unset one.
std::string RecordingShelf::text(const std::optional<std::string>& value)
{
    return value ? *value : "none";
}

std::string RecordingShelf::text(const std::set<int64_t>& set)
{
    // A set iterates in ascending order, so the slots 2 and 0 give "{0, 2}" however they were
    // inserted.
    std::string out = "{";
    for (auto it = set.begin(); it != set.end(); ++it)
        out += (it == set.begin() ? "" : ", ") + std::to_string(*it);
    return out + "}";
}

// Writes the people's changes into the shelf's record, named after the operation that made them.
class RecordingShelf::PeopleRecorder final : public ShelfPeople::Observer {
public:
    // The list friends already present are noted at once, so a removal that is the first change
    // seen can still be named. handles() reads m_people, so that member has to stay declared ahead
    // of m_handles.
    PeopleRecorder(RecordingShelf& shelf, const ShelfPeople& people)
        : m_shelf(shelf)
        , m_people(people)
        , m_handles(handles())
    {
    }

    // Card states arrive slot by slot and are only collected here. Nothing is written until
    // statesApplied() closes the batch.
    void slotStateApplied(int64_t, const CardState& state, bool) override { m_states.push_back(state); }
    void statesApplied(bool) override
    {
        // The size is read before the exchange empties the collected states for the next batch.
        // Three slots give "apply(3)" and one entry of three states in applied; a batch without
        // slots still gives "apply(0)" and an empty entry.
        add("apply(" + std::to_string(m_states.size()) + ")");
        m_shelf.applied.push_back(std::exchange(m_states, {}));
    }
    void friendNowStatusApplied(int64_t slot) override
    {
        // The slot is used as an index without a check, so it must be one the people have. Status
        // and time are looked at separately, and either can read "none" on its own.
        const auto& record = m_people.slots()[static_cast<size_t>(slot)];
        add("applyFriendNowStatus(" + std::to_string(slot) + ", "
            + (record.nowStatus ? record.nowStatus->activity.key : std::string("none")) + ", "
            + (record.nowStatusAt ? core::CallRecord::number(record.nowStatusAt->sinceReferenceDate)
                                  : std::string("none"))
            + ")");
    }
    void friendIdsApplied(const std::vector<int64_t>&) override
    {
        // The notice's own list is ignored. Both the line and the kept entry are read back from
        // the people, so they show the state after the change, and the two numbers are the card
        // count and the length of the circle order.
        add("applyFriendIds(" + std::to_string(m_people.cardCount()) + ", "
            + std::to_string(m_people.circleOrder().size()) + ")");
        m_shelf.friendIds.push_back({ .ids = m_people.friendIds(), .circleOrder = m_people.circleOrder() });
    }
    void presentSlotsChanged() override
    {
        const auto& present = m_people.presentSlots();
        // No set at all reads "none", while a set without slots reads "{}", so the two stay
        // distinct.
        add("setPresentSlots(" + (present ? text(*present) : std::string("none")) + ")");
    }
    void friendAppearanceSet(int64_t slot, bool) override
    {
        add("setFriendAppearance(" + std::to_string(m_people.friendAppearances().at(slot).hairIndex) + ", "
            + std::to_string(slot) + ")");
    }
    void friendAppearanceCleared(int64_t slot) override
    {
        add("clearFriendAppearance(" + std::to_string(slot) + ")");
    }
    void listFriendsReplaced() override
    {
        // The noted handles have to be renewed after every change of the list, or the next removal
        // would be compared with an outdated one.
        add("setListFriends(" + std::to_string(m_people.addedFriends().size()) + ")");
        m_handles = handles();
    }
    void listFriendAdded(int64_t index) override
    {
        add("addListFriend(" + m_people.friendProfileData(index).handle + ")");
        m_handles = handles();
    }
    void listFriendRemoved() override
    {
        // The notice doesn't say who was removed, so the noted handles are compared with the
        // current ones. Counting rather than searching copes with duplicates: from a, b, a to a, b
        // the count of a falls from 2 to 1, and a is named although it is still listed.
        auto now = handles();
        for (const auto& handle : m_handles) {
            if (std::ranges::count(now, handle) < std::ranges::count(m_handles, handle)) {
                add("removeListFriend(" + handle + ")");
                // One notice gives at most one line. Without this a handle listed twice and
                // removed twice would be written for both of its old places.
                break;
            }
        }
        m_handles = std::move(now);
    }
    void listFriendAppearanceChanged(int64_t index) override
    {
        // List friends are numbered after the cards: with 4 cards, index 5 is the second list
        // friend. An index below the card count would wrap round to a huge value, so callers must
        // pass a list friend's index.
        const auto& listed = m_people.addedFriends()[static_cast<size_t>(index - m_people.cardCount())];
        add("setListFriendAppearance(" + text(listed.userId) + ", "
            + std::to_string(listed.appearance ? listed.appearance->hairIndex : -1) + ")");
    }
    void ownerNowStatusChanged() override
    {
        const auto& status = m_people.owner().nowStatus;
        add("applyOwnerNowStatus(" + (status ? status->activity.key : std::string("none")) + ")");
    }
    void ownerDNDChanged() override { add("setOwnerDND(" + yesNo(m_people.owner().dnd) + ")"); }
    void ownerStatusChanged() override { add("setOwnerStatus(" + text(m_people.owner().status) + ")"); }
    void ownerSettingsChanged() override
    {
        add("setNowPrivacy(" + std::string(m_people.owner().settings.nowPrivacy.rawValue()) + ")");
    }
    void ownerTaglineChanged() override { add("setOwnerTagline(" + text(m_people.owner().tagline) + ")"); }
    void ownerIdentityChanged() override { add("setOwnerIdentity(" + text(m_people.owner().name) + ")"); }
    void ownerAppearanceChanged() override
    {
        add("applyOwnerAppearance(" + std::to_string(m_people.owner().appearance.hairIndex) + ")");
    }
    void ownerProfileApplied(const OwnerProfileData&) override
    {
        // Carries the owner's name just as setOwnerIdentity does. The differing operation name is
        // what tells the two notices apart in the record.
        add("applyOwnerProfile(" + text(m_people.owner().name) + ")");
    }
    void remotePairsChanged() override
    {
        add("applyRemotePairs(" + std::to_string(m_people.remotePairs().size()) + ")");
        // The line holds only the number of pairs; the pairs themselves are copied, so later
        // changes don't alter what was recorded.
        m_shelf.remotePairs.push_back(m_people.remotePairs());
    }
    void unlocksChanged() override
    {
        std::string list;
        for (const auto& key : m_people.unlockedKeys())
            list += (list.empty() ? "" : ", ") + key;
        // Keys are joined in the order the people give them, and no keys at all read
        // "setUnlocks({})".
        add("setUnlocks({" + list + "})");
    }
    void friendRequestPending(bool taken) override
    {
        // A request that was not taken reads "requestFriend(kept)" in place of a handle.
        add("requestFriend(" + (taken ? text(m_people.pendingFriendHandle()) : std::string("kept")) + ")");
    }
    void friendRequestEnded(ShelfPeople::FriendRequestEnd end) override
    {
        // Every end other than accepted is written as a decline.
        add(end == ShelfPeople::FriendRequestEnd::accepted ? "friendAccepted()" : "declineFriend()");
    }

private:
    void add(std::string line) { m_shelf.calls.add(std::move(line)); }
    std::vector<std::string> handles() const
    {
        std::vector<std::string> list;
        for (const auto& listed : m_people.addedFriends())
            list.push_back(listed.profile.handle);
        return list;
    }

    RecordingShelf& m_shelf;
    const ShelfPeople& m_people;
    std::vector<CardState> m_states;
    std::vector<std::string> m_handles;
};

// The history's clock returns the same moment for good, so the entries' times don't depend on when
// the test runs. The clock holds its own copy of now and doesn't rely on m_now, which is set after
// the history.
RecordingShelf::RecordingShelf(Date now, std::optional<std::filesystem::path> historyFile)
    : m_history(HistoryLog::create(
        std::move(historyFile), now, [now] { return now; }, core::LogSink {}))
    , m_now(now)
{
}

// The recorder keeps plain references to this shelf and to the people, so both must be there as
// long as it gets notices. The people are also kept here, because acceptTogether() and
// declineTogether() change them.
void RecordingShelf::follow(const std::shared_ptr<ShelfPeople>& people)
{
    m_people = people;
    m_peopleRecorder = std::make_shared<PeopleRecorder>(*this, *people);
    people->addObserver(m_peopleRecorder);
}

void RecordingShelf::closeInvitePanel()
{
    calls.add("closeInvitePanel()");
}

void RecordingShelf::closeInviteJoin()
{
    calls.add("closeInviteJoin()");
}

void RecordingShelf::setPendingDurable(
    const core::Uuid& id, std::optional<int64_t> seq, std::optional<core::Uuid> friendUserId)
{
    calls.add("setPendingDurable(" + text(id) + ", " + number(seq) + ", " + text(friendUserId) + ")");
    // Held until the next received item takes it. A second call before that replaces the first,
    // whose id then reaches no entry.
    m_pendingDurable = ShelfSceneView::PendingDurable { .id = id, .seq = seq, .friendUserId = friendUserId };
}

void RecordingShelf::recordReceived(
    int64_t slot, HistoryEntry::Kind kind, std::optional<std::string> gestureRaw)
{
    // Taken and cleared in one step, so an announced event names one entry only. A following item
    // without its own setPendingDurable() gets a random id, no seq and no friend id instead of
    // repeating the last ones.
    auto durable = std::exchange(m_pendingDurable, std::nullopt);
    m_history->append(HistoryEntry {
        .id = durable ? durable->id : core::randomUuid(),
        .ts = m_now,
        .friendIndex = slot,
        .name = {},
        .mine = false,
        .readAt = std::nullopt,
        .kind = std::move(kind),
        .friendUserId = durable ? durable->friendUserId : std::nullopt,
        .seq = durable ? durable->seq : std::nullopt,
        .gestureRaw = std::move(gestureRaw),
        .performed = true,
    });
}

void RecordingShelf::receiveReaction(int64_t slot, const std::string& emoji)
{
    calls.add("receiveReaction(" + std::to_string(slot) + ", " + emoji + ")");
    recordReceived(slot, HistoryEntry::Kind::reaction(emoji), std::nullopt);
}

void RecordingShelf::receiveGesture(int64_t slot, PingGesture gesture)
{
    calls.add("receiveGesture(" + std::to_string(slot) + ", " + std::string(gesture.rawValue()) + ")");
    // The raw value goes both into the line and into the entry, next to the emoji and the Russian
    // label that make up the entry's kind.
    recordReceived(slot,
        HistoryEntry::Kind::gesture(std::string(gesture.emoji()), std::string(gesture.labelRU())),
        std::string(gesture.rawValue()));
}

void RecordingShelf::receiveBubble(int64_t slot, const std::string& message)
{
    calls.add("receiveBubble(" + std::to_string(slot) + ", " + message + ")");
    recordReceived(slot, HistoryEntry::Kind::bubble(message), std::nullopt);
}

void RecordingShelf::receiveAppeared(int64_t slot)
{
    calls.add("receiveAppeared(" + std::to_string(slot) + ")");
    recordReceived(slot, HistoryEntry::Kind::appeared(), std::nullopt);
}

void RecordingShelf::ingestDurableEvent(const core::Uuid& id, std::optional<int64_t> seq,
    std::optional<int64_t> slot, std::optional<core::Uuid> friendUserId, const std::string& who, bool mine,
    std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind, std::optional<std::string> gestureRaw)
{
    // The kind's name has to be read before kind is moved into the entry below. The event brings
    // its own id and time, so a waiting setPendingDurable() is left for the next received item.
    calls.add("ingestDurableEvent(" + text(id) + ", " + number(seq) + ", " + number(slot) + ", "
        + std::string(kind.caseName()) + ")");
    m_history->append(HistoryEntry {
        .id = id,
        .ts = ts,
        .friendIndex = slot.value_or(-1),
        .name = who,
        .mine = mine,
        .readAt = readAt,
        .kind = std::move(kind),
        .friendUserId = friendUserId,
        .seq = seq,
        .gestureRaw = std::move(gestureRaw),
        .performed = false,
    });
}

void RecordingShelf::ingestStatusChange(const core::Uuid& id, std::optional<int64_t> seq,
    std::optional<int64_t> slot, std::optional<core::Uuid> friendUserId, const std::string& who,
    std::optional<Date> readAt, Date ts, HistoryEntry::Kind kind)
{
    calls.add("ingestStatusChange(" + text(id) + ", " + number(seq) + ", " + number(slot) + ")");
    // Stored as another person's entry, since this call has no parameter for mine, and without a
    // raw gesture.
    m_history->append(HistoryEntry {
        .id = id,
        .ts = ts,
        .friendIndex = slot.value_or(-1),
        .name = who,
        .mine = false,
        .readAt = readAt,
        .kind = std::move(kind),
        .friendUserId = friendUserId,
        .seq = seq,
        .gestureRaw = std::nullopt,
        .performed = false,
    });
}

void RecordingShelf::clearSentLane(int64_t slot)
{
    calls.add("clearSentLane(" + std::to_string(slot) + ")");
}

bool RecordingShelf::showNewSlot(
    const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind kind, Date at, bool quiet)
{
    // The line is built first, while kind still holds its value. It leaves out the event id and
    // the time, which can be checked in newSlots.
    calls.add(
        "showNewSlot(" + text(userId) + ", " + std::string(kind.caseName()) + ", " + yesNo(quiet) + ")");
    newSlots.push_back(
        { .userId = userId, .eventId = eventId, .kind = std::move(kind), .at = at, .quiet = quiet });
    // The call is recorded whether or not the slot is accepted; the test chooses the answer
    // beforehand.
    return acceptsNewSlot;
}

void RecordingShelf::setWaitingForInvite(bool waiting, const std::optional<std::string>& who)
{
    calls.add("setWaitingForInvite(" + yesNo(waiting) + ", " + text(who) + ")");
}

void RecordingShelf::showCreatedInvite(
    const std::string& url, const std::string& code, const std::string& scope)
{
    calls.add("showCreatedInvite(" + url + ", " + code + ", " + scope + ")");
}

void RecordingShelf::showInviteJoinError(const std::string& message)
{
    calls.add("showInviteJoinError(" + message + ")");
}

void RecordingShelf::showInviteScreen(
    const std::string& who, const OwnerAppearance&, const std::string& scope)
{
    // The appearance is left out of the record, so a test can't see which one was passed.
    calls.add("showInviteScreen(" + who + ", " + scope + ")");
}

// The in-room calls leave a line only. Unlike the receive calls above they add nothing to the
// history and don't use up a waiting setPendingDurable().
void RecordingShelf::receiveInRoomReaction(int64_t from, const std::string& emoji)
{
    calls.add("receiveInRoomReaction(" + std::to_string(from) + ", " + emoji + ")");
}

void RecordingShelf::receiveInRoomGesture(int64_t from, PingGesture gesture)
{
    calls.add("receiveInRoomGesture(" + std::to_string(from) + ", " + std::string(gesture.rawValue()) + ")");
}

void RecordingShelf::receiveInRoomBubble(int64_t from, const std::string& message)
{
    calls.add("receiveInRoomBubble(" + std::to_string(from) + ", " + message + ")");
}

void RecordingShelf::showNotice(const std::string& notice)
{
    calls.add("showNotice(" + notice + ")");
    // Kept without the call's wrapping as well, so the notices can be checked apart from other
    // calls.
    notices.push_back(notice);
}

void RecordingShelf::announceListFriend(const std::string& handle)
{
    calls.add("announceListFriend(" + handle + ")");
}

void RecordingShelf::receiveFriendInvite(const ShelfSceneView::IncomingInvite& invite)
{
    calls.add("receiveFriendInvite(" + std::to_string(invite.id) + ", " + invite.handle + ")");
    incomingInvites.push_back(invite);
}

void RecordingShelf::declineIncomingFriend(int64_t id)
{
    // Written before the callback runs, so whatever the callback causes comes later in the record.
    calls.add("declineIncomingFriend(" + std::to_string(id) + ")");
    // As the real shelf does, the decline is reported through the owner's callback.
    if (onDeclineFriendRequest)
        onDeclineFriendRequest(id);
}

void RecordingShelf::setFriendCandidates(const std::vector<ShelfSceneView::FriendCandidate>& found)
{
    // Only the number of candidates goes into the line. Each result is kept in full, an empty one
    // included, so successive searches can be compared.
    calls.add("setFriendCandidates(" + std::to_string(found.size()) + ")");
    candidates.push_back(found);
}

void RecordingShelf::receiveTogetherInvite(int64_t from, TogetherActivity activity)
{
    calls.add(
        "receiveTogetherInvite(" + std::to_string(from) + ", " + std::string(activity.rawValue()) + ")");
}

void RecordingShelf::acceptTogether(
    int64_t friendSlot, TogetherActivity activity, std::optional<Date> startedAt)
{
    calls.add("acceptTogether(" + std::to_string(friendSlot) + ", " + std::string(activity.rawValue()) + ", "
        + date(startedAt) + ")");
    // The shelf takes the owner's waiting request away whatever friend it was for.
    if (m_people)
        m_people->takePendingInvite();
}

void RecordingShelf::declineTogether(int64_t friendSlot)
{
    calls.add("declineTogether(" + std::to_string(friendSlot) + ")");
    // Passes the slot, unlike acceptTogether(), so the decline is tied to this friend's request.
    if (m_people)
        m_people->takePendingInvite(friendSlot);
}

void RecordingShelf::clearIncomingTogether(int64_t from)
{
    calls.add("clearIncomingTogether(" + std::to_string(from) + ")");
}

void RecordingShelf::roomGuestJoined(int64_t slot)
{
    calls.add("roomGuestJoined(" + std::to_string(slot) + ")");
}

void RecordingShelf::roomGuestLeft(int64_t slot)
{
    calls.add("roomGuestLeft(" + std::to_string(slot) + ")");
}

void RecordingShelf::endTogether()
{
    calls.add("endTogether()");
}

void RecordingShelf::receiveRoomKnock(int64_t from, const std::optional<std::string>& topic)
{
    calls.add("receiveRoomKnock(" + std::to_string(from) + ", " + text(topic) + ")");
}

bool RecordingShelf::restoreOwnerRoom(TogetherActivity activity, const std::optional<std::string>& topic,
    bool openDoor, const std::vector<int64_t>& members, const std::vector<int64_t>& invited,
    std::optional<Date> startedAt)
{
    // Topic and start time read "none" when unset, and the two slot lists are written one after
    // the other, members first: "[0, 2], []" means two members and nobody invited.
    calls.add("restoreOwnerRoom(" + std::string(activity.rawValue()) + ", " + text(topic) + ", "
        + yesNo(openDoor) + ", " + slots(members) + ", " + slots(invited) + ", " + date(startedAt) + ")");
    // The answer is set by the test and doesn't depend on the arguments, so both outcomes can be
    // tried with the same room.
    return restoresOwnerRoom;
}

} // namespace test
