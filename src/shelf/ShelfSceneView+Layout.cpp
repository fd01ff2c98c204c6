/*
 * Turns the feed into a shelf plan and moves the scene's cards, captions and panels to the places
 * the plan gives them. relayout drives a pass: it drops moves left from the last one, asks for a
 * plan, lets placeRow and placePair apply it, then settles the studio side and hides cards that
 * got no place. Animated card moves are queued as delayed work, so frames are not final when the
 * pass returns. Captions are centred by their measured width, so their text must be set before
 * their origin.
 */
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "kit/Label.h"
#include "kit/ViewAnimationGroup.h"
#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "panels/UnreadPanelView.h"
#include "rig/BackdropView.h"
#include "shelf/ShelfFeed.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfPlaceholderView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"

#include <algorithm>
#include <cmath>

namespace vidar {

namespace {

constexpr double kHalfCard = Tokens::Card::size.width / 2;
constexpr double kMoveDuration = 0.5;
// Multiplied by a card's position in the feed: position 3 starts 0.15 s after the pass and comes
// to rest at about 0.65 s.
constexpr double kStagger = 0.05;

} // namespace

void ShelfSceneView::relayout(bool animated)
{
    // A drag never survives a layout pass.
    cancelCardDrag();

    if (isCompact()) {
        relayoutCompact();
        return;
    }

    // A staggered move still waiting holds the x of the previous plan. Left to run, it would fire
    // after this pass and carry its card back to the old place.
    for (const auto& work : m_moveWorks)
        work->cancel();
    m_moveWorks.clear();

    const auto feed = feedItems();
    m_panels.placeholder->setHidden(!feed.empty());
    if (m_backdrop)
        m_backdrop->setGlowHidden(feed.empty());

    const ShelfPlan plan = vidar::plan(layout(), composition(feed));
    m_shelfPlan = plan;
    // Dismissal starts the leaving animation and returns. The teardown and the layout that follows
    // it run in a later turn of the main queue, so this pass can go on with its plan.
    if (plan.newDropped)
        dismissNewSlot(NewSlotController::DismissReason::overflow);

    const std::set<int64_t> placed = placeRow(feed, plan, animated);
    placePair(plan, animated);

    layoutUnreadCard(animated, kMoveDuration);
    if (m_panels.unreadPanel->isShown())
        m_panels.unreadPanel->setFrameOrigin(unreadPanelOrigin());

    repositionProfileCluster();

    // The origin comes first and the caption's text second, because positionStudio then centres
    // the caption from that origin by the width of the text.
    m_studioOriginX = plan.studio.x;
    updateStudioCaption();
    refreshStudioDot();
    positionStudio(animated, kMoveDuration);

    if (!feed.empty() && m_backdrop) {
        const double minX = m_backdrop->frame().origin.x;
        m_backdrop->setGlowExtent(Tokens::Layout::leftMargin - minX, plan.contentRight() - minX);
    }

    syncPanelInsets();

    for (int64_t slot = 0; slot < cardCount(); ++slot) {
        if (placed.contains(slot))
            continue;
        const auto& card = this->card(slot);
        card->setHidden(true);
        caption(slot)->setHidden(true);
        // The host is held weakly and may be gone, or be another view than the slot's card. A chip
        // shown elsewhere for this slot is left alone.
        if (auto host = m_chipHost.find(slot); host != m_chipHost.end()) {
            auto chipHost = host->second.lock();
            if (chipHost && chipHost.get() == static_cast<ChipHosting*>(card.get()))
                dismissIncoming(slot);
        }
    }

    if (composer()->isShown())
        composer()->hide();

    if (!roomIsShown())
        kit::ViewAnimationGroup::run(0.2, [&] { togetherCaption()->setAlpha(0); });

    if (hoveredIndex() && *hoveredIndex() >= 0 && *hoveredIndex() < cardCount()
        && card(*hoveredIndex())->isHidden())
        setHovered(std::nullopt);
    if (m_pairHovered && together()->members().empty())
        setHovered(std::nullopt);

    updateCardTraces();
}

// Hides the wide shelf's pieces and reloads the mini strip. No plan is made on this path, so
// m_shelfPlan keeps the one from the last wide pass.
void ShelfSceneView::relayoutCompact()
{
    together()->setHidden(true);
    togetherCaption()->setHidden(true);
    m_panels.placeholder->setHidden(true);
    for (const auto& slot : m_ladderSlots)
        slot->setHidden(true);
    m_ladderNote->setHidden(true);
    if (m_panels.unreadPanel->isShown())
        closeUnreadPanel();
    teardownUnreadCard();
    reloadMiniStrip();
}

// Places what stands in the row and returns the slots of the single cards it placed. Feed item i
// takes plan.pins[i], so both lists must run in the same order. The loops stop at the shorter
// list, and relayout hides a single left without a pin.
std::set<int64_t> ShelfSceneView::placeRow(
    const std::vector<FeedItem>& feed, const ShelfPlan& plan, bool animated)
{
    if (plan.newSlot && m_panels.newCard) {
        const double x = plan.newSlot->x;
        auto place = [&] {
            m_panels.newCard->setFrameOrigin({ x, ShelfGeometry::cardRowY });
            const kit::Size size = newCaption()->frame().size;
            newCaption()->setFrameOrigin(
                { x + kHalfCard - size.width / 2, ShelfGeometry::captionTop - size.height });
        };
        if (animated)
            kit::ViewAnimationGroup::run(kMoveDuration, kit::TimingFunction::easeInEaseOut(), place);
        else
            place();
    }

    if (plan.placeholder) {
        m_panels.placeholder->setFrameOrigin({ plan.placeholder->x, ShelfGeometry::cardRowY });
        m_panels.placeholder->layoutSubtreeIfNeeded();
    }
    if (plan.demo)
        demoCard()->setFrameOrigin({ plan.demo->x, ShelfGeometry::cardRowY });
    demoCard()->setHidden(!plan.demo);

    applyLadder(plan.ladder);

    // A card that comes back or moves while a card or the pair stays hovered (a pair splitting under an
    // open strip) takes its place beside the hover, not under it.
    std::map<int64_t, double> heading;
    // Gathered for the whole row before a card moves: moveCard adds a card's slide target to its
    // caption's place, so the slides have to be re-aimed first.
    for (size_t i = 0; i < feed.size() && i < plan.pins.size(); ++i) {
        if (feed[i].kind == FeedItem::Kind::single)
            heading[feed[i].slot] = plan.pins[i].x + kHalfCard;
    }
    reaimHoverSlides(heading, plan.pair ? std::optional(plan.pair->midX()) : std::nullopt);

    std::set<int64_t> placed;
    for (size_t i = 0; i < feed.size() && i < plan.pins.size(); ++i) {
        if (feed[i].kind != FeedItem::Kind::single)
            continue;
        const int64_t slot = feed[i].slot;
        placed.insert(slot);
        card(slot)->setHidden(false);
        moveCard(slot, plan.pins[i].x, static_cast<int64_t>(i), animated);
    }
    return placed;
}

// With no members the together card's hidden state is left as it was. The form is set before the
// width is read, so the caption's centre fits the form chosen in this pass.
void ShelfSceneView::placePair(const ShelfPlan& plan, bool animated)
{
    if (!together()->members().empty())
        together()->setHidden(!plan.pair);
    if (plan.pair) {
        together()->setForm(plan.pairCompact);
        const kit::Point origin { plan.pair->x, ShelfGeometry::cardRowY };
        if (animated)
            kit::ViewAnimationGroup::run(kMoveDuration, kit::TimingFunction::easeInEaseOut(),
                [&] { together()->setFrameOrigin(origin); });
        else
            together()->setFrameOrigin(origin);
        const double centerX = plan.pair->x + together()->frame().size.width / 2;
        layoutTogetherCaption(centerX, animated);
        if (m_pairHovered)
            updateTogetherActions(centerX, animated);
    }
}

// Sums up the scene as the counts and flags the plan is made from. pairSize is held at two or
// more: 0 members give 2, and 5 give 5.
ShelfComposition ShelfSceneView::composition(const std::vector<FeedItem>& feed) const
{
    const auto pins = static_cast<int64_t>(std::count_if(
        feed.begin(), feed.end(), [](const FeedItem& item) { return item.kind == FeedItem::Kind::single; }));
    return ShelfComposition {
        .newSlot = newSlot().current().has_value(),
        .pins = pins,
        .pair = std::any_of(
            feed.begin(), feed.end(), [](const FeedItem& item) { return item.kind == FeedItem::Kind::pair; }),
        .pairSize = std::max<int64_t>(static_cast<int64_t>(together()->members().size()), 2),
        .unread = m_panels.unreadCard != nullptr,
        .placeholder = feed.empty(),
        .ladder = ladderCount(pins, m_friendActions.waiting()),
        .demo = demoShown(),
    };
}

bool ShelfSceneView::roomIsShown() const
{
    return !shownMembers().empty();
}

// Sends a card and its caption to x, at once or after position times kStagger. When animated, even
// position 0 goes through the main queue, so the card still has its old frame on return.
void ShelfSceneView::moveCard(int64_t slot, double x, int64_t position, bool animated)
{
    const auto& caption = this->caption(slot);
    // A caption coming back gets its time brought up to date before it is placed, since the text
    // decides the width.
    if (caption->isHidden())
        refreshBadge(slot);
    caption->setHidden(false);
    caption->setAlpha(m_captionsMuted ? 0 : 1);

    // The caption hangs under where the card is heading, beside a hovered card too.
    if (!animated) {
        card(slot)->setFrameOrigin({ x, ShelfGeometry::cardRowY });
        caption->setFrameOrigin(captionOrigin(slot, x + card(slot)->slideTarget()));
        if (hoveredIndex() == slot && m_panels.actionTray->isShown())
            m_panels.actionTray->setFrameOrigin(trayOrigin(x + kHalfCard));
        return;
    }

    // Held weakly, so a waiting move does not keep the scene alive. x is fixed now, while the
    // hover, the slide target and the caption's size are read when the move starts.
    auto weak = weakSelf();
    auto work = core::WorkItem::create([weak, slot, x] {
        auto scene = weak.lock();
        if (!scene)
            return;
        auto& s = *scene;
        kit::ViewAnimationGroup::run(kMoveDuration, kit::TimingFunction::easeInEaseOut(), [&] {
            s.card(slot)->setFrameOrigin({ x, ShelfGeometry::cardRowY });
            s.caption(slot)->setFrameOrigin(s.captionOrigin(slot, x + s.card(slot)->slideTarget()));
            if (s.hoveredIndex() == slot && s.m_panels.actionTray->isShown())
                s.m_panels.actionTray->setFrameOrigin(trayOrigin(x + kHalfCard));
            s.followInviteBanner(slot);
        });
        // Notes narrow or widen as their cards come to stand beside other notes.
        s.reshapeCardNotes();
    });
    m_moveWorks.push_back(work);
    core::MainQueue::main().asyncAfter(static_cast<double>(position) * kStagger, work);
}

// Slot views without a planned slot are hidden, and planned slots beyond the number of views get
// none. Only the first can show a waiting friend.
void ShelfSceneView::applyLadder(const std::vector<ShelfPlan::Slot>& slots)
{
    for (size_t i = 0; i < m_ladderSlots.size(); ++i) {
        const auto& view = m_ladderSlots[i];
        if (i >= slots.size()) {
            view->setHidden(true);
            continue;
        }
        view->configure(i == 0 && m_friendActions.waiting()
                ? LadderSlotView::Kind::waiting(m_friendActions.waitingName())
                : LadderSlotView::Kind::empty());
        view->setFrameOrigin({ slots[i].x, ShelfGeometry::cardRowY });
        view->setHidden(false);
    }
    if (slots.empty()) {
        m_ladderNote->setHidden(true);
        return;
    }
    m_ladderNote->sizeToFit();
    const kit::Size fitted = m_ladderNote->frame().size;
    // The frame is 16 wider and 4 taller than the text. For a text 100 wide and slots running from
    // 200 to 440, the note is 116 wide, its middle is 320 and it starts at 262.
    const kit::Size size { fitted.width + 16, fitted.height + 4 };
    const double middle = (slots.front().x + slots.back().maxX()) / 2;
    m_ladderNote->setFrame({ { middle - size.width / 2, 120 }, size });
    m_ladderNote->setHidden(false);
}

void ShelfSceneView::positionStudio(bool animated, double duration)
{
    const double x = studioOriginX() + (hoveredIndex() || m_pairHovered ? Tokens::Motion::hoverSpread : 0);
    const kit::Point captionTarget = studioCaptionOrigin();
    auto place = [&] {
        m_panels.studioCard->setFrameOrigin({ x, ShelfGeometry::cardRowY });
        studioCaption()->setFrameOrigin(captionTarget);
        m_panels.studioConsole->setFrameOrigin(
            { x + Tokens::Layout::studioW + Tokens::Layout::feedGap, ShelfGeometry::cardRowY });
    };
    if (animated)
        kit::ViewAnimationGroup::run(duration, kit::TimingFunction::easeInEaseOut(), place);
    else
        place();
}

// Uses the same hover shift as positionStudio, so card and caption stay together. If the card were
// 80 wide at x 100, a caption 60 wide would start at 110, while one 196 wide would give 100 + 80 -
// 196 = -16 and be held at 0. A notice lifted over a popover keeps its x.
kit::Point ShelfSceneView::studioCaptionOrigin() const
{
    const double x = studioOriginX() + (hoveredIndex() || m_pairHovered ? Tokens::Motion::hoverSpread : 0);
    const kit::Size size = studioCaption()->frame().size;
    double originX = x + kHalfCard - size.width / 2;
    // A caption wider than the card hangs from the card's right edge instead, but never off the scene.
    if (size.width > Tokens::Card::size.width)
        originX = std::max(x + Tokens::Card::size.width - size.width, 0.0);
    const kit::Point origin { originX, ShelfGeometry::captionTop - size.height };
    if (auto lifted = noticeClearance({ origin, size }))
        return { originX, *lifted };
    return origin;
}

void ShelfSceneView::syncPanelInsets()
{
    // Only the shelf window keeps transparent side insets; any other window or none is left alone.
    auto* content = window() ? dynamic_cast<ShelfContentView*>(window()->contentView().get()) : nullptr;
    ShelfPanel* panel = content ? content->shelfPanel() : nullptr;
    if (!panel)
        return;
    // The panel gets its insets before the frame is clamped with the same values. The window is
    // then moved only if it is off by more than half a point on an axis, which leaves out rounding
    // differences.
    const auto insets = panelInsets(layout(), studioOriginX(), isCompact());
    panel->setContentLeftInset(insets.left);
    panel->setContentRightInset(insets.right);
    const kit::Rect current = panel->window().frame();
    const kit::Rect clamped = ShelfPanel::clampFrame(
        current, panel->panel().screen(), insets.left, insets.right, panel->contentBottomInset());
    if (std::abs(clamped.origin.x - current.origin.x) > 0.5
        || std::abs(clamped.origin.y - current.origin.y) > 0.5)
        panel->window().setFrameOrigin(clamped.origin);
}

// Takes the x a card is heading for, where captionX reads the card's present frame. Code that is
// about to move a card needs this one.
kit::Point ShelfSceneView::captionOrigin(int64_t slot, double x) const
{
    const kit::Size size = caption(slot)->frame().size;
    return { x + kHalfCard - size.width / 2, ShelfGeometry::captionTop - size.height };
}

double ShelfSceneView::captionX(int64_t slot) const
{
    const auto& card = this->card(slot);
    const kit::Rect frame = card->frame();
    return frame.origin.x + frame.size.width / 2 + card->slideTarget()
        - caption(slot)->frame().size.width / 2;
}

void ShelfSceneView::layoutCaption(int64_t slot)
{
    const auto& caption = this->caption(slot);
    caption->setFrameOrigin({ captionX(slot), ShelfGeometry::captionTop - caption->frame().size.height });
}

// A slot without a caption is ignored. The caption is placed again only when setTime returns true;
// otherwise it stays where it is.
void ShelfSceneView::refreshBadge(int64_t slot)
{
    if (slot < 0 || slot >= static_cast<int64_t>(captions().size()))
        return;
    if (caption(slot)->setTime(badgeText(slot)))
        layoutCaption(slot);
}

} // namespace vidar
