/*
 * Maps a viewport to device pixels and paints a layer tree through that map.
 */
#include "kit/Renderer.h"

#include "kit/Homography.h"
#include "kit/LayerPainter.h"

#include <cmath>

namespace kit {

void renderLayerTree(cairo_t* cr, const Layer& root, const Rect& viewport, double scale)
{
    if (!cr || !(scale > 0) || !std::isfinite(scale))
        return;
    Rect view = viewport.standardized();
    cairo_save(cr);
    cairo_identity_matrix(cr);
    // Flips y: with maxY 100 and scale 2, y 90 lands on row 20.
    Homography toDevice
        = Homography::fromAffine({ scale, 0, 0, -scale, -view.minX() * scale, view.maxY() * scale });
    detail::Painter(cr).paint(root, toDevice);
    cairo_restore(cr);
}

} // namespace kit
