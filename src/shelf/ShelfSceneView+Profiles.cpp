#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/TimeBadge.h"
#include "cards/UnreadCardView.h"
#include "kit/Layer.h"
#include "model/HandleText.h"
#include "panels/HistoryPanelView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>

// Friends' profiles and own looks, a friend's now-status from a single event, the content of a friend's
// profile popover and the anchor card it hangs from.

namespace vidar {

namespace {

// The actions plate: a stack 256 points wide whose rows share 232 points.
constexpr double kActionsWidth = 256;
constexpr double kActionsRowWidth = 232;
constexpr double kPlateGap = 8;
constexpr double kMutualsWidth = 156;
constexpr size_t kMaxMutuals = 3;

// A lifted anchor card grows by 12 %, so its hole in the scrim does too.
constexpr double kLiftScale = 1.12;
// Above the scrim and every card while the profile hangs from it.
constexpr double kAnchorZ = 228;

// Where a profile of a friend without a visible card hangs: a card-sized rectangle left of the owner's.
constexpr double kGhostWidth = 92;
constexpr double kGhostHeight = 112;
constexpr double kGhostShift = 82;

// The element at a friend index, none outside the list.
template <typename T> std::optional<T> at(const std::vector<T>& values, int64_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= values.size())
        return std::nullopt;
    return values[static_cast<size_t>(index)];
}

bool contains(const std::vector<int64_t>& values, int64_t value)
{
    return std::ranges::find(values, value) != values.end();
}

} // namespace

void ShelfSceneView::setFriendProfiles(const std::vector<FriendProfile>& profiles)
{
    const size_t count = std::min(profiles.size(), m_slots.size());
    for (size_t i = 0; i < count; ++i) {
        m_slots[i].profile = profiles[i];
        m_slots[i].profile.handle = displayHandle(profiles[i].handle);
    }
}

void ShelfSceneView::setFriendAppearance(const OwnerAppearance& appearance, int64_t slot)
{
    if (slot < 0 || slot >= m_cardCount)
        return;
    const auto held = m_friendAppearances.find(slot);
    const bool had = held != m_friendAppearances.end();
    if (had && held->second == appearance)
        return;
    m_friendAppearances.insert_or_assign(slot, appearance);
    m_headTokenCache.erase(slot);
    m_together->refreshRig(slot, appearance,
        [appearance] { return KawaiiRig::create(appearance.preset(), appearance.style()); });

    const auto rig = std::ranges::find(m_headRigSlots, slot);
    if (rig != m_headRigSlots.end() && slot < static_cast<int64_t>(m_cards.size())) {
        const auto r = static_cast<size_t>(rig - m_headRigSlots.begin());
        auto* kawaii = dynamic_cast<KawaiiRig*>(m_headRigs[r].get());
        if (kawaii && kawaii->style() == appearance.style()) {
            // The first own look of a slot replaces its default head without a visible morph.
            kawaii->apply(appearance.preset(), had ? Animate::yes : Animate::no);
        } else if (!riveMode()) {
            replaceSlotRig(slot, KawaiiRig::create(appearance.preset(), appearance.style()));
        }
    }
    refreshHeadsAfterSlotChange(slot);
}

void ShelfSceneView::clearFriendAppearance(int64_t slot)
{
    if (slot < 0 || slot >= m_cardCount || !m_friendAppearances.contains(slot))
        return;
    m_friendAppearances.erase(slot);
    m_headTokenCache.erase(slot);
    const RigStyle style = kawaiiStyle(slot);
    m_together->refreshRig(
        slot, std::nullopt, [slot, style] { return KawaiiRig::create(RigPreset::slot(slot), style); });
    const bool hasRig = std::ranges::find(m_headRigSlots, slot) != m_headRigSlots.end();
    if (hasRig && slot < static_cast<int64_t>(m_cards.size()) && !riveMode())
        replaceSlotRig(slot, KawaiiRig::create(RigPreset::slot(slot), style));
    refreshHeadsAfterSlotChange(slot);
}

void ShelfSceneView::replaceSlotRig(int64_t slot, std::shared_ptr<HeadPuppet> rig)
{
    const auto found = std::ranges::find(m_headRigSlots, slot);
    if (found == m_headRigSlots.end() || !rig)
        return;
    m_cards[static_cast<size_t>(slot)]->host(*rig);
    m_headRigs[static_cast<size_t>(found - m_headRigSlots.begin())] = rig;
    if (auto clock = m_tickLoop.lock())
        clock->add(rig);
}

void ShelfSceneView::refreshHeadsAfterSlotChange(int64_t slot)
{
    // Forgetting that the slot showed a scene gives the new head its scene without an animation.
    m_sceneHydrated.erase(slot);
    refreshScene(slot);
    if (m_owner.settings.compact)
        reloadMiniStrip();
    if (historyPanel->isShown())
        reloadHistoryRows({});
    if (togetherHub->isShown())
        reloadTogetherHub();
    if (profileView->isShown() && !m_profileIsOwner && m_profileFriendShown == slot)
        openProfile(slot);
}

int64_t ShelfSceneView::friendCount() const
{
    return m_cardCount + static_cast<int64_t>(m_addedFriends.size());
}

void ShelfSceneView::applyFriendNowStatus(
    int64_t slot, std::optional<OwnerNowStatus> status, std::optional<Date> at)
{
    if (slot < 0 || slot >= static_cast<int64_t>(m_slots.size()))
        return;
    const auto index = static_cast<size_t>(slot);
    if (at && m_slots[index].nowStatusAt && *at < *m_slots[index].nowStatusAt)
        return;
    m_slots[index].nowStatus = status;
    m_slots[index].nowStatusAt = at;
    if (index < m_slots.size()) {
        if (!status) {
            m_slots[index].status.reset();
        } else if (auto line = OwnerNowStatus::line(NowElementKind::activity, status->activity)) {
            m_slots[index].status = std::move(line);
        }
        // A status whose activity has no line keeps the line the card already shows.
    }
    refreshFooter(slot);
    refreshAvailabilityDot(slot);
    refreshScene(slot);
    refreshBadge(slot);
    if (profileView->isShown() && !m_profileIsOwner && m_profileFriendShown == slot)
        configureFriendProfile(slot);
}

bool ShelfSceneView::isBotFriend(int64_t index) const
{
    if (index >= 0 && index < m_cardCount) {
        const auto bot = slotValue(&SlotRecord::isBot, index);
        return bot && *bot;
    }
    const auto listed = at(m_addedFriends, index - m_cardCount);
    return listed && listed->isBot;
}

ShelfSceneView::FriendProfile ShelfSceneView::friendProfileData(int64_t index) const
{
    if (index >= m_cardCount) {
        if (const auto listed = at(m_addedFriends, index - m_cardCount))
            return listed->profile;
    }
    if (const auto profile = slotValue(&SlotRecord::profile, index))
        return *profile;
    return FriendProfile { .handle = "" };
}

std::vector<ProfileView::Facet> ShelfSceneView::friendFacets(int64_t index) const
{
    if (index >= m_cardCount) {
        if (const auto listed = at(m_addedFriends, index - m_cardCount)) {
            if (listed->alive)
                return { { .emoji = "", .text = listed->nowText, .dot = ProfileView::presenceDot() } };
            return { { .emoji = "🌙", .text = "спит", .dot = std::nullopt } };
        }
    }
    return nowFacets(index);
}

std::vector<ProfileView::Facet> ShelfSceneView::nowFacets(int64_t index) const
{
    if (const auto night = slotValue(&SlotRecord::night, index); night && *night)
        return { { .emoji = "🌙", .text = "спит", .dot = std::nullopt } };

    std::vector<ProfileView::Facet> facets;
    std::optional<AppCategory> category;
    if (const auto now = slotValue(&SlotRecord::now, index))
        category = *now;
    if (category) {
        switch (*category) {
        case AppCategory::coding:
            facets.push_back({ .emoji = "💻", .text = "код", .dot = std::nullopt });
            break;
        case AppCategory::drawing:
            facets.push_back({ .emoji = "🎨", .text = "рисует", .dot = std::nullopt });
            break;
        case AppCategory::gaming:
            facets.push_back({ .emoji = "🎮", .text = "игра", .dot = std::nullopt });
            break;
        case AppCategory::listening:
            facets.push_back({ .emoji = "🎧", .text = "музыка", .dot = std::nullopt });
            break;
        case AppCategory::neutral:
            break;
        }
    }
    if (const auto music = slotValue(&SlotRecord::music, index);
        music && *music && category != AppCategory::listening)
        facets.push_back({ .emoji = "🎧", .text = "lo-fi", .dot = std::nullopt });

    if (auto line = friendNowLine(index)) {
        if (const auto stamp = slotValue(&SlotRecord::nowStatusAt, index); stamp && *stamp)
            *line += " · обновлено " + TimeBadge::ago(**stamp, now());
        facets.push_back({ .emoji = "", .text = *line, .dot = std::nullopt });
    } else if (facets.empty()) {
        facets.push_back({ .emoji = "", .text = "на месте", .dot = ProfileView::presenceDot() });
    }
    return facets;
}

std::optional<std::string> ShelfSceneView::friendNowLine(int64_t index) const
{
    const auto status = slotValue(&SlotRecord::nowStatus, index);
    if (!status)
        return std::nullopt;
    if (*status) {
        if (auto line = (*status)->fullLine())
            return line;
    }
    if (const auto plain = slotValue(&SlotRecord::status, index))
        return *plain;
    return std::nullopt;
}

std::vector<int64_t> ShelfSceneView::mutuals(int64_t index) const
{
    std::vector<int64_t> occupied;
    if (m_presentSlots) {
        occupied.assign(m_presentSlots->begin(), m_presentSlots->end());
    } else {
        for (int64_t slot = 0; slot < m_cardCount; ++slot)
            occupied.push_back(slot);
    }
    std::vector<int64_t> result;
    for (const int64_t slot : occupied) {
        if (slot == index)
            continue;
        if (result.size() == kMaxMutuals)
            break;
        result.push_back(slot);
    }
    return result;
}

void ShelfSceneView::configureFriendProfile(int64_t index)
{
    const FriendProfile data = friendProfileData(index);
    const std::string name = friendDisplayName(index);
    const auto facets = friendFacets(index);
    const auto common = mutuals(index);
    const bool isBot = isBotFriend(index);

    const bool isSlot = index >= 0 && index < static_cast<int64_t>(m_cards.size());
    bool visible = false;
    if (isSlot) {
        const bool inPair = contains(m_together->members(), index);
        visible = !m_cards[static_cast<size_t>(index)]->isHidden() || (inPair && !m_together->isHidden());
    }
    // A friend whose head is not on the shelf gets a head of its own in the popover.
    std::shared_ptr<HeadPuppet> rig = visible ? nullptr : makeFriendRig(index);

    std::optional<bool> onShelf;
    if (isSlot && onSetFriendOnShelf) {
        const auto id = slotValue(&SlotRecord::friendId, index);
        onShelf = id && id->has_value();
    }

    auto& view = *profileView;
    view.setFriend(index);
    view.reset();
    view.setCenter(std::move(rig), isBot);
    using Plate = ProfileBento::Plate;
    using Action = ProfileView::Action;
    view.setPlate(Plate::header, view.headerPlate(name.empty() ? "друг" : name, data.handle));
    view.setPlate(Plate::now, view.nowPlate(facets));

    std::vector<ProfileView::Row> rows;
    rows.push_back(ProfileView::share(
        { { "реакции", Action::ping }, { "сообщение", Action::bubble }, { "вместе", Action::together } },
        kActionsRowWidth, kPlateGap, false));
    std::vector<ProfileView::ActionButton> quiet;
    if (onShelf)
        quiet.push_back({ *onShelf ? "с полки" : "на полку", Action::setOnShelf });
    if (view.onUnfriend)
        quiet.push_back({ "удалить", Action::unfriend });
    if (view.onBlock)
        quiet.push_back({ "заблокировать", Action::block });
    if (!quiet.empty())
        rows.push_back(ProfileView::share(std::move(quiet), kActionsRowWidth, kPlateGap, true));
    view.setPlate(Plate::actions, view.stackPlate(std::move(rows), kActionsWidth, kPlateGap));

    view.setPlate(Plate::about, view.aboutPlate(data.tagline, data.tags));
    if (!common.empty()) {
        auto weak
            = std::weak_ptr<ShelfSceneView>(std::static_pointer_cast<ShelfSceneView>(shared_from_this()));
        auto heads = [weak](int64_t friendIndex) -> std::optional<kit::Image> {
            auto scene = weak.lock();
            return scene ? scene->headToken(friendIndex) : std::nullopt;
        };
        view.setPlate(Plate::mutuals,
            view.stackPlate({ ProfileView::mutualRow(common, std::move(heads)) }, kMutualsWidth, kPlateGap));
    }
}

std::optional<kit::Rect> ShelfSceneView::profileAnchor(std::optional<int64_t> friendIndex) const
{
    if (!friendIndex)
        return studioCard->frame();
    const int64_t index = *friendIndex;
    if (index >= 0 && index < static_cast<int64_t>(m_cards.size())) {
        const auto& card = *m_cards[static_cast<size_t>(index)];
        if (!card.isHidden()) {
            kit::Rect frame = card.frame();
            frame.origin.x += card.slideTarget();
            return frame;
        }
        if (contains(m_together->members(), index) && !m_together->isHidden())
            return m_together->frame();
    }
    // Friends without a visible card: a card-sized place left of the owner's card, further left while
    // the profile already holds its wider plates.
    const auto& built = profileView->built();
    const bool wide
        = built.contains(ProfileBento::Plate::about) || built.contains(ProfileBento::Plate::mutuals);
    const double x = (m_studioOriginX + Tokens::Card::size.width + Tokens::Layout::leftMargin) / 2
        - kGhostWidth / 2 - (wide ? kGhostShift : 0);
    return kit::Rect { x, ShelfGeometry::cardRowY, kGhostWidth, kGhostHeight };
}

void ShelfSceneView::engageProfileAnchor(std::optional<int64_t> friendIndex, bool lift)
{
    releaseProfileAnchor();
    const kit::Rect anchor = *profileAnchor(friendIndex);
    kit::Rect hole = anchor;
    if (lift) {
        // The lifted card grows about its centre and bottom edge, so the hole widens on both sides and
        // grows upwards.
        const double width = anchor.size.width * kLiftScale;
        hole = { anchor.origin.x - (width - anchor.size.width) / 2, anchor.origin.y, width,
            anchor.size.height * kLiftScale };
    }
    m_overlays.setProfileHole(hole);
    syncScrimFrames();
    m_lastProfileAnchor = anchor;
    muteCaptionsForCluster();

    if (!friendIndex) {
        studioCard->setProfileEngaged(true, lift);
        m_profileAnchorSlot.reset();
        return;
    }
    const int64_t index = *friendIndex;
    if (index < 0 || index >= static_cast<int64_t>(m_cards.size()))
        return;
    auto& card = *m_cards[static_cast<size_t>(index)];
    if (!card.isHidden()) {
        card.setProfileEngaged(true, lift);
        m_profileAnchorSlot = index;
    } else if (contains(m_together->members(), index) && !m_together->isHidden()) {
        m_together->layer()->setZPosition(kAnchorZ);
        m_profileAnchorPair = true;
    }
}

void ShelfSceneView::releaseProfileAnchor()
{
    if (m_profileAnchorSlot && *m_profileAnchorSlot >= 0
        && *m_profileAnchorSlot < static_cast<int64_t>(m_cards.size()))
        m_cards[static_cast<size_t>(*m_profileAnchorSlot)]->setProfileEngaged(false, true);
    studioCard->setProfileEngaged(false, true);
    m_profileAnchorSlot.reset();
    if (m_profileAnchorPair) {
        m_together->layer()->setZPosition(0);
        m_profileAnchorPair = false;
    }
    m_overlays.setProfileHole(std::nullopt);
    m_overlays.profileScrim()->setHole(std::nullopt, 24);
    m_lastProfileAnchor.reset();
    if (!profileView->isShown() && captionsMuted)
        hideHoverSurfaces();
}

void ShelfSceneView::muteCaptionsForCluster()
{
    captionsMuted = true;
    for (auto& caption : m_captions) {
        if (!caption->isHidden() && caption->alpha() > 0.01)
            fadeView(*caption, 0);
    }
    if (!m_together->members().empty())
        fadeView(*m_togetherCaption, 0);
    if (newCard)
        fadeView(*m_newCaption, 0);
    if (unreadCard)
        fadeView(*m_unreadCaption, 0);
    if (!studioCard->isHidden())
        fadeView(*m_studioCaption, 0);
}

} // namespace vidar
