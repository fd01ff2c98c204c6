#pragma once

#include "kit/LayerPainter.h"
#include "kit/PictureResample.h"

#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace kit::detail {

// A region about to be repainted is first cleared (to transparent, or to an opaque backdrop) and
// then has its first kept picture laid OVER it: two passes over the same pixels, the second reading
// back what the first wrote. These lay both at once.
//
// Every pixel of `boxes` (target pixels; outside the target nothing is touched) becomes `fill`, or,
// where `picture` lies (its top-left pixel on the target's (x, y)), the picture's pixel OVER `fill`
// with pixman's rounding: exactly what clearing to `fill` and then compositing the picture leaves.
// Over a transparent `fill` that is a copy, and so is an `opaque` picture's (a flattened one's) over any.
// With `parts` (target pixels), the picture is transparent outside them: only there is it read, and
// elsewhere the boxes are only filled.
void layOnFill(const PicturePixels& picture, int x, int y, const TargetPixels& target,
    std::span<const PixelBox> boxes, uint32_t fill, std::span<const PixelBox> parts = {},
    bool opaque = false);

// `picture` (an ARGB32 image) laid OVER an opaque `fill` once, for a picture laid on the same backdrop
// frame after frame: that copy, all opaque, is then laid instead, and costs a copy. Kept with the
// picture (it goes when the picture goes) from the second time it is asked for with the same fill; null
// before, or when it cannot be made.
cairo_surface_t* flattenedOnto(cairo_surface_t* picture, uint32_t fill);
// The bytes of such a copy kept with `picture`.
size_t flattenedBytes(cairo_surface_t* picture);

// Every pixel of `boxes` within the target becomes `fill`.
void fillBoxes(const TargetPixels& target, std::span<const PixelBox> boxes, uint32_t fill);

} // namespace kit::detail
