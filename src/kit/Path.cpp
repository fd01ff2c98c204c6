/*
 * Builds vector paths from moves, lines, curves and closes, and answers geometric questions about
 * them. Shapes, arcs and copies of other paths are all appended through moveTo(), the line and
 * curve adders and closeSubpath(), which keep the current point, the subpath's start and the
 * closed flag in step with the element list. They also see to it that every subpath begins with a
 * move, which bounds(), flattened() and miterReach() rely on when they walk the elements.
 * contains() first rejects by bounds() and then counts crossings of the polylines from
 * flattened().
 */
#include "kit/Path.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace kit {

namespace {

// Control-point distance of a cubic quarter circle of radius 1.
constexpr double kQuarterCircleHandle = 0.5522847498307936;
// A continuous corner starts this many radii along each edge and keeps its handles short, so the
// curvature ramps up instead of jumping; its middle lies where a circular corner's middle does.
constexpr double kContinuousExtent = 1.528;
// For radius 1 the middle of the corner lies 1.528 · (1 + 3 · 0.178) / 8 ≈ 0.293 from each edge,
// as on a circle (1 − √½ ≈ 0.293); changing one constant alone would move it.
constexpr double kContinuousHandle = 0.822;

using Kind = Path::Element::Kind;

Point quadPoint(Point p0, Point p1, Point p2, double t)
{
    double u = 1 - t;
    return p0 * (u * u) + p1 * (2 * u * t) + p2 * (t * t);
}

Point cubicPoint(Point p0, Point p1, Point p2, Point p3, double t)
{
    double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

// Roots in (0, 1) of a·t² + b·t + c.
int unitRoots(double a, double b, double c, double roots[2])
{
    // The ends are left out because the caller adds them itself. A double root may be kept twice,
    // which does no harm to an extent.
    int count = 0;
    auto keep = [&](double t) {
        if (t > 0 && t < 1)
            roots[count++] = t;
    };
    // With hardly any quadratic term the division by 2a would blow up, so the equation is solved
    // as a linear one; with no linear term either there is no root to report.
    if (std::abs(a) < 1e-12) {
        if (std::abs(b) > 1e-12)
            keep(-c / b);
        return count;
    }
    double discriminant = b * b - 4 * a * c;
    if (discriminant < 0)
        return 0;
    double root = std::sqrt(discriminant);
    keep((-b + root) / (2 * a));
    keep((-b - root) / (2 * a));
    return count;
}

// Starts inside out, so the first point added sets all four sides and isSet() stays false until
// then. A NaN coordinate loses every comparison and leaves the extent as it was.
struct Extent {
    double x0 { INFINITY }, y0 { INFINITY }, x1 { -INFINITY }, y1 { -INFINITY };
    void add(Point p)
    {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x);
        y1 = std::max(y1, p.y);
    }
    bool isSet() const { return x0 <= x1; }
};

// Cutting a curve into n equal steps of t divides its distance from the chords by n², hence the
// square root: a deviation of 4.5 at a tolerance of 0.05 gives √90 ≈ 9.5, so 10 pieces. The count
// stays between 1 and 256, and a NaN or infinite deviation gives 1.
int segmentCount(double deviation, double tolerance)
{
    if (!(deviation > 0) || !std::isfinite(deviation))
        return 1;
    double n = std::ceil(std::sqrt(deviation / std::max(tolerance, 1e-6)));
    return static_cast<int>(std::clamp(n, 1.0, 256.0));
}

} // namespace

int Path::Element::pointCount() const
{
    switch (kind) {
    case Kind::moveTo:
    case Kind::lineTo:
        return 1;
    case Kind::quadCurveTo:
        return 2;
    case Kind::curveTo:
        return 3;
    case Kind::closeSubpath:
        return 0;
    }
    return 0;
}

Path Path::rect(const Rect& rect)
{
    Path path;
    path.addRect(rect);
    return path;
}

Path Path::ellipse(const Rect& rect)
{
    Path path;
    path.addEllipse(rect);
    return path;
}

Path Path::roundedRect(const Rect& rect, double cornerRadius, CornerCurve curve)
{
    Path path;
    path.addRoundedRect(rect, cornerRadius, curve);
    return path;
}

// A radius that is not finite counts as 0. For a 100 × 20 rectangle and radius 8 a circular corner
// reaches 8 along the edge, while a continuous one would reach 12.2 and is cut to 10, half the
// shorter side, so that two corners never overlap.
double Path::roundedCornerExtent(const Rect& rect, double cornerRadius, CornerCurve curve)
{
    Rect r = rect.standardized();
    double half = std::min(r.width(), r.height()) / 2;
    double radius = std::clamp(std::isfinite(cornerRadius) ? cornerRadius : 0.0, 0.0, half);
    return curve == CornerCurve::circular ? radius : std::min(radius * kContinuousExtent, half);
}

Path Path::polygon(std::span<const Point> points)
{
    Path path;
    path.addLines(points);
    if (!points.empty())
        path.closeSubpath();
    return path;
}

void Path::moveTo(Point point)
{
    m_elements.push_back({ Kind::moveTo, { point } });
    m_subpathStart = point;
    m_current = point;
    m_hasCurrent = true;
    m_subpathClosed = false;
}

// Leaves an open subpath behind, so each adder must call it before pushing its element. On an
// empty path addLineTo() thus gives a move and a line of no length at the same point.
void Path::ensureCurrentPoint(Point start)
{
    if (!m_hasCurrent)
        moveTo(start);
    else if (m_subpathClosed)
        moveTo(m_current); // a segment after a close starts a new subpath where the closed one began
}

void Path::addLineTo(Point end)
{
    ensureCurrentPoint(end);
    m_elements.push_back({ Kind::lineTo, { end } });
    m_current = end;
}

// The end comes first in the call but last in the element, behind the control; addPath() has to
// swap them back when it replays one.
void Path::addQuadCurveTo(Point end, Point control)
{
    ensureCurrentPoint(control);
    m_elements.push_back({ Kind::quadCurveTo, { control, end } });
    m_current = end;
}

void Path::addCurveTo(Point end, Point control1, Point control2)
{
    ensureCurrentPoint(control1);
    m_elements.push_back({ Kind::curveTo, { control1, control2, end } });
    m_current = end;
}

// The cubics start at the current point, which must already be the arc's start, as addArc() makes
// sure; p0 is computed only to place the first control.
void Path::appendArcSegments(Point center, double radius, double startAngle, double sweep)
{
    // Each piece spans a quarter turn at most. The small subtraction keeps a sweep that rounding
    // left just above a quarter from being cut in two.
    int segments = std::max(1, static_cast<int>(std::ceil(std::abs(sweep) / (std::numbers::pi / 2) - 1e-9)));
    double step = sweep / segments;
    // For a quarter turn this is 0.5523 radii, the same handle as in the ellipse. It takes the
    // sign of `step`, so a clockwise arc gets its controls on the right side without a separate
    // case.
    double handle = 4.0 / 3.0 * std::tan(step / 4) * radius;
    double angle = startAngle;
    for (int i = 0; i < segments; ++i) {
        double next = angle + step;
        Point p0 = center + Point { std::cos(angle), std::sin(angle) } * radius;
        Point p3 = center + Point { std::cos(next), std::sin(next) } * radius;
        Point c1 = p0 + Point { -std::sin(angle), std::cos(angle) } * handle;
        Point c2 = p3 - Point { -std::sin(next), std::cos(next) } * handle;
        addCurveTo(p3, c1, c2);
        angle = next;
    }
}

void Path::addArc(Point center, double radius, double startAngle, double endAngle, ArcDirection direction)
{
    constexpr double kFullTurn = 2 * std::numbers::pi;
    Point start = center + Point { std::cos(startAngle), std::sin(startAngle) } * radius;
    if (m_hasCurrent && !m_subpathClosed)
        addLineTo(start);
    else
        moveTo(start);

    // Measured in the direction of travel, so a positive span means the end lies ahead of the
    // start.
    double span = direction == ArcDirection::counterClockwise ? endAngle - startAngle : startAngle - endAngle;
    if (!std::isfinite(span))
        return;
    if (span > kFullTurn)
        span = kFullTurn;
    else if (span < 0) {
        // An end behind the start is reached by going on round: from 350° to 10° counter-clockwise
        // the span is −340°, which becomes 20°.
        span = std::fmod(span, kFullTurn);
        if (span < 0)
            span += kFullTurn;
    }
    // Only the start point, with the line leading to it if there was one, is left of an arc with
    // no sweep or no radius.
    if (span <= 0 || radius == 0)
        return;
    appendArcSegments(center, radius, startAngle, direction == ArcDirection::counterClockwise ? span : -span);
}

// The corners go counter-clockwise only when the maxima are not below the minima, hence the
// standardized rectangle.
void Path::addRect(const Rect& rect)
{
    Rect r = rect.standardized();
    moveTo({ r.minX(), r.minY() });
    addLineTo({ r.maxX(), r.minY() });
    addLineTo({ r.maxX(), r.maxY() });
    addLineTo({ r.minX(), r.maxY() });
    closeSubpath();
}

// Four quarter curves, starting at the rightmost point and going up first. Each axis scales its
// own handle, since the two radii may differ.
void Path::addEllipse(const Rect& rect)
{
    Rect r = rect.standardized();
    double cx = r.midX(), cy = r.midY();
    double rx = r.width() / 2, ry = r.height() / 2;
    double kx = rx * kQuarterCircleHandle, ky = ry * kQuarterCircleHandle;
    moveTo({ cx + rx, cy });
    addCurveTo({ cx, cy + ry }, { cx + rx, cy + ky }, { cx + kx, cy + ry });
    addCurveTo({ cx - rx, cy }, { cx - kx, cy + ry }, { cx - rx, cy + ky });
    addCurveTo({ cx, cy - ry }, { cx - rx, cy - ky }, { cx - kx, cy - ry });
    addCurveTo({ cx + rx, cy }, { cx + kx, cy - ry }, { cx + rx, cy - ky });
    closeSubpath();
}

// The handle is a share of the way from each end to the corner, so it scales with the corner's
// extent rather than with the radius.
void Path::appendCorner(Point from, Point corner, Point to, CornerCurve curve)
{
    double handle = curve == CornerCurve::circular ? kQuarterCircleHandle : kContinuousHandle;
    addCurveTo(to, from.lerp(corner, handle), to.lerp(corner, handle));
}

// Straight edges are added even when the corners use up the whole side, so rounded rectangles of
// any radius have the same structure and can be interpolated. Capacity at least doubles when it
// grows, so adding many of them to one path does not reallocate each time.
void Path::addRoundedRect(const Rect& rect, double cornerRadius, CornerCurve curve)
{
    Rect r = rect.standardized();
    double e = roundedCornerExtent(r, cornerRadius, curve);
    double x0 = r.minX(), x1 = r.maxX(), y0 = r.minY(), y1 = r.maxY();
    // Ten elements: one allocation instead of the vector's growth by doubling (a clip's outline is
    // built this way at every frame).
    if (m_elements.capacity() < m_elements.size() + 10)
        m_elements.reserve(std::max(m_elements.size() + 10, 2 * m_elements.capacity()));
    moveTo({ x0 + e, y0 });
    addLineTo({ x1 - e, y0 });
    appendCorner({ x1 - e, y0 }, { x1, y0 }, { x1, y0 + e }, curve);
    addLineTo({ x1, y1 - e });
    appendCorner({ x1, y1 - e }, { x1, y1 }, { x1 - e, y1 }, curve);
    addLineTo({ x0 + e, y1 });
    appendCorner({ x0 + e, y1 }, { x0, y1 }, { x0, y1 - e }, curve);
    addLineTo({ x0, y0 + e });
    appendCorner({ x0, y0 + e }, { x0, y0 }, { x0 + e, y0 }, curve);
    closeSubpath();
}

void Path::addLines(std::span<const Point> points)
{
    if (points.empty())
        return;
    moveTo(points.front());
    for (size_t i = 1; i < points.size(); ++i)
        addLineTo(points[i]);
}

// Does nothing without a subpath to close or right after another close. The current point returns
// to the subpath's start, where the next line or curve begins a new subpath.
void Path::closeSubpath()
{
    if (!m_hasCurrent || m_subpathClosed)
        return;
    m_elements.push_back({ Kind::closeSubpath, {} });
    m_current = m_subpathStart;
    m_subpathClosed = true;
}

// Replays the elements through the adders instead of copying them, so that the current point and
// closed flag end up right. Mapping the control points is enough, as an affine transform of a
// Bézier curve is the curve of the transformed points.
void Path::addPath(const Path& other, const AffineTransform& transform)
{
    for (const auto& element : other.m_elements) {
        const auto& p = element.points;
        switch (element.kind) {
        case Kind::moveTo:
            moveTo(transform.apply(p[0]));
            break;
        case Kind::lineTo:
            addLineTo(transform.apply(p[0]));
            break;
        case Kind::quadCurveTo:
            addQuadCurveTo(transform.apply(p[1]), transform.apply(p[0]));
            break;
        case Kind::curveTo:
            addCurveTo(transform.apply(p[2]), transform.apply(p[0]), transform.apply(p[1]));
            break;
        case Kind::closeSubpath:
            closeSubpath();
            break;
        }
    }
}

Path Path::transformed(const AffineTransform& transform) const
{
    Path path;
    path.addPath(*this, transform);
    return path;
}

std::optional<Point> Path::currentPoint() const
{
    if (!m_hasCurrent)
        return std::nullopt;
    return m_current;
}

// Adds every segment's end, plus the points inside a curve where x or y turns back, since only
// there can a curve reach past its ends.
Rect Path::bounds() const
{
    Extent extent;
    Point current;
    // A move counts only once something is drawn from it.
    Point pendingMove;
    bool hasPendingMove = false;
    auto begin = [&] {
        if (hasPendingMove) {
            extent.add(pendingMove);
            hasPendingMove = false;
        }
    };
    for (const auto& element : m_elements) {
        const auto& p = element.points;
        switch (element.kind) {
        case Kind::moveTo:
            pendingMove = p[0];
            hasPendingMove = true;
            current = p[0];
            break;
        case Kind::lineTo:
            begin();
            extent.add(p[0]);
            current = p[0];
            break;
        case Kind::quadCurveTo: {
            begin();
            extent.add(p[1]);
            for (int axis = 0; axis < 2; ++axis) {
                auto coordinate = [axis](Point q) { return axis == 0 ? q.x : q.y; };
                // The derivative is zero at t = (p0 − p1) / (p0 − 2·p1 + p2): for heights 0, 10, 0
                // that is −10 / −20 = 0.5, where the curve is 5 high. With a zero denominator the
                // coordinate is linear in t and its extremes are the ends.
                double denominator = coordinate(current) - 2 * coordinate(p[0]) + coordinate(p[1]);
                if (std::abs(denominator) > 1e-12) {
                    double t = (coordinate(current) - coordinate(p[0])) / denominator;
                    if (t > 0 && t < 1)
                        extent.add(quadPoint(current, p[0], p[1], t));
                }
            }
            current = p[1];
            break;
        }
        case Kind::curveTo: {
            begin();
            extent.add(p[2]);
            for (int axis = 0; axis < 2; ++axis) {
                auto coordinate = [axis](Point q) { return axis == 0 ? q.x : q.y; };
                double c0 = coordinate(current), c1 = coordinate(p[0]), c2 = coordinate(p[1]),
                       c3 = coordinate(p[2]);
                double roots[2];
                // These are the coefficients of the derivative divided by 3. Heights 0, 10, 10, 0
                // give 0, −20 and 10, so t = 0.5 and a height of 7.5, well under the controls' 10.
                int count = unitRoots(c3 - 3 * c2 + 3 * c1 - c0, 2 * (c2 - 2 * c1 + c0), c1 - c0, roots);
                for (int i = 0; i < count; ++i)
                    extent.add(cubicPoint(current, p[0], p[1], p[2], roots[i]));
            }
            current = p[2];
            break;
        }
        // The closing line joins two points already counted, and `current` can stay as it is
        // because a move comes before any further segment.
        case Kind::closeSubpath:
            break;
        }
    }
    if (!extent.isSet())
        return {};
    return { extent.x0, extent.y0, extent.x1 - extent.x0, extent.y1 - extent.y0 };
}

// The start point is not repeated at the end, so a caller has to join the last point to the first.
// A move with nothing drawn from it yields a polyline of one point.
std::vector<std::vector<Point>> Path::flattened(double tolerance) const
{
    std::vector<std::vector<Point>> polylines;
    Point current;
    for (const auto& element : m_elements) {
        const auto& p = element.points;
        switch (element.kind) {
        case Kind::moveTo:
            polylines.push_back({ p[0] });
            current = p[0];
            break;
        case Kind::lineTo:
            polylines.back().push_back(p[0]);
            current = p[0];
            break;
        case Kind::quadCurveTo: {
            Point dd = current - p[0] * 2 + p[1];
            // A quadratic strays from its chord by at most a quarter of |p0 − 2·p1 + p2|.
            int n = segmentCount(0.25 * std::hypot(dd.x, dd.y), tolerance);
            for (int i = 1; i <= n; ++i)
                polylines.back().push_back(quadPoint(current, p[0], p[1], double(i) / n));
            current = p[1];
            break;
        }
        case Kind::curveTo: {
            Point d1 = current - p[0] * 2 + p[1];
            Point d2 = p[0] - p[1] * 2 + p[2];
            // The larger second difference bounds the cubic's second derivative at 6 times its
            // length; an eighth of that is the greatest distance from the chord, hence the 0.75
            // below.
            double deviation = std::max(std::hypot(d1.x, d1.y), std::hypot(d2.x, d2.y));
            int n = segmentCount(0.75 * deviation, tolerance);
            for (int i = 1; i <= n; ++i)
                polylines.back().push_back(cubicPoint(current, p[0], p[1], p[2], double(i) / n));
            current = p[2];
            break;
        }
        case Kind::closeSubpath:
            break;
        }
    }
    return polylines;
}

// Walks the segments and compares the direction in which each arrives with the one in which the
// next leaves. Closed subpaths also join their last segment to the first; the ends of open ones
// have no join.
double Path::miterReach(double miterLimit) const
{
    // The unit directions in which a segment leaves its start and reaches its end.
    struct Segment {
        Point leaves;
        Point arrives;
    };
    // Takes the first target that is not on top of `from`: when a curve's first control coincides
    // with its start, the curve leaves towards the second control instead.
    auto direction = [](Point from, std::initializer_list<Point> towards) -> std::optional<Point> {
        for (Point to : towards) {
            const double dx = to.x - from.x;
            const double dy = to.y - from.y;
            const double length = std::hypot(dx, dy);
            if (length > 1e-9 && std::isfinite(length))
                return Point { dx / length, dy / length };
        }
        return std::nullopt;
    };
    double reach = 1;
    auto join = [&](const Segment& in, const Segment& out) {
        // The cosine of the turn from one to the other: the mitre is 1/sin(θ/2) = 1/cos(turn/2).
        const double turn = std::clamp(in.arrives.x * out.leaves.x + in.arrives.y * out.leaves.y, -1.0, 1.0);
        // A right-angled turn gives √½ and a reach of 1.41. A full reversal gives 0, which fails
        // the test below and so is never divided by. The clamp above keeps rounding from making
        // the root's argument negative.
        const double halfCosine = std::sqrt((1 + turn) / 2);
        if (halfCosine * miterLimit >= 1)
            reach = std::max(reach, 1 / halfCosine);
    };
    // The current subpath's first and last segments, and how many it has.
    Segment first;
    Segment last;
    int count = 0;
    auto add = [&](const Segment& segment) {
        if (count++ > 0)
            join(last, segment);
        else
            first = segment;
        last = segment;
    };
    Point start;
    Point current;
    for (const Element& element : m_elements) {
        std::optional<Point> leaves;
        std::optional<Point> arrives;
        Point end = current;
        switch (element.kind) {
        case Element::Kind::moveTo:
            count = 0;
            start = current = element.points[0];
            continue;
        case Element::Kind::closeSubpath:
            // The closing line is a segment of its own only if the outline has not already come
            // back to its start.
            if (auto closing = direction(current, { start }))
                add({ *closing, *closing });
            if (count > 1)
                join(last, first);
            count = 0;
            current = start;
            continue;
        case Element::Kind::lineTo:
            end = element.points[0];
            leaves = arrives = direction(current, { end });
            break;
        case Element::Kind::quadCurveTo:
            end = element.points[1];
            leaves = direction(current, { element.points[0], end });
            // The arrival direction is found by looking back from the end, nearest control first,
            // and then reversed.
            if (auto back = direction(end, { element.points[0], current }))
                arrives = Point { -back->x, -back->y };
            break;
        case Element::Kind::curveTo:
            end = element.points[2];
            leaves = direction(current, { element.points[0], element.points[1], end });
            if (auto back = direction(end, { element.points[1], element.points[0], current }))
                arrives = Point { -back->x, -back->y };
            break;
        }
        // A segment without a direction leaves its joins unknown, so the answer is the largest
        // value that any counted join could have given.
        if (!leaves || !arrives)
            return std::max(miterLimit, 1.0);
        add({ *leaves, *arrives });
        current = end;
    }
    return reach;
}

bool Path::contains(Point point, FillRule rule) const
{
    Rect box = bounds();
    if (box.isEmpty() || point.x < box.minX() || point.x > box.maxX() || point.y < box.minY()
        || point.y > box.maxY())
        return false;
    // Crossings of a ray towards +x. An edge counts when the point's y lies in [lower end, upper end),
    // and only crossings strictly right of the point: a point on a minimum edge is in, on a maximum
    // edge out, as for Rect::contains.
    int winding = 0;
    int crossings = 0;
    for (const auto& polyline : flattened(0.01)) {
        size_t count = polyline.size();
        // The index wraps round to join the last point to the first, which is how open subpaths
        // count as closed.
        for (size_t i = 0; i < count; ++i) {
            Point a = polyline[i];
            Point b = polyline[(i + 1) % count];
            // A horizontal edge is neither upward nor downward, so the division below never meets
            // a zero height. A vertex shared by two edges that go on in the same direction is
            // counted once.
            bool upward = a.y <= point.y && point.y < b.y;
            bool downward = b.y <= point.y && point.y < a.y;
            if (!upward && !downward)
                continue;
            double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x <= point.x)
                continue;
            winding += upward ? 1 : -1;
            ++crossings;
        }
    }
    // Inside the inner of two nested squares drawn the same way round, the ray crosses two edges
    // and the winding is 2: non-zero covers the point, even-odd does not.
    return rule == FillRule::nonZero ? winding != 0 : (crossings % 2) != 0;
}

// The sizes are compared first because std::equal with three iterators would run past the end of a
// shorter second path.
bool Path::hasSameStructure(const Path& other) const
{
    return m_elements.size() == other.m_elements.size()
        && std::equal(m_elements.begin(), m_elements.end(), other.m_elements.begin(),
            [](const Element& a, const Element& b) { return a.kind == b.kind; });
}

// The copy supplies the kinds and flags, which matching structures have in common. The current
// point and subpath start are moved as well, so that segments added to the result carry on from
// its own outline.
std::optional<Path> Path::interpolated(const Path& to, double fraction) const
{
    if (!hasSameStructure(to))
        return std::nullopt;
    Path result = *this;
    for (size_t i = 0; i < m_elements.size(); ++i) {
        auto& element = result.m_elements[i];
        for (int k = 0; k < element.pointCount(); ++k)
            element.points[k] = m_elements[i].points[k].lerp(to.m_elements[i].points[k], fraction);
    }
    result.m_current = m_current.lerp(to.m_current, fraction);
    result.m_subpathStart = m_subpathStart.lerp(to.m_subpathStart, fraction);
    return result;
}

} // namespace kit
