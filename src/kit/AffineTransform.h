#pragma once

#include "kit/Geometry.h"

#include <optional>

namespace kit {

// A 2-D affine map: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
//
// Building one reads like the layer code that uses it: translated(), scaled() and rotated() put the
// new operation first, in the local space of the transform they are called on, so
// AffineTransform::makeTranslation(10, 0).scaled(2, 2) scales a point and then moves it by 10.
// concatenating(other) applies this transform first and `other` after it.
struct AffineTransform {
    double a { 1 };
    double b { 0 };
    double c { 0 };
    double d { 1 };
    double tx { 0 };
    double ty { 0 };

    bool operator==(const AffineTransform&) const = default;

    static AffineTransform identity() { return {}; }
    static AffineTransform makeTranslation(double tx, double ty) { return { 1, 0, 0, 1, tx, ty }; }
    static AffineTransform makeScale(double sx, double sy) { return { sx, 0, 0, sy, 0, 0 }; }
    static AffineTransform makeRotation(double angle);

    bool isIdentity() const { return *this == AffineTransform {}; }

    AffineTransform concatenating(const AffineTransform& other) const;
    AffineTransform translated(double tx, double ty) const
    {
        return makeTranslation(tx, ty).concatenating(*this);
    }
    AffineTransform scaled(double sx, double sy) const { return makeScale(sx, sy).concatenating(*this); }
    AffineTransform rotated(double angle) const { return makeRotation(angle).concatenating(*this); }
    // None when the transform collapses the plane (zero determinant).
    std::optional<AffineTransform> inverted() const;

    Point apply(Point point) const
    {
        return { a * point.x + c * point.y + tx, b * point.x + d * point.y + ty };
    }
    // The bounding box of the transformed rectangle.
    Rect apply(const Rect& rect) const;
};

} // namespace kit
