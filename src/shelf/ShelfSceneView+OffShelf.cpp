#include "cards/CardView.h"
#include "cards/TimeBadge.h"
#include "panels/FriendSearchView.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherHubView.h"

#include <algorithm>
#include <cstdio>
#include <map>

// The friends beyond the cards: the list the roster replaces, its announcements, removals and looks,
// and the identifier of a friend known only by handle.

namespace vidar {

namespace {

// Entries are the same for the shelf when everything shown or looked up by is the same; the look
// travels by user identifier and the bot flag alone is not worth a reload.
bool sameListFriend(const ShelfSceneView::AddedFriend& a, const ShelfSceneView::AddedFriend& b)
{
    return a.profile.handle == b.profile.handle && a.name == b.name && a.presetStep == b.presetStep
        && a.nowText == b.nowText && a.alive == b.alive && a.profile.tagline == b.profile.tagline
        && a.profile.tags == b.profile.tags && a.userId == b.userId;
}

} // namespace

std::vector<std::string> ShelfSceneView::setListFriends(const std::vector<AddedFriendInput>& inputs)
{
    std::set<std::string> known;
    for (const auto& listed : addedFriends())
        known.insert(listed.profile.handle);
    std::vector<std::string> fresh;
    for (const auto& input : inputs) {
        if (!known.contains(input.handle))
            fresh.push_back(input.handle);
    }

    std::map<core::Uuid, OwnerAppearance> looks;
    for (const auto& listed : addedFriends()) {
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

    if (std::ranges::equal(next, addedFriends(), sameListFriend))
        return fresh;

    m_addedFriends = std::move(next);
    // Indices may have moved: every token may now show someone else.
    forgetHeadToken(std::nullopt);
    closeProfileOfMovedFriend();
    reconcileNewSlot();
    if (togetherHub->isShown())
        reloadTogetherHub();
    if (friendSearch->isShown())
        reloadFriendSearch();
    return fresh;
}

void ShelfSceneView::recordAppeared(int64_t index)
{
    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    const HistoryEntry entry = incomingEntry(identity, index, HistoryEntry::Kind::appeared());
    recordIncoming(entry);
}

void ShelfSceneView::announceListFriend(const std::string& handle)
{
    const auto found = std::ranges::find_if(
        addedFriends(), [&](const AddedFriend& listed) { return listed.profile.handle == handle; });
    if (found == addedFriends().end())
        return;
    recordAppeared(cardCount() + static_cast<int64_t>(found - addedFriends().begin()));
}

void ShelfSceneView::removeListFriend(const std::string& handle)
{
    const auto found = std::ranges::find_if(
        addedFriends(), [&](const AddedFriend& listed) { return listed.profile.handle == handle; });
    if (found == addedFriends().end())
        return;
    m_addedFriends.erase(found);
    forgetHeadToken(std::nullopt);
    reconcileNewSlot();
    closeProfile();
    if (togetherHub->isShown())
        reloadTogetherHub();
    if (friendSearch->isShown())
        reloadFriendSearch();
}

void ShelfSceneView::setListFriendAppearance(const core::Uuid& userId, const OwnerAppearance& appearance)
{
    const auto found = std::ranges::find_if(
        m_addedFriends, [&](const AddedFriend& listed) { return listed.userId == userId; });
    if (found == m_addedFriends.end() || found->appearance == appearance)
        return;
    found->appearance = appearance;
    const int64_t index = cardCount() + static_cast<int64_t>(found - m_addedFriends.begin());
    forgetHeadToken(index);

    if (newSlot().shows(userId) && newCard && !riveMode()) {
        auto rig = KawaiiRig::create(appearance.preset(), appearance.style());
        newCard->host(*rig);
        m_newRig = rig;
        if (auto clock = tickLoop())
            clock->add(rig);
    }
    if (profileView->isShown() && !profileView->isOwner() && profileView->friendIndex() == index)
        configureFriendProfile(index);
}

std::optional<int64_t> ShelfSceneView::addedFriendIndex(const core::Uuid& userId) const
{
    const auto found = std::ranges::find_if(
        addedFriends(), [&](const AddedFriend& listed) { return listed.userId == userId; });
    if (found == addedFriends().end())
        return std::nullopt;
    return cardCount() + static_cast<int64_t>(found - addedFriends().begin());
}

std::optional<core::Uuid> ShelfSceneView::addedFriendUserId(int64_t index) const
{
    const int64_t position = index - cardCount();
    if (position < 0 || position >= static_cast<int64_t>(addedFriends().size()))
        return std::nullopt;
    return addedFriends()[static_cast<size_t>(position)].userId;
}

core::Uuid ShelfSceneView::syntheticListFriendId(const std::string& handle)
{
    uint64_t h = 5381;
    for (const unsigned char byte : handle)
        h = h * 33 + byte;
    char text[40];
    std::snprintf(text, sizeof text, "00000000-0000-4000-9000-%012llx",
        static_cast<unsigned long long>(h & 0xFFFF'FFFF'FFFFULL));
    // The pattern is always a well-formed identifier.
    return *core::parseUuid(text);
}

} // namespace vidar
