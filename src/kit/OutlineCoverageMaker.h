#pragma once

#include "kit/LayerPainter.h"
#include "kit/OutlineRasteriser.h"
#include "kit/PictureResample.h"

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kit::detail {

// The coverage of one row of an A8 image `width` pixels wide whose first pixel is target pixel `x0`:
// where the inked pixels start and end and the first whole run between them, as coverageOf() finds it.
CoverageRow coverageRowOf(const uint8_t* line, int width, int x0);

// Which rows of `box` an outline's fill must rasterise: [box.y0, topEnd) and [bottomStart, box.y1).
// The rows between cross only the straight sides of an upright rounded rectangle, each as the one
// above it does, so they are the copies of row topEnd - 1. Without such a middle (a turned or sheared
// outline, corners that meet, a box that does not hold the outline) topEnd and bottomStart are both
// box.y1: every row is rasterised.
struct OutlineBands {
    int topEnd { 0 };
    int bottomStart { 0 };
    bool operator==(const OutlineBands&) const = default;
};
OutlineBands outlineBands(const PaintCache::OutlineKey& key, PixelBox box);

// The coverage within `box` of a shape that `fill` fills on an A8 context whose user space is device
// pixels, every row rasterised by cairo; none when cairo cannot.
std::optional<OutlineCoverage> shapeCoverageOf(PixelBox box, const std::function<void(cairo_t*)>& fill);

// Makes the coverage of layers' rounded outlines on the device, once a frame for each breathing rig
// root: only the rows an outline's corners cross are rasterised, and the straight rows between them are
// copies of the last of them. An upright rounded rectangle's rows (its bands, or every row of a circle,
// a capsule lying down or corners that meet) are rasterised by our own OutlineRasteriser, within a level
// or two of cairo's fill; any other outline (turned, sheared, square corners) is filled by cairo into an
// A8 buffer kept between calls. Owned by one compositor's cache; main thread only.
class OutlineCoverageMaker {
public:
    // Makes `coverage` (its storage reused) the coverage within `box` of the outline `key` describes,
    // which `fill` fills on an A8 context whose user space is device pixels; false when cairo cannot.
    bool make(OutlineCoverage& coverage, const PaintCache::OutlineKey& key, PixelBox box,
        const std::function<void(cairo_t*)>& fill);

private:
    // cairo's fill of the bands' rows (or of every row) into m_scratch, the top band's rows first.
    bool fillWithCairo(PixelBox box, OutlineBands bands, const std::function<void(cairo_t*)>& fill);

    OutlineRasteriser m_rasteriser;
    std::vector<uint8_t> m_scratch;
};

} // namespace kit::detail
