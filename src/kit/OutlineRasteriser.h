#pragma once

#include "kit/LayerPainter.h"

#include <cstdint>
#include <vector>

namespace kit::detail {

// Rasterises rows of an upright rounded outline's fill as cairo's antialiased fill of the same path
// does, within a level or two of its bytes: the corners' curves are flattened as cairo flattens them
// (halved on 1/256-pixel points until within a tenth of a pixel), and each pixel row is sampled at the
// middle of fifteen sub-rows, each crossing the outline in one span whose ends are kept to 1/256 of
// a pixel. A convex outline crosses each sub-row once, so a row costs its sub-rows' two ends and the
// pixels they fall in, where cairo steps every edge of the flattened curves. Owned by one outline
// coverage maker; main thread only.
class OutlineRasteriser {
public:
    // Takes the outline `key` describes; false, with nothing taken, when it is not an upright rounded
    // rectangle (turned, sheared, square corners) or lies too far out for 1/256-pixel points.
    bool setOutline(const PaintCache::OutlineKey& key);

    // Writes the coverage of rows [y0, y1) of the taken outline, each `width` pixels from target pixel
    // `x0` on, into `data` (a row every `stride` bytes), every byte of them.
    void rasterise(uint8_t* data, int stride, int x0, int width, int y0, int y1);

    // A point on the device in cairo's fixed point, 1/256 of a pixel.
    struct FixedPoint {
        int64_t x { 0 }, y { 0 };
    };

private:
    // A segment of one side of the flattened outline, top to bottom, with the sub-rows it crosses.
    struct Edge {
        FixedPoint top, bottom;
        int64_t firstSubRow { 0 }, endSubRow { 0 };
        // Where it crosses sub-row s, in 1/256 of a pixel: x + slope * s.
        double x { 0 }, slope { 0 };
    };
    // Where a side's walk down its edges has come to.
    struct Side {
        const Edge* edge { nullptr };
        const Edge* end { nullptr };
    };
    struct PixelRange {
        int low { 1 << 30 }, high { -1 };
    };

    void addEdge(FixedPoint from, FixedPoint to);
    // Adds where one side crosses the sub-rows of a row to the row's cells and changes (a start with
    // `sign` +256, an end with -256); the pixels those crossings fall in.
    static PixelRange crossRow(Side& side, int64_t firstSubRow, int64_t origin, int64_t limit, bool clamped,
        int64_t sign, int32_t* cells, int32_t* deltas);
    void addCurve(FixedPoint p0, FixedPoint p1, FixedPoint p2, FixedPoint p3);
    // Turns the row's cells and changes, from pixel lowStart to highEnd, into its coverage and clears
    // them; every crossed sub-row starts within [lowStart, highStart] and ends within [lowEnd, highEnd].
    void resolveRow(uint8_t* line, int width, int lowStart, int highStart, int lowEnd, int highEnd);

    std::vector<Edge> m_left, m_right;
    double m_middleX { 0 };
    // The outline's extent across, in 1/256 of a pixel.
    int64_t m_lowestX { 0 }, m_highestX { 0 };
    FixedPoint m_current;
    // Per pixel of a row: the coverage of the sub-rows' ends within it, and the change in the whole
    // sub-rows covering the pixels from it on; kept zero between rows.
    std::vector<int32_t> m_cells, m_deltas;
};

} // namespace kit::detail
