#include "cards/BubbleComposerView.h"
#include "cards/PingStripView.h"
#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "panels/FriendSearchView.h"
#include "panels/HistoryPanelView.h"
#include "panels/InviteJoinView.h"
#include "panels/InvitePanelView.h"
#include "panels/NowComposerView.h"
#include "panels/ProfileScrim.h"
#include "panels/ProfileView.h"
#include "panels/SettingsView.h"
#include "panels/UnreadPanelView.h"
#include "rig/HeadStudioView.h"
#include "shelf/OverlayWindowGrowth.h"
#include "shelf/ShelfPanel.h"
#include "shelf/ShelfSceneView.h"
#include "together/TogetherCardView.h"
#include "together/TogetherHubView.h"
#include "together/TogetherPickPanel.h"

#include <algorithm>
#include <limits>
#include <utility>

// How far the shown popovers and card overlays reach outside the scene, reported after every change so
// that the application can grow the window, and where popovers stand given the room the screen leaves
// around the shelf.

namespace vidar {

namespace {
// Card overlays (notes, chat stacks) never pull the reported bottom under this line: only a popover
// hanging below it makes the window grow downwards.
constexpr double kOverlayFloor = 4;
constexpr double kHoleRadius = 24;
} // namespace

void ShelfSceneView::syncOverlayPanel()
{
    placeNoticeCaption();
    double top = 0;
    double bottom = std::numeric_limits<double>::max();
    if (const auto shown = overlays().reach()) {
        top = shown->top;
        bottom = shown->bottom;
    }

    if (!isCompact()) {
        for (int64_t slot = 0; slot < cardCount(); ++slot) {
            if (card(slot)->isHidden())
                continue;
            if (auto note = noteSceneRect(slot)) {
                top = std::max(top, note->maxY());
                bottom = std::min(bottom, kOverlayFloor);
            }
        }
        if (!together()->isHidden()) {
            if (auto overlay = together()->overlayRectInView()) {
                const kit::Point origin = together()->frame().origin;
                top = std::max(top, overlay->offsetBy(origin.x, origin.y).maxY());
                bottom = std::min(bottom, kOverlayFloor);
            }
        }
    }

    if (top <= 0) {
        m_overlays.setDrop(0);
        syncScrimFrames();
        reportOverlayExtent(std::nullopt);
        return;
    }
    m_overlays.setDrop(OverlayWindowGrowth::dropBelow(bottom));
    syncScrimFrames();
    reportOverlayExtent(OverlayExtent { bottom, top });
}

void ShelfSceneView::reportOverlayExtent(std::optional<OverlayExtent> extent)
{
    if (!onOverlayExtent)
        return;
    // The application resizes the window, and with it the scene, from inside the report: a profile laid
    // out again right then would report once more from inside the first report.
    const bool outermost = !std::exchange(m_reportingExtent, true);
    onOverlayExtent(extent);
    if (!outermost)
        return;
    m_reportingExtent = false;
    if (std::exchange(m_profileAwaitsPlacing, false) && m_panels.profileView->isShown())
        repositionProfileCluster();
}

void ShelfSceneView::syncScrimFrames()
{
    overlays().fitScrims(frame().size, kHoleRadius);
}

void ShelfSceneView::refitOverlays(kit::Size oldSize)
{
    if (!m_panels.profileView)
        return;
    // The band the window grew by is dimmed with the rest at once.
    syncScrimFrames();
    // The profile's plates spread across the scene's width; the height takes nothing from them.
    if (!m_panels.profileView->isShown() || frame().size.width == oldSize.width)
        return;
    if (m_reportingExtent) {
        m_profileAwaitsPlacing = true;
        return;
    }
    repositionProfileCluster();
}

std::optional<PopoverRoom> ShelfSceneView::popoverRoom() const
{
    const kit::Window* shelfWindow = window();
    if (!shelfWindow)
        return std::nullopt;
    std::optional<kit::Screen> screen = shelfWindow->panel().screen();
    if (!screen) {
        // Off every screen the shelf measures against the main one, which only its panel can name.
        auto* content = dynamic_cast<ShelfContentView*>(shelfWindow->contentView().get());
        const ShelfPanel* panel = content ? content->shelfPanel() : nullptr;
        if (panel && panel->screens())
            screen = panel->screens()->mainScreen();
    }
    if (!screen)
        return std::nullopt;
    const double base = shelfWindow->frame().origin.y + frame().origin.y;
    return ShelfGeometry::room(base, screen->visibleFrame);
}

double ShelfSceneView::popoverY(double height) const
{
    return ShelfGeometry::popoverY(height, popoverRoom());
}

double ShelfSceneView::popoverHeightCap() const
{
    return ShelfGeometry::popoverHeightCap(popoverRoom());
}

kit::Size ShelfSceneView::fullPanelSize() const
{
    return ShelfGeometry::fullPanelSize(cardCount());
}

kit::Size ShelfSceneView::compactPanelSize() const
{
    return ShelfGeometry::compactPanelSize(cardCount());
}

} // namespace vidar
