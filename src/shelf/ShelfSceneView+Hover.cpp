/*
 * Hover state lives in m_hoveredIndex, m_pairHovered and m_peekIndex, and each setter turns its
 * new value into targets or visibility on the cards. setHovered and setPairHovered then pass
 * through the same steps: tray, followHover, and fireHoverChange, which read the state just
 * written. The tray and the dwell run as delayed jobs that compare their remembered index with the
 * current one when they fire, so a late job does nothing for a card the pointer has left.
 * reaimHoverSlides recomputes the slides alone, from centres its caller supplies.
 */
#include "cards/BubbleComposerView.h"
#include "cards/CaptionView.h"
#include "cards/CardActionTray.h"
#include "cards/PingStripView.h"
#include "cards/StudioCardView.h"
#include "cards/StudioConsoleView.h"
#include "cards/UnreadCardView.h"
#include "kit/Label.h"
#include "kit/TimingFunction.h"
#include "kit/ViewAnimationGroup.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "rig/HeadStudioView.h"
#include "rig/MiniStripView.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherEndButton.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

// Hover and hover surfaces: at most one friend card or the together card is hovered. The hovered item
// grows, every other card and the together card slide out of its way, the owner's cards and the
// unread card step aside, the action tray follows after a short pause and a longer dwell unwraps the
// friend's gifts. In compact mode the peek plays that role.

namespace vidar {

namespace {
// Both delays count from the hover change, so on a hovered card the tray comes at 0.12 and the
// unwrapping at 0.7.
constexpr double kTrayDelay = 0.12;
constexpr double kDwell = 0.7;
// The owner's cards and the unread card move aside in this time when the hover changes.
constexpr double kHoverMove = 0.28;
constexpr double kCaptionSlide = 0.2;
// The tray hangs under the card: 59 points left of the card's centre, at y 148.
constexpr double kTrayHalfWidth = 59;
constexpr double kTrayY = 148;
} // namespace

// A card centred at x 200 gives the origin x 141, y 148.
kit::Point ShelfSceneView::trayOrigin(double cardCenterX)
{
    return { cardCenterX - kTrayHalfWidth, kTrayY };
}

// With the hovered centre at 300, an item at 200 gets minus hoverSpread and one at 400 gets plus.
// An equal centre also gets plus, so callers must leave out the hovered item itself.
double ShelfSceneView::slideAway(double centerX, double hoveredCenterX)
{
    return centerX < hoveredCenterX ? -Tokens::Motion::hoverSpread : Tokens::Motion::hoverSpread;
}

// Callers set the hover state and the slide targets before this. The captions take 0.2 and the
// other moves 0.28.
void ShelfSceneView::followHover()
{
    positionStudio(true, kHoverMove);
    if (m_panels.unreadCard)
        layoutUnreadCard(true, kHoverMove);
    slideCaptions();
}

// Takes the centres from the arguments instead of the cards' frames and leaves the hover targets
// alone. With nothing hovered, or no centre for the hovered item, every slide target stays as it
// was.
void ShelfSceneView::reaimHoverSlides(
    const std::map<int64_t, double>& cardCentres, std::optional<double> pairCentre)
{
    std::optional<double> around;
    if (hoveredIndex()) {
        // A hovered card that has no place any more loses the hover at the end of the pass.
        const auto hovered = cardCentres.find(*hoveredIndex());
        if (hovered == cardCentres.end())
            return;
        around = hovered->second;
    } else if (m_pairHovered) {
        around = pairCentre;
    }
    if (!around)
        return;
    for (int64_t j = 0; j < cardCount(); ++j) {
        const auto centre = cardCentres.find(j);
        // While the together card is hovered hoveredIndex() is empty, so no card is excluded here
        // and each one with a centre slides. A card missing from the map goes back to 0.
        const bool aside = centre != cardCentres.end() && j != hoveredIndex();
        card(j)->setSlideTarget(aside ? slideAway(centre->second, *around) : 0);
    }
    // The together card slides only for a hovered friend card; when it is hovered itself it stays
    // at 0.
    together()->slideTarget = hoveredIndex() && pairCentre ? slideAway(*pairCentre, *around) : 0;
}

void ShelfSceneView::setHovered(std::optional<int64_t> index)
{
    // A stale index names no card.
    if (index && (*index < 0 || *index >= cardCount()))
        index.reset();
    // The pair flag belongs in this test: leaving the together card passes an empty index, which
    // equals the already empty hoveredIndex(), and must still go through.
    if (index == hoveredIndex() && !m_pairHovered)
        return;
    m_pairHovered = false;
    together()->hoverTarget = 0;
    m_hoveredIndex = index;

    const std::optional<double> hoveredCenter
        = index ? std::optional(card(*index)->frame().midX()) : std::nullopt;
    for (int64_t j = 0; j < cardCount(); ++j) {
        auto& card = *this->card(j);
        if (hoveredCenter && !card.isHidden()) {
            card.setHoverTarget(j == *index ? 1 : 0);
            card.setSlideTarget(j == *index ? 0 : slideAway(card.frame().midX(), *hoveredCenter));
        } else {
            card.setHoverTarget(0);
            card.setSlideTarget(0);
        }
    }
    together()->slideTarget = hoveredCenter && !together()->isHidden()
        ? slideAway(together()->frame().midX(), *hoveredCenter)
        : 0;

    // From here on the calls read the hover state, so it has to be complete by now.
    updateHoverTray();
    followHover();
    // An empty index only cancels the waiting dwell.
    scheduleHoverDwell(index, false);
    fireHoverChange();
}

void ShelfSceneView::setPairHovered(bool on)
{
    // Passing false while a friend card is hovered does not return here; it clears that hover too.
    if (m_pairHovered == on && !hoveredIndex())
        return;
    m_hoveredIndex.reset();
    m_pairHovered = on;
    together()->hoverTarget = on ? 1 : 0;
    together()->slideTarget = 0;
    const double pairCenter = together()->frame().midX();
    for (auto& card : cards()) {
        card->setHoverTarget(0);
        bool slides = on && !card->isHidden() && !together()->isHidden();
        card->setSlideTarget(slides ? slideAway(card->frame().midX(), pairCenter) : 0);
    }
    // hoveredIndex() is empty now, so this cancels a waiting tray and hides the surfaces. Run
    // after updateTogetherActions, it would hide togetherEnd and roomTray again if that call had
    // shown them.
    updateHoverTray();
    updateTogetherActions(std::nullopt, false);
    if (!together()->members().empty())
        layoutTogetherCaption(pairCenter, false);
    followHover();
    // No dwell for the together card; a card's earlier dwell finds its card no longer hovered.
    fireHoverChange();
}

void ShelfSceneView::clearHover()
{
    for (auto& card : cards())
        card->setNoteHovered(false);
    if (m_panels.unreadCard)
        m_panels.unreadCard->setHovered(false);
    // Compact mode has only the peek to drop, so the hover state below is left untouched.
    if (isCompact()) {
        setPeek(std::nullopt);
        return;
    }
    if (hoveredIndex() || m_pairHovered)
        setHovered(std::nullopt);
    m_panels.studioCard->setHovered(std::nullopt);
    m_panels.studioConsole->setHovered(std::nullopt);
}

void ShelfSceneView::setPeek(std::optional<int64_t> index)
{
    if (index == m_peekIndex)
        return;
    if (m_peekIndex) {
        const int64_t previous = *m_peekIndex;
        // The remembered index is checked against the current card count before it is used; its
        // unwrap is cancelled either way.
        if (previous >= 0 && previous < cardCount()) {
            auto& card = *this->card(previous);
            card.setHidden(true);
            card.setHoverTarget(0);
        }
        cancelUnwrap(previous);
    }
    m_peekIndex = index;
    m_panels.miniStrip->setPeeked(index ? std::optional<int>(static_cast<int>(*index)) : std::nullopt);
    if (index && *index >= 0 && *index < cardCount()) {
        // The card is placed while still hidden, so it does not appear at its earlier position.
        positionPeekCard(*index);
        auto& card = *this->card(*index);
        card.setHidden(false);
        card.punch();
        scheduleHoverDwell(*index, true);
    } else {
        scheduleHoverDwell(std::nullopt, true);
    }
}

// At most one dwell is waiting: each call cancels the earlier one, and a new index starts the full
// 0.7 again.
void ShelfSceneView::scheduleHoverDwell(std::optional<int64_t> index, bool peek)
{
    if (m_hoverDwellWork) {
        m_hoverDwellWork->cancel();
        m_hoverDwellWork.reset();
    }
    if (!index)
        return;
    auto weak = weakSelf();
    const int64_t remembered = *index;
    m_hoverDwellWork = core::MainQueue::main().asyncAfter(kDwell, [weak, remembered, peek] {
        auto scene = weak.lock();
        if (!scene)
            return;
        // The peek flag picks the index to compare with, since compact mode tracks its card in
        // m_peekIndex.
        const auto& current = peek ? scene->m_peekIndex : scene->hoveredIndex();
        if (current == remembered)
            scene->unwrapTraces(remembered, true);
    });
}

void ShelfSceneView::updateHoverTray()
{
    if (m_chipShowWork) {
        m_chipShowWork->cancel();
        m_chipShowWork.reset();
    }
    using Kind = OverlayKind;
    const bool panelOpen = overlays().anyOpen(OverlayStack::subPanels
        | OverlayKinds {
            Kind::profile, Kind::history, Kind::hub, Kind::studio, Kind::settings, Kind::friendSearch });
    if (panelOpen || isCompact() || !hoveredIndex() || *hoveredIndex() >= cardCount()
        || card(*hoveredIndex())->isHidden()) {
        hideHoverSurfaces();
        return;
    }
    // The tray leaves the previous card at once instead of staying there through the delay.
    if (m_panels.actionTray->isShown())
        m_panels.actionTray->hide();
    const int64_t hovered = *hoveredIndex();
    const double centerX = card(hovered)->frame().midX();
    auto weak = weakSelf();
    m_chipShowWork = core::MainQueue::main().asyncAfter(kTrayDelay, [weak, hovered, centerX] {
        auto scene = weak.lock();
        if (!scene || scene->isCompact() || scene->hoveredIndex() != hovered)
            return;
        // Inserted below the action scrim before it is shown, so the scrim stays on top of the
        // tray.
        scene->addSubview(scene->m_panels.actionTray, kit::View::Ordering::below, scene->actionScrim().get());
        scene->m_panels.actionTray->show(trayOrigin(centerX));
    });
}

void ShelfSceneView::hideHoverSurfaces()
{
    if (m_panels.actionTray->isShown())
        m_panels.actionTray->hide();
    if (m_panels.togetherEnd->isShown()) {
        m_panels.togetherEnd->setHover(false);
        m_panels.togetherEnd->hide();
    }
    if (m_panels.roomTray->isShown())
        m_panels.roomTray->hide();
    m_captionsMuted = false;
    // Hidden captions stay hidden, and one already at full alpha starts no needless fade.
    auto fadeBack = [](CaptionView& caption) {
        if (!caption.isHidden() && caption.alpha() < 1)
            fadeView(caption, 1);
    };
    for (auto& caption : captions()) {
        if (!caption->label()->text().empty())
            fadeBack(*caption);
    }
    if (!together()->members().empty())
        fadeBack(*togetherCaption());
    if (m_panels.newCard)
        fadeBack(*newCaption());
    if (m_panels.unreadCard)
        fadeBack(*unreadCaption());
    if (!m_panels.studioCard->isHidden() && !studioCaption()->isHidden())
        fadeBack(*studioCaption());
}

// Reports only the change between something hovered and nothing: moving from card 1 to card 2, or
// on to the together card, makes no call.
void ShelfSceneView::fireHoverChange()
{
    const bool hovering = hoveredIndex().has_value() || m_pairHovered;
    if (hovering == m_lastHovering)
        return;
    // Stored before the callback, so a hover change made inside it compares with the new value.
    m_lastHovering = hovering;
    if (onHoverChange)
        onHoverChange(hovering);
}

void ShelfSceneView::slideCaptions()
{
    kit::ViewAnimationGroup::run(kCaptionSlide, kit::TimingFunction::easeOut(), [&] {
        for (int64_t slot = 0; slot < cardCount(); ++slot) {
            auto& card = *this->card(slot);
            auto& caption = *this->caption(slot);
            if (card.isHidden() || caption.isHidden())
                continue;
            // The origin's y plus the caption's height always equals captionTop, so captions of
            // different heights share that edge: a height of 30 gives captionTop minus 30.
            caption.setFrameOrigin(
                { captionX(slot), ShelfGeometry::captionTop - caption.frame().size.height });
        }
    });
}

} // namespace vidar
