/*
 * Lends zeroed ARGB32 surfaces over pixel buffers that are kept between uses. The buffers form a
 * stack: m_lent is both the number out and the index of the next to lend, so surfaces must come
 * back in reverse order of borrowing. A buffer that no borrow touches between two calls of
 * releaseUnused() is freed by the second.
 */
#include "kit/ScratchSurfaces.h"

#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>

namespace kit::detail {

namespace {

// No scratch grows past what a kept picture may be.
constexpr int kMaximumSide = 4096;

} // namespace

ScratchSurfaces::~ScratchSurfaces()
{
    assert(m_lent == 0);
}

cairo_surface_t* ScratchSurfaces::borrow(int width, int height)
{
    if (width <= 0 || height <= 0 || width > kMaximumSide || height > kMaximumSide)
        return nullptr;
    if (m_pixels.size() <= m_lent)
        m_pixels.resize(m_lent + 1);
    Pixels& pixels = m_pixels[m_lent];
    if (pixels.width < width || pixels.height < height) {
        // Grown to hold both, so that parts of changing sizes do not allocate by turns.
        const int newWidth = std::max(pixels.width, width);
        const int newHeight = std::max(pixels.height, height);
        pixels.data.reset(
            new (std::nothrow) uint32_t[static_cast<size_t>(newWidth) * static_cast<size_t>(newHeight)]);
        // The old array is already gone, so zero sizes make the next borrow allocate again.
        if (!pixels.data) {
            pixels.width = pixels.height = 0;
            return nullptr;
        }
        pixels.width = newWidth;
        pixels.height = newHeight;
    }
    // Rows are spaced by the buffer's width, not the requested one: 50 pixels from a 100-wide
    // buffer clear 200 bytes of each 400-byte row.
    const int stride = pixels.width * 4;
    auto* bytes = reinterpret_cast<unsigned char*>(pixels.data.get());
    for (int y = 0; y < height; ++y)
        std::memset(
            bytes + static_cast<size_t>(y) * static_cast<size_t>(stride), 0, static_cast<size_t>(width) * 4);
    cairo_surface_t* surface
        = cairo_image_surface_create_for_data(bytes, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    pixels.used = true;
    ++m_lent;
    return surface;
}

void ScratchSurfaces::giveBack(cairo_surface_t* surface)
{
    if (!surface)
        return;
    assert(m_lent > 0);
    // Cairo may still hold a reference (a pattern not yet released); the pixels must outlive it.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (m_lent > 0)
        --m_lent;
}

void ScratchSurfaces::releaseUnused()
{
    // Lent buffers are skipped; an idle one used since the last call only loses its mark and
    // survives until the next.
    for (size_t i = m_lent; i < m_pixels.size(); ++i) {
        Pixels& pixels = m_pixels[i];
        if (!pixels.used)
            pixels = Pixels {};
        pixels.used = false;
    }
    // Entries are found by position, so only empty ones at the end can be removed.
    while (m_pixels.size() > m_lent && !m_pixels.back().data)
        m_pixels.pop_back();
}

size_t ScratchSurfaces::bytes() const
{
    size_t total = 0;
    for (const Pixels& pixels : m_pixels)
        total += static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height) * 4;
    return total;
}

} // namespace kit::detail
