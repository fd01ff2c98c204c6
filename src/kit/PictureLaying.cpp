#include "kit/PictureLaying.h"

#include "kit/CairoHandles.h"
#include "kit/PictureResample.h"
#include "kit/PlacementHold.h"

#include <cmath>

namespace kit::detail {

void layPicture(cairo_t* cr, cairo_surface_t* picture, const PixelBox& box, const AffineTransform& relative,
    double opacity, const std::vector<PixelBox>& parts, const OutlineCoverage* coverage,
    const std::function<void(cairo_t*)>* clip, std::vector<PixelBox>& landing)
{
    // Where the picture may land, as boxes that share no pixel (a pixel laid twice would darken).
    landing.clear();
    if (parts.empty()) {
        landing.push_back(
            pixelBox(relative.apply(Rect(box.x0, box.y0, box.width(), box.height()))).inflated(1));
    } else {
        // Only where the parts land: the rest of the picture is transparent.
        cairo::RegionHandle region(cairo_region_create());
        for (const PixelBox& part : parts) {
            const PixelBox target
                = pixelBox(relative.apply(Rect(part.x0, part.y0, part.width(), part.height()))).inflated(1);
            const cairo_rectangle_int_t rect { target.x0, target.y0, target.width(), target.height() };
            cairo_region_union_rectangle(region.get(), &rect);
        }
        for (int i = 0, count = cairo_region_num_rectangles(region.get()); i < count; ++i) {
            cairo_rectangle_int_t rect;
            cairo_region_get_rectangle(region.get(), i, &rect);
            landing.push_back({ rect.x, rect.y, rect.x + rect.width, rect.y + rect.height });
        }
        if (landing.empty())
            return;
    }
    // Onto an image our kernels lay it, moved by whole pixels or resampled, within the context's clip
    // and those boxes at once: through cairo the boxes would become a clip, read back by our kernels
    // or laid by pixman, at several times the cost for the few thousand pixels of most pictures.
    if (resampleOnto(cr, picture, box.x0, box.y0, relative, opacity, coverage, landing))
        return;
    cairo_save(cr);
    for (const PixelBox& target : landing)
        cairo_rectangle(cr, target.x0, target.y0, target.width(), target.height());
    cairo_clip(cr);
    // Where the kernels could not lay it through a rounded outline, they cannot here either: cairo
    // lays it within the outline's clip.
    if (coverage && clip)
        (*clip)(cr);
    // A context whose user space lies a fraction of a pixel off its image could not take the boxes,
    // but its clip may still be whole pixels there: resampling onto an image is ours, as pixman's
    // general bilinear path costs twice as much upright, and several times as much turned.
    if (!coverage && !isWholeTranslation(relative)
        && resampleOnto(cr, picture, box.x0, box.y0, relative, opacity)) {
        cairo_restore(cr);
        return;
    }
    if (isWholeTranslation(relative)) {
        cairo_set_source_surface(
            cr, picture, box.x0 + std::round(relative.tx), box.y0 + std::round(relative.ty));
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    } else {
        cairo_matrix_t matrix;
        cairo_matrix_init(&matrix, relative.a, relative.b, relative.c, relative.d, relative.tx, relative.ty);
        cairo_transform(cr, &matrix);
        cairo_set_source_surface(cr, picture, box.x0, box.y0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    }
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
}

} // namespace kit::detail
