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
    // Counted in pixels, not by side, so that a wide picture and a tall one need no more than the
    // larger of them.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (pixels.capacity < count) {
        pixels.data.reset();
        pixels.capacity = 0;
        pixels.data.reset(new (std::nothrow) uint32_t[count]);
        if (!pixels.data)
            return nullptr;
        pixels.capacity = count;
    }
    pixels.needed = std::max(pixels.needed, count);
    auto* bytes = reinterpret_cast<unsigned char*>(pixels.data.get());
    std::memset(bytes, 0, count * 4);
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    assert(stride == width * 4);
    cairo_surface_t* surface
        = cairo_image_surface_create_for_data(bytes, CAIRO_FORMAT_ARGB32, width, height, stride);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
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

void ScratchSurfaces::releaseUnused(double now)
{
    if (!m_started) {
        m_started = true;
        m_whileStart = now;
    }
    if (now - m_whileStart < kWhile)
        return;
    m_whileStart = now;
    for (size_t i = m_lent; i < m_pixels.size(); ++i) {
        Pixels& pixels = m_pixels[i];
        // Borrowed again at the size needed, if it is.
        if (2 * pixels.needed < pixels.capacity)
            pixels = Pixels {};
        pixels.needed = 0;
    }
    while (m_pixels.size() > m_lent && !m_pixels.back().data)
        m_pixels.pop_back();
}

size_t ScratchSurfaces::bytes() const
{
    size_t total = 0;
    for (const Pixels& pixels : m_pixels)
        total += pixels.capacity * 4;
    return total;
}

} // namespace kit::detail
