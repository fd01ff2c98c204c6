#include "cards/CaptionView.h"
#include "cards/StudioConsoleView.h"
#include "cards/TimeBadge.h"
#include "cards/UnreadCardView.h"
#include "kit/Layer.h"
#include "kit/ViewAnimationGroup.h"
#include "panels/HistoryPanelView.h"
#include "panels/UnreadPanelView.h"
#include "shelf/ShelfSceneView.h"

#include <algorithm>

// What is still unread in the history shows in three places: the console's counts, the unread card
// at the end of the row for moments from people who are not on the shelf, and the unread panel that
// card opens. Closing the panel reads what it showed; when nothing outside the shelf is left, the card
// flies into the console's history cell.

namespace vidar {

namespace {
constexpr double kCaptionZ = 190;
constexpr double kReplaceDuration = 0.5;
// The right edge of the console, from the owner card's x.
constexpr double kConsoleRightFromStudio
    = Tokens::Layout::studioW + Tokens::Layout::feedGap + Tokens::Layout::consoleW;
constexpr double kPanelMargin = 4;
} // namespace

void ShelfSceneView::refreshInboxLight()
{
    m_panels.studioConsole->setInboxCounts(static_cast<int>(history()->unreadLoudCount()),
        static_cast<int>(history()->unreadActionableCount()), static_cast<int>(incomingInvites().size()));
    if (m_panels.historyPanel->isShown())
        reloadHistoryRows({});
    if (isCompact())
        reloadMiniStrip();
    else
        updateCardTraces();
    scheduleUnreadRefresh();
}

void ShelfSceneView::scheduleUnreadRefresh()
{
    m_unread->scheduleRefresh();
}

void ShelfSceneView::unreadRefreshDue()
{
    // The refresh may reach code that lets go of the scene.
    auto self = shared_from_this();
    refreshUnreadCard();
}

std::vector<HistoryEntry> ShelfSceneView::unreadOutside() const
{
    const auto& shown = newSlot().current();
    return m_people->unreadOutside(*history(), shown ? shown->eventId : std::nullopt);
}

void ShelfSceneView::refreshUnreadCard()
{
    if (m_drag) {
        m_unread->holdForDrag();
        return;
    }
    const auto entries = isCompact() ? std::vector<HistoryEntry> {} : unreadOutside();
    if (entries.empty()) {
        closeIfOpen(OverlayKind::unread);
        dismissUnreadCard();
        return;
    }
    const bool made = !m_panels.unreadCard;
    if (made)
        makeUnreadCard();
    std::vector<std::string> emojis;
    emojis.reserve(entries.size());
    for (const auto& entry : entries)
        emojis.push_back(entry.kind.glyph());
    m_panels.unreadCard->configure(
        static_cast<int>(entries.size()), std::move(emojis), !m_people->inboxIsSilent());
    setUnreadCaption(entries);
    if (made)
        relayout(true);
    else
        layoutUnreadCard(false, kReplaceDuration);
    if (m_panels.unreadPanel->isShown())
        reloadUnreadPanel();
}

std::shared_ptr<UnreadCardView> ShelfSceneView::makeUnreadCard()
{
    m_unread->cardMade();
    auto card = UnreadCardView::create();
    auto weak = weakSelf();
    card->onTap = [weak] {
        auto scene = weak.lock();
        if (!scene)
            return;
        if (scene->m_panels.unreadPanel->isShown())
            scene->closeUnreadPanel();
        else
            scene->openUnreadPanel();
    };
    double x = 0;
    if (shelfPlan() && shelfPlan()->unread) {
        x = shelfPlan()->unread->x;
    } else {
        // Without a place in the plan the card stands where the owner's card would after a full row.
        x = layout().studioX();
    }
    card->setFrameOrigin({ x, ShelfGeometry::cardRowY });
    addSubview(card, Ordering::below, m_panels.unreadPanel.get());
    unreadCaption()->layer()->setZPosition(kCaptionZ);
    addSubview(unreadCaption(), Ordering::below, m_panels.unreadPanel.get());
    m_panels.unreadCard = card;
    card->appear();
    return card;
}

void ShelfSceneView::layoutUnreadCard(bool animated, double duration)
{
    if (!m_panels.unreadCard || !shelfPlan() || !shelfPlan()->unread)
        return;
    if (m_panels.unreadCard->isPill() != shelfPlan()->unreadPill)
        m_panels.unreadCard->setPill(shelfPlan()->unreadPill);
    unreadCaption()->setHidden(m_panels.unreadCard->isPill());
    const double x
        = shelfPlan()->unread->x + (hoveredIndex() || m_pairHovered ? Tokens::Motion::hoverSpread : 0);
    const kit::Size card = m_panels.unreadCard->frame().size;
    const kit::Size caption = unreadCaption()->frame().size;
    auto place = [&] {
        m_panels.unreadCard->setFrameOrigin({ x, ShelfGeometry::cardRowY });
        unreadCaption()->setFrameOrigin(
            { x + card.width / 2 - caption.width / 2, ShelfGeometry::captionTop - caption.height });
    };
    if (animated)
        kit::ViewAnimationGroup::run(duration, kit::TimingFunction::easeInEaseOut(), place);
    else
        place();
}

void ShelfSceneView::setUnreadCaption(const std::vector<HistoryEntry>& entries)
{
    const auto groups = UnreadPanelView::group(entries);
    const std::string text = groups.size() == 1 ? "от " + groups.front().name
                                                : "от " + std::to_string(groups.size()) + " друзей";
    std::optional<std::string> time;
    if (!entries.empty())
        time = TimeBadge::ago(entries.front().ts, now());
    const double centreX = unreadCaption()->frame().midX();
    unreadCaption()->set(text, CaptionView::Form::status, time);
    const kit::Size size = unreadCaption()->frame().size;
    unreadCaption()->setFrameOrigin({ centreX - size.width / 2, ShelfGeometry::captionTop - size.height });
    unreadCaption()->setAlpha(m_captionsMuted ? 0 : 1);
}

void ShelfSceneView::dismissUnreadCard()
{
    if (!m_panels.unreadCard || m_unread->isLeaving())
        return;
    const int64_t epoch = m_unread->startLeaving();
    fadeView(*unreadCaption(), 0);
    const kit::Point target = historyCellCentre();
    auto weak = weakSelf();
    m_panels.unreadCard->settle(target, [weak, epoch] {
        auto scene = weak.lock();
        if (!scene || !scene->m_unread->flightLanded(epoch))
            return;
        scene->teardownUnreadCard();
        scene->relayout(true);
    });
}

void ShelfSceneView::teardownUnreadCard()
{
    if (m_panels.unreadCard) {
        m_panels.unreadCard->removeFromSuperview();
        m_panels.unreadCard.reset();
    }
    m_unread->cardGone();
    if (unreadCaption()->superview())
        unreadCaption()->removeFromSuperview();
}

kit::Point ShelfSceneView::unreadPanelOrigin() const
{
    const kit::Size panel = m_panels.unreadPanel->frame().size;
    const double centre = shelfPlan() && shelfPlan()->unread ? shelfPlan()->unread->midX()
                                                             : studioOriginX() + kConsoleRightFromStudio;
    const double maxX = std::max(frame().size.width - panel.width - kPanelMargin, kPanelMargin);
    const double x = std::min(std::max(centre - panel.width / 2, kPanelMargin), maxX);
    return { x, popoverY(panel.height) };
}

void ShelfSceneView::openUnreadPanel()
{
    if (!m_panels.unreadCard)
        return;
    if (unreadOutside().empty()) {
        scheduleUnreadRefresh();
        return;
    }
    closeExcluded(OverlayStack::Opening::unread);

    reloadUnreadPanel();
    m_panels.unreadPanel->show(unreadPanelOrigin());
    syncOverlayPanel();
    dropCardHover();
}

void ShelfSceneView::reloadUnreadPanel()
{
    std::vector<HistoryEntry> actionable;
    std::vector<HistoryEntry> rest;
    for (auto& entry : unreadOutside())
        (entry.kind.isActionable() ? actionable : rest).push_back(std::move(entry));
    auto weak = weakSelf();
    auto token = [weak](const HistoryEntry& entry) -> std::optional<kit::Image> {
        auto scene = weak.lock();
        if (!scene)
            return std::nullopt;
        const int64_t index = scene->unreadProfileIndex(entry).value_or(entry.friendIndex);
        return scene->headToken(index);
    };
    const auto shown = m_panels.unreadPanel->configure(std::move(actionable), std::move(rest), now(), token);
    m_unread->noteShown(shown);
    if (m_panels.unreadPanel->isShown()) {
        m_panels.unreadPanel->setFrameOrigin(unreadPanelOrigin());
        syncOverlayPanel();
    }
}

void ShelfSceneView::closeUnreadPanel()
{
    if (!m_panels.unreadPanel->isShown())
        return;
    m_panels.unreadPanel->hide();
    syncOverlayPanel();
    const auto shown = m_unread->takeShown();
    history()->markLightRead(shown, now());
    refreshUnreadCard();
}

std::optional<int64_t> ShelfSceneView::unreadProfileIndex(const HistoryEntry& entry) const
{
    if (entry.friendUserId) {
        if (auto seat = m_people->seatOf(*entry.friendUserId))
            return seat;
        auto added = std::ranges::find_if(
            addedFriends(), [&](const AddedFriend& added) { return added.userId == entry.friendUserId; });
        if (added != addedFriends().end())
            return cardCount() + (added - addedFriends().begin());
    }
    if (entry.friendIndex >= 0)
        return entry.friendIndex;
    return std::nullopt;
}

} // namespace vidar
