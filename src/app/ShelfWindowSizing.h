#pragma once

#include "app/WindowFrameAnimation.h"
#include "shelf/OverlayWindowGrowth.h"
#include "shelf/ShelfSceneView.h"

#include <cstdint>
#include <memory>
#include <optional>

namespace vidar {

class ShelfPanel;

// The shelf window's size: the compact strip and back, and the growth downwards and upwards that shown
// overlays need. Owned by the application for the life of the process, beside the window and the shelf
// view it sizes (both must outlive it). Main thread only.
class ShelfWindowSizing {
public:
    ShelfWindowSizing(ShelfPanel& panel, ShelfSceneView& scene);

    // Takes any growth out, then gives the window the compact or the full size with its bottom-left
    // corner kept (within the screen clamp), moving there over a short time when `animated`; the shelf
    // view fills the content all the way.
    void applyCompactPanel(bool compact, bool animated);
    // Grows the window just as far as the overlays reach (4 points of margin below, 12 above); none
    // takes the growth out. Compact mode never grows.
    void applyOverlayPanel(const std::optional<ShelfSceneView::OverlayExtent>& extent);
    // Puts the window back to its plain height with its bottom edge where it was before the growth.
    void undoOverlayGrowth();

    const OverlayWindowGrowth& overlayGrowth() const { return m_overlayGrowth; }
    // The window's resize in progress; the frame clock steps it.
    const std::shared_ptr<WindowFrameAnimation>& animation() const { return m_animation; }

private:
    double baseHeight() const;
    void fillContent();

    ShelfPanel& m_panel;
    ShelfSceneView& m_scene;
    OverlayWindowGrowth m_overlayGrowth {};
    std::shared_ptr<WindowFrameAnimation> m_animation { std::make_shared<WindowFrameAnimation>() };
};

} // namespace vidar
