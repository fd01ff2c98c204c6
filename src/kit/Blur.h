#pragma once

#include <cstdint>

namespace kit {

// Blurs an 8-bit alpha plane in place with three box passes in each direction, which together come
// within a few percent of a Gaussian of standard deviation `sigma` pixels. Coverage outside the plane
// counts as 0, so callers leave a margin of about 3·sigma around what they blur. The total alpha is
// kept apart from what spreads past the edges.
void blurAlpha(uint8_t* data, int width, int height, int stride, double sigma);

} // namespace kit
