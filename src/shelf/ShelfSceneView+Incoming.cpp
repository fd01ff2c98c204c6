#include "cards/CardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "core/MainQueue.h"
#include "model/PhraseLibrary.h"
#include "panels/HistoryPanelView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <algorithm>

// A friend's reaction, gesture or bubble arriving on the shelf: recorded and reported first, then
// played on the friend's card (or on the together card for someone in the shown pair or room) unless
// the owner is muted. A received trace joins its card only once the moment has played.

namespace vidar {

namespace {

// The card's glance, bloom and chip come a moment after the console's glow.
constexpr double kMomentDelay = 0.15;
// The received trace waits for the chip to have lived its life.
constexpr double kSettleDelay = 1.45;
constexpr double kCardChipTTL = 1.3;
constexpr double kTogetherChipTTL = 6;
// A point up and to the side in the head's look-target space: the friend glances at the owner.
constexpr kit::Point kGlancePoint { 40, 30 };
constexpr double kGlanceHold = 1.0;

} // namespace

bool ShelfSceneView::isTogetherMember(int64_t slot) const
{
    return std::ranges::find(together()->members(), slot) != together()->members().end();
}

void ShelfSceneView::glanceAndBloom(int64_t slot)
{
    if (const auto rig = slotHeadRig(slot))
        rig->glance(kGlancePoint, kGlanceHold);
    card(slot)->bloom();
}

HistoryEntry ShelfSceneView::incomingEntry(const PendingDurable& identity, int64_t friendIndex,
    HistoryEntry::Kind kind, std::optional<std::string> gestureRaw) const
{
    return HistoryEntry {
        .id = identity.id,
        .ts = now(),
        .friendIndex = friendIndex,
        .name = m_people->friendDisplayName(friendIndex),
        .mine = false,
        .readAt = std::nullopt,
        .kind = std::move(kind),
        .friendUserId = identity.friendUserId,
        .seq = identity.seq,
        .gestureRaw = std::move(gestureRaw),
        .performed = false,
    };
}

void ShelfSceneView::recordIncoming(const HistoryEntry& entry)
{
    history()->append(entry);
    m_panels.studioConsole->receiveGlow();
    if (onKnock)
        onKnock(entry);
    if (m_panels.historyPanel->isShown())
        reloadHistoryRows({});
}

void ShelfSceneView::receiveReaction(int64_t slot, const std::string& emoji)
{
    // The inbox context belongs to this call alone: it is gone when the call returns, written or not.
    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    if (slot < 0 || slot >= cardCount())
        return;
    auto protect = shared_from_this();
    clearSentLane(slot);
    const bool muted = m_people->inboxIsSilent();
    const bool member = isTogetherMember(slot);
    const bool onCard = !muted && !member;

    const HistoryEntry entry = incomingEntry(identity, slot, HistoryEntry::Kind::reaction(emoji));
    // Held back before the append, whose unread refresh redraws the lanes.
    if (onCard)
        m_settlingReceived.insert(entry.id);
    recordIncoming(entry);

    if (muted)
        return;
    if (member) {
        together()->react(slot);
        if (!together()->members().empty())
            presentVisual(slot, together(), makeChipVisual(emoji, false), kTogetherChipTTL);
        return;
    }
    auto weak = weakSelf();
    core::MainQueue::main().asyncAfter(kMomentDelay, [weak, slot, emoji] {
        auto scene = weak.lock();
        if (!scene)
            return;
        scene->glanceAndBloom(slot);
        scene->presentVisual(slot, scene->card(slot), scene->makeChipVisual(emoji, false), kCardChipTTL);
    });
    settleReceived(entry.id, kSettleDelay);
}

void ShelfSceneView::receiveGesture(int64_t slot, PingGesture gesture)
{
    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    if (slot < 0 || slot >= cardCount())
        return;
    auto protect = shared_from_this();
    clearSentLane(slot);
    const bool muted = m_people->inboxIsSilent();
    const bool member = isTogetherMember(slot);
    const bool onCard = !muted && !member;
    const std::string emoji(gesture.emoji());

    const HistoryEntry entry = incomingEntry(identity, slot,
        HistoryEntry::Kind::gesture(emoji, std::string(gesture.labelRU())), std::string(gesture.rawValue()));
    if (onCard)
        m_settlingReceived.insert(entry.id);
    recordIncoming(entry);

    // Muted, or with the together card hidden, the gesture waits as a gift.
    if (muted)
        return;
    if (member) {
        if (together()->isHidden())
            return;
        together()->play(gesture, slot);
        if (!together()->members().empty())
            presentVisual(slot, together(), makeChipVisual(emoji, false), kTogetherChipTTL);
        history()->markPerformed(entry.id);
        return;
    }
    // On a card the gesture is not played on arrival: it waits as a gift for the resting pointer.
    auto weak = weakSelf();
    core::MainQueue::main().asyncAfter(kMomentDelay, [weak, slot, emoji] {
        auto scene = weak.lock();
        if (!scene)
            return;
        auto& card = scene->card(slot);
        scene->presentVisual(slot, card, scene->makeChipVisual(emoji, false), kCardChipTTL);
        if (!scene->slots()[static_cast<size_t>(slot)].night)
            card->bloom();
    });
    settleReceived(entry.id, kSettleDelay);
}

void ShelfSceneView::receiveBubble(int64_t slot, const std::string& text)
{
    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    if (slot < 0 || slot >= cardCount())
        return;
    auto protect = shared_from_this();
    // The friend answered: the owner's sent traces go. A together-request note stays unless the chat
    // line below takes its place, and the lanes are redrawn by the append's unread refresh.
    m_sentPending.erase(slot);
    const std::string line = PhraseLibrary::clamp(text);
    const bool muted = m_people->inboxIsSilent();

    const HistoryEntry entry = incomingEntry(identity, slot, HistoryEntry::Kind::bubble(line));
    recordIncoming(entry);

    if (isTogetherMember(slot)) {
        if (!muted)
            appendRoomMessage(slot, line);
        return;
    }
    // The line is kept on the card even while muted; it only arrives without animation then.
    appendCardMessage(slot, entry.id, line, false);
    if (!muted)
        glanceAndBloom(slot);
}

void ShelfSceneView::clearSentLane(int64_t slot)
{
    if (slot < 0 || slot >= cardCount())
        return;
    m_sentPending.erase(slot);
    if (auto note = cardNotes().find(slot);
        note != cardNotes().end() && std::holds_alternative<CardNote::Together>(note->second.value))
        clearCardNote(slot);
    updateCardTraces();
}

void ShelfSceneView::settleReceived(const core::Uuid& id, double delay)
{
    auto weak = weakSelf();
    core::MainQueue::main().asyncAfter(delay, [weak, id] {
        if (auto scene = weak.lock())
            scene->settleReceivedNow(id);
    });
}

void ShelfSceneView::settleReceivedNow(const core::Uuid& id)
{
    if (m_settlingReceived.erase(id) == 0)
        return;
    updateCardTraces();
    // A gift that arrives under the resting pointer unwraps without the pointer having to move.
    const bool compact = isCompact();
    const auto pointer = compact ? m_peekIndex : hoveredIndex();
    const auto entry = history()->entry(id);
    if (entry && pointer && entry->friendIndex == *pointer)
        scheduleHoverDwell(pointer, compact);
}

} // namespace vidar
