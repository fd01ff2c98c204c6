#pragma once

#include <algorithm>
#include <cmath>

namespace core {

// Geometry is in points with the origin at the lower left and y growing upwards; angles are radians,
// positive counter-clockwise. Only the renderer knows about y-down pixels.

struct Point {
    double x { 0 };
    double y { 0 };

    bool operator==(const Point&) const = default;
    Point operator+(Point other) const { return { x + other.x, y + other.y }; }
    Point operator-(Point other) const { return { x - other.x, y - other.y }; }
    Point operator*(double factor) const { return { x * factor, y * factor }; }
    // The point `fraction` of the way from this point to `other` (0 gives this point, 1 gives `other`).
    Point lerp(Point other, double fraction) const
    {
        return { x + (other.x - x) * fraction, y + (other.y - y) * fraction };
    }
    double distance(Point other) const { return std::hypot(other.x - x, other.y - y); }
};

struct Size {
    double width { 0 };
    double height { 0 };

    bool operator==(const Size&) const = default;
};

struct EdgeInsets {
    double top { 0 };
    double left { 0 };
    double bottom { 0 };
    double right { 0 };

    bool operator==(const EdgeInsets&) const = default;
};

// An axis-aligned rectangle: `origin` is its lower-left corner. A rectangle with a negative width or
// height is read as its standardized form by every query.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size)
        : origin(origin)
        , size(size)
    {
    }
    constexpr Rect(double x, double y, double width, double height)
        : origin { x, y }
        , size { width, height }
    {
    }

    bool operator==(const Rect&) const = default;

    double minX() const { return std::min(origin.x, origin.x + size.width); }
    double minY() const { return std::min(origin.y, origin.y + size.height); }
    double maxX() const { return std::max(origin.x, origin.x + size.width); }
    double maxY() const { return std::max(origin.y, origin.y + size.height); }
    double midX() const { return origin.x + size.width / 2; }
    double midY() const { return origin.y + size.height / 2; }
    double width() const { return std::abs(size.width); }
    double height() const { return std::abs(size.height); }
    Point center() const { return { midX(), midY() }; }
    bool isEmpty() const { return size.width == 0 || size.height == 0; }

    // Same rectangle with a non-negative width and height.
    Rect standardized() const { return { minX(), minY(), width(), height() }; }

    // Half-open: the minimum edges belong to the rectangle, the maximum edges do not, so rectangles that
    // share an edge never both contain a point on it.
    bool contains(Point point) const
    {
        return point.x >= minX() && point.x < maxX() && point.y >= minY() && point.y < maxY();
    }
    bool contains(const Rect& other) const
    {
        return !other.isEmpty() && other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY()
            && other.maxY() <= maxY();
    }
    bool intersects(const Rect& other) const
    {
        return other.minX() < maxX() && minX() < other.maxX() && other.minY() < maxY()
            && minY() < other.maxY();
    }

    // Moves every edge inwards by dx (left and right) and dy (bottom and top); negative values grow it.
    Rect insetBy(double dx, double dy) const
    {
        return { minX() + dx, minY() + dy, width() - 2 * dx, height() - 2 * dy };
    }
    Rect insetBy(const EdgeInsets& insets) const
    {
        return { minX() + insets.left, minY() + insets.bottom, width() - insets.left - insets.right,
            height() - insets.top - insets.bottom };
    }
    Rect offsetBy(double dx, double dy) const
    {
        return { origin.x + dx, origin.y + dy, size.width, size.height };
    }

    // The smallest rectangle holding both; an empty rectangle adds nothing, so unions can start from Rect().
    Rect united(const Rect& other) const
    {
        if (other.isEmpty())
            return isEmpty() ? Rect() : standardized();
        if (isEmpty())
            return other.standardized();
        double x0 = std::min(minX(), other.minX());
        double y0 = std::min(minY(), other.minY());
        return { x0, y0, std::max(maxX(), other.maxX()) - x0, std::max(maxY(), other.maxY()) - y0 };
    }
    // The overlap of both, or an empty Rect() when they do not overlap.
    Rect intersection(const Rect& other) const
    {
        double x0 = std::max(minX(), other.minX());
        double y0 = std::max(minY(), other.minY());
        double x1 = std::min(maxX(), other.maxX());
        double y1 = std::min(maxY(), other.maxY());
        if (x1 <= x0 || y1 <= y0)
            return {};
        return { x0, y0, x1 - x0, y1 - y0 };
    }
};

} // namespace core
