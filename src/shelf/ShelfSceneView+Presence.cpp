#include "cards/CaptionView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "model/NowCatalog.h"
#include "panels/HistoryPanelView.h"
#include "panels/ProfileView.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>

// The friends' card states as the drivers hand them over, the appeared moment, and the small presence
// questions other shelf features ask about a friend index.

namespace vidar {

namespace {

// How long "появился" stays under the card of a friend who came back.
constexpr double kAppearedCaptionTTL = 109;

// The mini strip's geometry: inset, head pitch and head centre; the card's half width.
constexpr double kStripInset = 24;
constexpr double kStripPitch = 56;
constexpr double kStripHeadCentre = 22;
constexpr double kCardHalfWidth = Tokens::Card::size.width / 2;
constexpr double kPeekCardY = 16;

std::optional<kit::Color> familyColor(const std::optional<OwnerNowStatus>& status)
{
    if (!status || !status->availability)
        return std::nullopt;
    const auto family = NowCatalog::availabilityFamily(status->availability->key);
    if (!family)
        return std::nullopt;
    return Tokens::Availability::color(*family);
}

} // namespace

void ShelfSceneView::apply(const std::vector<CardState>& states)
{
    m_people->apply(states);
}

void ShelfSceneView::slotStateApplied(int64_t slot, const CardState& state, bool botChanged)
{
    // The record holds the state already; the card, its head and its lines follow it.
    if (botChanged) {
        card(slot)->setBot(state.isBot);
        layoutCaption(slot);
    }
    if (const auto head = slotHeadRig(slot)) {
        auto& rig = *head;
        rig.set(state.mode);
        rig.setHeadphones(state.headphones);
        rig.setNow(state.now);
        rig.set(state.mood.value_or(Mood::neutral));
    }
    if (state.appeared)
        receiveAppeared(slot);
    card(slot)->setDim(state.dim);

    refreshAvailabilityDot(slot);
    refreshFooter(slot);
    refreshScene(slot);
    refreshBadge(slot);
}

void ShelfSceneView::statesApplied(bool aliveChanged)
{
    if (aliveChanged && m_panels.togetherHub->isShown())
        reloadTogetherHub();
    if (isCompact())
        reloadMiniStrip();
}

void ShelfSceneView::presentSlotsChanged()
{
    relayout(true);
    reconcileRemotePair();
}

void ShelfSceneView::receiveAppeared(int64_t slot)
{
    // The inbox context was set for this call alone: it goes whether or not an entry is written, so a
    // later entry of someone else cannot take the event's id.
    const auto identity = takeEntryIdentity(EntryAuthor::incoming);
    if (slot < 0 || slot >= static_cast<int64_t>(cards().size()))
        return;
    const auto& members = together()->members();
    if (std::ranges::find(members, slot) != members.end())
        return;

    const HistoryEntry entry = incomingEntry(identity, slot, HistoryEntry::Kind::appeared());
    recordIncoming(entry);

    if (m_people->inboxIsSilent())
        return;
    if (const auto rig = slotHeadRig(slot))
        rig->nod();
    card(slot)->beginGoldenWindow();
    setCaption(slot, "появился", kAppearedCaptionTTL, entry.ts);
}

void ShelfSceneView::refreshAvailabilityDot(int64_t slot)
{
    if (slot < 0 || slot >= static_cast<int64_t>(cards().size()))
        return;
    card(slot)->setAvailabilityDot(availabilityDotColor(slot), Animate::yes);
}

std::optional<kit::Color> ShelfSceneView::availabilityDotColor(int64_t index) const
{
    const auto family = m_people->availabilityFamily(index);
    if (!family)
        return std::nullopt;
    return Tokens::Availability::color(*family);
}

void ShelfSceneView::refreshFooter(int64_t slot)
{
    if (m_captionWorks.contains(slot))
        return;
    std::string footer;
    if (const auto name = slotValue(&SlotRecord::name, slot); name && !name->empty()) {
        footer = *name;
        if (const auto status = slotValue(&SlotRecord::status, slot); status && *status)
            footer += " · " + **status;
    }
    if (auto last = m_lastFooter.find(slot); last != m_lastFooter.end() && last->second == footer)
        return;
    m_lastFooter[slot] = footer;
    presentFooter(slot, footer);
}

std::optional<SceneFamily> ShelfSceneView::sceneFamily(int64_t index) const
{
    if (index == cardCount()) {
        // The owner's scene follows the owner's activity alone, never the front application.
        const auto& status = ownerNowStatus();
        if (!status)
            return std::nullopt;
        return SceneFamily::forActivity(status->activity.key);
    }
    std::optional<OwnerNowStatus> status;
    if (const auto held = slotValue(&SlotRecord::nowStatus, index))
        status = *held;
    std::optional<AppCategory> category;
    if (const auto now = slotValue(&SlotRecord::now, index))
        category = *now;
    return SceneFamily::resolve(status, category);
}

kit::Color ShelfSceneView::miniRing(int64_t index) const
{
    if (const auto family = m_people->availabilityFamily(index))
        return Tokens::Availability::color(*family);
    if (m_people->friendSleeping(index))
        return kit::Color::fromHex(0x5A6B9A, 0.9);
    if (m_people->friendAlive(index))
        return ProfileView::presenceDot();
    return kit::Color::white(0.16);
}

kit::Color ShelfSceneView::ownerRing() const
{
    if (m_people->owner().dnd)
        return ProfileView::dndDot();
    const auto& status = ownerNowStatus();
    if (status && status->availability && NowCatalog::ghostKeys().contains(status->availability->key))
        return kit::Color::white(0.16);
    if (auto color = familyColor(status))
        return *color;
    return ProfileView::presenceDot();
}

void ShelfSceneView::positionPeekCard(int64_t index)
{
    if (index < 0 || index >= static_cast<int64_t>(cards().size()))
        return;
    const auto& order = m_panels.miniStrip->order();
    const auto found = std::ranges::find(order, index);
    if (found == order.end())
        return;
    const auto position = static_cast<double>(found - order.begin());
    card(index)->setFrameOrigin(
        { kStripInset + kStripPitch * position + kStripHeadCentre - kCardHalfWidth, kPeekCardY });
}

} // namespace vidar
