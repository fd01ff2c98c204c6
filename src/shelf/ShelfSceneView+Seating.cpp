#include "cards/TimeBadge.h"
#include "core/MainQueue.h"
#include "core/Uuid.h"
#include "panels/HistoryPanelView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherHubView.h"

#include <algorithm>

// Who sits on the shelf and in which order, and the owner's answers to incoming friend requests.
// Seating itself belongs to whoever owns the friend list: the shelf only asks, and confirms first when
// taking a friend off would end a session they are in.

namespace vidar {

namespace {

// How long a first request to take a busy friend off waits for the confirming second one.
constexpr double kShelfRemovalConfirmWindow = 6;

} // namespace

void ShelfSceneView::acceptIncomingFriend(int64_t id)
{
    const auto found = std::ranges::find_if(
        incomingInvites(), [&](const IncomingInvite& invite) { return invite.id == id; });
    if (found == incomingInvites().end())
        return;
    const IncomingInvite accepted = *found;
    std::erase_if(m_incomingInvites, [&](const IncomingInvite& invite) { return invite.id == id; });
    resolveIncomingInviteHistory(id);

    if (m_people->serverAuthoritativeFriends()) {
        // The new friend arrives with the next roster from the server.
        if (onAcceptFriendRequest)
            onAcceptFriendRequest(id);
        if (m_panels.togetherHub->isShown())
            reloadTogetherHub();
        return;
    }

    const int64_t index = addFriend(accepted.name, accepted.handle, accepted.tagline, accepted.tags,
        accepted.presetStep, "на месте", true, std::nullopt);

    // The owner's wave back, already read: it answers the moment rather than asking for attention.
    const Date now = this->now();
    history()->append(HistoryEntry {
        .id = core::randomUuid(),
        .ts = now,
        .friendIndex = index,
        .name = m_people->friendDisplayName(index),
        .mine = true,
        .readAt = now,
        .kind = HistoryEntry::Kind::gesture("👋", "привет"),
        .friendUserId = std::nullopt,
        .seq = std::nullopt,
        .gestureRaw = std::nullopt,
        .performed = false,
    });
    if (m_panels.historyPanel->isShown())
        reloadHistoryRows({});
}

void ShelfSceneView::declineIncomingFriend(int64_t id)
{
    if (std::erase_if(m_incomingInvites, [&](const IncomingInvite& invite) { return invite.id == id; }) == 0)
        return;
    resolveIncomingInviteHistory(id);
    if (onDeclineFriendRequest)
        onDeclineFriendRequest(id);
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
}

void ShelfSceneView::setFriendOnShelf(int64_t index, bool onShelf)
{
    if (!onShelf) {
        const bool withOwner = isOwnerTogether() && isTogetherMember(index);
        const bool busy = isBusyInAnyPair(index) || withOwner;
        if (busy && m_pendingShelfRemoval != index) {
            m_pendingShelfRemoval = index;
            showRoomNotice("снять " + m_people->friendDisplayName(index) + "? сессия закончится");
            if (m_pendingShelfWork)
                m_pendingShelfWork->cancel();
            auto weak = weakSelf();
            m_pendingShelfWork = core::WorkItem::create([weak] {
                auto scene = weak.lock();
                if (!scene)
                    return;
                scene->m_pendingShelfWork.reset();
                scene->m_pendingShelfRemoval.reset();
            });
            core::MainQueue::main().asyncAfter(kShelfRemovalConfirmWindow, m_pendingShelfWork);
            return;
        }
    }

    if (m_pendingShelfWork) {
        m_pendingShelfWork->cancel();
        m_pendingShelfWork.reset();
    }
    m_pendingShelfRemoval.reset();
    // The live side answers with new slot assignments; the shelf moves nobody itself.
    if (onSetFriendOnShelf)
        onSetFriendOnShelf(index, onShelf);
}

void ShelfSceneView::movePinned(int64_t slot, int64_t rank)
{
    std::vector<int64_t> order;
    for (int64_t s : feedOrder()) {
        if (s >= 0 && s < static_cast<int64_t>(slots().size()) && slots()[static_cast<size_t>(s)].friendId)
            order.push_back(s);
    }
    const auto found = std::ranges::find(order, slot);
    if (found == order.end())
        return;
    const auto from = found - order.begin();
    const auto target = std::clamp<std::ptrdiff_t>(rank, 0, static_cast<std::ptrdiff_t>(order.size()) - 1);
    if (target == from)
        return;
    order.erase(found);
    order.insert(order.begin() + target, slot);

    std::vector<core::Uuid> pinned;
    pinned.reserve(order.size());
    for (int64_t s : order)
        pinned.push_back(*slots()[static_cast<size_t>(s)].friendId);
    applyPinnedOrder(pinned);
}

} // namespace vidar
