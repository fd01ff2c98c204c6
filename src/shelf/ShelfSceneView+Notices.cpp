#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/TimeBadge.h"
#include "kit/Layer.h"
#include "model/NowCatalog.h"
#include "model/Tokens.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/NowComposerView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/HeadStudioView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

// The owner's caption under the studio card, the availability dot, and the short notices any part of
// the shelf raises: each lasts 6 s, and a newer one replaces it.

namespace vidar {

namespace {
constexpr double kNoticeLifetime = 6.0;
constexpr double kNoticeMaxWidth = 196;
constexpr int kNoticeMaxLines = 3;
// The caption's place among the scene's children, and while it carries a notice: above every popover,
// sub-panel and scrim, so that a notice raised while one is open is read rather than hidden under it.
constexpr double kCaptionZ = 190;
constexpr double kNoticeZ = 240;
// Between a popover's top edge and a notice lifted clear of it.
constexpr double kNoticeGap = 4;
} // namespace

std::optional<std::string> ShelfSceneView::studioNotice() const
{
    // The end time is compared with now, so a notice whose expiry has not run yet is already gone.
    if (!m_studioNoticeUntil || *m_studioNoticeUntil <= now())
        return std::nullopt;
    if (m_roomNoticeText)
        return std::nullopt;
    return m_studioNoticeText;
}

std::optional<std::string> ShelfSceneView::roomNotice() const
{
    if (!m_studioNoticeUntil || *m_studioNoticeUntil <= now())
        return std::nullopt;
    return m_roomNoticeText;
}

void ShelfSceneView::updateStudioCaption()
{
    if (m_panels.studioCard->isHidden())
        return;
    const auto notice = studioNotice();
    // In the together card the owner's head has its own caption there; only a notice comes back here.
    const bool hidden = isOwnerTogether() && !notice;
    studioCaption()->setHidden(hidden);
    if (hidden)
        return;
    if (notice) {
        studioCaption()->set(
            *notice, CaptionView::Form::fresh, std::nullopt, kNoticeMaxWidth, kNoticeMaxLines);
    } else {
        const auto line = m_people->ownerActivityLine();
        const std::string text = line ? "Ты · " + *line : "Ты";
        std::optional<std::string> time;
        if (!m_people->owner().dnd && !m_people->isGhost() && m_ownerNowAt)
            time = TimeBadge::ago(*m_ownerNowAt, now());
        studioCaption()->set(text, CaptionView::Form::status, time);
    }
    studioCaption()->setAlpha(m_captionsMuted && !notice ? 0 : 1);
    studioCaption()->layer()->setZPosition(notice ? kNoticeZ : kCaptionZ);
}

void ShelfSceneView::placeNoticeCaption()
{
    if (studioNotice())
        studioCaption()->setFrameOrigin(studioCaptionOrigin());
}

std::optional<double> ShelfSceneView::noticeClearance(const kit::Rect& caption) const
{
    if (!studioNotice())
        return std::nullopt;
    // The popovers that hang where the caption is; the hub shows notices itself, and the profile,
    // as large as the scene, is only stood over.
    const std::pair<const kit::View*, bool> popovers[] = {
        { m_panels.friendSearch.get(), m_panels.friendSearch->isShown() },
        { m_panels.invitePanel.get(), m_panels.invitePanel->isShown() },
        { m_panels.inviteJoin.get(), m_panels.inviteJoin->isShown() },
        { m_panels.historyPanel.get(), m_panels.historyPanel->isShown() },
        { m_panels.unreadPanel.get(), m_panels.unreadPanel->isShown() },
        { m_panels.settingsView.get(), m_panels.settingsView->isShown() },
        { m_panels.headStudio.get(), m_panels.headStudio->isShown() },
        { nowComposer().get(), nowComposer()->isShown() },
        { m_panels.togetherPick.get(), m_panels.togetherPick->isShown() },
    };
    std::optional<double> top;
    for (const auto& [view, shown] : popovers) {
        if (shown && view->frame().intersects(caption))
            top = std::max(top.value_or(view->frame().maxY()), view->frame().maxY());
    }
    // No room above it within the scene: the notice stays where it is, drawn over the popover.
    if (!top || *top + kNoticeGap + caption.height() > bounds().height())
        return std::nullopt;
    return *top + kNoticeGap;
}

void ShelfSceneView::refreshStudioDot()
{
    std::optional<kit::Color> color;
    const auto& status = ownerNowStatus();
    if (status && status->availability) {
        if (auto family = NowCatalog::availabilityFamily(status->availability->key))
            color = Tokens::Availability::color(*family);
    } else if (m_people->owner().dnd) {
        color = Tokens::Availability::silent();
    }
    m_panels.studioCard->availabilityDot().set(color, Animate::yes);
}

void ShelfSceneView::showNotice(const std::string& text)
{
    if (m_panels.togetherHub->isShown()) {
        m_panels.togetherHub->showNotice(text);
        return;
    }
    const bool hadRoomNotice = m_roomNoticeText.has_value();
    m_roomNoticeText.reset();
    m_studioNoticeText = text;
    armNoticeTimer();
    updateStudioCaption();
    studioCaption()->setFrameOrigin(studioCaptionOrigin());
    // The together card's caption still shows the dropped room notice until the shelf is laid out.
    if (hadRoomNotice && isOwnerTogether())
        relayout(false);
}

void ShelfSceneView::showRoomNotice(const std::string& text)
{
    if (!isOwnerTogether() || m_panels.togetherHub->isShown()) {
        showNotice(text);
        return;
    }
    m_studioNoticeText.clear();
    m_roomNoticeText = text;
    armNoticeTimer();
    relayout(false);
    updateStudioCaption();
    studioCaption()->setFrameOrigin(studioCaptionOrigin());
}

void ShelfSceneView::armNoticeTimer()
{
    m_studioNoticeUntil = now() + kNoticeLifetime;
    if (m_studioNoticeWork)
        m_studioNoticeWork->cancel();
    auto weak = weakSelf();
    m_studioNoticeWork = core::WorkItem::create([weak] {
        auto scene = weak.lock();
        if (!scene)
            return;
        scene->m_studioNoticeWork.reset();
        scene->m_studioNoticeUntil.reset();
        scene->m_roomNoticeText.reset();
        scene->updateStudioCaption();
        scene->studioCaption()->setFrameOrigin(scene->studioCaptionOrigin());
        if (scene->isOwnerTogether())
            scene->relayout(false);
    });
    core::MainQueue::main().asyncAfter(kNoticeLifetime, m_studioNoticeWork);
}

} // namespace vidar
