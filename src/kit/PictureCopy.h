#pragma once

#include "kit/LayerPainter.h"
#include "kit/PictureResample.h"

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
// Over a transparent `fill` that is a copy.
void layOnFill(const PicturePixels& picture, int x, int y, const TargetPixels& target,
    std::span<const PixelBox> boxes, uint32_t fill);

// Every pixel of `boxes` within the target becomes `fill`.
void fillBoxes(const TargetPixels& target, std::span<const PixelBox> boxes, uint32_t fill);

} // namespace kit::detail
