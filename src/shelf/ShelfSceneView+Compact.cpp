#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "kit/Label.h"
#include "panels/HistoryPanelView.h"
#include "panels/NowComposerView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/BackdropView.h"
#include "rig/HeadStudioView.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfPlaceholderView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>

// Compact mode: the shelf shrinks to a strip of small heads, the owner's badge and the history ember.
// The switch lays the scene out for the new mode and reports it; the application resizes the window.
// Tapping into the strip leaves compact mode and opens what was tapped.

namespace vidar {

void ShelfSceneView::setCompactMode(bool compact)
{
    if (isCompact() == compact)
        return;
    storeCompact(compact);
    if (compact) {
        // Nothing of the full shelf plays on while it is out of view: gifts wait for the next hover
        // and the room chat is only ever kept while it can be read.
        cancelAllUnwrap();
        clearRoomChat();
    }
    applyCompactLayout();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
    if (onCompactChanged)
        onCompactChanged(compact);
}

void ShelfSceneView::applyCompactLayout()
{
    const bool compact = isCompact();

    cancelCardDrag();
    if (compact)
        dismissNewSlot(NewSlotController::DismissReason::compact);

    // The transient popovers close whichever way the mode goes.
    if (composer()->isShown())
        composer()->hide();
    // Closing for the switch must not bring the owner's profile back, which closeNowComposer() ensures.
    closeNowComposer();
    if (m_panels.pingStrip->isShown())
        m_panels.pingStrip->hide();
    if (m_panels.togetherPick->isShown())
        m_panels.togetherPick->hide();

    hideHoverSurfaces();
    if (m_panels.historyPanel->isShown())
        m_panels.historyPanel->hide();
    syncOverlayPanel();

    releaseOwnerEngagement();
    closeIfOpen(OverlayKind::hub);
    closeStudio();
    closeSettings();
    closeProfile();

    if (m_backdrop)
        m_backdrop->setHidden(compact);
    m_panels.studioCard->setHidden(compact);
    m_panels.studioConsole->setHidden(compact);
    studioCaption()->setHidden(compact);
    for (const auto& caption : captions())
        caption->setHidden(compact);
    togetherCaption()->setHidden(compact);

    if (m_panels.unreadPanel->isShown())
        closeUnreadPanel();

    // The strip forgets its peeked head too, so that no badge stays hidden behind a card that is gone.
    auto endPeek = [this] {
        m_peekIndex.reset();
        m_panels.miniStrip->setPeeked(std::nullopt);
    };

    if (!compact) {
        m_panels.miniStrip->setHidden(true);
        endPeek();
        refreshUnreadCard();
        relayout(false);
        updateStudioCaption();
        studioCaption()->setFrameOrigin(studioCaptionOrigin());
        // Times went on while the shelf was small: rewrite them now and count the next 20 s from here.
        m_lastBadgeRefresh = now();
        refreshTimeBadges();
        playAwaitedRoomGestures();
        return;
    }

    if (hoveredIndex() || m_pairHovered)
        setHovered(std::nullopt);

    // A chat pill has nowhere to show on the strip; a together request stays for when the cards return.
    for (int64_t slot = 0; slot < cardCount(); ++slot) {
        const auto note = cardNotes().find(slot);
        if (note != cardNotes().end() && std::holds_alternative<CardNote::Chat>(note->second.value))
            clearChat(slot);
    }

    together()->setHidden(true);
    teardownUnreadCard();
    m_panels.placeholder->setHidden(true);
    for (const auto& slot : m_ladderSlots)
        slot->setHidden(true);
    m_ladderNote->setHidden(true);
    demoCard()->setHidden(true);
    for (const auto& card : cards()) {
        card->setHidden(true);
        card->setHoverTarget(0);
        card->setSlideTarget(0);
    }

    endPeek();
    m_panels.miniStrip->setFrame(bounds());
    m_panels.miniStrip->setHidden(false);
    reloadMiniStrip();
    syncPanelInsets();
}

void ShelfSceneView::resizeSubviews(kit::Size oldSize)
{
    // The strip follows the scene's width and height, keeping its margins; the badges stay anchored
    // at its lower left.
    if (!m_panels.miniStrip)
        return;
    const kit::Size now = frame().size;
    const kit::Size strip = m_panels.miniStrip->frame().size;
    m_panels.miniStrip->setFrameSize(
        { strip.width + now.width - oldSize.width, strip.height + now.height - oldSize.height });
    refitOverlays(oldSize);
}

void ShelfSceneView::reloadMiniStrip()
{
    std::vector<MiniStripView::Item> items;
    for (int64_t slot : feedOrder()) {
        if (presentSlots() && !presentSlots()->contains(slot))
            continue;
        MiniStripView::Item item {
            .index = static_cast<int>(slot),
            .ring = miniRing(slot),
        };
        item.image = keptHeadToken(slot);
        // The badge carries the newest mark the friend left.
        const auto received = traces(slot);
        if (!received.empty()) {
            item.traceEmoji = received.back().emoji;
            item.traceAmber = received.back().amber;
        }
        items.push_back(std::move(item));
    }

    const MiniStripView::Inbox inbox {
        .unread = static_cast<int>(history()->unreadLoudCount()),
        .actionable = static_cast<int>(history()->unreadActionableCount()),
    };
    MiniStripView::Item owner {
        .index = static_cast<int>(cardCount()),
        .ring = ownerRing(),
    };
    owner.image = keptHeadToken(cardCount());

    m_panels.miniStrip->configure(items, inbox, owner);
    if (m_peekIndex)
        positionPeekCard(*m_peekIndex);
}

void ShelfSceneView::exitCompactAndOpen(int64_t index)
{
    const auto unread = history()->unread(index);
    const bool awaitsAnswer
        = std::ranges::any_of(unread, [](const HistoryEntry& entry) { return entry.kind.isActionable(); });
    setCompactMode(false);
    if (awaitsAnswer)
        openHistory();
    else
        openProfile(index);
}

} // namespace vidar
