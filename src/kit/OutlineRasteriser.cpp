#include "kit/OutlineRasteriser.h"

#include "kit/Path.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace kit::detail {

namespace {

using FixedPoint = OutlineRasteriser::FixedPoint;

constexpr int64_t kOne = 256;
// Each pixel row is sampled at the middle of this many sub-rows, as cairo's antialiased fill does.
constexpr int64_t kSubRows = 15;
constexpr int32_t kWholeRow = static_cast<int32_t>(kSubRows * kOne);
// cairo flattens curves to within this distance on the device, its default tolerance.
constexpr double kFlatness = 0.1;
// Well within cairo's 24.8 fixed point, so that a crossing (a double in 1/256 of a pixel) and a sub-row's
// number (fifteen a pixel) keep their fractions exact.
constexpr double kFarthest = 1 << 20;

int64_t floorDivide(int64_t numerator, int64_t denominator)
{
    const int64_t quotient = numerator / denominator;
    return quotient * denominator > numerator ? quotient - 1 : quotient;
}

// The first sub-row whose middle lies at or below `y`.
int64_t subRowOf(int64_t y)
{
    return floorDivide(y * kSubRows + kOne / 2, kOne);
}

FixedPoint halfway(FixedPoint a, FixedPoint b)
{
    return { a.x + ((b.x - a.x) >> 1), a.y + ((b.y - a.y) >> 1) };
}

// How far the inner control points lie from the chord, squared: a bound on how far the curve does.
double chordErrorSquared(FixedPoint a, FixedPoint b, FixedPoint c, FixedPoint d)
{
    auto toPixels = [](int64_t v) { return static_cast<double>(v) / kOne; };
    double bx = toPixels(b.x - a.x), by = toPixels(b.y - a.y);
    double cx = toPixels(c.x - a.x), cy = toPixels(c.y - a.y);
    if (a.x != d.x || a.y != d.y) {
        const double dx = toPixels(d.x - a.x), dy = toPixels(d.y - a.y);
        const double length = dx * dx + dy * dy;
        auto offChord = [&](double& px, double& py) {
            const double along = px * dx + py * dy;
            if (along >= length) {
                px -= dx;
                py -= dy;
            } else if (along > 0) {
                px -= along / length * dx;
                py -= along / length * dy;
            }
        };
        offChord(bx, by);
        offChord(cx, cy);
    }
    return std::max(bx * bx + by * by, cx * cx + cy * cy);
}

} // namespace

bool OutlineRasteriser::setOutline(const PaintCache::OutlineKey& key)
{
    const AffineTransform& t = key.toDevice;
    if (t.b != 0 || t.c != 0 || t.a == 0 || t.d == 0 || !(key.radius > 0))
        return false;
    const Path path = Path::roundedRect(
        { key.x, key.y, key.width, key.height }, key.radius, static_cast<CornerCurve>(key.curve));
    m_left.clear();
    m_right.clear();
    m_lowestX = std::numeric_limits<int64_t>::max();
    m_highestX = std::numeric_limits<int64_t>::min();
    m_middleX = t.a * (key.x + key.width / 2) + t.tx;
    bool usable = std::isfinite(m_middleX);
    // The path's points placed on the device as cairo places them, rounded to its fixed point.
    auto fixed = [&](Point p) {
        const double x = t.a * p.x + t.tx, y = t.d * p.y + t.ty;
        if (!(std::abs(x) < kFarthest && std::abs(y) < kFarthest))
            usable = false;
        return usable ? FixedPoint { static_cast<int64_t>(std::nearbyint(x * kOne)),
            static_cast<int64_t>(std::nearbyint(y * kOne)) }
                      : FixedPoint {};
    };
    FixedPoint start;
    for (const auto& element : path.elements()) {
        const auto& p = element.points;
        switch (element.kind) {
        case Path::Element::Kind::moveTo:
            start = m_current = fixed(p[0]);
            break;
        case Path::Element::Kind::lineTo:
            addEdge(m_current, fixed(p[0]));
            break;
        case Path::Element::Kind::curveTo:
            addCurve(m_current, fixed(p[0]), fixed(p[1]), fixed(p[2]));
            break;
        case Path::Element::Kind::closeSubpath:
            addEdge(m_current, start);
            break;
        case Path::Element::Kind::quadCurveTo:
            usable = false;
            break;
        }
    }
    // Each side was added in the path's order, which runs up one side and down the other.
    for (std::vector<Edge>* side : { &m_left, &m_right }) {
        if (side->size() > 1 && side->front().firstSubRow > side->back().firstSubRow)
            std::reverse(side->begin(), side->end());
    }
    return usable && !m_left.empty() && !m_right.empty();
}

void OutlineRasteriser::addEdge(FixedPoint from, FixedPoint to)
{
    m_current = to;
    m_lowestX = std::min({ m_lowestX, from.x, to.x });
    m_highestX = std::max({ m_highestX, from.x, to.x });
    if (from.y == to.y)
        return;
    Edge edge { .top = from.y < to.y ? from : to, .bottom = from.y < to.y ? to : from };
    edge.firstSubRow = subRowOf(edge.top.y);
    edge.endSubRow = subRowOf(edge.bottom.y);
    if (edge.firstSubRow == edge.endSubRow)
        return;
    // The edge crosses sub-row s at its middle, (s + 1/2) / 15 of a pixel down, at x + slope * s.
    const double dx = static_cast<double>(edge.bottom.x - edge.top.x);
    const double dy = static_cast<double>(edge.bottom.y - edge.top.y);
    edge.slope = dx * kOne / (kSubRows * dy);
    edge.x = static_cast<double>(edge.top.x)
        + dx * (static_cast<double>(kOne) / (2 * kSubRows) - static_cast<double>(edge.top.y)) / dy;
    // The outline is convex and upright: each of its slanted or upright edges lies on one side of it.
    const double middle = static_cast<double>(from.x + to.x) / (2 * kOne);
    (middle < m_middleX ? m_left : m_right).push_back(edge);
}

void OutlineRasteriser::addCurve(FixedPoint p0, FixedPoint p1, FixedPoint p2, FixedPoint p3)
{
    if (p0.x == p1.x && p0.y == p1.y && p2.x == p3.x && p2.y == p3.y) {
        addEdge(p0, p3);
        return;
    }
    // Halved at its middle, the first half before the second, until each piece lies close to its chord.
    if (chordErrorSquared(p0, p1, p2, p3) < kFlatness * kFlatness) {
        addEdge(p0, p3);
        return;
    }
    const FixedPoint ab = halfway(p0, p1), bc = halfway(p1, p2), cd = halfway(p2, p3);
    const FixedPoint abbc = halfway(ab, bc), bccd = halfway(bc, cd);
    const FixedPoint middle = halfway(abbc, bccd);
    addCurve(p0, ab, abbc, middle);
    addCurve(middle, bccd, cd, p3);
}

void OutlineRasteriser::rasterise(uint8_t* data, int stride, int x0, int width, int y0, int y1)
{
    if (width <= 0)
        return;
    m_cells.assign(static_cast<size_t>(width) + 2, 0);
    m_deltas.assign(static_cast<size_t>(width) + 2, 0);
    Side left { m_left.data(), m_left.data() + m_left.size() };
    Side right { m_right.data(), m_right.data() + m_right.size() };
    const int64_t origin = static_cast<int64_t>(x0) * kOne;
    const int64_t limit = static_cast<int64_t>(width) * kOne;
    // A sub-row's crossing lies between its edge's ends, give or take rounding.
    const bool clamped = !(m_lowestX - origin >= kOne && m_highestX - origin <= limit - kOne);
    for (int y = y0; y < y1; ++y) {
        uint8_t* line = data + static_cast<ptrdiff_t>(y - y0) * stride;
        std::memset(line, 0, static_cast<size_t>(width));
        // Both sides run from the top's sub-row to the bottom's, so they cross the same sub-rows.
        const PixelRange starts
            = crossRow(left, y * kSubRows, origin, limit, clamped, kOne, m_cells.data(), m_deltas.data());
        const PixelRange ends
            = crossRow(right, y * kSubRows, origin, limit, clamped, -kOne, m_cells.data(), m_deltas.data());
        if (starts.high >= 0 && ends.high >= 0) {
            resolveRow(line, width, starts.low, starts.high, ends.low, ends.high);
        } else if (starts.high >= 0 || ends.high >= 0) {
            // A side crossed the row alone (no rounded rectangle does): nothing is covered, and what it
            // counted must not spill into the rows below.
            const int low = std::min(starts.low, ends.low);
            const int high = std::max(starts.high, ends.high);
            std::fill(m_cells.begin() + low, m_cells.begin() + high + 1, 0);
            std::fill(m_deltas.begin() + low, m_deltas.begin() + high + 2, 0);
        }
    }
}

OutlineRasteriser::PixelRange OutlineRasteriser::crossRow(Side& side, int64_t firstSubRow, int64_t origin,
    int64_t limit, bool clamped, int64_t sign, int32_t* cells, int32_t* deltas)
{
    // A span's start adds the share of its pixel right of it and a whole sub-row to every pixel after;
    // its end takes the share right of it and the whole sub-rows back.
    const int32_t whole = static_cast<int32_t>(sign);
    const int32_t shareBase = sign > 0 ? static_cast<int32_t>(kOne) : 0;
    const int32_t shareSign = sign > 0 ? -1 : 1;
    const int skip = sign > 0 ? 1 : 0;
    const double left = static_cast<double>(origin);
    const double right = static_cast<double>(limit);
    PixelRange range;
    int64_t s = firstSubRow;
    const int64_t end = firstSubRow + kSubRows;
    while (s < end) {
        while (side.edge != side.end && side.edge->endSubRow <= s)
            ++side.edge;
        if (side.edge == side.end)
            break;
        const Edge& edge = *side.edge;
        if (edge.firstSubRow > s) {
            s = edge.firstSubRow;
            continue;
        }
        // Along one edge the crossings move one way, so the first and the last bound their pixels.
        const int64_t runEnd = std::min(end, edge.endSubRow);
        double crossing = edge.x + edge.slope * static_cast<double>(s) - left;
        // Clamped to the row first, a crossing is not negative: truncation rounds it down.
        auto pixelOf = [&](double at) { return static_cast<int>(std::min(std::max(at, 0.0), right)) >> 8; };
        range.low = std::min(range.low, pixelOf(crossing));
        range.high = std::max(range.high, pixelOf(crossing));
        auto cross = [&](int32_t at) {
            const int pixel = at >> 8;
            cells[pixel] += shareBase + shareSign * (at & 255);
            deltas[pixel + skip] += whole;
        };
        // An outline well inside the row needs no clamping, which is most of a crossing's cost.
        if (clamped) {
            for (; s < runEnd; ++s, crossing += edge.slope)
                cross(static_cast<int32_t>(std::min(std::max(crossing, 0.0), right)));
        } else {
            for (; s < runEnd; ++s, crossing += edge.slope)
                cross(static_cast<int32_t>(crossing));
        }
        const int last = pixelOf(crossing - edge.slope);
        range.low = std::min(range.low, last);
        range.high = std::max(range.high, last);
    }
    return range;
}

void OutlineRasteriser::resolveRow(
    uint8_t* line, int width, int lowStart, int highStart, int lowEnd, int highEnd)
{
    int32_t* cells = m_cells.data();
    int32_t* deltas = m_deltas.data();
    auto alphaOf
        = [](int32_t area) { return static_cast<uint8_t>((area * 255 + kWholeRow / 2) / kWholeRow); };
    int32_t covered = 0;
    for (int x = lowStart; x <= highEnd; ++x) {
        if (x == highStart + 2 && x < lowEnd) {
            // Between the ends every crossed sub-row covers the pixels whole.
            std::memset(line + x, alphaOf(covered), static_cast<size_t>(lowEnd - x));
            x = lowEnd;
        }
        covered += deltas[x];
        // Clamped for outlines too thin to hold a sub-row's span, whose sides may cross.
        const int32_t area = std::clamp(cells[x] + covered, 0, kWholeRow);
        cells[x] = 0;
        deltas[x] = 0;
        if (x < width)
            line[x] = alphaOf(area);
    }
    deltas[highEnd + 1] = 0;
}

} // namespace kit::detail
