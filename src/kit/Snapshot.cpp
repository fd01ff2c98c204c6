/*
 * Renders a layer tree into a new image and writes images as PNG files, both through Cairo
 * surfaces that wrap the image's own pixels without a copy. Sizes are checked before anything is
 * allocated, and Cairo's status becomes a RenderError. renderToPNG() chains the two steps and
 * passes on the first error.
 */
#include "kit/Snapshot.h"

#include "kit/CairoHandles.h"
#include "kit/Layer.h"
#include "kit/Renderer.h"

#include <cairo.h>

#include <cmath>
#include <cstring>

namespace kit {

namespace {

// Larger images are refused rather than allocated.
constexpr double kMaxImageSide = 16384;

} // namespace

core::Expected<Image, RenderError> renderToImage(const Layer& root, Size size, double scale)
{
    // Written as a negated comparison so that NaN is refused too.
    if (!(scale > 0) || !std::isfinite(scale))
        return std::unexpected(RenderError { "scale must be a positive number" });
    // Rounding up keeps a partly covered last pixel: 33.4 points at scale 1.5 make 50.1, so 51
    // pixels.
    double width = std::ceil(std::abs(size.width) * scale);
    double height = std::ceil(std::abs(size.height) * scale);
    // This must come before the casts to int, which are undefined for values out of range. NaN
    // passes both size comparisons, hence the finite tests.
    if (!std::isfinite(width) || !std::isfinite(height) || width > kMaxImageSide || height > kMaxImageSide)
        return std::unexpected(RenderError { "image too large" });
    Image image(static_cast<int>(width), static_cast<int>(height));
    // A zero size is a success with an empty image here, but writePNG() refuses it, so
    // renderToPNG() fails for it.
    if (image.isEmpty())
        return image;

    cairo::SurfaceHandle surface(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels()),
            CAIRO_FORMAT_ARGB32, image.width(), image.height(), image.width() * 4));
    // Cairo reports failure through a surface in an error state, not a null pointer.
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return std::unexpected(RenderError { cairo_status_to_string(cairo_surface_status(surface.get())) });
    cairo::ContextHandle cr(cairo_create(surface.get()));
    Rect bounds = root.bounds().standardized();
    // The root's bounds give only the origin; the extent comes from the size passed in.
    renderLayerTree(
        cr.get(), root, { bounds.origin, { std::abs(size.width), std::abs(size.height) } }, scale);
    // The status has to be read before the context is released, and the flush completes the
    // drawing into the image's pixels.
    cairo_status_t status = cairo_status(cr.get());
    cr.reset();
    cairo_surface_flush(surface.get());
    if (status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(RenderError { cairo_status_to_string(status) });
    return image;
}

core::Expected<void, RenderError> writePNG(const Image& image, const std::filesystem::path& path)
{
    if (image.isEmpty())
        return std::unexpected(RenderError { "empty image" });
    // Cairo takes a mutable pointer, but writing a PNG only reads the pixels.
    cairo::SurfaceHandle surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image.pixels())), CAIRO_FORMAT_ARGB32,
        image.width(), image.height(), image.width() * 4));
    cairo_status_t status = cairo_surface_status(surface.get());
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_write_to_png(surface.get(), path.c_str());
    if (status != CAIRO_STATUS_SUCCESS)
        return std::unexpected(RenderError { path.string() + ": " + cairo_status_to_string(status) });
    return {};
}

core::Expected<void, RenderError> renderToPNG(
    const Layer& root, Size size, double scale, const std::filesystem::path& path)
{
    auto image = renderToImage(root, size, scale);
    if (!image)
        return std::unexpected(image.error());
    return writePNG(*image, path);
}

} // namespace kit
