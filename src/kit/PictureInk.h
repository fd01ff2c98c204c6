#pragma once

#include "kit/CairoHandles.h"
#include "kit/LayerPainter.h"

namespace kit::detail {

// The pixels of an ARGB32 picture that are not fully transparent, relative to its top-left corner
// (empty when none is).
PixelBox inkBox(cairo_surface_t* picture);

// A kept picture cut down to the pixels it draws: a picture's box is found from what its layers may
// reach, and a soft shadow's blur reaches further than its 8-bit alpha shows, so a card's picture has a
// band of fully transparent pixels all round that would otherwise be resampled and composited at every
// frame it moves. `picture` covers `box` on the device; returns the picture cut to its ink and sets
// `box` to what that covers, or returns it whole when cutting would save little.
cairo::SurfaceHandle croppedToInk(cairo::SurfaceHandle picture, PixelBox& box);

} // namespace kit::detail
