#pragma once

#include "kit/CairoHandles.h"

#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace test {

// Bytes from a linear congruential generator: the same for the same seed.
class RandomBytes {
public:
    explicit RandomBytes(uint32_t seed)
        : m_state(seed)
    {
    }
    uint32_t next()
    {
        m_state = m_state * 1664525u + 1013904223u;
        return m_state >> 24;
    }

private:
    uint32_t m_state;
};

// An ARGB32 image whose pixels `pixelAt(x, y)` gives, row by row from the top.
template <typename PixelAt> kit::cairo::SurfaceHandle pixelsMadeBy(int width, int height, PixelAt&& pixelAt)
{
    kit::cairo::SurfaceHandle surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    cairo_surface_flush(surface.get());
    unsigned char* data = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t pixel = pixelAt(x, y);
            std::memcpy(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(surface.get());
    return surface;
}

// Premultiplied ARGB32 pixels of every alpha and colour, with opaque patches, so that a wrong blend
// shows wherever it lands; the same for the same seed.
inline kit::cairo::SurfaceHandle noisePixels(int width, int height, uint32_t seed)
{
    RandomBytes random(seed);
    return pixelsMadeBy(width, height, [&](int x, int y) {
        const uint32_t a = (x / 7 + y / 5) % 3 == 0 ? 255 : random.next();
        const uint32_t r = random.next() * a / 255, g = random.next() * a / 255, b = random.next() * a / 255;
        return (a << 24) | (r << 16) | (g << 8) | b;
    });
}

// The largest difference of one channel between two ARGB32 images of one size.
inline int maxChannelDifference(cairo_surface_t* one, cairo_surface_t* other)
{
    cairo_surface_flush(one);
    cairo_surface_flush(other);
    const int width = cairo_image_surface_get_width(one);
    int worst = 0;
    for (int y = 0; y < cairo_image_surface_get_height(one); ++y) {
        const unsigned char* a = cairo_image_surface_get_data(one) + y * cairo_image_surface_get_stride(one);
        const unsigned char* b
            = cairo_image_surface_get_data(other) + y * cairo_image_surface_get_stride(other);
        for (int i = 0; i < width * 4; ++i)
            worst = std::max(worst, std::abs(int(a[i]) - int(b[i])));
    }
    return worst;
}

// A rounded rectangle with circular corners, as a path on `cr`.
inline void roundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r)
{
    constexpr double half = 1.5707963267948966;
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -half, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, half);
    cairo_arc(cr, x + r, y + h - r, r, half, 2 * half);
    cairo_arc(cr, x + r, y + r, r, 2 * half, 3 * half);
    cairo_close_path(cr);
}

} // namespace test
