/*
 * Turns a pointer position into hover state, a click target and a gaze. resolvePointer updates the
 * hovers and tells whether the mouse is wanted at that point; hitView names the view for a click
 * and reads the hover that resolvePointer left behind. Both stop at the first surface that claims
 * the point, and compact mode has its own version of each. A hovered card is tested with a swollen
 * rectangle, so the same point can resolve differently depending on what was hovered before.
 * updateLook separately turns the nearest head towards the pointer.
 */
#include "cards/BubbleComposerView.h"
#include "cards/CardActionTray.h"
#include "cards/DemoCardView.h"
#include "cards/LadderSlotView.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/UnreadCardView.h"
#include "kit/CurrentInput.h"
#include "kit/Layer.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/CloseGlyphButton.h"
#include "rig/HeadStudioView.h"
#include "rig/MiniStripBadges.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfPlaceholderView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"
#include "together/TogetherInviteBanner.h"
#include "together/TogetherPickPanel.h"

// Pointer resolution and hit testing: which surface of the shelf lies under the pointer, whether the
// window should take the mouse there, which view gets a click, and which head looks at the pointer.

namespace vidar {

namespace {
// A hovered card keeps the hover over its face swollen this much about its bottom centre.
constexpr double kHoverGrowth = 1.664;
// Popovers and small cards are hit a little outside their frames.
constexpr double kPopoverSlop = 4;
constexpr double kEndPillSlop = 3;
// Heads look at the pointer only this close; the rig sits this far inside its card.
constexpr double kLookReach = 260;
constexpr double kRigInset = 6;
// A note stands this far above its card.
constexpr double kNoteGap = 6;

kit::Rect grown(const kit::Rect& rect, double by)
{
    return rect.insetBy(-by, -by);
}

// Half of the extra width goes to each side, and all of the extra height goes up from minY. A card
// 100 wide and 200 high at x 300 is hit from x 266.8 to 433.2, up to 332.8 above its lower edge.
kit::Rect swollen(const kit::Rect& rect)
{
    return { rect.minX() - (kHoverGrowth - 1) / 2 * rect.width(), rect.minY(), rect.width() * kHoverGrowth,
        rect.height() * kHoverGrowth };
}

// A panel's control under a scene point, else the panel itself.
template <class Panel> kit::View* controlOf(Panel& panel, kit::Point point)
{
    // The panel itself is the fallback, so a click on its empty parts stays with it instead of
    // reaching the row behind.
    kit::View* control = panel.interactiveView(panel.convertPointFromView(point, panel.superview()));
    return control ? control : &panel;
}
template <class Panel> kit::View* buttonOf(Panel& panel, kit::Point point)
{
    kit::View* button = panel.button(panel.convertPointFromView(point, panel.superview()));
    return button ? button : &panel;
}
} // namespace

// The frame leaves the slide out, so it is added here, and as the target of the slide: a moving
// card is hit where it is heading.
kit::Rect ShelfSceneView::hitRect(int64_t index, bool expanded) const
{
    const auto& card = *this->card(index);
    kit::Rect rect = card.frame().offsetBy(card.slideTarget(), 0);
    return expanded ? swollen(rect) : rect;
}

// A together card without members shows nothing and takes no pointer, even while it is not hidden.
static bool showsPair(const TogetherCardView& together)
{
    return !together.isHidden() && !together.members().empty();
}

// Unlike hitRect, this picks its size from the hover state itself: once hovered, the pair holds
// the pointer over a larger area than the one that first caught it.
kit::Rect ShelfSceneView::pairHitRect() const
{
    kit::Rect rect = together()->frame().offsetBy(together()->slideTarget, 0);
    return m_pairHovered ? swollen(rect) : rect;
}

// The card that already has the hover is asked first, with its swollen rectangle; only then are
// the cards tried at rest size, lowest slot first. Without that order a neighbour covered by the
// swollen card could take the hover.
std::optional<int64_t> ShelfSceneView::hoverIndex(kit::Point point) const
{
    // The pointer travelling over the tray keeps the card hovered.
    if (m_panels.actionTray->isShown() && grown(m_panels.actionTray->frame(), kPopoverSlop).contains(point))
        return hoveredIndex();
    if (hoveredIndex() && *hoveredIndex() < cardCount() && !card(*hoveredIndex())->isHidden()
        && hitRect(*hoveredIndex(), true).contains(point))
        return hoveredIndex();
    for (int64_t i = 0; i < cardCount(); ++i) {
        if (!card(i)->isHidden() && hitRect(i, false).contains(point))
            return i;
    }
    return std::nullopt;
}

// The note is centred over the card, kNoteGap above its top. A card 120 wide and 200 high at (300,
// 40) with a note of 80 by 30 gives (20, 206) inside the card, hence (320, 246) in the scene.
// Empty if the slot is out of range or hidden, or has no note to show.
std::optional<kit::Rect> ShelfSceneView::noteSceneRect(int64_t slot) const
{
    if (!cardNotes().contains(slot) || slot < 0 || slot >= cardCount())
        return std::nullopt;
    const auto& card = *this->card(slot);
    if (card.isHidden() || !card.noteWrapper())
        return std::nullopt;
    kit::Size size = card.noteWrapper()->bounds().size;
    kit::Rect local { card.bounds().midX() - size.width / 2, card.bounds().height() + kNoteGap, size.width,
        size.height };
    return local.offsetBy(card.frame().origin.x, card.frame().origin.y);
}

namespace {
void clearOwnerHover(const ShelfPanels& panels)
{
    panels.studioCard->setHovered(std::nullopt);
    panels.studioConsole->setHovered(std::nullopt);
}

// Under a popover nothing in the row swells, slides or lights up: every hover there goes out.
void clearRowHover(ShelfSceneView& scene)
{
    const ShelfPanels& panels = scene.panels();
    for (int64_t i = 0; i < scene.cardCount(); ++i) {
        if (!scene.card(i)->isHidden())
            scene.card(i)->setNoteHovered(false);
    }
    scene.noteDwell(std::nullopt);
    if (scene.hoveredIndex() || scene.pairHovered())
        scene.setHovered(std::nullopt);
    if (panels.newCard)
        panels.newCard->setHoverTarget(0);
    if (panels.unreadCard)
        panels.unreadCard->setHovered(false);
    if (!panels.placeholder->isHidden())
        panels.placeholder->layer()->setBackgroundColor(Tokens::Chrome::cellFill());
    for (const auto& slot : scene.ladderSlots()) {
        if (!slot->isHidden() && slot->isHovered())
            slot->setHovered(false);
    }
    clearOwnerHover(panels);
}

// A chat note under the pointer wins over the card itself: the note alone is hovered, and its dwell
// starts. Whether one is there.
bool hoverChatNotes(ShelfSceneView& scene, kit::Point point)
{
    std::optional<int64_t> note;
    for (int64_t i = 0; i < scene.cardCount() && !note; ++i) {
        if (auto rect = scene.noteSceneRect(i); rect && rect->contains(point))
            note = i;
    }
    // Every shown card is told, not just the one hit, so a note the pointer has left goes out. An
    // empty note equals no index and clears them all.
    for (int64_t i = 0; i < scene.cardCount(); ++i) {
        auto& card = *scene.card(i);
        if (!card.isHidden())
            card.setNoteHovered(note == i);
    }
    // Reported on a miss too, so the scene learns that the pointer has left a note.
    scene.noteDwell(note);
    if (!note)
        return false;
    if (scene.hoveredIndex() || scene.pairHovered())
        scene.setHovered(std::nullopt);
    clearOwnerHover(scene.panels());
    return true;
}

// The unread card lights up under the pointer unless a card or the pair holds it; whether it does.
bool hoverUnreadCard(const ShelfPanels& panels, bool cardOrPair, kit::Point point)
{
    if (!panels.unreadCard)
        return false;
    const bool hit = !cardOrPair && grown(panels.unreadCard->frame(), kPopoverSlop).contains(point);
    panels.unreadCard->setHovered(hit);
    return hit;
}

// The row's other cells: the placeholder and the ladder slots light up under the pointer, the demo card
// takes it as it is. Whether any of them holds the pointer.
bool hoverCells(ShelfSceneView& scene, kit::Point point)
{
    const ShelfPanels& panels = scene.panels();
    bool placeholderHit = false;
    if (!panels.placeholder->isHidden()) {
        placeholderHit = panels.placeholder->frame().contains(point);
        panels.placeholder->layer()->setBackgroundColor(
            placeholderHit ? Tokens::Chrome::cellFillHover() : Tokens::Chrome::cellFill());
    }
    bool ladderHit = false;
    // The loop goes on after a hit, so that slots the pointer has left are switched off as well.
    for (const auto& slot : scene.ladderSlots()) {
        if (slot->isHidden())
            continue;
        bool hit = slot->frame().contains(point);
        ladderHit = ladderHit || hit;
        if (hit != slot->isHovered())
            slot->setHovered(hit);
    }
    bool demoHit
        = scene.demoShown() && !scene.demoCard()->isHidden() && scene.demoCard()->frame().contains(point);
    return placeholderHit || ladderHit || demoHit;
}

// The owner's console lights the cell under the pointer, else the studio card its head; whether either
// holds the pointer.
bool hoverOwner(const ShelfPanels& panels, kit::Point point)
{
    // The console is asked before the studio card, and whichever does not hold the pointer has its
    // hover cleared, so the two are not lit together.
    StudioConsoleView& console = *panels.studioConsole;
    StudioCardView& studio = *panels.studioCard;
    kit::Point consolePoint = console.localPoint(point);
    if (!console.isHidden() && console.bounds().contains(consolePoint)) {
        console.setHovered(console.cell(consolePoint));
        studio.setHovered(std::nullopt);
        return true;
    }
    const bool hit = !studio.isHidden() && studio.bounds().contains(studio.localPoint(point));
    studio.setHovered(hit ? std::optional(StudioCardView::Zone::head) : std::nullopt);
    console.setHovered(std::nullopt);
    return hit;
}
} // namespace

// The order of the checks is the rule here: compact mode, a running drag, the profile, sub-panels,
// popovers and notes can each end the search before the row is looked at.
bool ShelfSceneView::resolvePointer(kit::Point p)
{
    if (isCompact())
        return resolveCompactPointer(p);
    // A drag leaves the hovers alone, since beginCardDrag has already cleared the row's, and keeps
    // the mouse wherever the pointer goes.
    if (m_drag)
        return true;
    if (m_panels.profileView->isShown()) {
        if (hoveredIndex() || m_pairHovered)
            setHovered(std::nullopt);
        clearOwnerHover(m_panels);
        return true;
    }
    // The mouse is taken everywhere, because hitView gives a click beside the sub-panels to the
    // scrim. The hover of the row stays as it is; only the owner's side goes dark.
    if (overlays().anyOpen(OverlayStack::subPanels)) {
        clearOwnerHover(m_panels);
        return true;
    }
    // A shown popover lies over the row: what it covers must not swell, slide or light up under a
    // pointer that is on the popover.
    if (overlays().anyHolds(OverlayStack::popovers, p, kPopoverSlop)) {
        clearRowHover(*this);
        return true;
    }
    if (hoverChatNotes(*this, p))
        return true;

    // The row itself: a card, else the together pair, else the new card.
    const std::optional<int64_t> h = hoverIndex(p);
    if (h)
        setHovered(h);
    bool pairHit = false;
    bool newHit = false;
    // A card beats the pair, and the pair beats the new card, which is tried only after both have
    // missed.
    if (!h && showsPair(*together()) && pairHitRect().contains(p)) {
        pairHit = true;
        setPairHovered(true);
    } else if (!h) {
        setHovered(std::nullopt);
        newHit = m_panels.newCard && !m_panels.newCard->isHidden()
            && grown(m_panels.newCard->frame(), kPopoverSlop).contains(p);
    }
    if (m_panels.newCard)
        m_panels.newCard->setHoverTarget(newHit ? 1 : 0);

    // Reads the hover state as the calls above left it, while the return value goes by what this
    // point hit.
    const bool cardOrPair = hoveredIndex().has_value() || m_pairHovered;
    const bool unreadHit = hoverUnreadCard(m_panels, cardOrPair, p);
    const bool cellHit = hoverCells(*this, p);
    bool ownerHit = false;
    if (cardOrPair || unreadHit)
        clearOwnerHover(m_panels);
    else
        ownerHit = hoverOwner(m_panels, p);
    return h || pairHit || newHit || unreadHit || cellHit || ownerHit;
}

// Works in two coordinate spaces: q in the strip, for the heads, ember and owner badge, and p in
// the scene, for the peeked card. A head switches the peek and the peeked card keeps it. Anywhere
// else ends it, even over the ember or badge, which still take the mouse.
bool ShelfSceneView::resolveCompactPointer(kit::Point p)
{
    const kit::Point q = m_panels.miniStrip->convertPointFromView(p, this);
    if (auto head = m_panels.miniStrip->hitIndex(q)) {
        setPeek(*head);
        return true;
    }
    if (m_peekIndex && *m_peekIndex < cardCount() && !card(*m_peekIndex)->isHidden()) {
        if (card(*m_peekIndex)->frame().contains(p)) {
            setPeek(m_peekIndex);
            return true;
        }
    }
    setPeek(std::nullopt);
    if (grown(m_panels.miniStrip->ember()->frame(), kPopoverSlop).contains(q))
        return true;
    if (!m_panels.miniStrip->ownerBadge()->isHidden())
        return grown(m_panels.miniStrip->ownerBadge()->frame(), kPopoverSlop).contains(q);
    return false;
}

// Asks the peeked card before the strip, so where the two overlap the card gets the click.
kit::View* ShelfSceneView::hitCompact(kit::Point p)
{
    if (m_peekIndex && *m_peekIndex < cardCount()) {
        auto& card = *this->card(*m_peekIndex);
        if (!card.isHidden() && card.frame().contains(p))
            return &card;
    }
    // The strip's own badge or ember takes the click: the strip itself has no press handling, its
    // elements report their taps.
    const kit::Point q = m_panels.miniStrip->convertPointFromView(p, this);
    if (auto head = m_panels.miniStrip->hitIndex(q)) {
        const auto& order = m_panels.miniStrip->order();
        const auto& badges = m_panels.miniStrip->badges();
        // The two lists run in parallel, so the position of the head's slot in order picks its
        // view: with order 4, 0, 2 and head 0 it is badges[1]. A head without a badge falls
        // through to the checks below.
        for (size_t i = 0; i < order.size() && i < badges.size(); ++i) {
            if (order[i] == *head)
                return badges[i].get();
        }
    }
    if (grown(m_panels.miniStrip->ember()->frame(), kPopoverSlop).contains(q))
        return m_panels.miniStrip->ember().get();
    if (!m_panels.miniStrip->ownerBadge()->isHidden()
        && grown(m_panels.miniStrip->ownerBadge()->frame(), kPopoverSlop).contains(q))
        return m_panels.miniStrip->ownerBadge().get();
    return nullptr;
}

// The first match wins, so the order of the tests decides which of two overlapping surfaces gets
// the click; moving a test changes that. Null means that no surface takes the click.
kit::View* ShelfSceneView::hitView(kit::Point p)
{
    if (isCompact())
        return hitCompact(p);
    if (m_panels.profileView->isShown()) {
        if (m_panels.profileView->hits(p))
            return controlOf(*m_panels.profileView, p);
        // The card whose profile is open still gets its clicks, as does the studio card for the
        // owner's profile. Every other click beside the profile goes to the scrim, so the rest of
        // the row is out of reach.
        if (profileFriendShown() && *profileFriendShown() >= 0 && *profileFriendShown() < cardCount()) {
            auto& card = *this->card(*profileFriendShown());
            if (!card.isHidden() && card.frame().contains(p))
                return &card;
        }
        if (profileIsOwner() && m_panels.studioCard->frame().contains(p))
            return m_panels.studioCard.get();
        return profileScrim().get();
    }
    if (overlays().anyOpen(OverlayStack::subPanels)) {
        if (composer()->isShown() && composer()->frame().contains(p))
            return controlOf(*composer(), p);
        if (nowComposer()->isShown() && nowComposer()->frame().contains(p))
            return controlOf(*nowComposer(), p);
        if (m_panels.pingStrip->isShown() && m_panels.pingStrip->frame().contains(p))
            return buttonOf(*m_panels.pingStrip, p);
        if (m_panels.togetherPick->isShown() && m_panels.togetherPick->frame().contains(p))
            return controlOf(*m_panels.togetherPick, p);
        return actionScrim().get();
    }
    auto in = [&](auto& panel) { return panel.isShown() && panel.frame().contains(p); };
    if (in(*m_panels.historyPanel))
        return controlOf(*m_panels.historyPanel, p);
    if (in(*m_panels.unreadPanel))
        return controlOf(*m_panels.unreadPanel, p);
    if (in(*m_panels.togetherHub))
        return controlOf(*m_panels.togetherHub, p);
    if (in(*m_panels.headStudio))
        return controlOf(*m_panels.headStudio, p);
    if (in(*m_panels.settingsView))
        return controlOf(*m_panels.settingsView, p);
    for (auto& slot : m_ladderSlots) {
        if (!slot->isHidden() && slot->frame().contains(p))
            return slot.get();
    }
    if (demoShown() && !demoCard()->isHidden() && demoCard()->frame().contains(p)) {
        // The close button's frame is in the demo card's coordinates, so the point is converted
        // before the test.
        kit::Point local = demoCard()->convertPointFromView(p, this);
        if (grown(demoCard()->closeButton()->frame(), kPopoverSlop).contains(local))
            return demoCard()->closeButton().get();
        return demoCard().get();
    }
    if (in(*m_panels.inviteJoin))
        return controlOf(*m_panels.inviteJoin, p);
    if (in(*m_panels.invitePanel))
        return controlOf(*m_panels.invitePanel, p);
    if (in(*m_panels.friendSearch))
        return controlOf(*m_panels.friendSearch, p);
    if (in(*m_panels.togetherInviteBanner))
        return buttonOf(*m_panels.togetherInviteBanner, p);
    if (m_panels.togetherEnd->isShown() && grown(m_panels.togetherEnd->frame(), kEndPillSlop).contains(p))
        return m_panels.togetherEnd.get();
    if (in(*m_panels.roomTray))
        return buttonOf(*m_panels.roomTray, p);
    if (in(*m_panels.actionTray))
        return buttonOf(*m_panels.actionTray, p);
    // With Command held the placeholder is skipped, and the click goes on to whatever the tests
    // below find.
    if (!m_panels.placeholder->isHidden()
        && !kit::CurrentInput::modifierFlags().contains(kit::Modifier::command)
        && m_panels.placeholder->frame().contains(p))
        return m_panels.placeholder.get();
    // A note stands outside its card's frame, so it is tested on its own, and the click goes to
    // the card it belongs to.
    for (int64_t i = 0; i < cardCount(); ++i) {
        if (auto rect = noteSceneRect(i); rect && rect->contains(p))
            return card(i).get();
    }
    // Tested before the new card, the pair and the unread card, so that a click lands on the
    // hovered card even where its swollen area covers them.
    if (hoveredIndex() && *hoveredIndex() < cardCount() && !card(*hoveredIndex())->isHidden()
        && hitRect(*hoveredIndex(), true).contains(p))
        return card(*hoveredIndex()).get();
    if (m_panels.newCard && !m_panels.newCard->isHidden()
        && grown(m_panels.newCard->frame(), kPopoverSlop).contains(p))
        return m_panels.newCard.get();
    if (showsPair(*together()) && pairHitRect().contains(p))
        return together().get();
    if (m_panels.unreadCard && grown(m_panels.unreadCard->frame(), kPopoverSlop).contains(p))
        return m_panels.unreadCard.get();
    if (!m_panels.studioConsole->isHidden()
        && m_panels.studioConsole->bounds().contains(m_panels.studioConsole->localPoint(p)))
        return m_panels.studioConsole.get();
    if (!m_panels.studioCard->isHidden()
        && m_panels.studioCard->bounds().contains(m_panels.studioCard->localPoint(p)))
        return m_panels.studioCard.get();
    // Catches a card under the pointer that does not have the hover yet.
    if (auto index = hoverIndex(p))
        return card(*index).get();
    return nullptr;
}

// Picks at most one head: the shown card whose centre is nearest to the pointer on screen, within
// reach. With centres 300, 180 and 220 away the second wins and the others get an empty target.
// Without a location no card qualifies, so no head is given a target.
void ShelfSceneView::updateLook(std::optional<kit::Point> screenLocation)
{
    const auto& heads = slotHeads();
    if (!window() || heads.empty())
        return;
    // Rigs are paired with their own cards: a card whose vector head loaded has no rig.
    std::optional<size_t> winner;
    // Starting from the reach makes it the limit too: a card exactly 260 away fails the strict
    // comparison, and on a tie the earlier one stays.
    double nearest = kLookReach;
    for (size_t r = 0; r < heads.size(); ++r) {
        auto& card = *this->card(heads.slots()[r]);
        if (card.isHidden() || !screenLocation)
            continue;
        kit::Rect bounds = card.bounds();
        double distance = card.convertPointToScreen(bounds.center()).distance(*screenLocation);
        if (distance < nearest) {
            nearest = distance;
            winner = r;
        }
    }
    for (size_t r = 0; r < heads.size(); ++r) {
        auto& rig = *heads.rigs()[r];
        // A glancing rig keeps the target it has, whether its card won or not.
        if (rig.isGlancing())
            continue;
        if (winner == r) {
            auto& card = *this->card(heads.slots()[r]);
            // The card's point becomes the rig's by taking off the inset: (50, 80) turns into (44,
            // 74). A winner exists only if screenLocation holds a value, so it can be dereferenced
            // here.
            rig.setLookTarget(
                card.convertPointFromScreen(*screenLocation) - kit::Point { kRigInset, kRigInset });
        } else {
            rig.setLookTarget(std::nullopt);
        }
    }
}

// Covers both ways to reorder: a card dragged in the row and a row carried in the together hub.
bool ShelfSceneView::isReordering() const
{
    return m_drag != nullptr || m_panels.togetherHub->carry().has_value();
}

// Without a carry this does nothing. Otherwise the carry is dropped first, the hub's rows are
// reloaded if it is shown, and a new event that was held back is flushed last, as at the end of a
// card drag.
void ShelfSceneView::cancelStuckRowCarry()
{
    if (!m_panels.togetherHub->carry())
        return;
    m_panels.togetherHub->cancelCarry();
    if (m_panels.togetherHub->isShown())
        reloadTogetherHub();
    flushPendingNewEvent();
}

} // namespace vidar
