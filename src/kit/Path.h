#pragma once

#include "kit/AffineTransform.h"
#include "kit/Geometry.h"

#include <array>
#include <optional>
#include <span>
#include <vector>

namespace kit {

enum class FillRule {
    nonZero,
    evenOdd,
};

// Which way an arc sweeps in the y-up plane: counter-clockwise is towards larger angles.
enum class ArcDirection {
    counterClockwise,
    clockwise,
};

// How a rounded corner bends: a quarter circle, or a smoother curve that starts further along the
// edges and eases into the corner.
enum class CornerCurve {
    circular,
    continuous,
};

// A vector path of one or more subpaths, in points with y up. Arcs, ellipses and rounded corners are
// stored as cubic curves, so two paths built by the same calls have the same elements and can be
// interpolated point by point.
class Path {
public:
    struct Element {
        enum class Kind {
            moveTo,
            lineTo,
            quadCurveTo,
            curveTo,
            closeSubpath,
        };
        Kind kind { Kind::moveTo };
        // moveTo, lineTo: [0] is the end point. quadCurveTo: [0] control, [1] end. curveTo: [0] and [1]
        // controls, [2] end. closeSubpath: unused.
        std::array<Point, 3> points {};

        bool operator==(const Element&) const = default;
        // How many of `points` the kind uses.
        int pointCount() const;
    };

    // Paths are equal when their elements are.
    bool operator==(const Path& other) const { return m_elements == other.m_elements; }

    static Path rect(const Rect& rect);
    static Path ellipse(const Rect& rect);
    static Path roundedRect(const Rect& rect, double cornerRadius, CornerCurve = CornerCurve::circular);
    // How far along each edge from its corner a rounded rectangle's corner curve reaches; the rest of
    // every edge is straight.
    static double roundedCornerExtent(const Rect& rect, double cornerRadius, CornerCurve curve);
    // A closed polygon through the points.
    static Path polygon(std::span<const Point> points);

    void moveTo(Point point);
    // Without a current point a line, curve or arc starts a new subpath at its first point.
    void addLineTo(Point end);
    void addQuadCurveTo(Point end, Point control);
    void addCurveTo(Point end, Point control1, Point control2);
    // An arc of the circle about `center`; with a current point, a straight line joins it to the arc's
    // start. Sweeps of more than a full turn are drawn as one full turn.
    void addArc(Point center, double radius, double startAngle, double endAngle, ArcDirection direction);
    // Closed subpaths, each going counter-clockwise (so non-zero unions of them merge).
    void addRect(const Rect& rect);
    void addEllipse(const Rect& rect);
    // The radius is clamped to half the shorter side.
    void addRoundedRect(const Rect& rect, double cornerRadius, CornerCurve = CornerCurve::circular);
    // An open polyline: a move to the first point, lines through the rest.
    void addLines(std::span<const Point> points);
    void closeSubpath();
    void addPath(const Path& other, const AffineTransform& transform = {});

    Path transformed(const AffineTransform& transform) const;

    bool isEmpty() const { return m_elements.empty(); }
    std::optional<Point> currentPoint() const;
    const std::vector<Element>& elements() const { return m_elements; }

    // The smallest rectangle holding the drawn outline (curve extremes, not control points); Rect() when
    // the path is empty.
    Rect bounds() const;
    // How far a stroke with mitred joins reaches past the outline at its sharpest mitred join, in half
    // line widths: 1/sin(θ/2) for a join of interior angle θ, where that stays within `miterLimit` (a
    // join past it is bevelled). 1 for a path whose joins are all smooth (rounded rectangles, ellipses),
    // `miterLimit` when a segment has no direction.
    double miterReach(double miterLimit) const;
    // Whether a fill of the path covers the point; open subpaths count as closed.
    bool contains(Point point, FillRule rule = FillRule::nonZero) const;

    // Whether the element kinds match one for one, so that interpolated() gives a path.
    bool hasSameStructure(const Path& other) const;
    // Every point moved `fraction` of the way to the matching point of `to`; none when the structures differ.
    std::optional<Path> interpolated(const Path& to, double fraction) const;

    // Each subpath as a closed polyline whose distance from the curves stays below `tolerance` points.
    std::vector<std::vector<Point>> flattened(double tolerance = 0.05) const;

private:
    void ensureCurrentPoint(Point start);
    void appendArcSegments(Point center, double radius, double startAngle, double sweep);
    void appendCorner(Point from, Point corner, Point to, CornerCurve curve);

    std::vector<Element> m_elements;
    Point m_subpathStart;
    Point m_current;
    bool m_hasCurrent { false };
    bool m_subpathClosed { false };
};

} // namespace kit
