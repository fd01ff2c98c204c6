#include "live/RecordingShelf.h"

#include <cstdio>

namespace test {

using namespace vidar;

namespace {

std::string yesNo(bool value)
{
    return value ? "yes" : "no";
}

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

std::string RecordingShelf::text(const std::optional<std::string>& value)
{
    return value ? *value : "none";
}

std::string RecordingShelf::text(const std::set<int64_t>& set)
{
    std::string out = "{";
    for (auto it = set.begin(); it != set.end(); ++it)
        out += (it == set.begin() ? "" : ", ") + std::to_string(*it);
    return out + "}";
}

RecordingShelf::RecordingShelf(Date now, std::optional<std::filesystem::path> historyFile)
    : m_history(HistoryLog::create(
        std::move(historyFile), now, [now] { return now; }, core::LogSink {}))
    , m_now(now)
{
}

void RecordingShelf::setPresentSlots(std::optional<std::set<int64_t>> present)
{
    calls.add("setPresentSlots(" + (present ? text(*present) : std::string("none")) + ")");
    m_presentSlots = std::move(present);
}

void RecordingShelf::applyFriendIds(
    const std::vector<std::optional<core::Uuid>>& ids, const std::vector<core::Uuid>& circleOrder)
{
    calls.add(
        "applyFriendIds(" + std::to_string(ids.size()) + ", " + std::to_string(circleOrder.size()) + ")");
    friendIds.push_back({ .ids = ids, .circleOrder = circleOrder });
}

void RecordingShelf::closeInvitePanel()
{
    calls.add("closeInvitePanel()");
}

void RecordingShelf::closeInviteJoin()
{
    calls.add("closeInviteJoin()");
}

void RecordingShelf::setServerAuthoritativeFriends(bool on)
{
    calls.add("setServerAuthoritativeFriends(" + yesNo(on) + ")");
    serverAuthoritativeFriends = on;
}

void RecordingShelf::apply(const std::vector<CardState>& states)
{
    calls.add("apply(" + std::to_string(states.size()) + ")");
    applied.push_back(states);
}

void RecordingShelf::applyOwnerProfile(const OwnerProfileData& profile)
{
    calls.add("applyOwnerProfile(" + text(profile.name) + ")");
    ownerProfiles.push_back(profile);
    name = profile.name;
    appearance = profile.appearance;
}

void RecordingShelf::applyOwnerAppearance(const OwnerAppearance& look)
{
    calls.add("applyOwnerAppearance(" + std::to_string(look.hairIndex) + ")");
    appearance = look;
}

void RecordingShelf::setOwnerStatus(const std::optional<std::string>& status)
{
    calls.add("setOwnerStatus(" + text(status) + ")");
}

void RecordingShelf::setOwnerDND(bool on)
{
    calls.add("setOwnerDND(" + yesNo(on) + ")");
}

void RecordingShelf::setNowPrivacy(AppSettings::NowPrivacy privacy)
{
    calls.add("setNowPrivacy(" + std::string(privacy.rawValue()) + ")");
}

void RecordingShelf::setUnlocks(const std::set<std::string>& keys)
{
    std::string list;
    for (const auto& key : keys)
        list += (list.empty() ? "" : ", ") + key;
    calls.add("setUnlocks({" + list + "})");
}

void RecordingShelf::unlock(const std::string& key)
{
    calls.add("unlock(" + key + ")");
}

void RecordingShelf::setPendingDurable(
    const core::Uuid& id, std::optional<int64_t> seq, std::optional<core::Uuid> friendUserId)
{
    calls.add("setPendingDurable(" + text(id) + ", " + number(seq) + ", " + text(friendUserId) + ")");
    m_pendingDurable = ShelfSceneView::PendingDurable { .id = id, .seq = seq, .friendUserId = friendUserId };
}

void RecordingShelf::recordReceived(
    int64_t slot, HistoryEntry::Kind kind, std::optional<std::string> gestureRaw)
{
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

void RecordingShelf::applyFriendNowStatus(
    int64_t slot, std::optional<OwnerNowStatus> status, std::optional<Date> at)
{
    calls.add("applyFriendNowStatus(" + std::to_string(slot) + ", "
        + (status ? status->activity.key : std::string("none")) + ", "
        + (at ? core::CallRecord::number(at->sinceReferenceDate) : std::string("none")) + ")");
}

void RecordingShelf::clearSentLane(int64_t slot)
{
    calls.add("clearSentLane(" + std::to_string(slot) + ")");
}

bool RecordingShelf::showNewSlot(
    const core::Uuid& userId, std::optional<core::Uuid> eventId, HistoryEntry::Kind kind, Date at, bool quiet)
{
    calls.add(
        "showNewSlot(" + text(userId) + ", " + std::string(kind.caseName()) + ", " + yesNo(quiet) + ")");
    newSlots.push_back(
        { .userId = userId, .eventId = eventId, .kind = std::move(kind), .at = at, .quiet = quiet });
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
    calls.add("showInviteScreen(" + who + ", " + scope + ")");
}

void RecordingShelf::applyRemotePairs(const std::vector<RemoteRoom>& pairs)
{
    calls.add("applyRemotePairs(" + std::to_string(pairs.size()) + ")");
    remotePairs.push_back(pairs);
}

void RecordingShelf::setServerAuthoritativeTogether(bool on)
{
    calls.add("setServerAuthoritativeTogether(" + yesNo(on) + ")");
    serverAuthoritativeTogether = on;
}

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
    notices.push_back(notice);
}

void RecordingShelf::setFriendProfiles(const std::vector<ShelfSceneView::FriendProfile>& profiles)
{
    calls.add("setFriendProfiles(" + std::to_string(profiles.size()) + ")");
    friendProfiles.push_back(profiles);
}

void RecordingShelf::setFriendAppearance(const OwnerAppearance& look, int64_t slot)
{
    calls.add("setFriendAppearance(" + std::to_string(look.hairIndex) + ", " + std::to_string(slot) + ")");
}

void RecordingShelf::clearFriendAppearance(int64_t slot)
{
    calls.add("clearFriendAppearance(" + std::to_string(slot) + ")");
}

void RecordingShelf::setListFriendAppearance(const core::Uuid& userId, const OwnerAppearance& look)
{
    calls.add("setListFriendAppearance(" + text(userId) + ", " + std::to_string(look.hairIndex) + ")");
}

std::vector<std::string> RecordingShelf::setListFriends(
    const std::vector<ShelfSceneView::AddedFriendInput>& inputs)
{
    calls.add("setListFriends(" + std::to_string(inputs.size()) + ")");
    listFriendInputs.push_back(inputs);
    std::vector<std::string> fresh;
    std::vector<std::string> handles;
    for (const auto& input : inputs) {
        if (std::ranges::find(m_listHandles, input.handle) == m_listHandles.end())
            fresh.push_back(input.handle);
        handles.push_back(input.handle);
    }
    m_listHandles = std::move(handles);
    return fresh;
}

void RecordingShelf::announceListFriend(const std::string& handle)
{
    calls.add("announceListFriend(" + handle + ")");
}

void RecordingShelf::removeListFriend(const std::string& handle)
{
    calls.add("removeListFriend(" + handle + ")");
    std::erase(m_listHandles, handle);
}

void RecordingShelf::receiveFriendInvite(const ShelfSceneView::IncomingInvite& invite)
{
    calls.add("receiveFriendInvite(" + std::to_string(invite.id) + ", " + invite.handle + ")");
    incomingInvites.push_back(invite);
}

void RecordingShelf::declineIncomingFriend(int64_t id)
{
    calls.add("declineIncomingFriend(" + std::to_string(id) + ")");
    // As the real shelf does, the decline is reported through the owner's callback.
    if (onDeclineFriendRequest)
        onDeclineFriendRequest(id);
}

void RecordingShelf::requestFriend(const std::string& handle)
{
    calls.add("requestFriend(" + handle + ")");
}

void RecordingShelf::clearFriendPending()
{
    calls.add("clearFriendPending()");
}

void RecordingShelf::declineFriend()
{
    calls.add("declineFriend()");
}

void RecordingShelf::setFriendCandidates(const std::vector<ShelfSceneView::FriendCandidate>& found)
{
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
    pending.reset();
}

void RecordingShelf::declineTogether(int64_t friendSlot)
{
    calls.add("declineTogether(" + std::to_string(friendSlot) + ")");
    if (pending && pending->friendIndex == friendSlot)
        pending.reset();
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
    calls.add("restoreOwnerRoom(" + std::string(activity.rawValue()) + ", " + text(topic) + ", "
        + yesNo(openDoor) + ", " + slots(members) + ", " + slots(invited) + ", " + date(startedAt) + ")");
    return restoresOwnerRoom;
}

} // namespace test
