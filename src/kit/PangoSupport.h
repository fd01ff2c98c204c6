#pragma once

#include "kit/Font.h"
#include "kit/TextStyle.h"

#include <pango/pangocairo.h>

#include <memory>
#include <optional>

namespace kit::pango {

// Shared set-up of the kit's Pango layouts. Every layout, measured or drawn, is made in one context
// (textContext()): the same faces, no hinting, unrounded glyph positions, in points whatever the device
// scale or the transform it is drawn under, so that what is measured is exactly what is drawn.

struct GObjectRelease {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
struct FontDescriptionRelease {
    void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct AttrListRelease {
    void operator()(PangoAttrList* list) const { pango_attr_list_unref(list); }
};
struct LayoutIterRelease {
    void operator()(PangoLayoutIter* iterator) const { pango_layout_iter_free(iterator); }
};
struct FontMetricsRelease {
    void operator()(PangoFontMetrics* metrics) const { pango_font_metrics_unref(metrics); }
};
using LayoutHandle = std::unique_ptr<PangoLayout, GObjectRelease>;
using ContextHandle = std::unique_ptr<PangoContext, GObjectRelease>;
using FontDescriptionHandle = std::unique_ptr<PangoFontDescription, FontDescriptionRelease>;
using AttrListHandle = std::unique_ptr<PangoAttrList, AttrListRelease>;
using LayoutIterHandle = std::unique_ptr<PangoLayoutIter, LayoutIterRelease>;
using FontMetricsHandle = std::unique_ptr<PangoFontMetrics, FontMetricsRelease>;

// A description of the font at its size (clamped to what Pango can lay out).
FontDescriptionHandle fontDescription(const Font& font);
// The context of every layout of the kit, one per thread, with the identity as its matrix. A layout
// laid out through the context of a Cairo drawing would follow that drawing's transform: Pango sets
// text under a transform that squeezes it (a view springing open) narrower or wider than at rest, so a
// label sized to its measure would be drawn moved or cut. Laid out here and drawn with
// pango_cairo_show_layout(), a text keeps its measure and the glyphs are still rendered at the
// drawing's own resolution.
PangoContext* textContext();

// Applies a text block's paragraph settings to a layout: alignment, wrapping at `width` (none: one
// unbounded line per paragraph), truncation and the line limit (or, with none, the lines that fit in
// `height`).
void applyParagraph(
    PangoLayout* layout, const TextStyle& style, std::optional<double> width, std::optional<double> height);

// The laid-out size in points, counting only the first `maximumLines` lines when a limit is set.
struct LayoutExtent {
    double width { 0 };
    double height { 0 };
};
LayoutExtent layoutExtent(PangoLayout* layout, int maximumLines);

} // namespace kit::pango
