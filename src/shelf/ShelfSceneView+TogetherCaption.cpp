#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/CardPanel.h"
#include "cards/TimeBadge.h"
#include "kit/ViewAnimationGroup.h"
#include "panels/ProfileScrim.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"

#include <algorithm>

// What hangs under the together card: its caption (who, doing what, for how long; an arrival or
// departure; a room notice) and the one word the hovered card offers, on the end pill or in the room's
// action tray.

namespace vidar {

namespace {

// The caption of the compact pair keeps to the compact card.
constexpr double kCompactCaptionWidth = 84;
// The caption keeps this far inside the pair slot.
constexpr double kCaptionInset = 8;
constexpr int kNoticeLines = 3;
// The pill and the tray hang from here under the card.
constexpr double kActionsY = 148;
constexpr double kMoveDuration = 0.5;

} // namespace

std::string ShelfSceneView::togetherTitle(const std::vector<int64_t>& members) const
{
    return TogetherText::title(
        members, cardCount(), slotColumn(&SlotRecord::name), togetherSession().activityLabel);
}

std::optional<std::string> ShelfSceneView::togetherBadgeText() const
{
    if (together()->members().empty() || !togetherSession().startedAt)
        return std::nullopt;
    return TimeBadge::elapsed(*togetherSession().startedAt, now());
}

std::optional<std::string> ShelfSceneView::roomTrafficLine() const
{
    const auto& traffic = togetherSession().roomTraffic;
    if (!traffic || !m_pairHovered || !isOwnerTogether())
        return std::nullopt;
    const double age = now() - traffic->at;
    if (age >= TogetherSession::trafficLineSeconds)
        return std::nullopt;
    const std::string name
        = traffic->member == cardCount() ? std::string("ты") : m_people->friendDisplayName(traffic->member);
    return TogetherText::trafficLine(traffic->joined, name, age);
}

void ShelfSceneView::noteRoomTraffic(int64_t member, bool joined)
{
    m_togetherSession.roomTraffic
        = TogetherSession::RoomTraffic { .member = member, .joined = joined, .at = now() };
    if (m_pairHovered)
        layoutTogetherCaption(together()->frame().midX(), false);
}

void ShelfSceneView::layoutTogetherCaption(double centerX, bool animated)
{
    const auto& members = together()->members();
    if (members.empty())
        return;
    const double width = shelfPlan() && shelfPlan()->pairCompact
        ? kCompactCaptionWidth
        : Tokens::Layout::roomWidth(std::min<int64_t>(static_cast<int64_t>(members.size()), roomCap))
            - kCaptionInset;
    if (const auto notice = roomNotice()) {
        togetherCaption()->set(*notice, CaptionView::Form::status, std::nullopt, width, kNoticeLines);
    } else {
        const std::string text = roomTrafficLine().value_or(togetherTitle(members));
        togetherCaption()->set(text, CaptionView::Form::status, togetherBadgeText(), width);
    }
    placeTogetherCaption(centerX, animated);
}

void ShelfSceneView::placeTogetherCaption(double centerX, bool animated)
{
    const kit::Size size = togetherCaption()->frame().size;
    const kit::Point origin { centerX - size.width / 2, togetherCaptionTop - size.height };
    if (!animated) {
        togetherCaption()->setFrameOrigin(origin);
        togetherCaption()->setAlpha(1);
        return;
    }
    kit::ViewAnimationGroup::run(kMoveDuration, kit::TimingFunction::easeInEaseOut(), [&] {
        togetherCaption()->setFrameOrigin(origin);
        togetherCaption()->setAlpha(1);
    });
}

void ShelfSceneView::updateTogetherActions(std::optional<double> centerX, bool animated)
{
    using Kind = OverlayKind;
    const auto word = togetherWord();
    const bool popoverOpen = overlays().anyOpen(
        { Kind::pingStrip, Kind::picker, Kind::composer, Kind::nowComposer, Kind::profile });
    if (!m_pairHovered || !word || together()->isHidden() || isCompact() || popoverOpen) {
        if (m_panels.togetherEnd->isShown())
            m_panels.togetherEnd->hide();
        if (m_panels.roomTray->isShown())
            m_panels.roomTray->hide();
        return;
    }
    const double centre = centerX.value_or(together()->frame().midX());
    // The tray offers what works: touches with somebody to share them, "+" while the owner's room has a
    // free seat. The owner alone in a room keeps the tray for its "+"; with neither only the pill is left.
    const bool ownerWithOthers = isOwnerTogether() && together()->members().size() >= 2;
    const bool invites = canInviteMore();
    if (ownerWithOthers || invites) {
        if (m_panels.togetherEnd->isShown())
            m_panels.togetherEnd->hide();
        std::vector<CardActionTray::Action> offered;
        if (ownerWithOthers)
            offered = { CardActionTray::Action::ping, CardActionTray::Action::message };
        if (invites)
            offered.push_back(CardActionTray::Action::invite);
        offered.push_back(CardActionTray::Action::leave);
        m_panels.roomTray->setOffered(offered);
        m_panels.roomTray->setWord(*word);
        place(*m_panels.roomTray, *m_panels.roomTray,
            { centre - m_panels.roomTray->frame().width() / 2, kActionsY }, animated);
        return;
    }
    if (m_panels.roomTray->isShown())
        m_panels.roomTray->hide();
    m_panels.togetherEnd->setTitle(*word);
    place(*m_panels.togetherEnd, *m_panels.togetherEnd,
        { centre - m_panels.togetherEnd->frame().width() / 2, kActionsY }, animated);
}

void ShelfSceneView::place(CardPanel& panel, kit::View& view, kit::Point origin, bool animated)
{
    if (animated && panel.isShown()) {
        kit::ViewAnimationGroup::run(
            kMoveDuration, kit::TimingFunction::easeInEaseOut(), [&] { view.setFrameOrigin(origin); });
        return;
    }
    addSubview(view.shared_from_this(), kit::View::Ordering::below, actionScrim().get());
    panel.show(origin);
}

} // namespace vidar
