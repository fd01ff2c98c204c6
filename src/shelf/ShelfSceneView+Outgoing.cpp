#include "cards/TimeBadge.h"
#include "core/Uuid.h"
#include "model/NowCatalog.h"
#include "model/PhraseLibrary.h"
#include "panels/HistoryPanelView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <algorithm>

// The owner's touches: gestures, reactions and bubbles to one friend, and the same three to the whole
// room on the together card. A touch of a friend is an answer, so it reads what that friend sent
// first; the owner's entry is written before anything is drawn, and the driver hears of the touch
// last, after an invisible owner has become visible again.

namespace vidar {

namespace {
// Own chips on the together card live as long as the friends' chips there.
constexpr double kRoomChipTTL = 6;
} // namespace

void ShelfSceneView::sendGesture(int64_t to, PingGesture gesture)
{
    const std::string emoji(gesture.emoji());
    readBeforeTouch(to);
    appendOwnEntry(to, HistoryEntry::Kind::gesture(emoji, std::string(gesture.labelRU())));
    drawOwnTouch(to, emoji);
    demaskGhostIfNeeded();
    if (onSendGesture)
        onSendGesture(to, gesture);
}

void ShelfSceneView::replyReaction(int64_t to, const std::string& emoji)
{
    readBeforeTouch(to);
    appendOwnEntry(to, HistoryEntry::Kind::reaction(emoji));
    drawOwnTouch(to, emoji);
    demaskGhostIfNeeded();
    if (onReplyReaction)
        onReplyReaction(to, emoji);
}

void ShelfSceneView::sendBubble(int64_t to, const std::string& text)
{
    if (to < 0 || to >= cardCount())
        return;
    readBeforeTouch(to);
    const std::string prepared = PhraseLibrary::clamp(text);
    // A blank bubble says nothing, but opening the conversation was still reading it.
    if (prepared.empty())
        return;
    const HistoryEntry entry = appendOwnEntry(to, HistoryEntry::Kind::bubble(prepared));

    const auto& members = together()->members();
    if (std::ranges::find(members, to) != members.end())
        appendRoomMessage(cardCount(), prepared);
    else
        appendCardMessage(to, entry.id, prepared, true);
    demaskGhostIfNeeded();
    if (onSendBubble)
        onSendBubble(to, prepared);
}

void ShelfSceneView::readBeforeTouch(int64_t friendIndex)
{
    // Answering a friend is reading what they sent: the log reports the server's entries as seen.
    history()->markLightRead(friendIndex, now());
    markChatRead(friendIndex, std::nullopt);
}

HistoryEntry ShelfSceneView::appendOwnEntry(int64_t friendIndex, HistoryEntry::Kind kind)
{
    const Date now = this->now();
    // A pending inbox context belongs to the friend's event it was set for. Were the owner's entry to
    // take it, the entry would carry that event's id and the event itself would later be dropped as a
    // duplicate; so the owner's entries always get an id of their own and leave the context alone.
    HistoryEntry entry {
        .id = core::randomUuid(),
        .ts = now,
        .friendIndex = friendIndex,
        .name = m_people->friendDisplayName(friendIndex),
        .mine = true,
        // The owner's own entries are never unread.
        .readAt = now,
        .kind = std::move(kind),
        .friendUserId = std::nullopt,
        .seq = std::nullopt,
        .gestureRaw = std::nullopt,
        .performed = false,
    };
    history()->append(entry);
    if (m_panels.historyPanel->isShown())
        reloadHistoryRows({});
    return entry;
}

void ShelfSceneView::drawOwnTouch(int64_t friendIndex, const std::string& emoji)
{
    const auto& members = together()->members();
    if (std::ranges::find(members, friendIndex) == members.end()) {
        addSentTrace(friendIndex, emoji);
        return;
    }
    // The friend's card lanes are empty while the friend sits on the together card; the touch shows
    // above the friend's head there instead.
    presentVisual(friendIndex, together(), makeChipVisual(emoji, true), kRoomChipTTL);
}

void ShelfSceneView::addSentTrace(int64_t friendIndex, const std::string& emoji)
{
    auto lane = m_sentPending[friendIndex];
    lane.push_back(CardView::Trace { .id = core::randomUuid(), .emoji = emoji, .amber = false });
    if (lane.size() > maxSentTraces)
        lane.erase(lane.begin(), lane.end() - static_cast<std::ptrdiff_t>(maxSentTraces));
    m_sentPending[friendIndex] = std::move(lane);
    updateCardTraces();
}

bool ShelfSceneView::ownerSitsInShownRoom() const
{
    return isOwnerTogether() && !roomCompanions().empty();
}

void ShelfSceneView::sendRoomReaction(const std::string& emoji)
{
    if (!ownerSitsInShownRoom())
        return;
    together()->react(cardCount());
    presentVisual(cardCount(), together(), makeChipVisual(emoji, true), kRoomChipTTL);
    demaskGhostIfNeeded();
    if (onSendRoomReaction)
        onSendRoomReaction(emoji);
}

void ShelfSceneView::sendRoomGesture(PingGesture gesture)
{
    if (!ownerSitsInShownRoom())
        return;
    together()->play(gesture, cardCount());
    presentVisual(cardCount(), together(), makeChipVisual(std::string(gesture.emoji()), true), kRoomChipTTL);
    demaskGhostIfNeeded();
    if (onSendRoomGesture)
        onSendRoomGesture(gesture);
}

void ShelfSceneView::sendRoomBubble(const std::string& text)
{
    if (!ownerSitsInShownRoom())
        return;
    const std::string prepared = PhraseLibrary::clamp(text);
    if (prepared.empty())
        return;
    appendRoomMessage(cardCount(), prepared);
    demaskGhostIfNeeded();
    if (onSendRoomBubble)
        onSendRoomBubble(prepared);
}

void ShelfSceneView::demaskGhostIfNeeded()
{
    const auto& status = ownerNowStatus();
    if (!status || !status->availability || !NowCatalog::ghostKeys().contains(status->availability->key))
        return;
    m_log("[now] исходящее действие сняло невидимость");
    // Reaching out is being seen: the owner has to choose invisibility again.
    OwnerNowStatus visible = *status;
    visible.availability.reset();
    applyOwnerNowStatus(visible);
    showNotice("невидимость снята");
}

} // namespace vidar
