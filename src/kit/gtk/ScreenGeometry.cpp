/*
 * Converts between root-window pixels and desktop points, works out the part of a monitor left
 * free, and derives display identifiers and refresh rates. Everything is computed from the
 * arguments, without asking a display. strutsFromProperty() produces rectangles that visibleArea()
 * can take off a monitor, both in root-window pixels, and ScreenSpace turns such rectangles into
 * y-up points measured from the primary display's bottom edge.
 */
#include "kit/gtk/ScreenGeometry.h"

#include <boost/uuid/name_generator_sha1.hpp>
#include <boost/uuid/uuid_io.hpp>

#include <algorithm>
#include <cctype>

namespace kit {

PixelRect PixelRect::intersection(const PixelRect& other) const
{
    if (!intersects(other))
        return {};
    const int left = std::max(x, other.x);
    const int top = std::max(y, other.y);
    return { left, top, std::min(maxX(), other.maxX()) - left, std::min(maxY(), other.maxY()) - top };
}

// A zero, negative or NaN scale becomes 1, because every conversion to points divides by it.
ScreenSpace::ScreenSpace(PixelRect primary, double scale)
    : m_primary(primary)
    , m_scale(scale > 0 ? scale : 1)
{
}

Rect ScreenSpace::rectFromPixels(const PixelRect& rect) const
{
    // The lower pixel edge becomes the origin's y. With a 1920x1080 primary at 0,0 and scale 2,
    // pixels {100, 200, 400, 300} end at 500, so y is (1080 - 500) / 2 = 290 and the result is
    // {50, 290, 200, 150}.
    return { (rect.x - m_primary.x) / m_scale, (m_primary.maxY() - rect.maxY()) / m_scale,
        rect.width / m_scale, rect.height / m_scale };
}

Point ScreenSpace::pointFromPixels(double x, double y) const
{
    return { (x - m_primary.x) / m_scale, (m_primary.maxY() - y) / m_scale };
}

Rect ScreenSpace::rectFromLogical(double x, double y, double width, double height) const
{
    const Point topLeft = pointFromLogical(x, y);
    // Points run upwards, so the lower-left origin lies one height below the converted top-left
    // corner.
    return { topLeft.x, topLeft.y - height, width, height };
}

Point ScreenSpace::pointFromLogical(double x, double y) const
{
    return pointFromPixels(x * m_scale, y * m_scale);
}

Point ScreenSpace::logicalOrigin(const Rect& rect) const
{
    // Undoes pointFromLogical() for the rectangle's top edge, which is maxY() in y-up points.
    const double pixelX = rect.minX() * m_scale + m_primary.x;
    const double pixelY = m_primary.maxY() - rect.maxY() * m_scale;
    return { pixelX / m_scale, pixelY / m_scale };
}

std::vector<Strut> strutsFromProperty(std::span<const long> values, int rootWidth, int rootHeight)
{
    if (values.size() != 4 && values.size() != 12)
        return {};
    const bool partial = values.size() == 12;
    // A whole-edge strut spans the root window; a partial one gives its start and end (inclusive).
    auto span = [&](size_t startIndex, int length) -> std::pair<int, int> {
        // Returning here also keeps the indices from 4 up from being read out of a four-value
        // property.
        if (!partial)
            return { 0, length };
        const long start = values[startIndex];
        const long end = values[startIndex + 1];
        // The end is inclusive, so 0 to 1919 gives a length of 1920. An end before the start gives
        // 0, and add() then drops the strut.
        return { static_cast<int>(start), static_cast<int>(std::max(0L, end - start + 1)) };
    };
    std::vector<Strut> struts;
    auto add = [&](Strut::Edge edge, PixelRect area) {
        if (!area.isEmpty())
            struts.push_back({ edge, area });
    };
    const int left = static_cast<int>(values[0]);
    const int right = static_cast<int>(values[1]);
    const int top = static_cast<int>(values[2]);
    const int bottom = static_cast<int>(values[3]);
    auto [leftStart, leftLength] = span(4, rootHeight);
    auto [rightStart, rightLength] = span(6, rootHeight);
    auto [topStart, topLength] = span(8, rootWidth);
    auto [bottomStart, bottomLength] = span(10, rootWidth);
    add(Strut::Edge::left, { 0, leftStart, left, leftLength });
    // Reservations are measured from the root window's edge, not a monitor's: 50 on the right of a
    // 3840-wide root starts at x 3790.
    add(Strut::Edge::right, { rootWidth - right, rightStart, right, rightLength });
    add(Strut::Edge::top, { topStart, 0, topLength, top });
    add(Strut::Edge::bottom, { bottomStart, rootHeight - bottom, bottomLength, bottom });
    return struts;
}

PixelRect visibleArea(const PixelRect& monitor, bool isPrimary, std::span<const Strut> struts,
    const std::optional<PixelRect>& workArea)
{
    int left = monitor.x;
    int top = monitor.y;
    int right = monitor.maxX();
    int bottom = monitor.maxY();
    for (const Strut& strut : struts) {
        if (!strut.area.intersects(monitor))
            continue;
        switch (strut.edge) {
        case Strut::Edge::left:
            // Struts on one edge do not add up; the one reaching furthest in wins, so 30 and 50
            // from x 0 leave the left edge at 50.
            left = std::max(left, strut.area.maxX());
            break;
        case Strut::Edge::right:
            right = std::min(right, strut.area.x);
            break;
        case Strut::Edge::top:
            top = std::max(top, strut.area.maxY());
            break;
        case Strut::Edge::bottom:
            bottom = std::min(bottom, strut.area.y);
            break;
        }
    }
    // Struts from opposite edges can cross and make a size negative, which isEmpty() counts as
    // empty.
    PixelRect visible { left, top, right - left, bottom - top };
    if (isPrimary && workArea && !workArea->isEmpty())
        visible = visible.intersection(*workArea);
    return visible.isEmpty() ? monitor : visible;
}

std::string displayUUID(std::span<const uint8_t> edid, std::string_view outputName)
{
    // The namespace of this program's display identifiers; fixed forever, since the identifiers key
    // stored window positions.
    static const boost::uuids::uuid kNamespace = { { 0xd9, 0x7e, 0x3a, 0x32, 0x45, 0x30, 0x4e, 0xcc, 0x9a,
        0x80, 0xb5, 0x4c, 0x52, 0x7c, 0x43, 0xb7 } };
    boost::uuids::name_generator_sha1 generate(kNamespace);
    boost::uuids::uuid id;
    if (!edid.empty()) {
        // Hashes the whole EDID, so displays with byte-identical EDIDs share an identifier.
        id = generate(edid.data(), edid.size());
    } else {
        const std::string name = "output:" + std::string(outputName);
        id = generate(name.data(), name.size());
    }
    std::string text = boost::uuids::to_string(id);
    // The unsigned char parameter matters because toupper() is undefined for negative values other
    // than EOF.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

std::optional<double> refreshRateOfMode(
    uint64_t dotClock, unsigned horizontalTotal, unsigned verticalTotal, bool interlaced, bool doubleScan)
{
    // Kept as a double so that halving an odd total stays exact: 1125 interlaced lines count as
    // 562.5, and 74250000 / (2200 * 562.5) gives 60.
    double lines = verticalTotal;
    if (doubleScan)
        lines *= 2;
    if (interlaced)
        lines /= 2;
    if (dotClock == 0 || horizontalTotal == 0 || lines <= 0)
        return std::nullopt;
    return static_cast<double>(dotClock) / (static_cast<double>(horizontalTotal) * lines);
}

} // namespace kit
