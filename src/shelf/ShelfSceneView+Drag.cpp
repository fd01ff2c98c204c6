#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/PingStripView.h"
#include "kit/TimingFunction.h"
#include "kit/ViewAnimationGroup.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherPickPanel.h"

#include <memory>
#include <utility>

// Drag to reorder: the card recognises the long press and reports the horizontal distance; the scene
// keeps the dragged card inside the row of friend cards, previews the new order by sliding the other
// cards, and on release pins the previewed order. Only single friend cards take part: the together
// card, the new-slot card, the ladder and the owner's cards stay where they are.

namespace vidar {

namespace {

constexpr double kCaptionFollow = 0.12;
constexpr double kPreviewMove = 0.28;

} // namespace

bool ShelfSceneView::beginCardDrag(int64_t slot)
{
    if (isCompact() || m_drag)
        return false;
    if (slot < 0 || slot >= cardCount() || card(slot)->isHidden())
        return false;
    if (!slots()[static_cast<size_t>(slot)].friendId)
        return false;
    // A lone card has nothing to trade places with.
    if (singleSlots(feedOrder()).size() < 2)
        return false;
    // The open sub-panels and the profile hang on the card where it stands.
    if (overlays().anyOpen(OverlayStack::subPanels | OverlayKinds { OverlayKind::profile }))
        return false;

    // A late move of the last layout pass would tear the card away from the pointer.
    for (const auto& work : m_moveWorks)
        work->cancel();
    m_moveWorks.clear();

    // No layout pass runs during a drag (a pass cancels it), so the row's positions hold throughout.
    std::vector<double> pinXs;
    if (shelfPlan()) {
        for (const auto& pin : shelfPlan()->pins)
            pinXs.push_back(pin.x);
    }
    CardDragSession::Delegate& delegate = *this;
    m_drag = std::make_unique<CardDragSession>(
        delegate, slot, card(slot)->frame().origin.x, std::move(pinXs), feedOrder());
    if (hoveredIndex() || m_pairHovered)
        setHovered(std::nullopt);
    return true;
}

void ShelfSceneView::dragCardMoved(double dx)
{
    if (m_drag)
        m_drag->move(dx);
}

std::vector<int64_t> ShelfSceneView::dragRow(const std::vector<int64_t>& order) const
{
    return singleSlots(order);
}

void ShelfSceneView::dragFollow(int64_t slot, double offset)
{
    card(slot)->setSlideTarget(offset);
    const auto& caption = this->caption(slot);
    kit::ViewAnimationGroup::run(kCaptionFollow, kit::TimingFunction::easeOut(), [&] {
        caption->setFrameOrigin({ captionX(slot), ShelfGeometry::captionTop - caption->frame().size.height });
    });
}

void ShelfSceneView::dragMakeRoom(const std::vector<CardDragSession::Placement>& placements)
{
    kit::ViewAnimationGroup::run(kPreviewMove, kit::TimingFunction::easeInEaseOut(), [&] {
        for (const auto& [slot, x] : placements) {
            card(slot)->setFrameOrigin({ x, ShelfGeometry::cardRowY });
            caption(slot)->setFrameOrigin(captionOrigin(slot, x));
            followInviteBanner(slot);
        }
    });
}

void ShelfSceneView::endCardDrag()
{
    if (!m_drag)
        return;
    // The owner-profile report may reach code that lets go of the scene.
    auto self = shared_from_this();
    const auto drag = std::exchange(m_drag, nullptr);
    const bool unchanged = drag->previewOrder() == feedOrder();
    // Every slot with a friend, shown or not, so the pinned order lists everyone on the shelf.
    std::vector<core::Uuid> pinned;
    for (int64_t previewed : drag->previewOrder()) {
        if (previewed >= 0 && previewed < cardCount() && slots()[static_cast<size_t>(previewed)].friendId)
            pinned.push_back(*slots()[static_cast<size_t>(previewed)].friendId);
    }

    settleDraggedCard(drag->slot());

    if (unchanged) {
        relayout(true);
    } else {
        const auto before = feedOrder();
        applyPinnedOrder(pinned);
        // A commit that leaves the feed as it was (the card only passed slots without a friend, or the
        // pinned order was already this one) lays nothing out: the card must still go back to its slot.
        if (feedOrder() == before)
            relayout(true);
    }

    flushPendingNewEvent();
    m_unread->dragEnded();
}

void ShelfSceneView::cancelCardDrag()
{
    if (!m_drag)
        return;
    const int64_t slot = std::exchange(m_drag, nullptr)->slot();
    settleDraggedCard(slot);
    card(slot)->cancelDrag();

    // What the drag held back comes out once the current event is over, if it is still held then.
    auto weak = weakSelf();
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
    m_unread->dragCancelled();
}

void ShelfSceneView::settleDraggedCard(int64_t slot)
{
    auto& card = *this->card(slot);
    const double x = card.frame().origin.x + card.takeSlide();
    card.setFrameOrigin({ x, ShelfGeometry::cardRowY });
    // The layers take the zeroed slide now rather than on the next frame, so nothing jumps.
    card.advance(0);
    layoutCaption(slot);
}

} // namespace vidar
