#include "kit/OutlineCoverageMaker.h"

#include "kit/CairoHandles.h"
#include "kit/Path.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kit::detail {

namespace {

constexpr uint64_t kNone = 0;
constexpr uint64_t kWhole = ~uint64_t { 0 };

uint64_t eightAt(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Rows this far past where a corner's curve ends on the device are sure to cross only the straight
// sides: the curve's end reaches cairo rounded to 1/256 of a pixel, and its flattening stays within
// the curve's control points.
constexpr int kBandMargin = 1;
// The buffer is kept between calls up to this size (the bands of a few card-sized outlines); one grown
// for a larger outline is let go once it is made.
constexpr size_t kKeptScratch = 256 * 1024;

} // namespace

CoverageRow coverageRowOf(const uint8_t* line, int width, int x0)
{
    // Most of a row is uncovered or wholly covered: those runs are skipped eight pixels at a time.
    int ink0 = 0;
    while (ink0 + 8 <= width && eightAt(line + ink0) == kNone)
        ink0 += 8;
    while (ink0 < width && line[ink0] == 0)
        ++ink0;
    int ink1 = width;
    while (ink1 - 8 >= ink0 && eightAt(line + ink1 - 8) == kNone)
        ink1 -= 8;
    while (ink1 > ink0 && line[ink1 - 1] == 0)
        --ink1;
    int full0 = ink0;
    while (full0 < ink1 && line[full0] != 255)
        ++full0;
    int full1 = full0;
    while (full1 + 8 <= ink1 && eightAt(line + full1) == kWhole)
        full1 += 8;
    while (full1 < ink1 && line[full1] == 255)
        ++full1;
    // Only a convex outline has one whole run a row; past a gap the rest is laid pixel by pixel.
    return { .ink0 = x0 + ink0, .full0 = x0 + full0, .full1 = x0 + full1, .ink1 = x0 + ink1 };
}

OutlineBands outlineBands(const PaintCache::OutlineKey& key, PixelBox box)
{
    const OutlineBands every { .topEnd = box.y1, .bottomStart = box.y1 };
    const AffineTransform& t = key.toDevice;
    if (t.b != 0 || t.c != 0 || t.d == 0)
        return every;
    const Rect bounds { key.x, key.y, key.width, key.height };
    const double extent = Path::roundedCornerExtent(bounds, key.radius, static_cast<CornerCurve>(key.curve));
    const double top = t.d * key.y + t.ty;
    const double bottom = t.d * (key.y + key.height) + t.ty;
    const double y0 = std::min(top, bottom) + extent * std::abs(t.d);
    const double y1 = std::max(top, bottom) - extent * std::abs(t.d);
    if (!std::isfinite(y0) || !std::isfinite(y1) || !(y1 - y0 < 1e8) || !std::isfinite(t.a)
        || !std::isfinite(t.tx))
        return every;
    // The first and the last rows wholly within the straight sides, a margin inside.
    const int first = static_cast<int>(std::ceil(y0)) + kBandMargin;
    const int last = static_cast<int>(std::floor(y1)) - kBandMargin - 1;
    if (first >= last || first < box.y0 || last >= box.y1)
        return every;
    return { .topEnd = first + 1, .bottomStart = last + 1 };
}

bool OutlineCoverageMaker::make(OutlineCoverage& coverage, const PaintCache::OutlineKey& key, PixelBox box,
    const std::function<void(cairo_t*)>& fill)
{
    if (box.isEmpty())
        return false;
    const OutlineBands bands = outlineBands(key, box);
    // Made again at every frame a breathing root moves: the storage is reused and every byte written.
    const int width = box.width();
    // Any upright rounded rectangle is ours to rasterise, its bands or (circles, capsules lying down,
    // corners that meet) every row.
    const bool ours = m_rasteriser.setOutline(key);
    if (!ours && !fillWithCairo(box, bands, fill))
        return false;
    coverage.box = box;
    coverage.alpha.resize(static_cast<size_t>(width) * static_cast<size_t>(box.height()));
    coverage.rows.resize(static_cast<size_t>(box.height()));
    auto lineOf = [&](int y) {
        return coverage.alpha.data() + static_cast<size_t>(y - box.y0) * static_cast<size_t>(width);
    };
    if (ours) {
        m_rasteriser.rasterise(lineOf(box.y0), width, box.x0, width, box.y0, bands.topEnd);
        m_rasteriser.rasterise(lineOf(bands.bottomStart), width, box.x0, width, bands.bottomStart, box.y1);
    } else {
        const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
        const uint8_t* bottomData
            = m_scratch.data() + static_cast<size_t>(stride) * static_cast<size_t>(bands.topEnd - box.y0);
        for (int y = box.y0; y < bands.topEnd; ++y)
            std::memcpy(lineOf(y),
                m_scratch.data() + static_cast<size_t>(y - box.y0) * static_cast<size_t>(stride),
                static_cast<size_t>(width));
        for (int y = bands.bottomStart; y < box.y1; ++y)
            std::memcpy(lineOf(y),
                bottomData + static_cast<size_t>(y - bands.bottomStart) * static_cast<size_t>(stride),
                static_cast<size_t>(width));
        if (m_scratch.capacity() > kKeptScratch)
            m_scratch = {};
    }
    auto take = [&](int y) {
        coverage.rows[static_cast<size_t>(y - box.y0)] = coverageRowOf(lineOf(y), width, box.x0);
    };
    for (int y = box.y0; y < bands.topEnd; ++y)
        take(y);
    const int straight = bands.topEnd - 1;
    for (int y = bands.topEnd; y < bands.bottomStart; ++y) {
        std::memcpy(lineOf(y), lineOf(straight), static_cast<size_t>(width));
        coverage.rows[static_cast<size_t>(y - box.y0)]
            = coverage.rows[static_cast<size_t>(straight - box.y0)];
    }
    for (int y = bands.bottomStart; y < box.y1; ++y)
        take(y);
    return true;
}

bool OutlineCoverageMaker::fillWithCairo(
    PixelBox box, OutlineBands bands, const std::function<void(cairo_t*)>& fill)
{
    const int width = box.width();
    const int topRows = bands.topEnd - box.y0;
    const int bottomRows = box.y1 - bands.bottomStart;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width);
    if (stride <= 0)
        return false;
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(topRows + bottomRows);
    if (m_scratch.size() < bytes)
        m_scratch.resize(bytes);
    // Filled over what the last outline left: only the bands' rows are cleared.
    std::memset(m_scratch.data(), 0, bytes);
    uint8_t* const bottomData = m_scratch.data() + static_cast<size_t>(stride) * static_cast<size_t>(topRows);
    auto fillBand = [&](uint8_t* data, int y0, int rows) {
        if (rows <= 0)
            return true;
        cairo::SurfaceHandle band(
            cairo_image_surface_create_for_data(data, CAIRO_FORMAT_A8, width, rows, stride));
        if (cairo_surface_status(band.get()) != CAIRO_STATUS_SUCCESS)
            return false;
        cairo_surface_set_device_offset(band.get(), -box.x0, -y0);
        {
            cairo::ContextHandle cr(cairo_create(band.get()));
            fill(cr.get());
        }
        cairo_surface_flush(band.get());
        return true;
    };
    return fillBand(m_scratch.data(), box.y0, topRows) && fillBand(bottomData, bands.bottomStart, bottomRows);
}

std::optional<OutlineCoverage> shapeCoverageOf(PixelBox box, const std::function<void(cairo_t*)>& fill)
{
    if (box.isEmpty())
        return std::nullopt;
    cairo::SurfaceHandle mask(cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height()));
    if (cairo_surface_status(mask.get()) != CAIRO_STATUS_SUCCESS)
        return std::nullopt;
    cairo_surface_set_device_offset(mask.get(), -box.x0, -box.y0);
    {
        cairo::ContextHandle cr(cairo_create(mask.get()));
        fill(cr.get());
    }
    cairo_surface_flush(mask.get());
    return coverageOf(
        cairo_image_surface_get_data(mask.get()), cairo_image_surface_get_stride(mask.get()), box);
}

} // namespace kit::detail
