#pragma once

#include "kit/AffineTransform.h"
#include "kit/Geometry.h"

#include <optional>

namespace kit {

// A 4×4 homogeneous transform of layer space, with perspective. Points are row vectors:
// [x y z 1]·M, so m41..m43 hold the translation and m34 the perspective term (−1/eye distance).
//
// Building one follows the same order as the layer code that uses it: translated(), scaled() and
// rotated() put the new operation first, in the local space of the transform they are called on
// (t.rotated(a, 0, 0, 1) rotates a point and then applies t). concatenating(other) applies this
// transform first and `other` after it.
struct Transform3D {
    double m11 { 1 }, m12 { 0 }, m13 { 0 }, m14 { 0 };
    double m21 { 0 }, m22 { 1 }, m23 { 0 }, m24 { 0 };
    double m31 { 0 }, m32 { 0 }, m33 { 1 }, m34 { 0 };
    double m41 { 0 }, m42 { 0 }, m43 { 0 }, m44 { 1 };

    bool operator==(const Transform3D&) const = default;

    static Transform3D identity() { return {}; }
    static Transform3D makeTranslation(double tx, double ty, double tz = 0);
    static Transform3D makeScale(double sx, double sy, double sz = 1);
    // Rotation by `angle` about the axis (x, y, z), counter-clockwise when looking down the axis towards
    // the origin. A zero axis gives the identity.
    static Transform3D makeRotation(double angle, double x, double y, double z);
    // Perspective as seen from an eye `eyeDistance` points in front of the z = 0 plane.
    static Transform3D makePerspective(double eyeDistance);
    static Transform3D makeAffine(const AffineTransform&);

    bool isIdentity() const { return *this == Transform3D {}; }
    // Whether the transform maps the z = 0 plane affinely, that is without perspective.
    bool isAffine() const;
    // The map of the z = 0 plane as an affine transform (perspective terms are dropped).
    AffineTransform affineTransform() const;

    Transform3D concatenating(const Transform3D& other) const;
    Transform3D translated(double tx, double ty, double tz = 0) const
    {
        return makeTranslation(tx, ty, tz).concatenating(*this);
    }
    Transform3D scaled(double sx, double sy, double sz = 1) const
    {
        return makeScale(sx, sy, sz).concatenating(*this);
    }
    Transform3D rotated(double angle, double x, double y, double z) const
    {
        return makeRotation(angle, x, y, z).concatenating(*this);
    }
    std::optional<Transform3D> inverted() const;

    struct Vector4 {
        double x, y, z, w;
    };
    Vector4 apply(double x, double y, double z = 0, double w = 1) const;
    // A point of the z = 0 plane, projected (divided by w). None when it lies behind the eye.
    std::optional<Point> project(Point point) const;
};

} // namespace kit
