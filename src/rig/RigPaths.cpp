#include "rig/RigPaths.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vidar {

namespace {

using kit::Path;
using kit::Point;

constexpr double pi = std::numbers::pi;

// The face circle: centre (40, 61), radius 26.
constexpr double kFaceX = 40;
constexpr double kFaceY = 61;
constexpr double kFaceRadius = 26;

double signOf(double value)
{
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

// A closed polygon through points given in order.
Path closedPolygon(std::initializer_list<Point> points)
{
    Path path;
    bool first = true;
    for (Point point : points) {
        if (first)
            path.moveTo(point);
        else
            path.addLineTo(point);
        first = false;
    }
    path.closeSubpath();
    return path;
}

// A cubic Bézier segment: start, first control, second control, end.
struct Cubic {
    Point start, control1, control2, end;

    Point at(double t) const
    {
        double u = 1 - t;
        double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
        return { a * start.x + b * control1.x + c * control2.x + d * end.x,
            a * start.y + b * control1.y + c * control2.y + d * end.y };
    }
    // The part from t to 1 (before: false) or from 0 to t (before: true), by de Casteljau.
    Cubic split(double t, bool before) const
    {
        auto mix = [t](Point p, Point q) { return Point { p.x + t * (q.x - p.x), p.y + t * (q.y - p.y) }; };
        Point ab = mix(start, control1), bc = mix(control1, control2), cd = mix(control2, end);
        Point abc = mix(ab, bc), bcd = mix(bc, cd);
        Point mid = mix(abc, bcd);
        return before ? Cubic { start, ab, abc, mid } : Cubic { mid, bcd, cd, end };
    }
    Cubic reversed() const { return { end, control2, control1, start }; }
    // Where a segment whose height changes one way only passes height y.
    double parameterAtY(double y) const
    {
        double low = 0, high = 1;
        bool rising = end.y > start.y;
        for (int i = 0; i < 60; ++i) {
            double middle = (low + high) / 2;
            if ((at(middle).y < y) == rising)
                low = middle;
            else
                high = middle;
        }
        return (low + high) / 2;
    }
};

// The sticker face, clockwise from its upper left: over the top, down the right cheek, round the
// chin and up the left cheek.
constexpr Cubic kStickerFace[] = {
    { { 19, 72 }, { 20, 83 }, { 30, 87 }, { 40, 87 } },
    { { 40, 87 }, { 50, 87 }, { 60, 83 }, { 61, 72 } },
    { { 61, 72 }, { 62, 60 }, { 60, 48 }, { 54, 41 } },
    { { 54, 41 }, { 50, 37 }, { 45, 35 }, { 40, 35 } },
    { { 40, 35 }, { 35, 35 }, { 30, 37 }, { 26, 41 } },
    { { 26, 41 }, { 20, 48 }, { 18, 60 }, { 19, 72 } },
};

// The two cubic curves from the jaw line at height 55 up under the mouth and back, shared by both
// beards: from (right, 55) to (40, 43.6) and on to (left, 55).
void addBeardTop(Path& path, double left)
{
    path.addCurveTo({ 40, 43.6 }, { 58, 49 }, { 48, 44.2 });
    path.addCurveTo({ left, 55 }, { 32, 44.2 }, { 22, 49 });
    path.closeSubpath();
}

// (1 - min(d, 1)^n)^(1/n), with a negative base counting as 0: the superellipse's extent at a
// relative distance d from its centre.
double superellipseExtent(double d, double n)
{
    double base = 1 - std::pow(std::min(d, 1.0), n);
    return std::pow(std::max(base, 0.0), 1 / n);
}

} // namespace

// Ten points alternating between an outer and an inner radius about `center`, starting straight up
// and going left (counter-clockwise).
Path RigPaths::starPath(Point center, double outer, double inner)
{
    Path path;
    for (int i = 0; i < 10; ++i) {
        double rho = i % 2 == 0 ? outer : inner;
        double angle = i * 36 * pi / 180;
        Point point { center.x - rho * std::sin(angle), center.y + rho * std::cos(angle) };
        if (i == 0)
            path.moveTo(point);
        else
            path.addLineTo(point);
    }
    path.closeSubpath();
    return path;
}

double RigPaths::jawExponent(int64_t jaw)
{
    double n = 0.55 * static_cast<double>(jaw) + 2;
    return n > 0 ? n : 2.0;
}

Path RigPaths::roundFacePath(int64_t jaw)
{
    double n = jawExponent(jaw);
    if (jaw == 0 || n == 2.0)
        return Path::ellipse(
            { kFaceX - kFaceRadius, kFaceY - kFaceRadius, 2 * kFaceRadius, 2 * kFaceRadius });
    double p = 2 / n;
    Path path;
    path.moveTo({ kFaceX + kFaceRadius, kFaceY });
    for (int k = 1; k <= 96; ++k) {
        double theta = 2 * pi * k / 96;
        double c = std::cos(theta);
        double s = std::sin(theta);
        path.addLineTo({ kFaceX + kFaceRadius * signOf(c) * std::pow(std::abs(c), p),
            kFaceY + kFaceRadius * signOf(s) * std::pow(std::abs(s), p) });
    }
    path.closeSubpath();
    return path;
}

Path RigPaths::stickerFacePath()
{
    Path path;
    path.moveTo(kStickerFace[0].start);
    for (const auto& segment : kStickerFace)
        path.addCurveTo(segment.end, segment.control1, segment.control2);
    path.closeSubpath();
    return path;
}

double RigPaths::faceHalfWidth(double y, double n)
{
    return kFaceRadius * superellipseExtent(std::abs(y - kFaceY) / kFaceRadius, n);
}

double RigPaths::faceLowerEdge(double x, double n)
{
    return kFaceY - kFaceRadius * superellipseExtent(std::abs(x - kFaceX) / kFaceRadius, n);
}

Path RigPaths::eyeSymbolPath(RigPreset::EyeSymbol symbol, double s)
{
    double c = s / 2;
    switch (symbol) {
    case RigPreset::EyeSymbol::plus: {
        double t = 0.35 * s;
        Path path;
        path.addRoundedRect({ (s - t) / 2, 0, t, s }, t / 2);
        path.addRoundedRect({ 0, (s - t) / 2, s, t }, t / 2);
        return path;
    }
    case RigPreset::EyeSymbol::dot:
        return Path::ellipse({ 0.11 * s, 0.11 * s, 0.78 * s, 0.78 * s });
    case RigPreset::EyeSymbol::star:
        return starPath({ c, c }, 0.52 * s, 0.23 * s);
    case RigPreset::EyeSymbol::heart:
        return heartPath({ c, 0.44 * s }, 0.92 * s, 0.24 * s);
    case RigPreset::EyeSymbol::sparkle: {
        double l = 0.56 * s;
        double w = 0.7071 * 0.15 * s;
        return closedPolygon({ { c, c + l }, { c - w, c + w }, { c - l, c }, { c - w, c - w }, { c, c - l },
            { c + w, c - w }, { c + l, c }, { c + w, c + w } });
    }
    case RigPreset::EyeSymbol::sleepy: {
        Path path;
        path.moveTo({ c - 0.43 * s, 0.57 * s });
        path.addQuadCurveTo({ c + 0.43 * s, 0.57 * s }, { c, 0.32 * s });
        path.addQuadCurveTo({ c - 0.43 * s, 0.57 * s }, { c, 0.68 * s });
        path.closeSubpath();
        return path;
    }
    case RigPreset::EyeSymbol::cat:
        return Path::roundedRect({ c - 0.16 * s, 0.03 * s, 0.32 * s, 0.94 * s }, 0.16 * s);
    }
    return {};
}

Path RigPaths::heartPath(Point center, double w, double r)
{
    double cx = center.x;
    double cy = center.y;
    double h = 0.9 * w;
    Point tip { cx, cy - 0.52 * h };
    Path path;
    path.moveTo(tip);
    path.addCurveTo(
        { cx - 0.5 * w, cy + 0.12 * h }, { cx - 0.18 * w, cy - 0.22 * h }, { cx - 0.5 * w, cy - 0.06 * h });
    // Both lobes sweep from the left over the top to the right.
    path.addArc({ cx - r, cy + 0.12 * h }, r, pi, 0, kit::ArcDirection::clockwise);
    path.addArc({ cx + r, cy + 0.12 * h }, r, pi, 0, kit::ArcDirection::clockwise);
    path.addCurveTo(tip, { cx + 0.5 * w, cy - 0.06 * h }, { cx + 0.18 * w, cy - 0.22 * h });
    path.closeSubpath();
    return path;
}

Path RigPaths::fullBeardPath(int64_t jaw)
{
    double n = jawExponent(jaw);
    double half = faceHalfWidth(55, n);
    double xL = kFaceX - half;
    double xR = kFaceX + half;
    Path path;
    path.moveTo({ xL, 55 });
    // Along the jaw line in steps of 1.5 points; counted, so that rounding never adds a step.
    for (int k = 0;; ++k) {
        double x = xL + 1.5 * k;
        if (!(x < xR))
            break;
        path.addLineTo({ x, faceLowerEdge(x, n) });
    }
    path.addLineTo({ xR, 55 });
    addBeardTop(path, xL);
    return path;
}

Path RigPaths::stickerBeardPath()
{
    // The sticker face's edge below height 55, left to right: up the left cheek's lower part
    // backwards, the chin backwards, then the right cheek's lower part backwards.
    const Cubic& rightCheek = kStickerFace[2];
    const Cubic& leftCheek = kStickerFace[5];
    Cubic leftLow = leftCheek.split(leftCheek.parameterAtY(55), true).reversed();
    Cubic rightLow = rightCheek.split(rightCheek.parameterAtY(55), false).reversed();
    Path path;
    path.moveTo(leftLow.start);
    for (const Cubic& segment : { leftLow, kStickerFace[4].reversed(), kStickerFace[3].reversed(), rightLow })
        path.addCurveTo(segment.end, segment.control1, segment.control2);
    addBeardTop(path, leftLow.start.x);
    return path;
}

} // namespace vidar
