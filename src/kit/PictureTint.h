#pragma once

#include "kit/Color.h"

#include <cairo.h>

#include <cstdint>

namespace kit::detail {

// Gives a picture drawn in one opaque colour (an outline stroked, a shape filled: premultiplied, every
// pixel that colour at its own alpha) another opaque colour, `rgb` (0xRRGGBB), in place: each pixel's
// colour becomes `rgb` at that pixel's alpha, rounded as pixman rounds a solid colour through a mask,
// so the picture is byte for byte what drawing the same shape in `rgb` makes. A border whose colour
// pulses at every frame is thus drawn once and only coloured afresh.
void tintPicture(cairo_surface_t* picture, uint32_t rgb);
// A colour's channels as 0xRRGGBB, each as cairo hands it to pixman: what tintPicture() takes for it.
uint32_t tintOf(const Color& colour);

} // namespace kit::detail
