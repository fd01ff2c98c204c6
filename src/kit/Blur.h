#pragma once

#include <cstdint>

namespace kit {

// Blurs an 8-bit alpha plane in place with three box passes in each direction, which together come
// within a few percent of a Gaussian of standard deviation `sigma` pixels. Coverage outside the plane
// counts as 0, so callers leave a margin of about 3·sigma around what they blur. The total alpha is
// kept apart from what spreads past the edges.
void blurAlpha(uint8_t* data, int width, int height, int stride, double sigma);

// How far past the edge of an opaque source its blur of `sigma` still shows once laid at `alpha` (0 to
// 1), in the units of `sigma`: where the tail of the Gaussian, and of the boxes that stand in for it,
// falls under half a level of 8-bit colour. No pixel beyond is changed.
double blurInkReach(double sigma, double alpha);

} // namespace kit
