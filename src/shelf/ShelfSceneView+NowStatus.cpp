/*
 * Passes the owner's edits to m_people through thin setters, while the matching "Changed" methods
 * bring the callbacks, caption, dot, compact strip and an open owner profile into line. A new
 * status and a new status line both go through markOwnerNowChanged, which stamps the time before
 * it redraws. The composer is shown, placed by its height and closed here, and
 * m_nowComposerReturnsToProfile remembers in between whether the profile should come back.
 */
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "core/Unicode.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "rig/KawaiiRig.h"
#include "rig/TickLoop.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"

#include <algorithm>

// The owner's now-status: one entry takes every new status and keeps do-not-disturb, the status line,
// the mood, the recent activities and the owner's card in step with it; and the composer that edits it.

namespace vidar {

void ShelfSceneView::applyOwnerNowStatus(const std::optional<OwnerNowStatus>& status)
{
    m_people->applyOwnerNowStatus(status);
}

void ShelfSceneView::ownerNowStatusChanged()
{
    // Each value is read back from the scene at the moment of the call, so the new status must
    // already be stored when this method runs.
    if (onOwnerMoodChanged)
        onOwnerMoodChanged(ownerMood());
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
    if (onOwnerNowStatusChanged)
        onOwnerNowStatusChanged(ownerNowStatus());

    if (m_studioRig) {
        m_studioRig->set(ownerMood().value_or(Mood::neutral));
        m_studioRig->setScene(sceneFamily(cardCount()), Animate::yes);
    }
    const auto& togetherRigs = together()->rigs();
    // The owner's index is cardCount(), one past the last card. With 5 cards the owner's head is
    // togetherRigs[5], so the list needs at least 6 entries and a rig in that place; otherwise the
    // step is skipped.
    if (cardCount() < static_cast<int64_t>(togetherRigs.size())
        && togetherRigs[static_cast<size_t>(cardCount())])
        togetherRigs[static_cast<size_t>(cardCount())]->setScene(sceneFamily(cardCount()), Animate::yes);
    markOwnerNowChanged();
    if (m_panels.profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
}

void ShelfSceneView::setOwnerDND(bool on)
{
    m_people->setOwnerDND(on);
}

// Leaves m_ownerNowAt alone: switching do-not-disturb is not a new status, so the time of the last
// one stands.
void ShelfSceneView::ownerDNDChanged()
{
    if (m_panels.profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
    updateStudioCaption();
    studioCaption()->setFrameOrigin(studioCaptionOrigin());
    refreshStudioDot();
    if (isCompact())
        reloadMiniStrip();
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
}

void ShelfSceneView::setOwnerStatus(const std::optional<std::string>& text)
{
    m_people->setOwnerStatus(text);
}

void ShelfSceneView::ownerStatusChanged()
{
    if (onOwnerProfileChanged)
        onOwnerProfileChanged(ownerProfileData());
    markOwnerNowChanged();
    if (m_panels.profileView->isShown() && profileIsOwner())
        configureOwnerProfileView();
}

void ShelfSceneView::markOwnerNowChanged()
{
    m_ownerNowAt = now();
    updateStudioCaption();
    // The origin is asked for only after the caption holds its new text.
    studioCaption()->setFrameOrigin(studioCaptionOrigin());
    refreshStudioDot();
    if (isCompact())
        reloadMiniStrip();
}

void ShelfSceneView::refreshOwnerRig()
{
    const OwnerAppearance& look = m_people->owner().appearance;
    forgetHeadToken(cardCount());
    const RigStyle style = look.style();
    auto* kawaii = dynamic_cast<KawaiiRig*>(m_studioRig.get());
    // A rig of the same style takes the new preset in place and animates to it. Another style
    // needs a new rig, which is hosted on the card and added to the clock; in rive mode the
    // present rig stays.
    if (kawaii && kawaii->style() == style) {
        kawaii->apply(look.preset(), Animate::yes);
    } else if (!riveMode()) {
        auto rig = KawaiiRig::create(look.preset(), style);
        m_panels.studioCard->host(*rig);
        m_studioRig = rig;
        if (auto clock = tickLoop())
            clock->add(rig);
    }
    if (m_studioRig) {
        // A rig created just above knows only its look, so it is given the mood and scene again,
        // without animation.
        m_studioRig->set(ownerMood().value_or(Mood::neutral));
        m_studioRig->setScene(sceneFamily(cardCount()), Animate::no);
    }
    // The together card keeps a head of the owner of its own, made with the look of its day: it takes
    // the new look too.
    const OwnerAppearance appearance = look;
    // The factory captures a copy of the look, so it does not depend on the reference into
    // m_people.
    together()->refreshRig(cardCount(), appearance,
        [appearance] { return KawaiiRig::create(appearance.preset(), appearance.style()); });
    if (isCompact())
        reloadMiniStrip();
}

// ---- The composer ----

void ShelfSceneView::openNowComposer(bool returningToProfile)
{
    closeExcluded(OverlayStack::Opening::nowComposer);

    m_nowComposerReturnsToProfile = returningToProfile;
    overlays().showScrim(*actionScrim(), frame().size);
    // Shown at a provisional origin first, because placeNowComposer needs the composer's height to
    // work out y.
    nowComposer()->show({ 0, 0 }, ownerNowStatus(), popoverHeightCap());
    placeNowComposer();
    if (m_panels.studioConsole->engaged() != StudioConsoleView::Cell::status)
        m_panels.studioConsole->setEngaged(StudioConsoleView::Cell::status);
    dropCardHover();
}

void ShelfSceneView::placeNowComposer()
{
    const double x = ShelfGeometry::nowComposerX(studioOriginX(), frame().size.width);
    const double y = popoverY(nowComposer()->frame().size.height);
    nowComposer()->setFrameOrigin({ x, y });
    syncOverlayPanel();
    nudgeWindowForOverlay(nowComposer()->frame());
}

void ShelfSceneView::closeNowComposer()
{
    // Without this check, a call with no composer open would still release the owner's engagement.
    if (!nowComposer()->isShown())
        return;
    // Cleared first, so that the composer's hidden callback does not reopen the owner's profile.
    m_nowComposerReturnsToProfile = false;
    nowComposer()->hide();
    releaseOwnerEngagement();
}

} // namespace vidar
