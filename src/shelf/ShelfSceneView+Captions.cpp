#include "cards/CaptionView.h"
#include "cards/StudioCardView.h"
#include "cards/TimeBadge.h"
#include "cards/UnreadCardView.h"
#include "kit/ViewAnimationGroup.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

// The caption pill under every friend card: the resting footer (name and status), a timed caption that
// replaces it for a while and ages, and the relative-time badges the shelf keeps current.

namespace vidar {

namespace {

// A timed caption turns into its aged form after two minutes on screen.
constexpr double kAgeAfter = 120;
constexpr double kCaptionFadeIn = 0.16;
// A footer that changes fades the old text out quickly; a footer that empties leaves slowly.
constexpr double kFooterFadeOut = 0.15;
constexpr double kFooterClear = 1.0;

void fadeTo(kit::View& view, double alpha, double duration, std::function<void()> completion = nullptr)
{
    kit::ViewAnimationGroup::run(
        duration, [&] { view.setAlpha(alpha); }, std::move(completion));
}

// Keeps a caption centred on the same x with its top edge on the caption line, after its size changed.
void recentre(CaptionView& caption, double centerX)
{
    const kit::Size size = caption.frame().size;
    caption.setFrameOrigin({ centerX - size.width / 2, ShelfGeometry::captionTop - size.height });
}

} // namespace

void ShelfSceneView::setCaption(int64_t slot, const std::string& text, double ttl, Date at)
{
    if (slot < 0 || slot >= static_cast<int64_t>(captions().size()))
        return;
    // A new timed caption supersedes the old one, its aging and its end.
    if (auto works = m_captionWorks.find(slot); works != m_captionWorks.end()) {
        for (const auto& work : works->second)
            work->cancel();
        m_captionWorks.erase(works);
    }
    m_captionAt[slot] = at;

    auto& caption = *this->caption(slot);
    caption.set(text, CaptionView::Form::fresh, badgeText(slot));
    layoutCaption(slot);
    if (!m_captionsMuted)
        fadeTo(caption, 1, kCaptionFadeIn);

    auto weak = weakSelf();
    auto aging = core::WorkItem::create([weak, slot, text] {
        auto scene = weak.lock();
        if (!scene)
            return;
        scene->caption(slot)->set(text, CaptionView::Form::aged, scene->badgeText(slot));
        scene->layoutCaption(slot);
    });
    auto end = core::WorkItem::create([weak, slot] {
        auto scene = weak.lock();
        if (!scene)
            return;
        scene->m_captionWorks.erase(slot);
        scene->m_captionAt.erase(slot);
        // Forgetting the last footer makes the footer come back even when its text did not change while
        // the timed caption covered it.
        scene->m_lastFooter.erase(slot);
        scene->refreshFooter(slot);
    });
    m_captionWorks[slot] = { aging, end };

    // The schedule counts from now; `at` only dates the badge.
    auto& queue = core::MainQueue::main();
    if (ttl > kAgeAfter)
        queue.asyncAfter(kAgeAfter, aging);
    queue.asyncAfter(ttl, end);
}

void ShelfSceneView::presentFooter(int64_t slot, const std::string& text)
{
    if (slot < 0 || slot >= static_cast<int64_t>(captions().size()))
        return;
    auto caption = this->caption(slot);
    if (text.empty()) {
        fadeTo(*caption, 0, kFooterClear);
        return;
    }
    auto weak = weakSelf();
    auto present = [weak, slot, text] {
        auto scene = weak.lock();
        if (!scene)
            return;
        // Only the newest footer asked for is shown; an older fade-out that ends later shows nothing.
        const auto last = scene->m_lastFooter.find(slot);
        if (last == scene->m_lastFooter.end() || last->second != text)
            return;
        // A timed caption that arrived during the fade-out keeps the pill; its end presents the footer.
        if (scene->m_captionWorks.contains(slot))
            return;
        auto& caption = *scene->caption(slot);
        caption.set(text, CaptionView::Form::status, scene->badgeText(slot));
        scene->layoutCaption(slot);
        if (!scene->m_captionsMuted)
            fadeTo(caption, 1, kCaptionFadeIn);
    };
    if (caption->alpha() <= 0) {
        caption->setAlpha(0);
        present();
        return;
    }
    fadeTo(*caption, 0, kFooterFadeOut, present);
}

std::optional<std::string> ShelfSceneView::badgeText(int64_t slot) const
{
    const Date now = this->now();
    if (auto at = m_captionAt.find(slot); at != m_captionAt.end())
        return TimeBadge::ago(at->second, now);
    if (slot < 0 || slot >= static_cast<int64_t>(slots().size()))
        return std::nullopt;
    const auto index = static_cast<size_t>(slot);
    if (slots()[index].status && index < slots().size() && slots()[index].nowStatusAt)
        return TimeBadge::ago(*slots()[index].nowStatusAt, now);
    return std::nullopt;
}

void ShelfSceneView::refreshTimeBadges()
{
    for (int64_t slot = 0; slot < static_cast<int64_t>(captions().size()); ++slot) {
        auto& caption = *this->caption(slot);
        if (caption.isHidden())
            continue;
        if (caption.setTime(badgeText(slot)))
            caption.setFrameOrigin(
                { captionX(slot), ShelfGeometry::captionTop - caption.frame().size.height });
    }

    {
        const double centerX = togetherCaption()->frame().midX();
        // The arrival line carries an age of its own beside the badge: while it may show, both are
        // written again from this one moment, and a line that ran out gives way to the title.
        if (m_pairHovered && togetherSession().roomTraffic && !roomNotice())
            layoutTogetherCaption(centerX, false);
        else if (togetherCaption()->setTime(togetherBadgeText()))
            recentre(*togetherCaption(), centerX);
    }

    const Date now = this->now();
    if (newSlot().current() && m_panels.newCard) {
        const double centerX = newCaption()->frame().midX();
        if (newCaption()->setTime(TimeBadge::ago(newSlot().current()->at, now)))
            recentre(*newCaption(), centerX);
    }

    if (m_panels.unreadCard) {
        const auto outside = unreadOutside();
        if (!outside.empty()) {
            const double centerX = unreadCaption()->frame().midX();
            if (unreadCaption()->setTime(TimeBadge::ago(outside.front().ts, now)))
                recentre(*unreadCaption(), centerX);
        }
    }

    if (!m_panels.studioCard->isHidden()) {
        if (m_studioNoticeUntil && !studioNotice()) {
            // The notice ran out between two refreshes: the caption goes back to the owner's own line.
            m_studioNoticeUntil.reset();
            updateStudioCaption();
            studioCaption()->setFrameOrigin(studioCaptionOrigin());
        }
        // Do-not-disturb and invisibility show the owner's line without an age; the refresh keeps it so.
        if (m_ownerNowAt && !studioNotice() && !m_people->owner().dnd && !m_people->isGhost()) {
            if (studioCaption()->setTime(TimeBadge::ago(*m_ownerNowAt, now)))
                studioCaption()->setFrameOrigin(studioCaptionOrigin());
        }
    }
}

} // namespace vidar
