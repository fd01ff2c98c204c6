#pragma once

#include <cairo.h>

namespace kit {

class TextLayer;

// Draws a text layer's presented text on `cr`, whose current matrix maps the layer's own coordinates
// (y up) to the device. The text starts at the top of the bounds and is clipped to them.
void paintText(cairo_t* cr, const TextLayer& layer);

// The layout a text layer keeps between frames (none before it is first drawn), to tell in tests
// whether it was kept or made anew.
const void* keptTextLayout(const TextLayer& layer);

} // namespace kit
