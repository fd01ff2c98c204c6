#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/TimeBadge.h"
#include "model/NowCatalog.h"
#include "model/Tokens.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherHubView.h"

// The owner's caption under the studio card, the availability dot, and the short notices any part of
// the shelf raises: each lasts 6 s, and a newer one replaces it.

namespace vidar {

namespace {
constexpr double kNoticeLifetime = 6.0;
constexpr double kNoticeMaxWidth = 196;
constexpr int kNoticeMaxLines = 3;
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
    if (studioCard->isHidden())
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
        const auto line = ownerActivityLine();
        const std::string text = line ? "Ты · " + *line : "Ты";
        std::optional<std::string> time;
        if (!ownerDND() && !isGhost() && m_ownerNowAt)
            time = TimeBadge::ago(*m_ownerNowAt, now());
        studioCaption()->set(text, CaptionView::Form::status, time);
    }
    studioCaption()->setAlpha(captionsMuted && !notice ? 0 : 1);
}

void ShelfSceneView::refreshStudioDot()
{
    std::optional<kit::Color> color;
    const auto& status = ownerNowStatus();
    if (status && status->availability) {
        if (auto family = NowCatalog::availabilityFamily(status->availability->key))
            color = Tokens::Availability::color(*family);
    } else if (ownerDND()) {
        color = Tokens::Availability::silent();
    }
    studioCard->availabilityDot().set(color, Animate::yes);
}

void ShelfSceneView::showNotice(const std::string& text)
{
    if (togetherHub->isShown()) {
        togetherHub->showNotice(text);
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
    if (!isOwnerTogether() || togetherHub->isShown()) {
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
    auto weak = std::weak_ptr<ShelfSceneView>(std::static_pointer_cast<ShelfSceneView>(shared_from_this()));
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
