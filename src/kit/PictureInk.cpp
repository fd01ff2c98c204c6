#include "kit/PictureInk.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace kit::detail {

namespace {

// Cutting a picture costs a copy of what is kept; below this share of its pixels it is not worth one.
constexpr double kWorthCutting = 0.04;

uint64_t eightAt(const unsigned char* p)
{
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

uint32_t pixelAt(const unsigned char* row, int x)
{
    uint32_t v;
    std::memcpy(&v, row + static_cast<size_t>(x) * 4, sizeof v);
    return v;
}

void freePixels(void* pixels)
{
    std::free(pixels);
}

// An ARGB32 image whose pixels are left as they are made (not cleared), for a caller that writes every
// one of them; null when none can be made.
cairo::SurfaceHandle unclearedImage(int width, int height)
{
    static const cairo_user_data_key_t pixelsKey {};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    if (stride <= 0 || height <= 0)
        return {};
    void* pixels = std::malloc(static_cast<size_t>(stride) * static_cast<size_t>(height));
    if (!pixels)
        return {};
    cairo::SurfaceHandle image(cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(image.get()) != CAIRO_STATUS_SUCCESS
        || cairo_surface_set_user_data(image.get(), &pixelsKey, pixels, freePixels) != CAIRO_STATUS_SUCCESS) {
        image.reset();
        std::free(pixels);
        return {};
    }
    return image;
}

} // namespace

PixelBox inkBox(cairo_surface_t* picture)
{
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    if (!data || width <= 0 || height <= 0)
        return {};
    PixelBox ink { width, height, 0, 0 };
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = data + static_cast<size_t>(y) * stride;
        // Premultiplied: a pixel that draws nothing is all zero. Most of a picture's margin is, so it
        // is passed over four pixels at a time.
        int first = 0;
        while (first + 4 <= width && (eightAt(row + 4 * first) | eightAt(row + 4 * first + 8)) == 0)
            first += 4;
        while (first < width && pixelAt(row, first) == 0)
            ++first;
        if (first == width)
            continue;
        int end = width;
        while (end - 4 > first && (eightAt(row + 4 * (end - 4)) | eightAt(row + 4 * (end - 2))) == 0)
            end -= 4;
        while (pixelAt(row, end - 1) == 0)
            --end;
        ink.x0 = std::min(ink.x0, first);
        ink.x1 = std::max(ink.x1, end);
        ink.y0 = std::min(ink.y0, y);
        ink.y1 = y + 1;
    }
    return ink.isEmpty() ? PixelBox {} : ink;
}

cairo::SurfaceHandle croppedToInk(cairo::SurfaceHandle picture, PixelBox& box)
{
    if (!picture || cairo_surface_get_type(picture.get()) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(picture.get()) != CAIRO_FORMAT_ARGB32)
        return picture;
    const PixelBox ink = inkBox(picture.get());
    const int64_t whole = int64_t(cairo_image_surface_get_width(picture.get()))
        * cairo_image_surface_get_height(picture.get());
    // An empty picture stays as it is: it composites nothing either way.
    if (ink.isEmpty() || static_cast<double>(whole - ink.area()) < kWorthCutting * static_cast<double>(whole))
        return picture;
    // Every pixel of the cut is copied over: clearing it first would only be undone.
    cairo::SurfaceHandle cut = unclearedImage(ink.width(), ink.height());
    if (!cut)
        return picture;
    cairo_surface_flush(cut.get());
    const int fromStride = cairo_image_surface_get_stride(picture.get());
    const int toStride = cairo_image_surface_get_stride(cut.get());
    const unsigned char* from = cairo_image_surface_get_data(picture.get());
    unsigned char* to = cairo_image_surface_get_data(cut.get());
    for (int y = 0; y < ink.height(); ++y) {
        std::memcpy(to + static_cast<size_t>(y) * toStride,
            from + static_cast<size_t>(ink.y0 + y) * fromStride + static_cast<size_t>(ink.x0) * 4,
            static_cast<size_t>(ink.width()) * 4);
    }
    cairo_surface_mark_dirty(cut.get());
    box = { box.x0 + ink.x0, box.y0 + ink.y0, box.x0 + ink.x1, box.y0 + ink.y1 };
    return cut;
}

} // namespace kit::detail
