#pragma once

#include "kit/AffineTransform.h"
#include "kit/Geometry.h"
#include "kit/Transform3D.h"

#include <cmath>
#include <optional>

namespace kit {

// The map of the z = 0 plane that a Transform3D makes, as a 3×3 projective matrix (row vectors:
// [x y 1]·H, then divided by the third coordinate). Layers flatten their sublayers into their own
// plane, so a layer's place on screen is the product of these plane maps along its ancestors.
struct Homography {
    double m[3][3] { { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 } };

    static Homography fromTransform(const Transform3D& t)
    {
        Homography h;
        h.m[0][0] = t.m11, h.m[0][1] = t.m12, h.m[0][2] = t.m14;
        h.m[1][0] = t.m21, h.m[1][1] = t.m22, h.m[1][2] = t.m24;
        h.m[2][0] = t.m41, h.m[2][1] = t.m42, h.m[2][2] = t.m44;
        return h;
    }
    static Homography fromAffine(const AffineTransform& a)
    {
        Homography h;
        h.m[0][0] = a.a, h.m[0][1] = a.b;
        h.m[1][0] = a.c, h.m[1][1] = a.d;
        h.m[2][0] = a.tx, h.m[2][1] = a.ty;
        return h;
    }

    // This map first, then `other`.
    Homography concatenating(const Homography& other) const
    {
        Homography r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] + m[i][2] * other.m[2][j];
        }
        return r;
    }

    // Whether the map is affine: no perspective term, so the divisor is the same everywhere.
    bool isAffine(double tolerance = 1e-12) const
    {
        return std::abs(m[0][2]) <= tolerance * std::abs(m[2][2])
            && std::abs(m[1][2]) <= tolerance * std::abs(m[2][2]) && m[2][2] != 0;
    }
    // The affine part, divided by the common divisor; only meaningful when isAffine().
    AffineTransform affine() const
    {
        double w = m[2][2];
        return { m[0][0] / w, m[0][1] / w, m[1][0] / w, m[1][1] / w, m[2][0] / w, m[2][1] / w };
    }

    // The divisor at a point; points where it is not positive lie behind the eye.
    double divisor(Point p) const { return p.x * m[0][2] + p.y * m[1][2] + m[2][2]; }
    std::optional<Point> apply(Point p) const
    {
        double w = divisor(p);
        if (w <= 1e-9)
            return std::nullopt;
        return Point { (p.x * m[0][0] + p.y * m[1][0] + m[2][0]) / w,
            (p.x * m[0][1] + p.y * m[1][1] + m[2][1]) / w };
    }

    std::optional<Homography> inverted() const
    {
        const auto& a = m;
        double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
        double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
        double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
        double determinant = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
        if (std::abs(determinant) < 1e-18 || !std::isfinite(determinant))
            return std::nullopt;
        Homography r;
        r.m[0][0] = c00 / determinant;
        r.m[1][0] = c01 / determinant;
        r.m[2][0] = c02 / determinant;
        r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / determinant;
        r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / determinant;
        r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / determinant;
        r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / determinant;
        r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / determinant;
        r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / determinant;
        return r;
    }
};

} // namespace kit
