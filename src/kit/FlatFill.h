#pragma once

#include "kit/Color.h"
#include "kit/PictureResample.h"

#include <cairo.h>

#include <cstdint>
#include <optional>
#include <span>

namespace kit {
class Layer;
}

namespace kit::detail {

// A layer that draws nothing but one colour over its rounded bounds (a veil, a plate) is laid as that
// colour through its outline's coverage, not from a picture resampled at every move: a translucent veil
// over a breathing card was a second resampling of the card's whole face.
//
// The colour such a layer fills with at `opacity`, premultiplied ARGB32 as cairo fills with it; none for
// a layer that draws anything else (contents, a border, a shadow, a mask, sublayers, a shape).
std::optional<uint32_t> flatFillOf(const Layer& layer, double opacity);
// `colour` at `opacity`, premultiplied ARGB32 as cairo fills with it.
uint32_t solidPixelOf(const Color& colour, double opacity);

// Lays `colour` (premultiplied ARGB32) OVER `target` within `boxes` (target pixels; outside the target
// nothing is touched) and within `coverage`, as cairo fills a path whose antialiased coverage that is.
void fillOver(const TargetPixels& target, uint32_t colour, std::span<const PixelBox> boxes,
    PlacedCoverage coverage, ResampleKernel kernel = ResampleKernel::automatic);

// Lays `colour` OVER every pixel of `boxes` (target pixels; outside the target nothing is touched), as
// cairo fills a path that covers them wholly.
void fillOverBoxes(const TargetPixels& target, uint32_t colour, std::span<const PixelBox> boxes,
    ResampleKernel kernel = ResampleKernel::automatic);

// fillOver() for a cairo context, within its clip and `coverage` (in the context's user space); false,
// with nothing drawn, when cairo must do it (see contextPixels()).
bool fillOnto(cairo_t* cr, uint32_t colour, const OutlineCoverage& coverage);

} // namespace kit::detail
