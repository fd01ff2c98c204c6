/*
 * Builds the outlines of a few named symbols from fractions of the point size. Symbol::named()
 * works out the stroke width from the weight, then insets the outer lines by half of it so that
 * the stroke's edge, not its centre, meets the edge of the drawing. The path is meant to be
 * stroked, not filled, and some parts are left open.
 */
#include "kit/Symbol.h"

#include <cmath>
#include <numbers>

namespace kit {

namespace {

// Stroke width as a share of the point size, heavier weights drawing bolder lines.
double strokeShare(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight:
        return 0.04;
    case FontWeight::thin:
        return 0.05;
    case FontWeight::light:
        return 0.065;
    case FontWeight::regular:
        return 0.08;
    case FontWeight::medium:
        return 0.09;
    case FontWeight::semibold:
        return 0.105;
    case FontWeight::bold:
        return 0.12;
    case FontWeight::heavy:
        return 0.14;
    case FontWeight::black:
        return 0.16;
    }
    // Reached only for a value outside the enumerators; it gives the regular share.
    return 0.08;
}

// A head and shoulders in a box `width` × `height` at `origin`, the stroke kept inside by `inset`.
void addPerson(Path& path, Point origin, double width, double height, double inset)
{
    // The body runs up the left side to 0.2 of the height, curves to the shoulder line at 0.46 in
    // the middle, and comes down the right side as a mirror image.
    const double left = origin.x + inset;
    const double right = origin.x + width - inset;
    const double bottom = origin.y + inset;
    const double middle = origin.x + width / 2;
    const double shoulders = origin.y + 0.46 * height;
    path.moveTo({ left, bottom });
    path.addLineTo({ left, origin.y + 0.2 * height });
    path.addCurveTo(
        { middle, shoulders }, { left, origin.y + 0.4 * height }, { left + 0.15 * width, shoulders });
    path.addCurveTo({ right, origin.y + 0.2 * height }, { right - 0.15 * width, shoulders },
        { right, origin.y + 0.4 * height });
    path.addLineTo({ right, bottom });
    path.closeSubpath();
    // The head is centred at 0.73 of the height with radius 0.2, so its outline runs from 0.53 to
    // 0.93, just above the shoulder line.
    const double radius = 0.2 * height;
    path.addEllipse({ middle - radius, origin.y + 0.73 * height - radius, 2 * radius, 2 * radius });
}

} // namespace

const std::vector<std::string_view>& Symbol::names()
{
    // This list is separate from the branches in named(), so a symbol added to one must be added
    // to the other.
    static const std::vector<std::string_view> names { "person.badge.plus", "person.2", "magnifyingglass",
        "line.3.horizontal" };
    return names;
}

std::optional<Symbol> Symbol::named(std::string_view name, double pointSize, FontWeight weight)
{
    // The negated comparison refuses NaN as well as zero and negative sizes.
    if (!(pointSize > 0) || !std::isfinite(pointSize))
        return std::nullopt;
    const double p = pointSize;
    // At 20 points, regular weight gives a line of 1.6 and an inset of 0.8. At 5 points the share
    // would give 0.4, so the minimum of 0.5 applies.
    const double lineWidth = std::max(0.5, p * strokeShare(weight));
    const double inset = lineWidth / 2;
    Symbol symbol;
    symbol.lineWidth = lineWidth;
    Path& path = symbol.path;

    if (name == "magnifyingglass") {
        symbol.size = { p, p };
        const Point center { 0.42 * p, 0.58 * p };
        // The radius gives up the inset so that the ring's stroke touches the left and top edges:
        // at 20 points regular, 8.4 - 7.6 - 0.8 = 0 on the left.
        const double radius = 0.42 * p - inset;
        path.addEllipse({ center.x - radius, center.y - radius, 2 * radius, 2 * radius });
        // With y up, minus 45 degrees points to the lower right, so the handle starts on the ring
        // and runs to the corner. Its end stays 1.4 insets from both edges, more than the round
        // cap's radius of one inset.
        const double angle = -std::numbers::pi / 4;
        path.moveTo({ center.x + radius * std::cos(angle), center.y + radius * std::sin(angle) });
        path.addLineTo({ p - inset * 1.4, inset * 1.4 });
        return symbol;
    }
    if (name == "line.3.horizontal") {
        symbol.size = { 1.15 * p, 0.75 * p };
        // At 20 points regular the bars lie at 0.8, 7.5 and 14.2 in a height of 15, the outer two
        // touching the edges with their strokes.
        for (double y : { inset, symbol.size.height / 2, symbol.size.height - inset }) {
            path.moveTo({ inset, y });
            path.addLineTo({ symbol.size.width - inset, y });
        }
        return symbol;
    }
    if (name == "person.badge.plus") {
        symbol.size = { 1.25 * p, p };
        addPerson(path, {}, 0.85 * p, p, inset);
        // The right arm ends one inset from the right edge, leaving room for its cap: at 20 points
        // regular the centre is at 20.8 and the arm ends at 24.2 of 25.
        const Point center { 1.25 * p - inset - 0.17 * p, 0.62 * p };
        path.moveTo({ center.x - 0.17 * p, center.y });
        path.addLineTo({ center.x + 0.17 * p, center.y });
        path.moveTo({ center.x, center.y - 0.17 * p });
        path.addLineTo({ center.x, center.y + 0.17 * p });
        return symbol;
    }
    if (name == "person.2") {
        symbol.size = { 1.3 * p, 0.9 * p };
        const double height = symbol.size.height;
        addPerson(path, {}, 0.8 * p, height, inset);
        // The second person stands behind the first, showing its head and its far shoulder.
        const double right = symbol.size.width - inset;
        const double radius = 0.17 * height;
        const Point head { 0.93 * p, 0.76 * height };
        path.addEllipse({ head.x - radius, head.y - radius, 2 * radius, 2 * radius });
        // This outline stays open on the left, where the first person stands in front. It starts
        // and ends near that person's right side, at 0.8 of the point size.
        path.moveTo({ 0.78 * p, 0.5 * height });
        path.addCurveTo({ right, 0.24 * height }, { 1.12 * p, 0.52 * height }, { right, 0.42 * height });
        path.addLineTo({ right, inset });
        path.addLineTo({ 0.86 * p, inset });
        return symbol;
    }
    return std::nullopt;
}

} // namespace kit
