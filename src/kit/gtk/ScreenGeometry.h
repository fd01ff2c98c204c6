#pragma once

#include "kit/Geometry.h"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {

// The arithmetic of the X11 desktop, kept apart from any display so that it can be tested alone.

// A rectangle of the X root window in device pixels: origin at the top-left, y down.
struct PixelRect {
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };

    bool operator==(const PixelRect&) const = default;
    int maxX() const { return x + width; }
    int maxY() const { return y + height; }
    bool isEmpty() const { return width <= 0 || height <= 0; }
    bool intersects(const PixelRect& other) const
    {
        return !isEmpty() && !other.isEmpty() && other.x < maxX() && x < other.maxX() && other.y < maxY()
            && y < other.maxY();
    }
    // The overlap, or an empty rectangle.
    PixelRect intersection(const PixelRect& other) const;
};

// Converts between the root window's device pixels (y down) and desktop points (y up, the primary
// display's lower-left corner at the origin, a point being `scale` device pixels). GTK's own window
// coordinates are device pixels over the same scale, y down, with the root's origin.
class ScreenSpace {
public:
    ScreenSpace() = default;
    ScreenSpace(PixelRect primary, double scale);

    double scale() const { return m_scale; }
    const PixelRect& primary() const { return m_primary; }

    Rect rectFromPixels(const PixelRect&) const;
    Point pointFromPixels(double x, double y) const;

    // GTK window coordinates (root origin, y down, device pixels over the scale).
    Rect rectFromLogical(double x, double y, double width, double height) const;
    Point pointFromLogical(double x, double y) const;
    // The top-left corner of `rect` in GTK window coordinates.
    Point logicalOrigin(const Rect& rect) const;

private:
    PixelRect m_primary;
    double m_scale { 1 };
};

// An area a panel or dock reserves along one edge of the root window (EWMH struts), in device pixels.
struct Strut {
    enum class Edge {
        left,
        right,
        top,
        bottom,
    };
    Edge edge { Edge::left };
    PixelRect area;

    bool operator==(const Strut&) const = default;
};

// The struts of one window from its _NET_WM_STRUT_PARTIAL (12 values) or _NET_WM_STRUT (4 values,
// spanning whole edges) property; other lengths give none. Zero-width reservations are dropped.
std::vector<Strut> strutsFromProperty(std::span<const long> values, int rootWidth, int rootHeight);

// A monitor less what the desktop reserves: every strut that overlaps the monitor pushes the edge it
// belongs to inwards; the work area (_NET_WORKAREA), when given, is intersected with the primary
// monitor only, because it is one rectangle for the whole desktop and says nothing reliable about the
// others. A result that would vanish leaves the monitor whole.
PixelRect visibleArea(const PixelRect& monitor, bool isPrimary, std::span<const Strut> struts,
    const std::optional<PixelRect>& workArea);

// A stable identifier for a display: a name-based (SHA-1) UUID of its EDID, or of its output name when
// it has no EDID, written in upper case ("0F3C...-..."). The same display gives the same string on
// every run and every machine.
std::string displayUUID(std::span<const uint8_t> edid, std::string_view outputName);

// Refreshes per second of a video mode from its timings, or none when they do not give one.
std::optional<double> refreshRateOfMode(
    uint64_t dotClock, unsigned horizontalTotal, unsigned verticalTotal, bool interlaced, bool doubleScan);

} // namespace kit
