#include "cards/BubbleComposerView.h"
#include "cards/CardView.h"
#include "cards/PingStripView.h"
#include "model/ReactionCatalog.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>

// The small panels that open beside one card from its action tray: the reaction strip and the message
// composer (the together picker opens the same way). While one is open a clear catcher covers the
// scene behind it and the scene remembers whom the panel is for.

namespace vidar {

void ShelfSceneView::prepareSubPanel(std::optional<int64_t> friendIndex)
{
    hideHoverSurfaces();
    // The message composer closes last: its hidden callback clears the catcher and the friend, and
    // both are set again below.
    closeExcluded(OverlayStack::Opening::subPanel);

    m_subFriend = friendIndex;
    m_subIsRoom = false;
    overlays().showScrim(*actionScrim(), frame().size);
}

bool ShelfSceneView::hasVisibleCard(int64_t friendIndex) const
{
    return friendIndex >= 0 && friendIndex < cardCount() && !card(friendIndex)->isHidden();
}

kit::Point ShelfSceneView::subPanelOrigin(kit::Size size, int64_t friendIndex) const
{
    // A friend without a card of its own on the row (a list friend, or a hidden card outside the shown
    // pair) gets a panel whose left edge starts where the row does.
    double centerX = Tokens::Layout::leftMargin + size.width / 2;
    if (friendIndex >= 0 && friendIndex < cardCount()) {
        const auto& card = *this->card(friendIndex);
        const auto& members = together()->members();
        if (!card.isHidden())
            centerX = card.frame().midX();
        else if (!together()->isHidden()
            && std::find(members.begin(), members.end(), friendIndex) != members.end())
            centerX = together()->frame().midX();
    }
    return { ShelfGeometry::centeredX(centerX, size.width, frame().size.width), popoverY(size.height) };
}

void ShelfSceneView::openPingPanel(int64_t friendIndex)
{
    prepareSubPanel(friendIndex);
    // A friend outside the per-slot lists has no category and no night.
    std::optional<AppCategory> now;
    bool night = false;
    if (friendIndex >= 0 && friendIndex < static_cast<int64_t>(slots().size()))
        now = slots()[static_cast<size_t>(friendIndex)].now;
    if (friendIndex >= 0 && friendIndex < static_cast<int64_t>(slots().size()))
        night = slots()[static_cast<size_t>(friendIndex)].night;
    const auto gestures = PingGesture::allCases();
    m_panels.pingStrip->configure(ReactionCatalog::base(), ReactionCatalog::contextual(now, night),
        std::vector<PingGesture>(gestures.begin(), gestures.end()));
    m_panels.pingStrip->show(subPanelOrigin(m_panels.pingStrip->frame().size, friendIndex));
    syncOverlayPanel();
    // The card stays hovered under its strip.
    if (hasVisibleCard(friendIndex))
        setHovered(friendIndex);
}

void ShelfSceneView::openMessagePanel(int64_t friendIndex)
{
    prepareSubPanel(friendIndex);
    showComposer(friendIndex);
    syncOverlayPanel();
    if (hasVisibleCard(friendIndex))
        setHovered(friendIndex);
}

void ShelfSceneView::showComposer(int64_t friendIndex)
{
    if (!hasVisibleCard(friendIndex))
        return;
    closeExcluded(OverlayStack::Opening::composer);

    m_composerFriend = friendIndex;
    const kit::Size size = composer()->frame().size;
    const double centerX = card(friendIndex)->frame().midX();
    composer()->show(
        { ShelfGeometry::centeredX(centerX, size.width, frame().size.width), popoverY(size.height) });
}

void ShelfSceneView::closeSubPanels()
{
    closeIfOpen(OverlayKind::pingStrip);
    closeIfOpen(OverlayKind::picker);
    closeIfOpen(OverlayKind::composer);
    closeNowComposer();
    actionScrim()->setHidden(true);
    m_subFriend.reset();
    m_subIsRoom = false;
    dropCardHover();
}

} // namespace vidar
