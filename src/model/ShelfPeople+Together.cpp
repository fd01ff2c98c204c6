/*
 * Holds the shared-activity state. The remote pairs and unlocked keys are compared first and
 * announced only when they differ. The pending invite and the owner's room change without any
 * notification, so the calling code has to act on the returned values. A friend request is
 * announced at every call, both when asked for and when ended.
 */
#include "model/ShelfPeople.h"

#include <algorithm>

// The together state the drivers change: the friends' pairs and rooms the server lists, the owner's
// outgoing request and own room, the unlocked activities; and the owner's pending friend request.

namespace vidar {

std::vector<RemoteRoom> ShelfPeople::sortedPairs(std::vector<RemoteRoom> pairs)
{
    // Newest start first, then the larger a(), then the larger b(). This makes the order depend on
    // the rooms rather than on how they arrived.
    std::ranges::stable_sort(pairs, [](const RemoteRoom& x, const RemoteRoom& y) {
        if (x.startedAt != y.startedAt)
            return x.startedAt > y.startedAt;
        if (x.a() != y.a())
            return x.a() > y.a();
        return x.b() > y.b();
    });
    return pairs;
}

void ShelfPeople::applyRemotePairs(const std::vector<RemoteRoom>& pairs)
{
    // Sorting before the comparison keeps a merely reordered list from causing a notification.
    auto sorted = sortedPairs(pairs);
    if (sorted == m_remotePairs)
        return;
    m_remotePairs = std::move(sorted);
    notify(&Observer::remotePairsChanged);
}

std::optional<RemoteRoom> ShelfPeople::firstPresentPair() const
{
    const auto present = [&](int64_t member) { return isPresent(member); };
    // Because the list is sorted, the first match is the most recently started one.
    const auto found = std::ranges::find_if(
        m_remotePairs, [&](const RemoteRoom& room) { return std::ranges::all_of(room.members, present); });
    if (found == m_remotePairs.end())
        return std::nullopt;
    return *found;
}

bool ShelfPeople::isInRemotePair(int64_t index) const
{
    // Of a friends' pair only its two people count; further members of a room are not asked for.
    return std::ranges::any_of(m_remotePairs, [&](const RemoteRoom& pair) {
        // The emptiness check comes first so that a() and b() are read only from a room with
        // members.
        return !pair.members.empty() && (pair.a() == index || pair.b() == index);
    });
}

bool ShelfPeople::setPendingInvite(PendingInvite invite)
{
    // An earlier invite is kept until it is taken; false tells the caller that the new one was not
    // stored.
    if (m_pendingInvite)
        return false;
    m_pendingInvite = std::move(invite);
    return true;
}

std::optional<PendingInvite> ShelfPeople::takePendingInvite(std::optional<int64_t> friendIndex)
{
    // Without an index any pending invite is taken; with one, an invite to somebody else stays in
    // place.
    if (!m_pendingInvite || (friendIndex && m_pendingInvite->friendIndex != *friendIndex))
        return std::nullopt;
    // Reading and clearing in one step means that an invite can be taken only once.
    return std::exchange(m_pendingInvite, std::nullopt);
}

std::optional<OwnerRoom> ShelfPeople::closeOwnerRoom()
{
    return std::exchange(m_ownerRoom, std::nullopt);
}

void ShelfPeople::addInvited(const std::vector<int64_t>& guests)
{
    if (m_ownerRoom)
        m_ownerRoom->invited.insert(m_ownerRoom->invited.end(), guests.begin(), guests.end());
}

void ShelfPeople::dropInvited(int64_t slot)
{
    // Removes every occurrence, so a guest appended twice by addInvited is gone after one call.
    if (m_ownerRoom)
        std::erase(m_ownerRoom->invited, slot);
}

void ShelfPeople::setUnlocks(const std::set<std::string>& keys)
{
    if (keys == m_unlockedKeys)
        return;
    m_unlockedKeys = keys;
    notify(&Observer::unlocksChanged);
}

void ShelfPeople::unlock(const std::string& key)
{
    // The key is added to a copy because setUnlocks compares with the stored set; inserting
    // directly would make both equal and suppress the notification.
    auto keys = m_unlockedKeys;
    keys.insert(key);
    setUnlocks(keys);
}

void ShelfPeople::requestFriend(const std::string& handle)
{
    // While one request is pending its handle is kept, and observers learn from false that this
    // call did not take the place.
    const bool taken = !m_pendingFriendHandle;
    if (taken)
        m_pendingFriendHandle = handle;
    notify(&Observer::friendRequestPending, taken);
}

void ShelfPeople::endFriendRequest(FriendRequestEnd end)
{
    // Cleared before the notification, so an observer can already start the next request.
    m_pendingFriendHandle.reset();
    notify(&Observer::friendRequestEnded, end);
}

} // namespace vidar
