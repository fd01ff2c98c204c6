#include "cards/BubbleComposerView.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "kit/Label.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/HeadStudioView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

// The popovers of the shelf: which may be open together, where each opens and what opening one does to
// the others. The profile hangs from its card and follows it when the card moves.

namespace vidar {

namespace {
constexpr double kSearchWidth = 300;
constexpr double kSearchHeight = 316;
constexpr double kInviteWidth = 320;
constexpr double kInviteHeight = 300;
// Gestures a friend sent within the last day may still play on the profile's head.
constexpr double kGiftAge = 86'400;
// A lifted card grows by this factor about its bottom centre.
constexpr double kCardLift = 1.12;
} // namespace

// ---- The close steps the operations share ----

void ShelfSceneView::releaseOwnerEngagement()
{
    studioCard->setEngaged(std::nullopt);
    studioConsole->setEngaged(std::nullopt);
}

void ShelfSceneView::closeFriendSearchIfShown()
{
    if (friendSearch->isShown())
        closeFriendSearch();
}

void ShelfSceneView::closeTogetherHubIfShown()
{
    if (togetherHub->isShown())
        closeTogetherHub();
}

void ShelfSceneView::closeHistoryIfShown()
{
    if (historyPanel->isShown())
        closeHistory();
}

void ShelfSceneView::closeUnreadPanelIfShown()
{
    if (unreadPanel->isShown())
        closeUnreadPanel();
}

// The three sub-panel hides leave the overlay report to whoever closes or opens next.
void ShelfSceneView::hidePingStrip()
{
    if (pingStrip->isShown())
        pingStrip->hide();
}

void ShelfSceneView::hidePicker()
{
    if (togetherPick->isShown())
        togetherPick->hide();
}

void ShelfSceneView::hideMessageComposer()
{
    // Its hidden callback clears the catcher and the sub-panel's friend at once.
    if (m_composer->isShown())
        m_composer->hide();
}

void ShelfSceneView::dropCardHover()
{
    // Clearing the hover resets every card's hover and slide, re-places the owner's cards and the
    // captions, cancels the dwell and reports the change.
    if (m_hoveredIndex || pairHovered)
        setHovered(std::nullopt);
}

void ShelfSceneView::closeFriendSearch()
{
    friendSearch->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

void ShelfSceneView::closeTogetherHub()
{
    togetherHub->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

void ShelfSceneView::closeHistory()
{
    if (historyPanel->isShown())
        historyPanel->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

void ShelfSceneView::closeInvitePanel()
{
    if (!invitePanel->isShown())
        return;
    invitePanel->hide();
    syncOverlayPanel();
}

void ShelfSceneView::closeInviteJoin()
{
    if (!inviteJoin->isShown())
        return;
    inviteJoin->setShown(false);
    inviteJoin->setHidden(true);
    inviteJoin->error()->setHidden(true);
    // A closed card can no longer be waiting for its join to go through.
    m_inviteAcceptInFlight = false;
    syncOverlayPanel();
}

void ShelfSceneView::closeProfile()
{
    if (!profileView->isShown())
        return;
    profileView->hide();
    m_profileScrim->setHidden(true);
    releaseProfileAnchor();
    syncOverlayPanel();
    if (m_profileIsOwner) {
        releaseOwnerEngagement();
        m_profileIsOwner = false;
    }
}

void ShelfSceneView::closeStudio()
{
    if (!headStudio->isShown())
        return;
    headStudio->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

// ---- Openers ----

void ShelfSceneView::openFriendSearch()
{
    hideMessageComposer();
    closeProfile();
    closeStudio();
    closeSettings();
    closeHistoryIfShown();
    closeUnreadPanelIfShown();
    closeNowComposer();
    closeTogetherHubIfShown();
    hidePingStrip();
    hidePicker();

    reloadFriendSearch();
    const double width = frame().size.width;
    friendSearch->show(
        { ShelfGeometry::ownerAlignedX(m_studioOriginX, kSearchWidth, width), popoverY(kSearchHeight) });
    syncOverlayPanel();
    studioConsole->setEngaged(StudioConsoleView::Cell::friends);
}

void ShelfSceneView::openInvitePanel()
{
    hideMessageComposer();
    closeProfile();
    closeStudio();
    closeSettings();
    closeHistoryIfShown();
    closeUnreadPanelIfShown();
    closeNowComposer();
    closeTogetherHubIfShown();
    closeFriendSearchIfShown();
    hidePingStrip();
    hidePicker();

    invitePanel->inviterName = m_owner.name;
    const double width = frame().size.width;
    const kit::Point origin { ShelfGeometry::ownerAlignedX(m_studioOriginX, kInviteWidth, width),
        popoverY(kInviteHeight) };
    // The panel's reveal starts from a placed, shown and transparent panel.
    invitePanel->setFrameOrigin(origin);
    invitePanel->setHidden(false);
    invitePanel->setShown(true);
    invitePanel->setAlpha(0);
    invitePanel->show(origin);
    syncOverlayPanel();
}

bool ShelfSceneView::profileLiftsCard() const
{
    const auto& plan = profileView->plan();
    return !plan || plan->liftsCard;
}

void ShelfSceneView::showProfileScrim()
{
    const kit::Size size = frame().size;
    m_profileScrim->setFrame({ 0, -popoverDrop, size.width, size.height + popoverDrop });
    m_profileScrim->setHidden(false);
}

void ShelfSceneView::placeProfile(const kit::Rect& anchor, bool reveal)
{
    // The plates stay between the first card's left edge and the owner card's right edge, and within
    // the room the screen leaves.
    const ProfileView::Band band { Tokens::Layout::leftMargin, m_studioOriginX + Tokens::Layout::studioW };
    const auto screenRoom = popoverRoom();
    const auto room = screenRoom ? std::optional(ProfileView::Room { screenRoom->below, screenRoom->above })
                                 : std::nullopt;
    if (reveal)
        profileView->show(anchor, frame().size, band, room);
    else
        profileView->place(anchor, frame().size, band, room);
}

void ShelfSceneView::openOwnerProfile()
{
    hideMessageComposer();
    closeFriendSearchIfShown();
    closeHistoryIfShown();
    closeUnreadPanelIfShown();
    closeNowComposer();
    closeTogetherHubIfShown();
    closeStudio();
    closeSettings();
    hidePingStrip();

    m_profileIsOwner = true;
    configureOwnerProfileView();
    showProfileScrim();
    placeProfile(studioCard->frame(), true);
    engageProfileAnchor(std::nullopt, profileLiftsCard());
    syncOverlayPanel();
    studioCard->setEngaged(StudioCardView::Zone::head);
    dropCardHover();
}

void ShelfSceneView::openProfile(int64_t friendIndex)
{
    const auto friendCount = m_cardCount + static_cast<int64_t>(m_addedFriends.size());
    if (friendIndex < 0 || friendIndex >= friendCount)
        return;
    m_profileFriendShown = friendIndex;

    // Opening a profile reads the friend's light entries; gestures that will not play now stay unread
    // so that they can still unwrap on the card.
    const Date now = this->now();
    const auto beats = giftBeats(friendIndex, false);
    if (beats.empty() && !m_history->unperformedGestures(friendIndex, kGiftAge, now).empty())
        m_history->markLightReadKeepingGifts(friendIndex, now);
    else
        m_history->markLightRead(friendIndex, now);
    markChatRead(friendIndex, std::nullopt);

    // Over the owner's profile the same view is refilled, not hidden.
    if (m_profileIsOwner) {
        releaseOwnerEngagement();
        m_profileIsOwner = false;
    }

    hideMessageComposer();
    closeTogetherHubIfShown();
    closeStudio();
    closeSettings();
    closeFriendSearchIfShown();
    hidePingStrip();

    // Each closes the profile, then tells the application about the friend the profile showed.
    auto weak = std::weak_ptr<ShelfSceneView>(std::static_pointer_cast<ShelfSceneView>(shared_from_this()));
    auto closingThen = [weak, friendIndex](std::function<void(int64_t)> ShelfSceneView::*callback) {
        return std::function<void()>([weak, friendIndex, callback] {
            auto scene = weak.lock();
            if (!scene)
                return;
            scene->closeProfile();
            if (const auto& report = (*scene).*callback)
                report(friendIndex);
        });
    };
    profileView->onUnfriend
        = onUnfriend ? closingThen(&ShelfSceneView::onUnfriend) : std::function<void()> {};
    profileView->onBlock = onBlock ? closingThen(&ShelfSceneView::onBlock) : std::function<void()> {};

    configureFriendProfile(friendIndex);
    showProfileScrim();
    placeProfile(profileAnchor(friendIndex).value_or(kit::Rect {}), true);
    engageProfileAnchor(friendIndex, profileLiftsCard());
    syncOverlayPanel();
    dropCardHover();
    playProfileGifts(beats, friendIndex);
}

// ---- Toggles ----

void ShelfSceneView::toggleProfile(int64_t friendIndex)
{
    if (profileView->isShown() && !m_profileIsOwner && m_profileFriendShown == friendIndex)
        closeProfile();
    else
        openProfile(friendIndex);
}

void ShelfSceneView::toggleOwnerProfile()
{
    if (profileView->isShown() && m_profileIsOwner)
        closeProfile();
    else
        openOwnerProfile();
}

void ShelfSceneView::toggleNowComposer()
{
    if (m_nowComposer->isShown())
        closeNowComposer();
    else
        openNowComposer(false);
}

void ShelfSceneView::toggleHistory()
{
    if (historyPanel->isShown())
        closeHistory();
    else
        openHistory();
}

void ShelfSceneView::toggleTogetherHub()
{
    if (togetherHub->isShown())
        closeTogetherHub();
    else
        openTogetherHub(false);
}

void ShelfSceneView::toggleSettings()
{
    if (settingsView->isShown())
        closeSettings();
    else
        openSettings();
}

// ---- The profile follows its card ----

void ShelfSceneView::repositionProfileCluster()
{
    if (!profileView->isShown())
        return;
    m_lastProfileAnchor = profileAnchor(m_profileIsOwner ? std::nullopt : m_profileFriendShown);
    const kit::Rect anchor = m_lastProfileAnchor.value_or(kit::Rect {});
    if (profileView->isShown())
        placeProfile(anchor, false);
    // A lifted card grows about its bottom centre, and the hole with it.
    if (profileLiftsCard()) {
        const double grow = kCardLift - 1;
        m_profileHoleScene = kit::Rect { anchor.origin.x - grow / 2 * anchor.size.width, anchor.origin.y,
            anchor.size.width * kCardLift, anchor.size.height * kCardLift };
    } else {
        m_profileHoleScene = anchor;
    }
    syncOverlayPanel();
}

} // namespace vidar
