#pragma once

#include "kit/Geometry.h"
#include "kit/Homography.h"

#include <array>
#include <optional>

namespace kit {

class Path;

namespace detail {

// A convex outline around what a layer draws: a box with its corners cut along the diagonals as far as
// the drawing allows. A rounded card's corners lie well inside its box's, so a layer measured at the
// corners of its reach (how far a move or a rescale carries what it draws) is not held to the corners of
// a box it never reaches.
struct DrawingReach {
    // Empty: nothing is drawn.
    Rect box;
    // The least and the most of x + y, and of x - y, over the drawing.
    double sumLow { 0 }, sumHigh { 0 };
    double differenceLow { 0 }, differenceHigh { 0 };

    // Up to eight corners of the outline, in order around it.
    struct Corners {
        std::array<Point, 8> points {};
        int count { 0 };
        const Point* begin() const { return points.data(); }
        const Point* end() const { return points.data() + count; }
    };

    // The whole box, corners and all.
    static DrawingReach of(const Rect& box);
    // The smallest reach holding the points.
    static DrawingReach around(const Point* points, int count);
    // What `path` may fill: the extremes of its outline along the axes and the diagonals, curves and
    // all, grown by `pad` on every side (what a stroke reaches).
    static DrawingReach ofPath(const Path& path, double pad = 0);

    bool isEmpty() const { return box.isEmpty(); }
    DrawingReach united(const DrawingReach& other) const;
    DrawingReach offsetBy(double dx, double dy) const;
    // The reach with its box cut to `bounds` (what is drawn lies within both); the whole of `bounds` when
    // nothing is left of it.
    DrawingReach within(const Rect& bounds) const;
    Corners corners() const;
    // The reach of the corners placed by `h`; none when `h` sends one to infinity.
    std::optional<DrawingReach> mapped(const Homography& h) const;
    bool operator==(const DrawingReach&) const = default;
};

} // namespace detail
} // namespace kit
