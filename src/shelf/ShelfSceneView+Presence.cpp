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

// A card is fully alive only for a well-rested friend who is right at the computer.
constexpr double kAliveEnergy = 0.9;
// How long "появился" stays under the card of a friend who came back.
constexpr double kAppearedCaptionTTL = 109;

// The mini strip's geometry: inset, head pitch and head centre; the card's half width.
constexpr double kStripInset = 24;
constexpr double kStripPitch = 56;
constexpr double kStripHeadCentre = 22;
constexpr double kCardHalfWidth = Tokens::Card::size.width / 2;
constexpr double kPeekCardY = 16;

// The element at a friend index, none outside the list.
template <typename T> std::optional<T> at(const std::vector<T>& values, int64_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= values.size())
        return std::nullopt;
    return values[static_cast<size_t>(index)];
}

bool isAlive(const ShelfSceneView::CardState& state)
{
    return state.mode.isAwake() && state.mode.energy() >= kAliveEnergy && state.dim == 0;
}

std::optional<std::string> trimmed(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = text->find_first_not_of(space);
    if (first == std::string::npos)
        return std::nullopt;
    const auto last = text->find_last_not_of(space);
    return text->substr(first, last - first + 1);
}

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
    // The alive flags change together once every state is in, so that the hub reloads once.
    std::vector<bool> alives = aliveFlags();
    for (size_t i = 0; i < states.size(); ++i) {
        if (static_cast<int64_t>(i) >= cardCount() || i >= headRigs().size())
            break;
        const auto slot = static_cast<int64_t>(i);
        const auto& state = states[i];

        m_slots[i].name = state.name;
        if (i < slots().size() && slots()[i].isBot != state.isBot) {
            m_slots[i].isBot = state.isBot;
            cards()[i]->setBot(state.isBot);
            layoutCaption(slot);
        }
        m_slots[i].now = state.now;
        m_slots[i].night = state.mode.kind() == VitalMode::Kind::night;
        alives[i] = isAlive(state);

        if (const auto head = slotHeadRig(slot)) {
            auto& rig = *head;
            rig.set(state.mode);
            rig.setHeadphones(state.headphones);
            rig.setNow(state.now);
            rig.set(state.mood.value_or(Mood::neutral));
        }

        if (state.appeared)
            receiveAppeared(slot);

        if (i >= slots().size() || !state.speaksOfNowStatus()) {
            // The state says nothing about the now-status; only its time may move.
            if (state.nowUpdatedAt && i < slots().size())
                m_slots[i].nowStatusAt = state.nowUpdatedAt;
        } else {
            const auto held = slots()[i].nowStatusAt;
            const auto incoming = state.nowUpdatedAt;
            const bool stale = held && incoming && *incoming < *held;
            if (!stale) {
                const bool same = slots()[i].nowStatus == state.nowStatus;
                m_slots[i].nowStatus = state.nowStatus;
                m_slots[i].nowStatusAt = incoming ? incoming : (same ? held : std::nullopt);
            }
        }

        std::optional<std::string> activityLine;
        if (slots()[i].nowStatus)
            activityLine = OwnerNowStatus::line(NowElementKind::activity, slots()[i].nowStatus->activity);
        if (activityLine)
            m_slots[i].status = activityLine->empty() ? std::nullopt : activityLine;
        else
            m_slots[i].status = trimmed(state.status);

        m_slots[i].music = state.headphones;
        m_slots[i].dim = state.dim;
        cards()[i]->setDim(state.dim);

        refreshAvailabilityDot(slot);
        refreshFooter(slot);
        refreshScene(slot);
        refreshBadge(slot);
    }

    if (alives != aliveFlags()) {
        for (size_t i = 0; i < alives.size(); ++i)
            m_slots[i].alive = alives[i];
        if (togetherHub->isShown())
            reloadTogetherHub();
    }
    if (isCompact())
        reloadMiniStrip();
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

    if (inboxIsSilent())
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
    const auto status = slotValue(&SlotRecord::nowStatus, index);
    if (!status)
        return std::nullopt;
    const auto color = familyColor(*status);
    if (!color || !friendIsAtTheMac(index))
        return std::nullopt;
    return color;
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

bool ShelfSceneView::friendSleeping(int64_t index) const
{
    if (at(addedFriends(), index - cardCount()))
        return false;
    const auto night = slotValue(&SlotRecord::night, index);
    return night && *night;
}

bool ShelfSceneView::friendIsAtTheMac(int64_t index) const
{
    if (index >= 0 && index < cardCount()) {
        if (const auto night = slotValue(&SlotRecord::night, index); night && *night)
            return false;
    }
    if (const auto listed = at(addedFriends(), index - cardCount()))
        return listed->alive;
    const auto dim = slotValue(&SlotRecord::dim, index);
    return !dim || *dim <= 0;
}

bool ShelfSceneView::friendAlive(int64_t index) const
{
    if (const auto listed = at(addedFriends(), index - cardCount()))
        return listed->alive;
    if (index >= cardCount())
        return false;
    const auto alive = slotValue(&SlotRecord::alive, index);
    return alive && *alive;
}

std::string ShelfSceneView::friendDisplayName(int64_t index) const
{
    if (const auto listed = at(addedFriends(), index - cardCount()))
        return listed->name;
    if (index < cardCount()) {
        if (const auto name = slotValue(&SlotRecord::name, index))
            return *name;
    }
    return {};
}

kit::Color ShelfSceneView::miniRing(int64_t index) const
{
    if (const auto status = slotValue(&SlotRecord::nowStatus, index)) {
        if (auto color = familyColor(*status); color && friendIsAtTheMac(index))
            return *color;
    }
    if (friendSleeping(index))
        return kit::Color::fromHex(0x5A6B9A, 0.9);
    if (friendAlive(index))
        return ProfileView::presenceDot();
    return kit::Color::white(0.16);
}

kit::Color ShelfSceneView::ownerRing() const
{
    if (ownerDND())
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
    const auto& order = miniStrip->order();
    const auto found = std::ranges::find(order, index);
    if (found == order.end())
        return;
    const auto position = static_cast<double>(found - order.begin());
    card(index)->setFrameOrigin(
        { kStripInset + kStripPitch * position + kStripHeadCentre - kCardHalfWidth, kPeekCardY });
}

std::string ShelfSceneView::friendRosterLine(int64_t index) const
{
    if (const auto listed = at(addedFriends(), index - cardCount()))
        return listed->alive ? listed->nowText : "спит";
    if (const auto night = slotValue(&SlotRecord::night, index); night && *night)
        return "спит";
    if (const auto status = slotValue(&SlotRecord::status, index); status && *status && !(*status)->empty())
        return **status;
    const auto now = slotValue(&SlotRecord::now, index);
    if (now && *now) {
        switch (**now) {
        case AppCategory::coding:
            return "код";
        case AppCategory::drawing:
            return "рисует";
        case AppCategory::gaming:
            return "игра";
        case AppCategory::listening:
            return "музыка";
        case AppCategory::neutral:
            break;
        }
    }
    const auto music = slotValue(&SlotRecord::music, index);
    return music && *music ? "lo-fi" : "на месте";
}

} // namespace vidar
