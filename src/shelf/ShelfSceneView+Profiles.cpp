/*
 * Keeps a friend's head, facets and open profile in step with what m_people holds, and ties the
 * profile to the card it hangs from. The setters only pass data to m_people; the methods that end
 * in Set, Cleared or Applied then redraw from it. configureFriendProfile gathers the content of
 * the popover. profileAnchor finds the place, and engageProfileAnchor and releaseProfileAnchor
 * work as a pair over shared state: the anchor slot, the pair flag, the hole in the scrim and the
 * muted captions.
 */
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

// Above the scrim and every card while the profile hangs from it.
constexpr double kAnchorZ = 228;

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
    m_people->setFriendProfiles(profiles);
}

void ShelfSceneView::setFriendAppearance(const OwnerAppearance& appearance, int64_t slot)
{
    m_people->setFriendAppearance(appearance, slot);
}

// The look is read back from m_people, so it must be stored there before this runs.
void ShelfSceneView::friendAppearanceSet(int64_t slot, bool hadOne)
{
    const OwnerAppearance appearance = m_people->friendAppearances().at(slot);
    forgetHeadToken(slot);
    together()->refreshRig(slot, appearance,
        [appearance] { return KawaiiRig::create(appearance.preset(), appearance.style()); });

    if (const auto rig = slotHeadRig(slot); rig && slot < static_cast<int64_t>(cards().size())) {
        // A KawaiiRig of the same style takes the new look in place. Another style, or a puppet of
        // another type for which the cast gives null, needs a new rig, and in rive mode the slot
        // keeps the head it has.
        auto* kawaii = dynamic_cast<KawaiiRig*>(rig.get());
        if (kawaii && kawaii->style() == appearance.style()) {
            // The first own look of a slot replaces its default head without a visible morph.
            kawaii->apply(appearance.preset(), hadOne ? Animate::yes : Animate::no);
        } else if (!riveMode()) {
            replaceSlotRig(slot, KawaiiRig::create(appearance.preset(), appearance.style()));
        }
    }
    refreshHeadsAfterSlotChange(slot);
}

void ShelfSceneView::clearFriendAppearance(int64_t slot)
{
    m_people->clearFriendAppearance(slot);
}

// Without a look of its own the head falls back to the slot's preset, in the style kawaiiStyle
// gives for the slot.
void ShelfSceneView::friendAppearanceCleared(int64_t slot)
{
    forgetHeadToken(slot);
    const RigStyle style = kawaiiStyle(slot);
    together()->refreshRig(
        slot, std::nullopt, [slot, style] { return KawaiiRig::create(RigPreset::slot(slot), style); });
    const bool hasRig = slotHeads().has(slot);
    if (hasRig && slot < static_cast<int64_t>(cards().size()) && !riveMode())
        replaceSlotRig(slot, KawaiiRig::create(RigPreset::slot(slot), style));
    refreshHeadsAfterSlotChange(slot);
}

// Only replaces: a slot without a head stays without one, and a null rig changes nothing. The
// card, m_headRigs and the tick loop must all get the same rig, or the head on the card would not
// be the one that is updated and ticked.
void ShelfSceneView::replaceSlotRig(int64_t slot, std::shared_ptr<HeadPuppet> rig)
{
    if (!slotHeads().has(slot) || !rig)
        return;
    card(slot)->host(*rig);
    m_headRigs.replace(slot, rig);
    if (auto clock = tickLoop())
        clock->add(rig);
}

void ShelfSceneView::refreshHeadsAfterSlotChange(int64_t slot)
{
    // Forgetting that the slot showed a scene gives the new head its scene without an animation.
    m_sceneHydrated.erase(slot);
    refreshScene(slot);
    if (isCompact())
        reloadMiniStrip();
    if (m_panels.historyPanel->isShown())
        reloadHistoryRows({});
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    // An open profile goes through openProfile again, which sets scrim, anchor and hole anew and
    // also marks the friend's light entries and chat as read, as any opening does.
    if (m_panels.profileView->isShown() && !profileIsOwner() && profileFriendShown() == slot)
        openProfile(slot);
}

void ShelfSceneView::applyFriendNowStatus(
    int64_t slot, std::optional<OwnerNowStatus> status, std::optional<Date> at)
{
    m_people->applyFriendNowStatus(slot, std::move(status), at);
}

void ShelfSceneView::friendNowStatusApplied(int64_t slot)
{
    refreshFooter(slot);
    refreshAvailabilityDot(slot);
    refreshScene(slot);
    refreshBadge(slot);
    // A new status changes only the content, so the profile is refilled where it stands and not
    // opened again.
    if (m_panels.profileView->isShown() && !profileIsOwner() && profileFriendShown() == slot)
        configureFriendProfile(slot);
}

std::vector<ProfileView::Facet> ShelfSceneView::friendFacets(int64_t index) const
{
    // Added friends are numbered on from the cards: with a cardCount() of 5, index 6 is the second
    // added friend. An index past both lists falls through to nowFacets.
    if (index >= cardCount()) {
        if (const auto listed = at(addedFriends(), index - cardCount())) {
            if (listed->alive)
                return { { .emoji = "", .text = listed->nowText, .dot = ProfileView::presenceDot() } };
            return { { .emoji = "🌙", .text = "спит", .dot = std::nullopt } };
        }
    }
    return nowFacets(index);
}

// Sleep hides everything else. Otherwise the order is activity, music, then the friend's own line,
// and "на месте" appears only when none of these gave a facet; a neutral category gives none, so
// alone it ends there too.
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
    // Listening has already put the headphones in the list, so music is left out then. With no
    // category the comparison is true and music still shows.
    if (const auto music = slotValue(&SlotRecord::music, index);
        music && *music && category != AppCategory::listening)
        facets.push_back({ .emoji = "🎧", .text = "lo-fi", .dot = std::nullopt });

    if (auto line = m_people->friendNowLine(index)) {
        // The age is added only when a time is held for the status; otherwise the line stands
        // alone.
        if (const auto stamp = slotValue(&SlotRecord::nowStatusAt, index); stamp && *stamp)
            *line += " · обновлено " + TimeBadge::ago(**stamp, now());
        facets.push_back({ .emoji = "", .text = *line, .dot = std::nullopt });
    } else if (facets.empty()) {
        facets.push_back({ .emoji = "", .text = "на месте", .dot = ProfileView::presenceDot() });
    }
    return facets;
}

void ShelfSceneView::closeProfileOfMovedFriend()
{
    if (!m_panels.profileView->isShown() || profileIsOwner() || !profileFriendShown())
        return;
    // Indices move when the list changes, so the friend now at the index is compared with the
    // identity kept when the profile was opened.
    if (m_people->friendIdentity(*profileFriendShown()) != m_profileFriendIdentity)
        closeProfile();
}

void ShelfSceneView::configureFriendProfile(int64_t index)
{
    const FriendProfile data = m_people->friendProfileData(index);
    const std::string name = m_people->friendDisplayName(index);
    const auto facets = friendFacets(index);
    const auto common = m_people->mutuals(index);
    const bool isBot = m_people->isBotFriend(index);

    const bool isSlot = index >= 0 && index < static_cast<int64_t>(cards().size());
    bool visible = false;
    if (isSlot) {
        // A member of the pair may have a hidden card while the pair's card is showing, and that
        // counts as visible.
        const bool inPair = contains(together()->members(), index);
        visible = !card(index)->isHidden() || (inPair && !together()->isHidden());
    }
    // A friend whose head is not on the shelf gets a head of its own in the popover.
    std::shared_ptr<HeadPuppet> rig = visible ? nullptr : makeFriendRig(index);

    // Stays empty for a friend without a card or when onSetFriendOnShelf is not set; otherwise it
    // says whether the slot holds a friend id.
    std::optional<bool> onShelf;
    if (isSlot && onSetFriendOnShelf) {
        const auto id = slotValue(&SlotRecord::friendId, index);
        onShelf = id && id->has_value();
    }

    // The view keeps this callback, so it holds the scene weakly and gives no image once the scene
    // is gone.
    auto weak = weakSelf();
    auto heads = [weak](int64_t friendIndex) -> std::optional<kit::Image> {
        auto scene = weak.lock();
        return scene ? scene->headToken(friendIndex) : std::nullopt;
    };
    m_panels.profileView->configure(index, name, data.handle, data.tagline, facets, data.tags, common,
        std::move(rig), isBot, onShelf, std::move(heads));
}

// Every path returns a place, which engageProfileAnchor relies on when it dereferences the result.
// No index means the owner's card.
std::optional<kit::Rect> ShelfSceneView::profileAnchor(std::optional<int64_t> friendIndex) const
{
    if (!friendIndex)
        return m_panels.studioCard->frame();
    const int64_t index = *friendIndex;
    if (index >= 0 && index < static_cast<int64_t>(cards().size())) {
        const auto& card = *this->card(index);
        if (!card.isHidden()) {
            kit::Rect frame = card.frame();
            // A card at x 200 with a slide target of 12 gives an anchor at 212.
            frame.origin.x += card.slideTarget();
            return frame;
        }
        if (contains(together()->members(), index) && !together()->isHidden())
            return together()->frame();
    }
    // Friends without a visible card: a card-sized place in the middle of the band, further left while
    // the profile already holds its side plates.
    const auto& built = m_panels.profileView->built();
    // Depends on the plates built so far, so the same friend can get another place on a later
    // call.
    const bool wide
        = built.contains(ProfileBento::Plate::about) || built.contains(ProfileBento::Plate::mutuals);
    return ProfileBento::outsideAnchor(profileBand(), wide);
}

void ShelfSceneView::engageProfileAnchor(std::optional<int64_t> friendIndex, bool lift)
{
    // The old anchor goes first, because the release also clears the hole and m_lastProfileAnchor,
    // which are set just below.
    releaseProfileAnchor();
    const kit::Rect anchor = *profileAnchor(friendIndex);
    // The lifted card grows about its bottom centre, and the hole with it.
    m_overlays.setProfileHole(lift ? ProfileBento::lifted(anchor) : anchor);
    syncScrimFrames();
    m_lastProfileAnchor = anchor;
    muteCaptionsForCluster();

    if (!friendIndex) {
        m_panels.studioCard->setProfileEngaged(true, lift);
        m_profileAnchorSlot.reset();
        return;
    }
    const int64_t index = *friendIndex;
    // A friend without a card has nothing to lift; the hole and the muted captions are already in
    // place.
    if (index < 0 || index >= static_cast<int64_t>(cards().size()))
        return;
    auto& card = *this->card(index);
    if (!card.isHidden()) {
        card.setProfileEngaged(true, lift);
        m_profileAnchorSlot = index;
    } else if (contains(together()->members(), index) && !together()->isHidden()) {
        together()->layer()->setZPosition(kAnchorZ);
        // The flag tells the release to put the pair's layer back to zero.
        m_profileAnchorPair = true;
    }
}

void ShelfSceneView::releaseProfileAnchor()
{
    // The remembered slot is checked against the cards again before use. The owner's card is let
    // go whether or not it was the anchor.
    if (m_profileAnchorSlot && *m_profileAnchorSlot >= 0
        && *m_profileAnchorSlot < static_cast<int64_t>(cards().size()))
        card(*m_profileAnchorSlot)->setProfileEngaged(false, true);
    m_panels.studioCard->setProfileEngaged(false, true);
    m_profileAnchorSlot.reset();
    if (m_profileAnchorPair) {
        together()->layer()->setZPosition(0);
        m_profileAnchorPair = false;
    }
    m_overlays.setProfileHole(std::nullopt);
    profileScrim()->setHole(std::nullopt, 24);
    m_lastProfileAnchor.reset();
    // closeProfile hides the view before it releases, so the hover surfaces go then. When the
    // anchor only changes under a shown profile, this is skipped and the captions stay muted.
    if (!m_panels.profileView->isShown() && m_captionsMuted)
        hideHoverSurfaces();
}

void ShelfSceneView::muteCaptionsForCluster()
{
    m_captionsMuted = true;
    for (auto& caption : captions()) {
        // Captions that are hidden or already faded to 0.01 or less start no new fade.
        if (!caption->isHidden() && caption->alpha() > 0.01)
            fadeView(*caption, 0);
    }
    if (!together()->members().empty())
        fadeView(*togetherCaption(), 0);
    if (m_panels.newCard)
        fadeView(*newCaption(), 0);
    if (m_panels.unreadCard)
        fadeView(*unreadCaption(), 0);
    if (!m_panels.studioCard->isHidden())
        fadeView(*studioCaption(), 0);
}

} // namespace vidar
