#include "cards/TimeBadge.h"
#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "panels/ProfileView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <algorithm>

// Traces and gifts: what a friend sent waits on the card as small badges along its top edge, what the
// owner sent along its bottom edge. A received gesture is a gift: it is played on the friend's head
// only when the owner's pointer rests on the card, beat by beat, and each beat's badges fly off the
// card as it plays. Every delayed step remembers the slot's epoch, so the beats of someone who has
// left the slot never touch its new occupant.

namespace vidar {

namespace {
constexpr size_t kLaneSize = 4;
// Only the newest gifts are played; older ones leave when the friend's entries are read.
constexpr size_t kPlayedGifts = 3;
constexpr double kBeatSpacing = 1.7;
// A beat's badges leave this long after its place in the rhythm, once the head is under way.
constexpr double kUnwrapLag = 0.35;
// The card knocks twice in step with the head's knock.
constexpr double kKnockPunches[] = { 0.24, 0.54 };

std::optional<CardView::Trace> traceOf(const HistoryEntry& entry)
{
    const auto& kind = entry.kind;
    if (const auto* gesture = kind.as<HistoryEntry::Kind::Gesture>())
        return CardView::Trace { .id = entry.id, .emoji = gesture->emoji, .amber = false };
    if (const auto* reaction = kind.as<HistoryEntry::Kind::Reaction>())
        return CardView::Trace { .id = entry.id, .emoji = reaction->emoji, .amber = false };
    if (kind.is<HistoryEntry::Kind::TogetherInvite>())
        return CardView::Trace { .id = entry.id, .emoji = "🤝", .amber = true };
    if (kind.is<HistoryEntry::Kind::RoomKnock>())
        return CardView::Trace { .id = entry.id, .emoji = "🚪", .amber = true };
    return std::nullopt;
}

std::set<core::Uuid> idsOf(const ShelfSceneView::GiftBeat& beat)
{
    std::set<core::Uuid> ids;
    for (const auto& gift : beat)
        ids.insert(gift.id);
    return ids;
}
} // namespace

std::vector<CardView::Trace> ShelfSceneView::traces(int64_t slot) const
{
    std::vector<CardView::Trace> lane;
    // Newest first: the four newest traces are the ones kept.
    for (const auto& entry : history()->unread(slot)) {
        if (m_settlingReceived.contains(entry.id) || m_unwrappedTraces.contains(entry.id))
            continue;
        if (auto trace = traceOf(entry)) {
            lane.push_back(std::move(*trace));
            if (lane.size() == kLaneSize)
                break;
        }
    }
    std::ranges::reverse(lane);
    return lane;
}

void ShelfSceneView::updateCardTraces()
{
    const auto& members = together()->members();
    for (int64_t slot = 0; slot < cardCount() && slot < static_cast<int64_t>(cards().size()); ++slot) {
        auto& card = this->card(slot);
        if (!card)
            continue;
        if (std::ranges::find(members, slot) != members.end()) {
            card->setTraces({}, {});
            continue;
        }
        const auto sent = m_sentPending.find(slot);
        card->setTraces(
            traces(slot), sent == m_sentPending.end() ? std::vector<CardView::Trace> {} : sent->second);
    }
    // A note's tail gives way to new top badges, and notes follow their cards' new neighbours.
    reshapeCardNotes();
}

std::vector<ShelfSceneView::GiftBeat> ShelfSceneView::giftBeats(int64_t slot, bool needsVisibleCard) const
{
    if (slot < 0 || slot >= cardCount() || slot >= static_cast<int64_t>(cards().size()))
        return {};
    const auto& card = this->card(slot);
    if (!slotHeadRig(slot) || !card)
        return {};
    if (needsVisibleCard) {
        if (isCompact() && m_peekIndex != slot)
            return {};
        if (card->isHidden())
            return {};
    }
    if (static_cast<size_t>(slot) < slots().size() && slots()[static_cast<size_t>(slot)].night)
        return {};
    // Nobody would see the head play: the beats wait for the shelf to be seen.
    if (const auto* shown = window(); shown && !shown->panel().isOnScreen())
        return {};

    std::set<core::Uuid> shownIds;
    for (const auto& trace : traces(slot))
        shownIds.insert(trace.id);
    std::vector<HistoryLog::Gift> gifts;
    for (auto& gift : history()->unperformedGestures(slot, giftMaxAge, now())) {
        if (shownIds.contains(gift.id) && !m_unwrappedTraces.contains(gift.id)
            && !m_unwrapInFlight.contains(gift.id) && PingGesture::fromRawValue(gift.raw))
            gifts.push_back(std::move(gift));
    }
    if (gifts.size() > kPlayedGifts)
        gifts.erase(gifts.begin(), gifts.end() - static_cast<std::ptrdiff_t>(kPlayedGifts));

    std::vector<GiftBeat> beats;
    for (auto& gift : gifts) {
        if (!beats.empty() && beats.back().back().raw == gift.raw)
            beats.back().push_back(std::move(gift));
        else
            beats.push_back({ std::move(gift) });
    }
    return beats;
}

void ShelfSceneView::unwrapTraces(int64_t slot, bool staggered)
{
    const auto beats = giftBeats(slot, true);
    if (beats.empty())
        return;
    const int64_t epoch = slot >= 0 && slot < static_cast<int64_t>(slots().size())
        ? slots()[static_cast<size_t>(slot)].epoch
        : 0;
    auto rig = slotHeadRig(slot);
    auto weak = weakSelf();
    const size_t last = beats.size() - 1;

    for (size_t k = 0; k < beats.size(); ++k) {
        const auto gesture = PingGesture::fromRawValue(beats[k].front().raw);
        if (!gesture)
            continue;
        // The head queues the gestures and plays them one after another.
        rig->play(*gesture);
        const auto ids = idsOf(beats[k]);
        if (!staggered) {
            history()->markPerformed(ids);
            continue;
        }
        const double beatAt = static_cast<double>(k) * kBeatSpacing;
        punchIfKnock(*gesture, slot, beatAt, epoch);
        m_unwrapInFlight.insert(ids.begin(), ids.end());
        const bool isLast = k == last;
        m_unwrapWork[slot].push_back(
            core::MainQueue::main().asyncAfter(beatAt + kUnwrapLag, [weak, slot, epoch, ids, isLast] {
                auto scene = weak.lock();
                if (!scene || scene->slots()[static_cast<size_t>(slot)].epoch != epoch)
                    return;
                scene->history()->markPerformed(ids);
                auto& card = *scene->card(slot);
                for (const auto& id : ids) {
                    scene->m_unwrapInFlight.erase(id);
                    scene->m_unwrappedTraces.insert(id);
                    card.unwrapTrace(id);
                }
                scene->updateCardTraces();
                if (isLast) {
                    // The whole gift has been opened: what else the friend sent counts as seen.
                    scene->history()->markLightRead(slot, scene->now());
                    scene->markChatRead(slot, std::nullopt);
                }
            }));
    }
}

void ShelfSceneView::punchIfKnock(PingGesture gesture, int64_t slot, double delay, int64_t epoch)
{
    if (gesture != PingGesture::knock || slot < 0 || slot >= static_cast<int64_t>(cards().size())
        || !card(slot))
        return;
    auto weak = weakSelf();
    for (double offset : kKnockPunches) {
        m_unwrapEcho[slot].push_back(core::MainQueue::main().asyncAfter(delay + offset, [weak, slot, epoch] {
            auto scene = weak.lock();
            if (!scene || scene->slots()[static_cast<size_t>(slot)].epoch != epoch)
                return;
            scene->card(slot)->punch();
        }));
    }
}

void ShelfSceneView::playProfileGifts(const std::vector<GiftBeat>& beats, int64_t slot)
{
    for (const auto& beat : beats) {
        if (beat.empty())
            continue;
        const auto gesture = PingGesture::fromRawValue(beat.front().raw);
        if (!gesture)
            continue;
        auto rig = profileAnchorRig(slot);
        if (!rig)
            rig = m_panels.profileView->rig();
        if (rig)
            rig->play(*gesture);
        // Offered once: a gift shown on the profile is not offered again on the card.
        history()->markPerformed(idsOf(beat));
    }
}

std::shared_ptr<HeadPuppet> ShelfSceneView::profileAnchorRig(int64_t slot) const
{
    if (slot < 0 || slot >= cardCount())
        return nullptr;
    const auto& card = this->card(slot);
    if (card && !card->isHidden()) {
        if (auto rig = slotHeadRig(slot))
            return rig;
    }
    const auto& members = together()->members();
    if (std::ranges::find(members, slot) != members.end() && !together()->isHidden()) {
        const auto& rigs = together()->rigs();
        if (static_cast<size_t>(slot) < rigs.size())
            return rigs[static_cast<size_t>(slot)];
    }
    return nullptr;
}

void ShelfSceneView::noteDwell(std::optional<int64_t> slot)
{
    bool unread = false;
    if (slot) {
        const auto note = cardNotes().find(*slot);
        unread = note != cardNotes().end() && note->second.hasUnreadIncoming();
    }
    m_chatTimers->dwell(slot, unread);
}

void ShelfSceneView::cancelUnwrap(int64_t slot)
{
    for (auto* pending : { &m_unwrapWork, &m_unwrapEcho }) {
        if (auto it = pending->find(slot); it != pending->end()) {
            for (auto& work : it->second)
                work->cancel();
            pending->erase(it);
        }
    }
    // Ids of entries that are gone, or that belong to this slot, are no longer on their way out.
    std::erase_if(m_unwrapInFlight, [&](const core::Uuid& id) {
        const auto entry = history()->entry(id);
        return !entry || entry->friendIndex == slot;
    });
}

void ShelfSceneView::cancelAllUnwrap()
{
    if (m_hoverDwellWork) {
        m_hoverDwellWork->cancel();
        m_hoverDwellWork.reset();
    }
    std::set<int64_t> slots;
    for (const auto& [slot, work] : m_unwrapWork)
        slots.insert(slot);
    for (const auto& [slot, work] : m_unwrapEcho)
        slots.insert(slot);
    for (int64_t slot : slots)
        cancelUnwrap(slot);
}

} // namespace vidar
