#pragma once

#include "kit/Geometry.h"

#include <cairo.h>

namespace kit {

class Layer;

// Draws a layer tree's presented values with Cairo. `cr` must have its user space in device pixels with
// y growing downwards: a fresh context on an image surface, or on a window surface whose device scale
// is set aside (1) while drawing, since offscreen work (shadows, groups, projected layers) is sized in
// pixels. The root
// layer is drawn in its own coordinates: the part `viewport` of them fills the device area from (0, 0)
// to viewport.size × scale, with the viewport's top-left corner at the device origin. The root's own
// position and transform are not used; its opacity, shadow, mask and everything else are.
//
// What is drawn, per layer, back to front: the shadow, the background colour, the contents image, the
// layer's own drawing (shape, gradient or text), the sublayers by z position, the border. Opacity
// composites the whole subtree once and then fades it; masks-to-bounds clips all of it to the rounded
// bounds. A layer whose place on screen has perspective is drawn flat into its own plane and mapped
// through its projected quad.
void renderLayerTree(cairo_t* cr, const Layer& root, const Rect& viewport, double scale);

} // namespace kit
