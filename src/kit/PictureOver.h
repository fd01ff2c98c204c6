#pragma once

#include "kit/PictureResample.h"

#include <cstdint>
#include <span>

namespace kit::detail {

// resampleOver() for a picture moved by whole pixels only (its pixel (0, 0) on the target's (x, y)),
// faded by `alpha` (0-255): every sample there weighs one source pixel alone, so the pixels are laid
// OVER as they are, without blending rows and columns first. The same pixels as the blending kernels
// lay, at a fraction of their work: the parts of a rig root kept in place and what changed in it,
// drawn apart, are laid this way through the root's outline at every frame. `kernel` is one the
// processor runs.
void overWholePixels(const PicturePixels& picture, const TargetPixels& target, int x, int y, uint32_t alpha,
    std::span<const PixelBox> boxes, ResampleKernel kernel, PlacedCoverage coverage);

} // namespace kit::detail
