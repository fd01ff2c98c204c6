/*
 * Resizes the shelf window for the compact mode and for overlays that reach past it. The growth
 * currently built into the window frame is remembered, and each new frame is worked out from the
 * real frame and that record. The two must therefore change together, and a running animation is
 * finished before a frame is used as a starting point.
 */
#include "app/ShelfWindowSizing.h"

#include "kit/Window.h"
#include "kit/services/Panel.h"
#include "shelf/ShelfGeometry.h"
#include "shelf/ShelfPanel.h"

namespace vidar {

ShelfWindowSizing::ShelfWindowSizing(ShelfPanel& panel, ShelfSceneView& scene)
    : m_panel(panel)
    , m_scene(scene)
{
}

double ShelfWindowSizing::baseHeight() const
{
    return ShelfGeometry::fullPanelSize(m_scene.cardCount()).height;
}

void ShelfWindowSizing::fillContent()
{
    m_scene.setFrame(m_panel.contentView().bounds());
}

void ShelfWindowSizing::applyCompactPanel(bool compact, bool animated)
{
    // Finished here as well, because undoing the growth returns early when there is none and would
    // leave the old resize running.
    m_animation->finish();
    undoOverlayGrowth();
    const kit::Size size = compact ? ShelfGeometry::compactPanelSize(m_scene.cardCount())
                                   : ShelfGeometry::fullPanelSize(m_scene.cardCount());
    auto& window = m_panel.window();
    // The origin is read after the growth is gone; taken earlier, it would carry the downward
    // growth into the new position.
    const kit::Rect target = ShelfPanel::clampFrame({ window.frame().origin, size }, m_panel.panel().screen(),
        m_panel.contentLeftInset(), m_panel.contentRightInset(), 0);
    if (!animated) {
        window.setFrame(target);
        fillContent();
        return;
    }
    // The callback refits the shelf view as the window moves. It captures this object, which must
    // outlive the resize.
    m_animation->start(
        window, target, WindowFrameAnimation::duration(window.frame(), target), [this] { fillContent(); });
}

void ShelfWindowSizing::applyOverlayPanel(const std::optional<ShelfSceneView::OverlayExtent>& extent)
{
    if (m_scene.people()->owner().settings.compact) {
        undoOverlayGrowth();
        return;
    }
    const double base = baseHeight();
    const auto growth = OverlayWindowGrowth::needed(extent, base);
    // Reports come with every note and popover: one that changes nothing leaves a resize running.
    if (growth == m_overlayGrowth)
        return;
    // Growth is reckoned from the frame the window is going to, not one it passes through.
    m_animation->finish();
    auto& window = m_panel.window();
    // The previous growth is passed along so that it is taken out as the new one goes in; growths
    // do not add up from report to report.
    const kit::Rect frame = growth.windowFrame(window.frame(), m_overlayGrowth, base);
    m_overlayGrowth = growth;
    m_panel.setContentBottomInset(growth.drop);
    window.setFrame(frame);
    m_scene.setFrame(growth.sceneFrame(m_panel.contentView().bounds()));
}

void ShelfWindowSizing::undoOverlayGrowth()
{
    if (m_overlayGrowth == OverlayWindowGrowth::none())
        return;
    m_animation->finish();
    auto& window = m_panel.window();
    // Going to no growth runs the same calculation backwards, so the recorded growth must still be
    // the old one here.
    const kit::Rect frame
        = OverlayWindowGrowth::none().windowFrame(window.frame(), m_overlayGrowth, baseHeight());
    m_overlayGrowth = OverlayWindowGrowth::none();
    m_panel.setContentBottomInset(0);
    window.setFrame(frame);
    fillContent();
}

} // namespace vidar
