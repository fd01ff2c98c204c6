/*
 * Stateless arithmetic on affine maps: tests that classify one map, a measure of how far two maps
 * part the same corners, and an extrapolation along a motion.
 */
#include "kit/PlacementHold.h"

#include <algorithm>
#include <cmath>

namespace kit::detail {

bool isWholeTranslation(const AffineTransform& m)
{
    // Tighter than the offset's tolerance because this error is multiplied by the coordinate: 1e-9
    // across 1000 pixels already shifts by 1e-6.
    constexpr double e = 1e-9;
    return std::abs(m.a - 1) < e && std::abs(m.b) < e && std::abs(m.c) < e && std::abs(m.d - 1) < e
        && std::abs(m.tx - std::round(m.tx)) < 1e-6 && std::abs(m.ty - std::round(m.ty)) < 1e-6;
}

bool isModestRescale(const AffineTransform& m)
{
    // Lengths of the mapped unit axes, so a pure rotation or mirroring counts as scale 1.
    double sx = std::hypot(m.a, m.b);
    double sy = std::hypot(m.c, m.d);
    return sx >= kMinimumRescale && sx <= kMaximumRescale && sy >= kMinimumRescale && sy <= kMaximumRescale;
}

double cornerDistance(
    const AffineTransform& a, const AffineTransform& b, const DrawingReach::Corners& corners)
{
    double largest = 0;
    for (Point corner : corners) {
        Point p = a.apply(corner);
        Point q = b.apply(corner);
        double distance = std::hypot(p.x - q.x, p.y - q.y);
        // std::max would drop a NaN here; returned, it fails isNearlyInPlace's comparison.
        if (std::isnan(distance))
            return distance;
        largest = std::max(largest, distance);
    }
    return largest;
}

bool isNearlyInPlace(
    const AffineTransform& drawn, const AffineTransform& exact, const DrawingReach::Corners& corners)
{
    return cornerDistance(drawn, exact, corners) <= kHeldDistance;
}

AffineTransform ahead(
    const AffineTransform& from, const AffineTransform& exact, const AffineTransform& next, double share)
{
    // With from.tx 10, exact.tx 10.3, next.tx 10.5 and share 0.5, tx becomes 10.1.
    return { from.a + share * (next.a - exact.a), from.b + share * (next.b - exact.b),
        from.c + share * (next.c - exact.c), from.d + share * (next.d - exact.d),
        from.tx + share * (next.tx - exact.tx), from.ty + share * (next.ty - exact.ty) };
}

} // namespace kit::detail
