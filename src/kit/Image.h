#pragma once

#include "kit/Color.h"

#include <cstdint>
#include <vector>

namespace kit {

// A bitmap in device pixels: rows from the top, each pixel a premultiplied 0xAARRGGBB word (the layout
// Cairo calls ARGB32). Layers show images as their contents; the renderer produces them.
class Image {
public:
    Image() = default;
    // A fully transparent image; negative sizes count as 0.
    Image(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    bool isEmpty() const { return m_width == 0 || m_height == 0; }

    uint32_t* pixels() { return m_pixels.data(); }
    const uint32_t* pixels() const { return m_pixels.data(); }
    // The premultiplied word at column x, row y counted from the top; 0 outside the image.
    uint32_t pixel(int x, int y) const;
    // The same pixel as an unpremultiplied colour.
    Color colorAt(int x, int y) const;

    // The same size and the same pixels.
    bool operator==(const Image&) const = default;

private:
    int m_width { 0 };
    int m_height { 0 };
    std::vector<uint32_t> m_pixels;
};

} // namespace kit
