#pragma once

#include "kit/AffineTransform.h"
#include "kit/PictureResample.h"

#include <cstdint>
#include <span>

namespace kit::detail {

// Whether resampleTurnedOver() lays a picture under `place`: neither it nor its inverse stretches by more
// than 64, and the picture's coordinates fit pixman's 16.16 fixed point.
bool isTurnedPlaceable(const AffineTransform& place, int pictureWidth, int pictureHeight);

// resampleOver() for any placement: picture point p (top-left corner of pixel 0 at 0) lands at
// place.apply(p) in the target's pixels, turned, sheared or mirrored. The same bilinear samples as
// pixman's affine path, each from the four picture pixels around it with 7-bit weights and the same
// truncation, stepped along a target row in 16.16 fixed point as pixman steps; only the pixels of each row
// whose sample reaches the picture are visited. The SSE2 kernel is the portable one here.
void resampleTurnedOver(const PicturePixels& picture, const TargetPixels& target,
    const AffineTransform& place, double opacity, std::span<const PixelBox> boxes,
    ResampleKernel kernel = ResampleKernel::automatic, PlacedCoverage coverage = {});

} // namespace kit::detail
