/*
 * Keeps m_addedFriends, the people who follow the cards in the friend numbering: the entry at
 * position p has index m_cardCount + p. The whole list can be replaced, or single entries added,
 * removed or given a look. Each change is stored before observers are notified, so they read the
 * new state, and calls that change nothing stay silent. Lookups by handle or user identifier take
 * the first match.
 */
#include "model/ShelfPeople.h"

#include <algorithm>
#include <cstdio>

// The friends beyond the cards: the list the roster replaces, the friend who joins it without a server,
// removals and looks, and the identifier of a friend known only by handle.

namespace vidar {

namespace {

// Entries are the same for the shelf when everything shown or looked up by is the same; the look
// travels by user identifier and the bot flag alone is not worth a reload.
bool sameListFriend(const ShelfPeople::AddedFriend& a, const ShelfPeople::AddedFriend& b)
{
    // When only a field left out here differs, setListFriends keeps the old list, so a newly shown
    // field has to join this comparison.
    return a.profile.handle == b.profile.handle && a.name == b.name && a.presetStep == b.presetStep
        && a.nowText == b.nowText && a.alive == b.alive && a.profile.tagline == b.profile.tagline
        && a.profile.tags == b.profile.tags && a.userId == b.userId;
}

} // namespace

// Returns the handles that were not listed before, in input order. On an empty list that is every
// handle passed in.
std::vector<std::string> ShelfPeople::setListFriends(const std::vector<AddedFriendInput>& inputs)
{
    // The old handles are collected before the list is replaced further down; afterwards nothing
    // would count as new.
    std::set<std::string> known;
    for (const auto& listed : m_addedFriends)
        known.insert(listed.profile.handle);
    std::vector<std::string> fresh;
    for (const auto& input : inputs) {
        if (!known.contains(input.handle))
            fresh.push_back(input.handle);
    }

    // The inputs are turned into entries without a look of their own, so known looks are carried
    // over by user identifier. An entry without an identifier starts without a look.
    std::map<core::Uuid, OwnerAppearance> looks;
    for (const auto& listed : m_addedFriends) {
        if (listed.userId && listed.appearance)
            looks.try_emplace(*listed.userId, *listed.appearance);
    }

    std::vector<AddedFriend> next;
    next.reserve(inputs.size());
    for (const auto& input : inputs) {
        std::optional<OwnerAppearance> look;
        if (input.userId) {
            if (const auto found = looks.find(*input.userId); found != looks.end())
                look = found->second;
        }
        next.push_back(AddedFriend {
            .name = input.name,
            .profile = FriendProfile { .handle = input.handle, .tagline = input.tagline, .tags = input.tags },
            .presetStep = input.presetStep,
            .nowText = input.nowText,
            .alive = input.alive,
            .userId = input.userId,
            .appearance = std::move(look),
            .isBot = input.isBot,
        });
    }

    // The comparison covers length and order, so a mere reordering counts as a change. Equal lists
    // have the same handles, which means fresh is empty here.
    if (std::ranges::equal(next, m_addedFriends, sameListFriend))
        return fresh;
    m_addedFriends = std::move(next);
    notify(&Observer::listFriendsReplaced);
    return fresh;
}

int64_t ShelfPeople::addListFriend(AddedFriend listed)
{
    // The count has to be read before the append, because it is the index the new friend receives.
    const int64_t index = friendCount();
    m_addedFriends.push_back(std::move(listed));
    notify(&Observer::listFriendAdded, index);
    return index;
}

bool ShelfPeople::removeListFriend(const std::string& handle)
{
    const auto found = std::ranges::find_if(
        m_addedFriends, [&](const AddedFriend& listed) { return listed.profile.handle == handle; });
    if (found == m_addedFriends.end())
        return false;
    // Later entries move down by one. With 3 cards, removing index 4 turns the friend at 5 into 4,
    // so indices held from before no longer fit.
    m_addedFriends.erase(found);
    notify(&Observer::listFriendRemoved);
    return true;
}

void ShelfPeople::setListFriendAppearance(const core::Uuid& userId, const OwnerAppearance& appearance)
{
    const auto found = std::ranges::find_if(
        m_addedFriends, [&](const AddedFriend& listed) { return listed.userId == userId; });
    // The end check must come first, as found may only be dereferenced when an entry matched. An
    // entry without a user identifier never equals the one asked for.
    if (found == m_addedFriends.end() || found->appearance == appearance)
        return;
    found->appearance = appearance;
    notify(&Observer::listFriendAppearanceChanged, m_cardCount + (found - m_addedFriends.begin()));
}

std::optional<int64_t> ShelfPeople::addedFriendIndex(const core::Uuid& userId) const
{
    const auto found = std::ranges::find_if(
        m_addedFriends, [&](const AddedFriend& listed) { return listed.userId == userId; });
    if (found == m_addedFriends.end())
        return std::nullopt;
    // With 3 cards, the entry at position 2 has index 5. listed performs the reverse step.
    return m_cardCount + (found - m_addedFriends.begin());
}

std::optional<int64_t> ShelfPeople::listFriendIndex(const std::string& handle) const
{
    const auto found = std::ranges::find_if(
        m_addedFriends, [&](const AddedFriend& listed) { return listed.profile.handle == handle; });
    if (found == m_addedFriends.end())
        return std::nullopt;
    return m_cardCount + (found - m_addedFriends.begin());
}

std::optional<core::Uuid> ShelfPeople::addedFriendUserId(int64_t index) const
{
    // listed yields null for a card index, so people on cards get no identifier from here.
    const auto* friend_ = listed(index);
    return friend_ ? friend_->userId : std::nullopt;
}

core::Uuid ShelfPeople::syntheticListFriendId(const std::string& handle)
{
    // The same handle gives the same identifier on every run. The hash wraps modulo 2^64 and its
    // low 48 bits fill the last twelve hex digits: "a" gives 5381 * 33 + 97 = 177670, written
    // 00000002b606. Reading bytes as unsigned keeps non-ASCII handles independent of the
    // platform's char sign.
    uint64_t h = 5381;
    for (const unsigned char byte : handle)
        h = h * 33 + byte;
    // The text takes 36 characters and a terminator.
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-9000-%012llx",
        static_cast<unsigned long long>(h & 0xFFFF'FFFF'FFFFULL));
    // The pattern is always a well-formed identifier.
    return *core::parseUuid(text);
}

} // namespace vidar
