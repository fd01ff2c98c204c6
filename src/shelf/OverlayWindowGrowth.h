#pragma once

#include "kit/Geometry.h"

#include <optional>

namespace vidar {

// How far the shelf window is grown below and above the scene so that open popovers and card
// overlays fit, and the window and scene frames that follow from it. The application shell keeps the
// growth applied so far and replaces it on every overlay report. A value; main thread only.
struct OverlayWindowGrowth {
    // Points the window reaches below the scene's bottom edge.
    double drop { 0 };
    // Points the window reaches above the scene's top edge.
    double rise { 0 };

    bool operator==(const OverlayWindowGrowth&) const = default;

    static constexpr OverlayWindowGrowth none() { return {}; }
    bool isNone() const { return drop == 0 && rise == 0; }

    // The growth for overlays reaching from `bottom` to `top` in a scene `base` tall (scene
    // coordinates, y up): they may come within 4 points of the scene's bottom edge and within 12 of
    // its top before the window grows.
    static OverlayWindowGrowth needed(double bottom, double top, double base);
    // The same for the scene's report, which is none when nothing reaches out. `Extent` has `bottom`
    // and `top`.
    template <class Extent>
    static OverlayWindowGrowth needed(const std::optional<Extent>& extent, double base)
    {
        return extent ? needed(extent->bottom, extent->top, base) : none();
    }
    // The drop rule on its own, which the scene also uses for the depth its scrims reach.
    static double dropBelow(double bottom);

    // The window frame for this growth, from the current frame grown by `previous`: the scene keeps
    // its place on the screen while the window's bottom edge follows the drop and its top the rise.
    kit::Rect windowFrame(const kit::Rect& current, const OverlayWindowGrowth& previous, double base) const;
    // The scene's frame inside the grown content view's bounds: it starts `drop` points up.
    kit::Rect sceneFrame(const kit::Rect& contentBounds) const;
};

} // namespace vidar
