/*
 * Keeps a region of the device pixels that hold anything visible, renewed one damaged rectangle at
 * a time. update() takes each rectangle out of the region, scans its pixels row by row for runs
 * with nonzero alpha, merges equal runs of successive rows into taller rectangles and adds these
 * back. In the same pass it can lay partly transparent pixels over a colour, writing into the
 * buffer itself. The region lasts between calls, so pixels outside the damage keep their earlier
 * answer while they lie inside the buffer, until clear() empties it.
 */
#include "kit/gtk/DrawnShape.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace kit {

DrawnShape::DrawnShape()
    : m_region(cairo_region_create())
{
}

void DrawnShape::clear()
{
    m_region.reset(cairo_region_create());
}

bool DrawnShape::update(
    cairo_surface_t* buffer, const std::vector<DeviceRect>& damage, const std::optional<Color>& under)
{
    if (!buffer || cairo_surface_status(buffer) != CAIRO_STATUS_SUCCESS || damage.empty())
        return false;
    // Cairo must finish its pending drawing before the pixels are read directly; the mark_dirty
    // call below tells it that they may have changed.
    cairo_surface_flush(buffer);
    const int width = cairo_image_surface_get_width(buffer);
    const int height = cairo_image_surface_get_height(buffer);
    const int stride = cairo_image_surface_get_stride(buffer);
    unsigned char* data = cairo_image_surface_get_data(buffer);
    if (!data)
        return false;
    // The colour below, as 8-bit channels scaled by 255 (the buffer's own rounding).
    const uint32_t belowRed
        = under ? static_cast<uint32_t>(std::lround(std::clamp(under->red, 0.0, 1.0) * 255)) : 0;
    const uint32_t belowGreen
        = under ? static_cast<uint32_t>(std::lround(std::clamp(under->green, 0.0, 1.0) * 255)) : 0;
    const uint32_t belowBlue
        = under ? static_cast<uint32_t>(std::lround(std::clamp(under->blue, 0.0, 1.0) * 255)) : 0;
    // Premultiplied source over an opaque colour, rounded to nearest: for pixel 0x80400000 over
    // red 200, alpha is 128 and rest 127, so red becomes 64 + (200 * 127 + 127) / 255 = 164.
    auto layOver = [&](uint32_t pixel) {
        const uint32_t alpha = pixel >> 24;
        const uint32_t rest = 255 - alpha;
        auto channel = [&](int shift, uint32_t below) {
            const uint32_t value = (pixel >> shift & 0xff) + (below * rest + 127) / 255;
            // A sum above 255 would otherwise carry into the bits of the next channel.
            return std::min<uint32_t>(value, 255) << shift;
        };
        return 0xff000000u | channel(16, belowRed) | channel(8, belowGreen) | channel(0, belowBlue);
    };
    cairo::RegionHandle before(cairo_region_copy(m_region.get()));
    for (const DeviceRect& rect : damage) {
        const int x0 = std::max(0, rect.x);
        const int y0 = std::max(0, rect.y);
        const int x1 = std::min(width, rect.x + rect.width);
        const int y1 = std::min(height, rect.y + rect.height);
        if (x0 >= x1 || y0 >= y1)
            continue;
        const cairo_rectangle_int_t area { x0, y0, x1 - x0, y1 - y0 };
        // Taken out first, so that pixels which have become transparent leave the shape.
        cairo_region_subtract_rectangle(m_region.get(), &area);
        // Each row's runs of drawn pixels; a run that goes on straight down the next rows is one
        // rectangle, so a card is a few rectangles rather than one per row.
        m_runs.clear();
        std::vector<cairo_rectangle_int_t> open;
        std::vector<cairo_rectangle_int_t> row;
        for (int y = y0; y < y1; ++y) {
            auto* pixels = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
            row.clear();
            int x = x0;
            while (x < x1) {
                while (x < x1 && (pixels[x] >> 24) == 0)
                    ++x;
                if (x == x1)
                    break;
                const int start = x;
                // A blended pixel becomes opaque, so an overlapping damage rectangle does not
                // blend it a second time.
                for (; x < x1 && (pixels[x] >> 24) != 0; ++x)
                    if (under && (pixels[x] >> 24) != 0xff)
                        pixels[x] = layOver(pixels[x]);
                row.push_back({ start, y, x - start, 1 });
            }
            // Runs of the row above that this row repeats grow by a row; the others end.
            std::vector<cairo_rectangle_int_t> next;
            size_t i = 0;
            for (const auto& run : row) {
                // Both lists run left to right. With (x 2, width 3) and (x 10, width 4) open and
                // only (x 2, width 3) in this row, the first grows to height 2 and the second is
                // finished by the loop after this one.
                while (i < open.size() && open[i].x < run.x)
                    m_runs.push_back(open[i++]);
                if (i < open.size() && open[i].x == run.x && open[i].width == run.width) {
                    auto grown = open[i++];
                    ++grown.height;
                    next.push_back(grown);
                } else {
                    next.push_back(run);
                }
            }
            while (i < open.size())
                m_runs.push_back(open[i++]);
            open = std::move(next);
        }
        // Runs that reach the last row are still open here.
        m_runs.insert(m_runs.end(), open.begin(), open.end());
        if (!m_runs.empty()) {
            cairo::RegionHandle drawn(
                cairo_region_create_rectangles(m_runs.data(), static_cast<int>(m_runs.size())));
            cairo_region_union(m_region.get(), drawn.get());
        }
    }
    cairo_surface_mark_dirty(buffer);
    // A buffer smaller than before draws nothing where it no longer reaches.
    const cairo_rectangle_int_t whole { 0, 0, width, height };
    cairo_region_intersect_rectangle(m_region.get(), &whole);
    return !cairo_region_equal(before.get(), m_region.get());
}

} // namespace kit
