/*
 * Answers questions about a person by friend index, which covers two sources: cards come first,
 * and from m_cardCount on the index points into m_addedFriends. Most methods ask listed for a list
 * entry and otherwise read one field of the card's record through slotValue. Its result is an
 * optional, so a field that is itself optional needs two checks. Identities tie an index to a
 * person, so that somebody can be found again after indices have shifted.
 */
#include "model/HistoryLog.h"
#include "model/ShelfPeople.h"

#include <algorithm>

// The small questions every shelf feature asks about a friend index: asleep, at the computer, alive,
// the name, the profile and the lines that say what the friend is doing; and which unread moments
// belong to nobody on the shelf.

namespace vidar {

namespace {
constexpr size_t kMaxMutuals = 3;
} // namespace

// The pointer goes into the vector, so it must not be kept across a change to the list. With 3
// cards and 2 entries, index 4 gives position 1, while 2 and 5 give null.
const ShelfPeople::AddedFriend* ShelfPeople::listed(int64_t index) const
{
    const int64_t position = index - m_cardCount;
    if (position < 0 || position >= static_cast<int64_t>(m_addedFriends.size()))
        return nullptr;
    return &m_addedFriends[static_cast<size_t>(position)];
}

bool ShelfPeople::friendSleeping(int64_t index) const
{
    // List entries carry no night flag, so they are never asleep by this test, although
    // friendRosterLine shows one that is not alive as sleeping.
    if (listed(index))
        return false;
    const auto night = slotValue(&SlotRecord::night, index);
    return night && *night;
}

bool ShelfPeople::friendIsAtTheMac(int64_t index) const
{
    // Night is checked before dim, so a sleeping card is away whatever its dim value says.
    if (isShelfSlot(index)) {
        if (const auto night = slotValue(&SlotRecord::night, index); night && *night)
            return false;
    }
    if (const auto* friend_ = listed(index))
        return friend_->alive;
    const auto dim = slotValue(&SlotRecord::dim, index);
    // A missing dim value counts as present, whereas friendAlive treats a missing value as false.
    return !dim || *dim <= 0;
}

bool ShelfPeople::friendAlive(int64_t index) const
{
    if (const auto* friend_ = listed(index))
        return friend_->alive;
    if (index >= m_cardCount)
        return false;
    const auto alive = slotValue(&SlotRecord::alive, index);
    return alive && *alive;
}

std::string ShelfPeople::friendDisplayName(int64_t index) const
{
    if (const auto* friend_ = listed(index))
        return friend_->name;
    if (index < m_cardCount) {
        if (const auto name = slotValue(&SlotRecord::name, index))
            return *name;
    }
    return {};
}

bool ShelfPeople::isBotFriend(int64_t index) const
{
    if (isShelfSlot(index)) {
        const auto bot = slotValue(&SlotRecord::isBot, index);
        return bot && *bot;
    }
    const auto* friend_ = listed(index);
    return friend_ && friend_->isBot;
}

FriendProfile ShelfPeople::friendProfileData(int64_t index) const
{
    if (index >= m_cardCount) {
        if (const auto* friend_ = listed(index))
            return friend_->profile;
    }
    if (const auto profile = slotValue(&SlotRecord::profile, index))
        return *profile;
    // Callers get a profile in every case; an empty handle marks that no person was found.
    return FriendProfile { .handle = "" };
}

std::optional<std::string> ShelfPeople::friendNowLine(int64_t index) const
{
    // The outer optional says whether there is a value for this index, the inner one whether a
    // now-status is set. Without the outer value the answer is none; without the inner one, or
    // without a full line, the plain status is used.
    const auto status = slotValue(&SlotRecord::nowStatus, index);
    if (!status)
        return std::nullopt;
    if (*status) {
        if (auto line = (*status)->fullLine())
            return line;
    }
    if (const auto plain = slotValue(&SlotRecord::status, index))
        return *plain;
    return std::nullopt;
}

std::string ShelfPeople::friendRosterLine(int64_t index) const
{
    if (const auto* friend_ = listed(index))
        return friend_->alive ? friend_->nowText : "спит";
    // The first source that has something wins: night, the status text, the app category, then
    // music. An empty status text is passed over rather than shown as a blank line.
    if (const auto night = slotValue(&SlotRecord::night, index); night && *night)
        return "спит";
    if (const auto status = slotValue(&SlotRecord::status, index); status && *status && !(*status)->empty())
        return **status;
    const auto now = slotValue(&SlotRecord::now, index);
    if (now && *now) {
        switch (**now) {
        case AppCategory::coding:
            return "код";
        case AppCategory::drawing:
            return "рисует";
        case AppCategory::gaming:
            return "игра";
        case AppCategory::listening:
            return "музыка";
        case AppCategory::neutral:
            break;
        }
    }
    // Reached when there is no category or it is neutral; with no music either, the friend is
    // simply shown as present.
    const auto music = slotValue(&SlotRecord::music, index);
    return music && *music ? "lo-fi" : "на месте";
}

std::optional<NowCatalog::AvailabilityFamily> ShelfPeople::availabilityFamily(int64_t index) const
{
    const auto status = slotValue(&SlotRecord::nowStatus, index);
    if (!status || !*status || !(*status)->availability)
        return std::nullopt;
    const auto family = NowCatalog::availabilityFamily((*status)->availability->key);
    // Someone away from the computer shows no family, even if the stored availability still names
    // one.
    if (!family || !friendIsAtTheMac(index))
        return std::nullopt;
    return family;
}

std::vector<int64_t> ShelfPeople::mutuals(int64_t index) const
{
    std::vector<int64_t> result;
    for (const int64_t slot : occupiedSlots()) {
        // The person asked about is left out before the limit applies. If slots 0 to 4 come back
        // in order, index 1 gets 0, 2 and 3, and a list friend, who matches no slot, gets 0, 1 and
        // 2.
        if (slot == index)
            continue;
        if (result.size() == kMaxMutuals)
            break;
        result.push_back(slot);
    }
    return result;
}

std::optional<FriendIdentity> ShelfPeople::friendIdentity(int64_t index) const
{
    if (isShelfSlot(index)) {
        // The user identifier is preferred because it follows the person between seats. The slot
        // number is the fallback on a card.
        if (const auto& id = m_slots[static_cast<size_t>(index)].friendId)
            return FriendIdentity { .userId = *id };
        return FriendIdentity { .slot = index };
    }
    const auto* friend_ = listed(index);
    if (!friend_)
        return std::nullopt;
    if (friend_->userId)
        return FriendIdentity { .userId = *friend_->userId };
    // The handle is used instead of the index, which shifts when an earlier entry is removed.
    return FriendIdentity { .handle = friend_->profile.handle };
}

std::optional<int64_t> ShelfPeople::indexOfFriend(const FriendIdentity& identity) const
{
    // Cards are searched before the list. Identities match only in the same form, so one made from
    // a handle no longer matches once that entry has a user identifier.
    for (int64_t index = 0; index < friendCount(); ++index) {
        if (friendIdentity(index) == identity)
            return index;
    }
    return std::nullopt;
}

std::vector<HistoryEntry> ShelfPeople::unreadOutside(
    const HistoryLog& history, std::optional<core::Uuid> shownEvent) const
{
    auto entries = history.unread(occupiedSlots());
    // Drops the entry already being shown and those of seated people. An entry without a user
    // identifier cannot be matched to a seat and stays.
    std::erase_if(entries, [&](const HistoryEntry& entry) {
        if (shownEvent && *shownEvent == entry.id)
            return true;
        // An entry of someone seated on the shelf belongs to that card, whatever slot it was written for.
        return entry.friendUserId && seatOf(*entry.friendUserId);
    });
    return entries;
}

} // namespace vidar
