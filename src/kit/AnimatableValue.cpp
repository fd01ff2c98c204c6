#include "kit/AnimatableValue.h"

#include <cmath>
#include <numbers>

namespace kit {

namespace {

double lerp(double from, double to, double fraction)
{
    return from + (to - from) * fraction;
}

// Whether the transform maps the z = 0 plane to itself without perspective, so that its action on the
// plane is the 2×2 block m11, m12, m21, m22 and the translation m41, m42.
bool isPlanar(const Transform3D& t)
{
    return t.m13 == 0 && t.m23 == 0 && t.m31 == 0 && t.m32 == 0 && t.m14 == 0 && t.m24 == 0 && t.m34 == 0
        && t.m44 == 1;
}

// The planar part of a transform as scale × skew × rotation (points are row vectors, so the scale acts
// first): the x axis goes to scaleX·(cos θ, sin θ) and the y axis to
// scaleY·(skew·(cos θ, sin θ) + (−sin θ, cos θ)).
struct PlanarParts {
    double scaleX, scaleY, skew, angle;
};

std::optional<PlanarParts> decompose(const Transform3D& t)
{
    double determinant = t.m11 * t.m22 - t.m12 * t.m21;
    double scaleX = std::hypot(t.m11, t.m12);
    if (std::abs(determinant) < 1e-12 || scaleX < 1e-12)
        return std::nullopt;
    double angle = std::atan2(t.m12, t.m11);
    double c = std::cos(angle), s = std::sin(angle);
    double scaleY = determinant / scaleX;
    double skew = (t.m21 * c + t.m22 * s) / scaleY;
    return PlanarParts { scaleX, scaleY, skew, angle };
}

Transform3D interpolateTransforms(const Transform3D& from, const Transform3D& to, double fraction)
{
    if (isPlanar(from) && isPlanar(to)) {
        auto a = decompose(from);
        auto b = decompose(to);
        if (a && b) {
            // Turn the short way round.
            double delta = b->angle - a->angle;
            if (delta > std::numbers::pi)
                delta -= 2 * std::numbers::pi;
            else if (delta < -std::numbers::pi)
                delta += 2 * std::numbers::pi;
            double angle = a->angle + delta * fraction;
            double scaleX = lerp(a->scaleX, b->scaleX, fraction);
            double scaleY = lerp(a->scaleY, b->scaleY, fraction);
            double skew = lerp(a->skew, b->skew, fraction);
            double c = std::cos(angle), s = std::sin(angle);
            Transform3D result;
            result.m11 = scaleX * c;
            result.m12 = scaleX * s;
            result.m21 = scaleY * (skew * c - s);
            result.m22 = scaleY * (skew * s + c);
            result.m33 = lerp(from.m33, to.m33, fraction);
            result.m41 = lerp(from.m41, to.m41, fraction);
            result.m42 = lerp(from.m42, to.m42, fraction);
            result.m43 = lerp(from.m43, to.m43, fraction);
            return result;
        }
    }
    // Element by element: exact for pure scales and translations (a scale from 0 among them), and a
    // fair blend for perspective, which has no better parts to move.
    Transform3D r;
    double* out = &r.m11;
    const double* x = &from.m11;
    const double* y = &to.m11;
    for (int i = 0; i < 16; ++i)
        out[i] = lerp(x[i], y[i], fraction);
    return r;
}

} // namespace

AnimatableValue interpolate(const AnimatableValue& from, const AnimatableValue& to, double fraction)
{
    // The ends exactly, whatever rounding the blend below would bring.
    if (fraction == 0)
        return from;
    if (fraction == 1)
        return to;
    if (from.index() != to.index())
        return fraction < 0.5 ? from : to;
    return std::visit(
        [&](const auto& a) -> AnimatableValue {
            using T = std::decay_t<decltype(a)>;
            const T& b = std::get<T>(to);
            if constexpr (std::is_same_v<T, double>) {
                return lerp(a, b, fraction);
            } else if constexpr (std::is_same_v<T, Point>) {
                return a.lerp(b, fraction);
            } else if constexpr (std::is_same_v<T, Size>) {
                return Size { lerp(a.width, b.width, fraction), lerp(a.height, b.height, fraction) };
            } else if constexpr (std::is_same_v<T, Rect>) {
                return Rect { lerp(a.origin.x, b.origin.x, fraction), lerp(a.origin.y, b.origin.y, fraction),
                    lerp(a.size.width, b.size.width, fraction),
                    lerp(a.size.height, b.size.height, fraction) };
            } else if constexpr (std::is_same_v<T, Color>) {
                return a.interpolated(b, fraction);
            } else if constexpr (std::is_same_v<T, Transform3D>) {
                return interpolateTransforms(a, b, fraction);
            } else if constexpr (std::is_same_v<T, Path>) {
                if (auto path = a.interpolated(b, fraction))
                    return *path;
                return fraction < 0.5 ? a : b;
            } else {
                return fraction < 0.5 ? a : b;
            }
        },
        from);
}

} // namespace kit
