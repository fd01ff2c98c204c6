/*
 * Sets up Pango objects from the kit's own font and text styles and reads laid-out sizes back in
 * points. A caller makes its layout in the context from textContext(), gives it a description from
 * fontDescription() and its paragraph settings from applyParagraph(), and only then measures it
 * with layoutExtent(), since the extents depend on all three. Lengths are converted by PANGO_SCALE
 * (1024 Pango units to a point) on the way in and out.
 */
#include "kit/PangoSupport.h"

#include "kit/CairoHandles.h"

#include <algorithm>
#include <cmath>

namespace kit::pango {

namespace {

// The names part ways at the top: `heavy` is Pango's ULTRABOLD (800) and `black` its HEAVY (900),
// so pairing them by name would lift `heavy` to the weight of `black`.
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

// Pango tries a comma-separated list in order, so the generic "monospace" is reached only when
// neither named face is installed.
const char* familyFor(FontDesign design)
{
    // No rounded face ships with the system fonts, so the rounded design uses the system face.
    return design == FontDesign::monospaced ? "DejaVu Sans Mono,Noto Sans Mono,monospace" : "Noto Sans";
}

// Built once, on first use, and shared by all threads; the static keeps ownership, so callers must
// not destroy the result.
const cairo_font_options_t* fontOptions()
{
    static const cairo::FontOptionsHandle options = [] {
        cairo::FontOptionsHandle created(cairo_font_options_create());
        cairo_font_options_set_antialias(created.get(), CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(created.get(), CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(created.get(), CAIRO_HINT_METRICS_OFF);
        return created;
    }();
    return options.get();
}

} // namespace

FontDescriptionHandle fontDescription(const Font& font)
{
    FontDescriptionHandle description(pango_font_description_new());
    pango_font_description_set_family(description.get(), familyFor(font.design));
    pango_font_description_set_weight(description.get(), pangoWeight(font.weight));
    // std::clamp would pass a NaN through, so sizes that are not finite become 13 first; a size of
    // 0 becomes 0.5.
    double size = std::isfinite(font.size) ? std::clamp(font.size, 0.5, 4096.0) : 13.0;
    // An absolute size is in device units and skips the context's resolution: 13 becomes 13312
    // Pango units, not 13 typographic points scaled by the dpi.
    pango_font_description_set_absolute_size(description.get(), size * PANGO_SCALE);
    return description;
}

// The thread-local handle keeps ownership: callers must neither unref the context nor pass it to
// another thread.
PangoContext* textContext()
{
    thread_local ContextHandle context = [] {
        ContextHandle created(pango_font_map_create_context(pango_cairo_font_map_get_default()));
        pango_cairo_context_set_font_options(created.get(), fontOptions());
        pango_context_set_round_glyph_positions(created.get(), FALSE);
        return created;
    }();
    return context.get();
}

void applyParagraph(
    PangoLayout* layout, const TextStyle& style, std::optional<double> width, std::optional<double> height)
{
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    if (style.alignment == TextAlignment::center)
        alignment = PANGO_ALIGN_CENTER;
    else if (style.alignment == TextAlignment::right)
        alignment = PANGO_ALIGN_RIGHT;
    pango_layout_set_alignment(layout, alignment);
    // With automatic direction Pango swaps left and right for right-to-left paragraphs, which
    // natural alignment wants; an explicit left or right must stay put.
    pango_layout_set_auto_dir(layout, style.alignment == TextAlignment::natural);
    pango_layout_set_justify(layout, style.alignment == TextAlignment::justified);

    // Without a bound no width is set here, so the layout keeps the one it came with, which for a
    // new layout is unlimited.
    bool bounded = width && *width > 0 && (style.wrapped || style.truncation != TruncationMode::none);
    if (bounded)
        pango_layout_set_width(layout, static_cast<int>(std::min(*width, 1e6) * PANGO_SCALE));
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
    // Pango reads a negative height as a number of lines per paragraph (-3 is three lines) and a
    // positive one as a total height in Pango units. The cap of 1e6 points keeps the product,
    // 1.024e9, within an int.
    if (bounded && style.wrapped && ellipsize != PANGO_ELLIPSIZE_NONE) {
        if (style.maximumLines > 0)
            pango_layout_set_height(layout, -style.maximumLines);
        else if (height && *height > 0)
            pango_layout_set_height(layout, static_cast<int>(std::min(*height, 1e6) * PANGO_SCALE));
    } else if (bounded && !style.wrapped) {
        pango_layout_set_height(layout, -1);
    }
}

// The line limit is applied here again because Pango's own limit counts per paragraph, so a layout
// of several paragraphs can hold more than `maximumLines` lines.
LayoutExtent layoutExtent(PangoLayout* layout, int maximumLines)
{
    int lineCount = pango_layout_get_line_count(layout);
    int shown = maximumLines > 0 ? std::min(lineCount, maximumLines) : lineCount;
    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    double height = logical.height;
    double width = 0;
    LayoutIterHandle iterator(pango_layout_get_iter(layout));
    int index = 0;
    do {
        if (index >= shown)
            break;
        PangoRectangle lineRect;
        pango_layout_iter_get_line_extents(iterator.get(), nullptr, &lineRect);
        // The width comes from the shown lines, as the layout's logical width would include a
        // wider line past the limit.
        width = std::max(width, static_cast<double>(lineRect.width));
        if (index == shown - 1 && shown < lineCount)
            height = lineRect.y + lineRect.height - logical.y;
        ++index;
    } while (pango_layout_iter_next_line(iterator.get()));
    return { width / PANGO_SCALE, height / PANGO_SCALE };
}

} // namespace kit::pango
