#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/PingStripView.h"
#include "kit/TimingFunction.h"
#include "kit/ViewAnimationGroup.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherInviteBanner.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>
#include <cmath>

// Drag to reorder: the card recognises the long press and reports the horizontal distance; the scene
// keeps the dragged card inside the row of friend cards, previews the new order by sliding the other
// cards, and on release pins the previewed order. Only single friend cards take part: the together
// card, the new-slot card, the ladder and the owner's cards stay where they are.

namespace vidar {

namespace {

// Neighbouring positions of the row of friend cards lie one card and one gap apart.
constexpr double kPitch = Tokens::Layout::singleW + Tokens::Layout::feedGap;
constexpr double kCaptionFollow = 0.12;
constexpr double kPreviewMove = 0.28;

std::optional<size_t> positionOf(const std::vector<int64_t>& list, int64_t slot)
{
    const auto found = std::find(list.begin(), list.end(), slot);
    if (found == list.end())
        return std::nullopt;
    return static_cast<size_t>(found - list.begin());
}

} // namespace

bool ShelfSceneView::beginCardDrag(int64_t slot)
{
    if (m_owner.settings.compact || m_dragSlot)
        return false;
    if (slot < 0 || slot >= m_cardCount || m_cards[static_cast<size_t>(slot)]->isHidden())
        return false;
    if (!m_slots[static_cast<size_t>(slot)].friendId)
        return false;
    // A lone card has nothing to trade places with.
    if (singleSlots(m_feedOrder).size() < 2)
        return false;
    // The open sub-panels and the profile hang on the card where it stands.
    if (m_overlays.anyOpen(OverlayStack::subPanels | OverlayKinds { OverlayKind::profile }))
        return false;

    // A late move of the last layout pass would tear the card away from the pointer.
    for (const auto& work : m_moveWorks)
        work->cancel();
    m_moveWorks.clear();

    m_dragSlot = slot;
    m_dragHomeX = m_cards[static_cast<size_t>(slot)]->frame().origin.x;
    m_dragPreviewOrder = m_feedOrder;
    if (m_hoveredIndex || pairHovered)
        setHovered(std::nullopt);
    return true;
}

void ShelfSceneView::dragCardMoved(double dx)
{
    if (!m_dragSlot || !m_shelfPlan || m_shelfPlan->pins.empty())
        return;
    const int64_t slot = *m_dragSlot;
    const auto& pins = m_shelfPlan->pins;
    const double firstX = pins.front().x;
    const double lastX = pins.back().x;
    // The card never leaves the row of friend cards.
    const double targetX = std::max(firstX, std::min(m_dragHomeX + dx, lastX));

    auto& card = *m_cards[static_cast<size_t>(slot)];
    card.setSlideTarget(targetX - m_dragHomeX);
    const auto& caption = m_captions[static_cast<size_t>(slot)];
    kit::ViewAnimationGroup::run(kCaptionFollow, kit::TimingFunction::easeOut(), [&] {
        caption->setFrameOrigin({ captionX(slot), ShelfGeometry::captionTop - caption->frame().size.height });
    });

    const auto row = singleSlots(m_dragPreviewOrder);
    const auto from = positionOf(row, slot);
    // A row that no longer matches the plan (the feed changed without a layout pass) has no positions
    // to preview; the card still follows the pointer.
    if (!from || row.size() != pins.size())
        return;
    // Half a pitch past a position already counts as the next one.
    const auto rounded = static_cast<size_t>(std::round((targetX - firstX) / kPitch));
    const size_t to = std::min(rounded, row.size() - 1);
    if (to != *from)
        applyDragPreview(slot, static_cast<int64_t>(*from), static_cast<int64_t>(to));
}

void ShelfSceneView::applyDragPreview(int64_t moving, int64_t from, int64_t to)
{
    auto row = singleSlots(m_dragPreviewOrder);
    if (from < 0 || to < 0 || static_cast<size_t>(from) >= row.size()
        || static_cast<size_t>(to) >= row.size())
        return;
    row.erase(row.begin() + from);
    row.insert(row.begin() + to, moving);

    // The preview order also keeps the slots outside the row; the moved slot goes back next to its new
    // neighbours in the row so that those slots keep their places.
    auto order = m_dragPreviewOrder;
    std::erase(order, moving);
    auto insertAt = order.end();
    bool placed = false;
    if (static_cast<size_t>(to) + 1 < row.size()) {
        if (const auto next = std::find(order.begin(), order.end(), row[static_cast<size_t>(to) + 1]);
            next != order.end()) {
            insertAt = next;
            placed = true;
        }
    }
    if (!placed && to > 0) {
        if (const auto previous = std::find(order.begin(), order.end(), row[static_cast<size_t>(to) - 1]);
            previous != order.end())
            insertAt = previous + 1;
    }
    order.insert(insertAt, moving);
    m_dragPreviewOrder = std::move(order);

    if (!m_shelfPlan)
        return;
    const auto& pins = m_shelfPlan->pins;
    kit::ViewAnimationGroup::run(kPreviewMove, kit::TimingFunction::easeInEaseOut(), [&] {
        for (size_t k = 0; k < row.size() && k < pins.size(); ++k) {
            const int64_t slot = row[k];
            // The dragged card keeps following the pointer.
            if (slot == moving)
                continue;
            const double x = pins[k].x;
            m_cards[static_cast<size_t>(slot)]->setFrameOrigin({ x, ShelfGeometry::cardRowY });
            m_captions[static_cast<size_t>(slot)]->setFrameOrigin(captionOrigin(slot, x));
            if (m_incomingTogether && m_incomingTogether->friendIndex == slot
                && togetherInviteBanner->isShown())
                togetherInviteBanner->setFrameOrigin(bannerOrigin(x));
        }
    });
}

void ShelfSceneView::endCardDrag()
{
    if (!m_dragSlot)
        return;
    // The owner-profile report may reach code that lets go of the scene.
    auto self = shared_from_this();
    const int64_t slot = *m_dragSlot;
    const bool unchanged = m_dragPreviewOrder == m_feedOrder;
    // Every slot with a friend, shown or not, so the pinned order lists everyone on the shelf.
    std::vector<core::Uuid> pinned;
    for (int64_t previewed : m_dragPreviewOrder) {
        if (previewed >= 0 && previewed < m_cardCount && m_slots[static_cast<size_t>(previewed)].friendId)
            pinned.push_back(*m_slots[static_cast<size_t>(previewed)].friendId);
    }

    settleDraggedCard(slot);
    m_dragSlot.reset();
    m_dragPreviewOrder.clear();

    if (unchanged) {
        relayout(true);
    } else {
        const auto before = m_feedOrder;
        applyPinnedOrder(pinned);
        // A commit that leaves the feed as it was (the card only passed slots without a friend, or the
        // pinned order was already this one) lays nothing out: the card must still go back to its slot.
        if (m_feedOrder == before)
            relayout(true);
    }

    flushPendingNewEvent();
    if (m_unreadDeferredByDrag) {
        m_unreadDeferredByDrag = false;
        refreshUnreadCard();
    }
}

void ShelfSceneView::cancelCardDrag()
{
    if (!m_dragSlot)
        return;
    const int64_t slot = *m_dragSlot;
    settleDraggedCard(slot);
    m_dragSlot.reset();
    m_dragPreviewOrder.clear();
    m_cards[static_cast<size_t>(slot)]->cancelDrag();

    // What the drag held back comes out once the current event is over, if it is still held then.
    auto weak = std::weak_ptr<ShelfSceneView>(std::static_pointer_cast<ShelfSceneView>(shared_from_this()));
    if (m_pendingNewEvent) {
        core::MainQueue::main().async([weak] {
            auto scene = weak.lock();
            if (!scene || !scene->m_pendingNewEvent)
                return;
            const PendingNewEvent event = *scene->m_pendingNewEvent;
            scene->m_pendingNewEvent.reset();
            scene->presentNewSlot(event.userId, event.eventId, event.kind, event.at, event.quiet);
        });
    }
    if (m_unreadDeferredByDrag) {
        core::MainQueue::main().async([weak] {
            auto scene = weak.lock();
            if (!scene || !scene->m_unreadDeferredByDrag)
                return;
            scene->m_unreadDeferredByDrag = false;
            scene->refreshUnreadCard();
        });
    }
}

void ShelfSceneView::settleDraggedCard(int64_t slot)
{
    auto& card = *m_cards[static_cast<size_t>(slot)];
    const double x = card.frame().origin.x + card.takeSlide();
    card.setFrameOrigin({ x, ShelfGeometry::cardRowY });
    // The layers take the zeroed slide now rather than on the next frame, so nothing jumps.
    card.advance(0);
    layoutCaption(slot);
}

} // namespace vidar
