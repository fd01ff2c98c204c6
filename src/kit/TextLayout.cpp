#include "kit/TextLayout.h"

#include "kit/TextLayer.h"
#include "kit/TextPainter.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace kit {

namespace {

struct GObjectRelease {
    void operator()(gpointer object) const
    {
        if (object)
            g_object_unref(object);
    }
};
using LayoutHandle = std::unique_ptr<PangoLayout, GObjectRelease>;
using ContextHandle = std::unique_ptr<PangoContext, GObjectRelease>;

// Text is laid out in points without hinting and without rounding glyph positions, so a measured size
// holds at every scale factor the renderer draws at.
const cairo_font_options_t* fontOptions()
{
    static cairo_font_options_t* options = [] {
        cairo_font_options_t* created = cairo_font_options_create();
        cairo_font_options_set_antialias(created, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(created, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(created, CAIRO_HINT_METRICS_OFF);
        return created;
    }();
    return options;
}

void prepareContext(PangoContext* context)
{
    pango_cairo_context_set_font_options(context, fontOptions());
    pango_context_set_round_glyph_positions(context, FALSE);
}

PangoContext* measuringContext()
{
    thread_local ContextHandle context = [] {
        ContextHandle created(pango_font_map_create_context(pango_cairo_font_map_get_default()));
        prepareContext(created.get());
        return created;
    }();
    return context.get();
}

// Outside text may hold any bytes; Pango needs valid UTF-8.
std::string validUTF8(std::string_view text)
{
    if (g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr))
        return std::string(text);
    gchar* repaired = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    std::string result(repaired);
    g_free(repaired);
    return result;
}

PangoWeight pangoWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight:
        return PANGO_WEIGHT_ULTRALIGHT;
    case FontWeight::thin:
        return PANGO_WEIGHT_THIN;
    case FontWeight::light:
        return PANGO_WEIGHT_LIGHT;
    case FontWeight::regular:
        return PANGO_WEIGHT_NORMAL;
    case FontWeight::medium:
        return PANGO_WEIGHT_MEDIUM;
    case FontWeight::semibold:
        return PANGO_WEIGHT_SEMIBOLD;
    case FontWeight::bold:
        return PANGO_WEIGHT_BOLD;
    case FontWeight::heavy:
        return PANGO_WEIGHT_ULTRABOLD;
    case FontWeight::black:
        return PANGO_WEIGHT_HEAVY;
    }
    return PANGO_WEIGHT_NORMAL;
}

const char* familyFor(FontDesign design)
{
    // No rounded face ships with the system fonts, so the rounded design uses the system face.
    return design == FontDesign::monospaced ? "DejaVu Sans Mono,Noto Sans Mono,monospace" : "Noto Sans";
}

struct Geometry {
    // Width to wrap or truncate at, in points; none lays every paragraph out on one unbounded line.
    std::optional<double> width;
    // Height available for whole lines, used for truncation when no line count is given.
    std::optional<double> height;
};

void configure(PangoLayout* layout, const std::string& text, const TextStyle& style, double fontSize,
    const Geometry& geometry)
{
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));

    PangoFontDescription* description = pango_font_description_new();
    pango_font_description_set_family(description, familyFor(style.font.design));
    pango_font_description_set_weight(description, pangoWeight(style.font.weight));
    double size = std::isfinite(fontSize) ? std::clamp(fontSize, 0.5, 4096.0) : 13.0;
    pango_font_description_set_absolute_size(description, size * PANGO_SCALE);
    pango_layout_set_font_description(layout, description);
    pango_font_description_free(description);

    PangoAttrList* attributes = pango_attr_list_new();
    if (style.font.monospacedDigits)
        pango_attr_list_insert(attributes, pango_attr_font_features_new("tnum 1"));
    pango_layout_set_attributes(layout, attributes);
    pango_attr_list_unref(attributes);

    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    if (style.alignment == TextAlignment::center)
        alignment = PANGO_ALIGN_CENTER;
    else if (style.alignment == TextAlignment::right)
        alignment = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, alignment);
    pango_layout_set_auto_dir(layout, style.alignment == TextAlignment::natural);
    pango_layout_set_justify(layout, style.alignment == TextAlignment::justified);

    bool bounded = geometry.width && *geometry.width > 0
        && (style.wrapped || style.truncation != TruncationMode::none);
    if (bounded)
        pango_layout_set_width(layout, static_cast<int>(std::min(*geometry.width, 1e6) * PANGO_SCALE));
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);

    PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
    switch (style.truncation) {
    case TruncationMode::none:
        break;
    case TruncationMode::start:
        ellipsize = PANGO_ELLIPSIZE_START;
        break;
    case TruncationMode::middle:
        ellipsize = PANGO_ELLIPSIZE_MIDDLE;
        break;
    case TruncationMode::end:
        ellipsize = PANGO_ELLIPSIZE_END;
        break;
    }
    pango_layout_set_ellipsize(layout, bounded ? ellipsize : PANGO_ELLIPSIZE_NONE);
    if (bounded && style.wrapped && ellipsize != PANGO_ELLIPSIZE_NONE) {
        if (style.maximumLines > 0)
            pango_layout_set_height(layout, -style.maximumLines);
        else if (geometry.height && *geometry.height > 0)
            pango_layout_set_height(layout, static_cast<int>(std::min(*geometry.height, 1e6) * PANGO_SCALE));
    } else if (bounded && !style.wrapped) {
        // One line per paragraph, truncated.
        pango_layout_set_height(layout, -1);
    }
}

// The laid-out size in points, counting only the first `maximumLines` lines when a limit is set.
Size layoutSize(PangoLayout* layout, int maximumLines)
{
    int lineCount = pango_layout_get_line_count(layout);
    int shown = maximumLines > 0 ? std::min(lineCount, maximumLines) : lineCount;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double height = logical.height;
    double width = 0;
    PangoLayoutIter* iterator = pango_layout_get_iter(layout);
    int index = 0;
    do {
        if (index >= shown)
            break;
        PangoRectangle lineRect;
        pango_layout_iter_get_line_extents(iterator, nullptr, &lineRect);
        width = std::max(width, static_cast<double>(lineRect.width));
        if (index == shown - 1 && shown < lineCount)
            height = lineRect.y + lineRect.height - logical.y;
        ++index;
    } while (pango_layout_iter_next_line(iterator));
    pango_layout_iter_free(iterator);
    return { width / PANGO_SCALE, height / PANGO_SCALE };
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// Fontconfig keeps the pointers inside its patterns as encoded offsets, which the leak checker cannot
// follow, so its caches read as leaks in sanitized builds. They are freed by nothing at exit and hold
// nothing of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
#endif

Size measureText(std::string_view text, const TextStyle& style, std::optional<double> maxWidth)
{
    LayoutHandle layout(pango_layout_new(measuringContext()));
    configure(layout.get(), validUTF8(text), style, style.font.size, { maxWidth, std::nullopt });
    return layoutSize(layout.get(), style.maximumLines);
}

void paintText(cairo_t* cr, const TextLayer& layer)
{
    if (layer.string().empty())
        return;
    std::optional<Color> fill = layer.presentedForegroundColor();
    std::optional<Color> stroke = layer.strokeColor();
    double strokeWidth = layer.strokeWidth();
    bool stroked = stroke && strokeWidth > 0 && std::isfinite(strokeWidth);
    if (!fill && !stroked)
        return;

    Rect bounds = layer.presentedBounds().standardized();
    LayoutHandle layout(pango_cairo_create_layout(cr));
    prepareContext(pango_layout_get_context(layout.get()));
    pango_layout_context_changed(layout.get());
    const TextStyle& style = layer.style();
    configure(layout.get(), validUTF8(layer.string()), style, layer.presentedFontSize(),
        { bounds.width(), bounds.height() });

    Size size = layoutSize(layout.get(), style.maximumLines);
    // An unbounded layout is aligned within itself; place it within the bounds by the alignment.
    double x = 0;
    if (pango_layout_get_width(layout.get()) < 0) {
        PangoRectangle logical;
        pango_layout_get_extents(layout.get(), nullptr, &logical);
        double layoutWidth = static_cast<double>(logical.width) / PANGO_SCALE;
        bool rightToLeft = pango_layout_get_direction(layout.get(), 0) == PANGO_DIRECTION_RTL;
        if (style.alignment == TextAlignment::center)
            x = (bounds.width() - layoutWidth) / 2;
        else if (style.alignment == TextAlignment::right
            || (style.alignment == TextAlignment::natural && rightToLeft))
            x = bounds.width() - layoutWidth;
        x -= static_cast<double>(logical.x) / PANGO_SCALE;
    }

    cairo_save(cr);
    // Pango lays out downwards from the top left; flip the layer's y-up space at its top edge.
    cairo_translate(cr, bounds.minX(), bounds.maxY());
    cairo_scale(cr, 1, -1);
    // Text stays inside its bounds (and within its line limit); an outline may reach half its width past
    // them.
    double reach = stroked ? strokeWidth / 2 : 0;
    cairo_rectangle(cr, -reach, -reach, bounds.width() + 2 * reach,
        std::min(bounds.height(), size.height + 1) + 2 * reach);
    cairo_clip(cr);
    pango_cairo_update_layout(cr, layout.get());

    if (stroked) {
        Color c = stroke->clamped();
        cairo_move_to(cr, x, 0);
        pango_cairo_layout_path(cr, layout.get());
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_set_line_width(cr, strokeWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    if (fill) {
        Color c = fill->clamped();
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_move_to(cr, x, 0);
        pango_cairo_show_layout(cr, layout.get());
    }
    cairo_restore(cr);
}

} // namespace kit
