/*
 * Keeps the row of friend cards in step with who holds which slot and in what order they stand.
 * When slots change hands, what they still held for the previous friend is cleared and the order
 * is worked out again. A new pinned order goes through the same step, reprojectFeedOrder, which
 * lays out only if the order really differs. The feed is derived from that order: single cards
 * first, the together pair last.
 */
#include "shelf/ShelfFeed.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

namespace vidar {

void ShelfSceneView::applyFriendIds(
    const std::vector<std::optional<core::Uuid>>& ids, const std::vector<core::Uuid>& circleOrder)
{
    m_people->applyFriendIds(ids, circleOrder);
}

void ShelfSceneView::friendIdsApplied(const std::vector<int64_t>& reseated)
{
    for (const int64_t slot : reseated) {
        // The slot now holds someone else: nothing shown or scheduled for the previous friend may
        // carry over.
        m_captionAt.erase(slot);
        if (auto works = m_captionWorks.find(slot); works != m_captionWorks.end()) {
            // Erasing the entry only drops this map's hold on the works, so each is cancelled
            // first.
            for (const auto& work : works->second)
                work->cancel();
            m_captionWorks.erase(works);
        }
        m_lastFooter.erase(slot);
        // With the slot forgotten here, the refreshScene call below sets the new friend's scene
        // without animation.
        m_sceneHydrated.erase(slot);
        refreshScene(slot);
        cancelUnwrap(slot);
    }
    closeProfileOfMovedFriend();
    reprojectFeedOrder(false);
    reconcileNewSlot();
    scheduleUnreadRefresh();
}

void ShelfSceneView::reprojectFeedOrder(bool animated)
{
    auto order = sortedFeedOrder(cardCount(), friendIds(), pinnedOrder(), circleOrder());
    if (order == feedOrder())
        return;
    m_feedOrder = std::move(order);
    relayout(animated);
}

void ShelfSceneView::applyPinnedOrder(const std::vector<core::Uuid>& order)
{
    if (order == pinnedOrder())
        return;
    // Stored first, because reprojectFeedOrder reads pinnedOrder() back.
    storePinnedOrder(order);
    reprojectFeedOrder(true);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    // Comes last: the callback may let go of the scene, which is why endCardDrag holds a reference
    // across this call.
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

std::vector<int64_t> ShelfSceneView::shownMembers() const
{
    return shownRoomMembers(together()->members(), presentSlots(), cardCount());
}

std::vector<int64_t> ShelfSceneView::singleSlots(const std::vector<int64_t>& order) const
{
    return vidar::singleSlots(order, presentSlots(), shownMembers());
}

std::vector<ShelfSceneView::FeedItem> ShelfSceneView::feedItems() const
{
    std::vector<FeedItem> feed;
    for (int64_t slot : singleSlots(feedOrder()))
        feed.push_back(FeedItem::single(slot));
    if (!shownMembers().empty())
        feed.push_back(FeedItem::pair());
    return feed;
}

void ShelfSceneView::refreshScene(int64_t slot)
{
    const auto family = sceneFamily(slot);
    const bool hydrated = m_sceneHydrated.contains(slot);
    m_sceneHydrated.insert(slot);
    // The first scene a slot gets appears at once; later ones animate.
    const Animate animate = hydrated ? Animate::yes : Animate::no;
    if (const auto rig = slotHeadRig(slot))
        rig->setScene(family, animate);
    const auto& rigs = together()->rigs();
    if (slot >= 0 && static_cast<size_t>(slot) < rigs.size() && rigs[static_cast<size_t>(slot)])
        rigs[static_cast<size_t>(slot)]->setScene(family, animate);
}

} // namespace vidar
