#pragma once

#include "kit/Geometry.h"

#include <cstdint>

namespace kit {

// A rectangle of a view, in the view's own coordinates, inside which the pointer is followed: the view
// hears mouseEntered() and mouseExited() as the pointer crosses its edge and, when asked for,
// mouseMoved() while it moves inside. Areas are independent of hit testing: nested and overlapping
// areas each report their own crossings. Made by View::addTrackingArea().
struct TrackingArea {
    enum Option : uint32_t {
        mouseEnteredAndExited = 1u << 0,
        mouseMoved = 1u << 1,
        // Reports also while the window is not the key window; without it, only while it is.
        activeAlways = 1u << 2,
        // The area is the view's visible rectangle whatever its geometry becomes; `rect` is unused.
        inVisibleRect = 1u << 3,
    };

    uint64_t id { 0 };
    Rect rect;
    uint32_t options { 0 };

    bool operator==(const TrackingArea&) const = default;
    bool has(Option option) const { return (options & option) != 0; }
};

} // namespace kit
