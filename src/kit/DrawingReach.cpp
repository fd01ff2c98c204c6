#include "kit/DrawingReach.h"

#include "kit/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit::detail {

DrawingReach DrawingReach::of(const Rect& box)
{
    const Rect b = box.standardized();
    if (b.isEmpty())
        return {};
    const Point corners[] { { b.minX(), b.minY() }, { b.maxX(), b.minY() }, { b.maxX(), b.maxY() },
        { b.minX(), b.maxY() } };
    return around(corners, 4);
}

DrawingReach DrawingReach::around(const Point* points, int count)
{
    if (count <= 0)
        return {};
    double x0 = points[0].x, x1 = x0, y0 = points[0].y, y1 = y0;
    double s0 = x0 + y0, s1 = s0, d0 = x0 - y0, d1 = d0;
    for (int i = 1; i < count; ++i) {
        const Point& p = points[i];
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
        s0 = std::min(s0, p.x + p.y);
        s1 = std::max(s1, p.x + p.y);
        d0 = std::min(d0, p.x - p.y);
        d1 = std::max(d1, p.x - p.y);
    }
    return { .box = { x0, y0, x1 - x0, y1 - y0 },
        .sumLow = s0,
        .sumHigh = s1,
        .differenceLow = d0,
        .differenceHigh = d1 };
}

namespace {

// The least and the most of one measure (x, y, x + y or x - y) along an outline.
struct Span {
    double low { INFINITY }, high { -INFINITY };
    void add(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
    }
};

// A curve's measure from its start `a` through its controls to its end: its extremes lie at its ends or
// where its derivative, a polynomial of at most second degree, has a root within it.
void addCubic(Span& span, double a, double b, double c, double d)
{
    span.add(a);
    span.add(d);
    // B'(t) / 3 = (b - a)(1 - t)^2 + 2 (c - b)(1 - t) t + (d - c) t^2 = A t^2 + B t + C.
    const double A = (b - a) - 2 * (c - b) + (d - c);
    const double B = 2 * ((c - b) - (b - a));
    const double C = b - a;
    auto at = [&](double t) {
        if (!(t > 0 && t < 1))
            return;
        const double u = 1 - t;
        span.add(u * u * u * a + 3 * u * u * t * b + 3 * u * t * t * c + t * t * t * d);
    };
    if (std::abs(A) < 1e-12) {
        if (std::abs(B) > 1e-12)
            at(-C / B);
        return;
    }
    const double discriminant = B * B - 4 * A * C;
    if (discriminant < 0)
        return;
    const double root = std::sqrt(discriminant);
    at((-B + root) / (2 * A));
    at((-B - root) / (2 * A));
}

void addQuadratic(Span& span, double a, double b, double c)
{
    span.add(a);
    span.add(c);
    // B'(t) / 2 = (b - a)(1 - t) + (c - b) t.
    const double denominator = (b - a) - (c - b);
    if (std::abs(denominator) > 1e-12) {
        const double t = (b - a) / denominator;
        if (t > 0 && t < 1)
            span.add((1 - t) * (1 - t) * a + 2 * (1 - t) * t * b + t * t * c);
    }
}

} // namespace

DrawingReach DrawingReach::ofPath(const Path& path, double pad)
{
    // Along x, y, x + y and x - y: the extremes of the outline itself, curves and all.
    std::array<Span, 4> spans {};
    auto along = [](Point p, size_t k) {
        switch (k) {
        case 0:
            return p.x;
        case 1:
            return p.y;
        case 2:
            return p.x + p.y;
        default:
            return p.x - p.y;
        }
    };
    Point current {};
    Point start {};
    bool any = false;
    for (const Path::Element& element : path.elements()) {
        const auto& q = element.points;
        switch (element.kind) {
        case Path::Element::Kind::moveTo:
            current = start = q[0];
            for (size_t k = 0; k < 4; ++k)
                spans[k].add(along(current, k));
            any = true;
            break;
        case Path::Element::Kind::lineTo:
            current = q[0];
            for (size_t k = 0; k < 4; ++k)
                spans[k].add(along(current, k));
            any = true;
            break;
        case Path::Element::Kind::quadCurveTo:
            for (size_t k = 0; k < 4; ++k)
                addQuadratic(spans[k], along(current, k), along(q[0], k), along(q[1], k));
            current = q[1];
            any = true;
            break;
        case Path::Element::Kind::curveTo:
            for (size_t k = 0; k < 4; ++k)
                addCubic(spans[k], along(current, k), along(q[0], k), along(q[1], k), along(q[2], k));
            current = q[2];
            any = true;
            break;
        case Path::Element::Kind::closeSubpath:
            current = start;
            break;
        }
    }
    if (!any)
        return {};
    // Grown by a disc of radius `pad`: its reach along a diagonal is pad √2 in x ± y.
    const double grow = std::max(pad, 0.0);
    const double diagonal = grow * std::numbers::sqrt2;
    return { .box = { spans[0].low - grow, spans[1].low - grow, spans[0].high - spans[0].low + 2 * grow,
                 spans[1].high - spans[1].low + 2 * grow },
        .sumLow = spans[2].low - diagonal,
        .sumHigh = spans[2].high + diagonal,
        .differenceLow = spans[3].low - diagonal,
        .differenceHigh = spans[3].high + diagonal };
}

DrawingReach DrawingReach::united(const DrawingReach& other) const
{
    if (other.isEmpty())
        return *this;
    if (isEmpty())
        return other;
    return { .box = box.united(other.box),
        .sumLow = std::min(sumLow, other.sumLow),
        .sumHigh = std::max(sumHigh, other.sumHigh),
        .differenceLow = std::min(differenceLow, other.differenceLow),
        .differenceHigh = std::max(differenceHigh, other.differenceHigh) };
}

DrawingReach DrawingReach::offsetBy(double dx, double dy) const
{
    if (isEmpty())
        return *this;
    return { .box = box.offsetBy(dx, dy),
        .sumLow = sumLow + dx + dy,
        .sumHigh = sumHigh + dx + dy,
        .differenceLow = differenceLow + dx - dy,
        .differenceHigh = differenceHigh + dx - dy };
}

DrawingReach DrawingReach::within(const Rect& bounds) const
{
    DrawingReach cut = *this;
    cut.box = box.intersection(bounds);
    return cut.isEmpty() ? of(bounds) : cut;
}

DrawingReach::Corners DrawingReach::corners() const
{
    Corners out;
    if (isEmpty())
        return out;
    // The hold asks for these at every frame for every kept picture: where each diagonal cuts only its
    // own corner of the box, they are found directly, a cut corner giving the two ends of its cut.
    const double x0 = box.minX(), x1 = box.maxX(), y0 = box.minY(), y1 = box.maxY();
    // How far along the corner's two sides each diagonal cuts in: x + y at the corners where it is
    // least and most, x - y at the other two.
    const double topLeftCut = sumLow - (x0 + y0);
    const double bottomRightCut = (x1 + y1) - sumHigh;
    const double topRightCut = (x1 - y0) - differenceHigh;
    const double bottomLeftCut = differenceLow - (x0 - y1);
    const double width = x1 - x0, height = y1 - y0;
    auto cut = [](double c) { return std::max(c, 0.0); };
    // The two cuts on each side must not cross.
    if (cut(topLeftCut) + cut(topRightCut) <= width && cut(topRightCut) + cut(bottomRightCut) <= height
        && cut(bottomRightCut) + cut(bottomLeftCut) <= width
        && cut(bottomLeftCut) + cut(topLeftCut) <= height) {
        auto add = [&](Point p) { out.points[static_cast<size_t>(out.count++)] = p; };
        // (x0, y0): cut along x + y = sumLow.
        if (topLeftCut > 0) {
            add({ x0, y0 + topLeftCut });
            add({ x0 + topLeftCut, y0 });
        } else {
            add({ x0, y0 });
        }
        // (x1, y0): cut along x - y = differenceHigh.
        if (topRightCut > 0) {
            add({ x1 - topRightCut, y0 });
            add({ x1, y0 + topRightCut });
        } else {
            add({ x1, y0 });
        }
        // (x1, y1): cut along x + y = sumHigh.
        if (bottomRightCut > 0) {
            add({ x1, y1 - bottomRightCut });
            add({ x1 - bottomRightCut, y1 });
        } else {
            add({ x1, y1 });
        }
        // (x0, y1): cut along x - y = differenceLow.
        if (bottomLeftCut > 0) {
            add({ x0 + bottomLeftCut, y1 });
            add({ x0, y1 - bottomLeftCut });
        } else {
            add({ x0, y1 });
        }
        return out;
    }
    // Cuts that pass a neighbouring corner: the box clipped by the four diagonal half-planes, one after
    // another: at most one more corner each.
    std::array<Point, 8> polygon { Point { box.minX(), box.minY() }, Point { box.maxX(), box.minY() },
        Point { box.maxX(), box.maxY() }, Point { box.minX(), box.maxY() } };
    int count = 4;
    struct HalfPlane {
        double a, b, limit;
    };
    // a x + b y <= limit.
    const HalfPlane planes[] { { -1, -1, -sumLow }, { 1, 1, sumHigh }, { -1, 1, -differenceLow },
        { 1, -1, differenceHigh } };
    for (const HalfPlane& plane : planes) {
        std::array<Point, 8> kept {};
        int keptCount = 0;
        for (int i = 0; i < count && keptCount < 8; ++i) {
            const Point& p = polygon[i];
            const Point& q = polygon[(i + 1) % count];
            const double fp = plane.a * p.x + plane.b * p.y - plane.limit;
            const double fq = plane.a * q.x + plane.b * q.y - plane.limit;
            if (fp <= 0)
                kept[keptCount++] = p;
            if ((fp < 0 && fq > 0) || (fp > 0 && fq < 0)) {
                const double t = fp / (fp - fq);
                if (keptCount < 8)
                    kept[keptCount++] = { p.x + t * (q.x - p.x), p.y + t * (q.y - p.y) };
            }
        }
        // Rounding may cut everything away from a reach of no area: the box's corners stand.
        if (keptCount == 0)
            return of(box).corners();
        polygon = kept;
        count = keptCount;
    }
    out.points = polygon;
    out.count = count;
    return out;
}

std::optional<DrawingReach> DrawingReach::mapped(const Homography& h) const
{
    if (isEmpty())
        return DrawingReach {};
    const Corners corners = this->corners();
    std::array<Point, 8> placed {};
    for (int i = 0; i < corners.count; ++i) {
        auto p = h.apply(corners.points[i]);
        if (!p || !std::isfinite(p->x) || !std::isfinite(p->y))
            return std::nullopt;
        placed[i] = *p;
    }
    return around(placed.data(), corners.count);
}

} // namespace kit::detail
