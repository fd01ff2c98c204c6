/*
 * Passes changes to the list of friends to m_people and afterwards brings the scene's head tokens,
 * new slot, hub, search and profile back into step with it. A replaced list or a removal can shift
 * indices, so both forget tokens wholesale; an addition or a new look touches one index only.
 */
#include "cards/CardView.h"
#include "cards/TimeBadge.h"
#include "panels/FriendSearchView.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherHubView.h"

// The friends beyond the cards: the list the roster replaces, its announcements, removals and looks,
// and the identifier of a friend known only by handle.

namespace vidar {

std::vector<std::string> ShelfSceneView::setListFriends(const std::vector<AddedFriendInput>& inputs)
{
    return m_people->setListFriends(inputs);
}

void ShelfSceneView::listFriendsReplaced()
{
    // Indices may have moved: every token may now show someone else.
    forgetHeadToken(std::nullopt);
    closeProfileOfMovedFriend();
    reconcileNewSlot();
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    if (m_panels.friendSearch->isShown())
        reloadFriendSearch();
}

void ShelfSceneView::listFriendAdded(int64_t index)
{
    forgetHeadToken(index);
}

void ShelfSceneView::recordAppeared(int64_t index)
{
    // An appearance counts as the friend's event, so it takes an incoming identity and is recorded
    // the way a room knock is.
    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    const HistoryEntry entry = incomingEntry(identity, index, HistoryEntry::Kind::appeared());
    recordIncoming(entry);
}

void ShelfSceneView::announceListFriend(const std::string& handle)
{
    // A handle that is not in the list is passed over silently.
    if (const auto index = m_people->listFriendIndex(handle))
        recordAppeared(*index);
}

void ShelfSceneView::removeListFriend(const std::string& handle)
{
    m_people->removeListFriend(handle);
}

void ShelfSceneView::listFriendRemoved()
{
    forgetHeadToken(std::nullopt);
    reconcileNewSlot();
    // Closes the profile whoever it shows, whereas a replaced list goes through
    // closeProfileOfMovedFriend.
    closeProfile();
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    if (m_panels.friendSearch->isShown())
        reloadFriendSearch();
}

void ShelfSceneView::setListFriendAppearance(const core::Uuid& userId, const OwnerAppearance& appearance)
{
    m_people->setListFriendAppearance(userId, appearance);
}

void ShelfSceneView::listFriendAppearanceChanged(int64_t index)
{
    // List friends are numbered on from the cards: with 5 cards, index 7 is entry 2 of
    // addedFriends(). The index must belong to a list friend, as it is not checked here.
    const auto& listed = addedFriends()[static_cast<size_t>(index - cardCount())];
    forgetHeadToken(index);

    // The new card may be showing this same friend with a rig of its own, which has to be replaced
    // too. A card showing someone else is left alone.
    if (listed.userId && newSlot().shows(*listed.userId) && m_panels.newCard && !riveMode()) {
        const OwnerAppearance& appearance = *listed.appearance;
        auto rig = KawaiiRig::create(appearance.preset(), appearance.style());
        m_panels.newCard->host(*rig);
        m_newRig = rig;
        if (auto clock = tickLoop())
            clock->add(rig);
    }
    // Only a profile open on this very friend is filled again.
    if (m_panels.profileView->isShown() && !m_panels.profileView->isOwner()
        && m_panels.profileView->friendIndex() == index)
        configureFriendProfile(index);
}

core::Uuid ShelfSceneView::syntheticListFriendId(const std::string& handle)
{
    return ShelfPeople::syntheticListFriendId(handle);
}

} // namespace vidar
