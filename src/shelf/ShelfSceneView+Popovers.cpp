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
#include "together/TogetherInviteBanner.h"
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
} // namespace

// ---- The overlay stack ----

void ShelfSceneView::registerOverlays()
{
    using Kind = OverlayKind;
    // The profile's plates spread around its anchor; its own frame says nothing about them.
    const ProfileView* profile = m_panels.profileView.get();
    m_overlays.add(
        Kind::profile, [profile] { return profile->isShown(); },
        [profile] { return profile->plan() ? profile->plan()->union_ : kit::Rect {}; });
    m_overlays.add(Kind::studio, m_panels.headStudio);
    m_overlays.add(Kind::settings, m_panels.settingsView);
    m_overlays.add(Kind::history, m_panels.historyPanel);
    m_overlays.add(Kind::unread, m_panels.unreadPanel);
    m_overlays.add(Kind::hub, m_panels.togetherHub);
    m_overlays.add(Kind::friendSearch, m_panels.friendSearch);
    m_overlays.add(Kind::invite, m_panels.invitePanel);
    m_overlays.add(Kind::inviteJoin, m_panels.inviteJoin);
    // The banner stands inside the scene: it takes the pointer but never grows the window.
    const TogetherInviteBanner* banner = m_panels.togetherInviteBanner.get();
    m_overlays.add(
        Kind::banner, [banner] { return banner->isShown(); }, [banner] { return banner->frame(); });
    m_overlays.add(Kind::nowComposer, nowComposer());
    m_overlays.add(Kind::pingStrip, m_panels.pingStrip);
    m_overlays.add(Kind::picker, m_panels.togetherPick);
    m_overlays.add(Kind::composer, composer());
}

void ShelfSceneView::closeOverlay(OverlayKind kind)
{
    using Kind = OverlayKind;
    switch (kind) {
    case Kind::profile:
        closeProfile();
        break;
    case Kind::studio:
        closeStudio();
        break;
    case Kind::settings:
        closeSettings();
        break;
    case Kind::history:
        closeHistory();
        break;
    case Kind::unread:
        closeUnreadPanel();
        break;
    case Kind::hub:
        closeTogetherHub();
        break;
    case Kind::friendSearch:
        closeFriendSearch();
        break;
    case Kind::invite:
        closeInvitePanel();
        break;
    case Kind::inviteJoin:
        closeInviteJoin();
        break;
    case Kind::banner:
        // The banner leaves only with the owner's answer; no opening closes it.
        break;
    case Kind::nowComposer:
        closeNowComposer();
        break;
    // The three sub-panel hides leave the overlay report to whoever closes or opens next; the message
    // composer's hidden callback clears the catcher and the sub-panel's friend at once.
    case Kind::pingStrip:
        m_panels.pingStrip->hide();
        break;
    case Kind::picker:
        m_panels.togetherPick->hide();
        break;
    case Kind::composer:
        composer()->hide();
        break;
    }
}

void ShelfSceneView::openOverlay(OverlayKind kind)
{
    using Kind = OverlayKind;
    switch (kind) {
    case Kind::nowComposer:
        openNowComposer(false);
        break;
    case Kind::history:
        openHistory();
        break;
    case Kind::hub:
        openTogetherHub(false);
        break;
    case Kind::settings:
        openSettings();
        break;
    case Kind::unread:
        openUnreadPanel();
        break;
    case Kind::friendSearch:
        openFriendSearch();
        break;
    case Kind::invite:
        openInvitePanel();
        break;
    case Kind::studio:
        openStudio(StudioMode::appearance, false);
        break;
    case Kind::profile:
        openOwnerProfile();
        break;
    // The join card, the banner and the sub-panels open only for what they show.
    case Kind::inviteJoin:
    case Kind::banner:
    case Kind::pingStrip:
    case Kind::picker:
    case Kind::composer:
        break;
    }
}

// ---- The close steps the operations share ----

void ShelfSceneView::releaseOwnerEngagement()
{
    m_panels.studioCard->setEngaged(std::nullopt);
    m_panels.studioConsole->setEngaged(std::nullopt);
}

void ShelfSceneView::closeIfOpen(OverlayKind kind)
{
    if (overlays().isOpen(kind))
        closeOverlay(kind);
}

void ShelfSceneView::closeExcluded(OverlayStack::Opening opening)
{
    m_overlays.closeFor(opening);
}

void ShelfSceneView::dropCardHover()
{
    // Clearing the hover resets every card's hover and slide, re-places the owner's cards and the
    // captions, cancels the dwell and reports the change.
    if (hoveredIndex() || m_pairHovered)
        setHovered(std::nullopt);
}

void ShelfSceneView::closeFriendSearch()
{
    m_panels.friendSearch->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

void ShelfSceneView::closeTogetherHub()
{
    m_panels.togetherHub->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

void ShelfSceneView::closeHistory()
{
    if (m_panels.historyPanel->isShown())
        m_panels.historyPanel->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

void ShelfSceneView::closeInvitePanel()
{
    if (!m_panels.invitePanel->isShown())
        return;
    m_panels.invitePanel->hide();
    // A link or a code join that never got its answer (a failed preview, a live side not ready yet) must
    // not lock the owner out of asking again when the panel is opened anew.
    m_friendActions.invitePanelClosed();
    syncOverlayPanel();
}

void ShelfSceneView::closeInviteJoin()
{
    if (!m_panels.inviteJoin->isShown())
        return;
    m_panels.inviteJoin->hide();
    // A closed card can no longer be waiting for its join to go through.
    m_friendActions.inviteJoinClosed();
    syncOverlayPanel();
}

void ShelfSceneView::closeProfile()
{
    if (!m_panels.profileView->isShown())
        return;
    m_panels.profileView->hide();
    profileScrim()->setHidden(true);
    releaseProfileAnchor();
    syncOverlayPanel();
    if (profileIsOwner()) {
        releaseOwnerEngagement();
        m_profileIsOwner = false;
    }
}

void ShelfSceneView::closeStudio()
{
    if (!m_panels.headStudio->isShown())
        return;
    m_panels.headStudio->hide();
    syncOverlayPanel();
    releaseOwnerEngagement();
}

// ---- Openers ----

void ShelfSceneView::openFriendSearch()
{
    m_overlays.closeFor(OverlayStack::Opening::friendSearch);

    reloadFriendSearch();
    const double width = frame().size.width;
    m_panels.friendSearch->show(
        { ShelfGeometry::ownerAlignedX(studioOriginX(), kSearchWidth, width), popoverY(kSearchHeight) });
    syncOverlayPanel();
    m_panels.studioConsole->setEngaged(StudioConsoleView::Cell::friends);
}

void ShelfSceneView::openInvitePanel()
{
    m_overlays.closeFor(OverlayStack::Opening::invite);

    m_panels.invitePanel->inviterName = m_people->owner().name;
    const double width = frame().size.width;
    const kit::Point origin { ShelfGeometry::ownerAlignedX(studioOriginX(), kInviteWidth, width),
        popoverY(kInviteHeight) };
    m_panels.invitePanel->show(origin);
    syncOverlayPanel();
}

bool ShelfSceneView::profileLiftsCard() const
{
    const auto& plan = m_panels.profileView->plan();
    return !plan || plan->liftsCard;
}

void ShelfSceneView::showProfileScrim()
{
    overlays().showScrim(*profileScrim(), frame().size);
}

ProfileView::Band ShelfSceneView::profileBand() const
{
    return { Tokens::Layout::leftMargin, studioOriginX() + Tokens::Layout::studioW };
}

void ShelfSceneView::placeProfile(const kit::Rect& anchor, bool reveal)
{
    // The side plates stay within the band, and everything within the room the screen leaves.
    const ProfileView::Band band = profileBand();
    const auto screenRoom = popoverRoom();
    const auto room = screenRoom ? std::optional(ProfileView::Room { screenRoom->below, screenRoom->above })
                                 : std::nullopt;
    if (reveal)
        m_panels.profileView->show(anchor, frame().size, band, room);
    else
        m_panels.profileView->place(anchor, frame().size, band, room);
}

void ShelfSceneView::openOwnerProfile()
{
    m_overlays.closeFor(OverlayStack::Opening::ownerProfile);

    m_profileIsOwner = true;
    configureOwnerProfileView();
    showProfileScrim();
    placeProfile(m_panels.studioCard->frame(), true);
    engageProfileAnchor(std::nullopt, profileLiftsCard());
    syncOverlayPanel();
    m_panels.studioCard->setEngaged(StudioCardView::Zone::head);
    dropCardHover();
}

void ShelfSceneView::openProfile(int64_t friendIndex)
{
    const auto friendCount = cardCount() + static_cast<int64_t>(addedFriends().size());
    if (friendIndex < 0 || friendIndex >= friendCount)
        return;
    m_profileFriendShown = friendIndex;
    m_profileFriendIdentity = m_people->friendIdentity(friendIndex);

    // Opening a profile reads the friend's light entries; gestures that will not play now stay unread
    // so that they can still unwrap on the card.
    const Date now = this->now();
    const auto beats = giftBeats(friendIndex, false);
    if (beats.empty() && !history()->unperformedGestures(friendIndex, kGiftAge, now).empty())
        history()->markLightReadKeepingGifts(friendIndex, now);
    else
        history()->markLightRead(friendIndex, now);
    markChatRead(friendIndex, std::nullopt);

    // Over the owner's profile the same view is refilled, not hidden.
    if (profileIsOwner()) {
        releaseOwnerEngagement();
        m_profileIsOwner = false;
    }

    m_overlays.closeFor(OverlayStack::Opening::friendProfile);

    // Each closes the profile, then tells the application where the friend the profile was opened for
    // stands at the moment of the press: indices move when the list or the slots change, and the action
    // must never reach whoever holds the old index by then. A friend who left gets nothing.
    auto weak = weakSelf();
    auto closingThen
        = [weak, identity = m_profileFriendIdentity](std::function<void(int64_t)> ShelfSceneView::*callback) {
              return std::function<void()>([weak, identity, callback] {
                  auto scene = weak.lock();
                  if (!scene)
                      return;
                  scene->closeProfile();
                  const auto index = identity ? scene->people()->indexOfFriend(*identity) : std::nullopt;
                  if (const auto& report = (*scene).*callback; report && index)
                      report(*index);
              });
          };
    m_panels.profileView->onUnfriend
        = onUnfriend ? closingThen(&ShelfSceneView::onUnfriend) : std::function<void()> {};
    m_panels.profileView->onBlock
        = onBlock ? closingThen(&ShelfSceneView::onBlock) : std::function<void()> {};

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
    if (m_panels.profileView->isShown() && !profileIsOwner() && profileFriendShown() == friendIndex)
        closeProfile();
    else
        openProfile(friendIndex);
}

void ShelfSceneView::toggleOwnerProfile()
{
    if (m_panels.profileView->isShown() && profileIsOwner())
        closeProfile();
    else
        openOwnerProfile();
}

void ShelfSceneView::toggleNowComposer()
{
    m_overlays.toggle(OverlayKind::nowComposer);
}

void ShelfSceneView::toggleHistory()
{
    m_overlays.toggle(OverlayKind::history);
}

void ShelfSceneView::toggleTogetherHub()
{
    m_overlays.toggle(OverlayKind::hub);
}

void ShelfSceneView::toggleSettings()
{
    m_overlays.toggle(OverlayKind::settings);
}

// ---- The profile follows its card ----

void ShelfSceneView::repositionProfileCluster()
{
    if (!m_panels.profileView->isShown())
        return;
    m_lastProfileAnchor = profileAnchor(profileIsOwner() ? std::nullopt : profileFriendShown());
    const kit::Rect anchor = m_lastProfileAnchor.value_or(kit::Rect {});
    if (m_panels.profileView->isShown())
        placeProfile(anchor, false);
    // A lifted card grows about its bottom centre, and the hole with it.
    m_overlays.setProfileHole(profileLiftsCard() ? ProfileBento::lifted(anchor) : anchor);
    syncOverlayPanel();
}

} // namespace vidar
