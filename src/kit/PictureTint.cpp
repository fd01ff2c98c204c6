/*
 * Recolours an ARGB32 image surface in place through a 256-entry table indexed by alpha, with
 * tintOf() packing a Color into the form the table is built from.
 */
#include "kit/PictureTint.h"

#include "kit/PixelOver.h"

namespace kit::detail {

void tintPicture(cairo_surface_t* picture, uint32_t rgb)
{
    if (cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32)
        return;
    // Pending cairo drawing must reach memory before the pixels are read.
    cairo_surface_flush(picture);
    uint8_t* data = cairo_image_surface_get_data(picture);
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    if (!data)
        return;
    const uint32_t red = (rgb >> 16) & 0xff, green = (rgb >> 8) & 0xff, blue = rgb & 0xff;
    // The colours of the few alphas a stroke's antialiased edge holds, worked out once each.
    uint32_t byAlpha[256];
    // Premultiplied: red 255 at alpha 128 is stored as 128, and alpha 0 gives 0.
    for (uint32_t a = 0; a < 256; ++a)
        byAlpha[a]
            = (a << 24) | (multiplied(red, a) << 16) | (multiplied(green, a) << 8) | multiplied(blue, a);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        // Only the old alpha is read, so repeated tints accumulate no rounding.
        for (int x = 0; x < width; ++x)
            row[x] = byAlpha[row[x] >> 24];
    }
    cairo_surface_mark_dirty(picture);
}

uint32_t tintOf(const Color& colour)
{
    // Channels are clamped to 0..1 first; 0.5 becomes 32768 >> 8 = 128.
    return (fadeOf(colour.red) << 16) | (fadeOf(colour.green) << 8) | fadeOf(colour.blue);
}

} // namespace kit::detail
