#pragma once

#include "kit/AffineTransform.h"
#include "kit/LayerPainter.h"

#include <cairo.h>

#include <functional>
#include <vector>

namespace kit::detail {

struct OutlineCoverage;

// Lays a kept picture (an ARGB32 image covering the device pixels of `box`) on `cr`, moved by `relative`
// in the context's user space, at `opacity`, within the context's clip; with `parts` (device pixels of
// the picture's own place), only where they land, the rest of the picture being transparent. With
// `coverage`, only through it (our kernel), or through the clip `clip` sets where the kernel cannot lay
// the picture. `landing` is storage kept between calls.
void layPicture(cairo_t* cr, cairo_surface_t* picture, const PixelBox& box, const AffineTransform& relative,
    double opacity, const std::vector<PixelBox>& parts, const OutlineCoverage* coverage,
    const std::function<void(cairo_t*)>* clip, std::vector<PixelBox>& landing);

} // namespace kit::detail
