/*
 * Allocates transparent bitmaps and reads single pixels back, as stored words or as plain colours.
 */
#include "kit/Image.h"

#include <algorithm>

namespace kit {

// The pixel count uses the clamped members, so m_width and m_height must stay declared before
// m_pixels.
Image::Image(int width, int height)
    : m_width(std::max(width, 0))
    , m_height(std::max(height, 0))
    , m_pixels(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0u)
{
}

uint32_t Image::pixel(int x, int y) const
{
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return 0;
    return m_pixels[static_cast<size_t>(y) * static_cast<size_t>(m_width) + static_cast<size_t>(x)];
}

Color Image::colorAt(int x, int y) const
{
    uint32_t word = pixel(x, y);
    double alpha = ((word >> 24) & 0xFF) / 255.0;
    if (alpha == 0)
        return Color::clear();
    // Dividing by alpha undoes the premultiplication: 0x80400000 has red 64 under alpha 128, which
    // gives 0.5.
    auto channel = [&](int shift) { return ((word >> shift) & 0xFF) / 255.0 / alpha; };
    return { channel(16), channel(8), channel(0), alpha };
}

} // namespace kit
