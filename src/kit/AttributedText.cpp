/*
 * Turns runs of text with optional fonts and colours into a Pango layout, then either measures
 * that layout or paints it into an image. Measuring and drawing both go through setRuns() and
 * pango::applyParagraph(), in that order, so the same text, style and bounds give the same line
 * breaks in both. Sizes and positions are in points until drawing applies the scale. The functions
 * keep no state of their own between calls; each builds a fresh layout on pango::textContext().
 */
#include "kit/AttributedText.h"

#include "core/Unicode.h"
#include "kit/CairoHandles.h"
#include "kit/PangoSupport.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

uint16_t channel(double value)
{
    // Clamping first keeps the result within 16 bits: 1.2 gives 65535, and 0.5 gives 32767.5,
    // rounded to 32768.
    return static_cast<uint16_t>(std::lround(std::clamp(value, 0.0, 1.0) * 65535.0));
}

// The range is half-open and counted in bytes, not characters. The list takes ownership of the
// attribute, so callers must not free it or insert it twice.
void insert(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t end)
{
    attribute->start_index = static_cast<guint>(start);
    attribute->end_index = static_cast<guint>(end);
    pango_attr_list_insert(list, attribute);
}

// Puts the runs into the layout with one attribute span per run; ill-formed UTF-8 in a run becomes
// U+FFFD before the byte offsets of the spans are counted.
void setRuns(PangoLayout* layout, const AttributedText& text, const Font& baseFont, const Color& baseColor)
{
    std::string joined;
    pango::AttrListHandle list(pango_attr_list_new());
    PangoAttrList* attributes = list.get();
    // As an end index this means "to the end of the text", so the base attributes can go in before
    // the text's length is known.
    const size_t everything = G_MAXUINT;
    Color base = baseColor.clamped();
    insert(attributes, pango_attr_foreground_new(channel(base.red), channel(base.green), channel(base.blue)),
        0, everything);
    insert(attributes, pango_attr_foreground_alpha_new(channel(base.alpha)), 0, everything);
    if (baseFont.monospacedDigits)
        insert(attributes, pango_attr_font_features_new("tnum 1"), 0, everything);
    for (const auto& run : text.runs) {
        // Offsets come from the converted text, whose length may differ from run.text. Converted
        // runs of 2 and 3 bytes get the spans 0 to 2 and 2 to 5.
        const size_t start = joined.size();
        // Emoji come out in colour even where the text does not ask for their emoji form.
        joined += core::withEmojiPresentation(run.text);
        const size_t end = joined.size();
        if (start == end)
            continue;
        if (run.font) {
            auto description = pango::fontDescription(*run.font);
            insert(attributes, pango_attr_font_desc_new(description.get()), start, end);
            // The base feature already covers the whole text, so a run needs its own only where it
            // differs, including "tnum 0" to switch the base's setting off.
            if (run.font->monospacedDigits != baseFont.monospacedDigits)
                insert(attributes,
                    pango_attr_font_features_new(run.font->monospacedDigits ? "tnum 1" : "tnum 0"), start,
                    end);
        }
        if (run.color) {
            Color c = run.color->clamped();
            insert(attributes, pango_attr_foreground_new(channel(c.red), channel(c.green), channel(c.blue)),
                start, end);
            insert(attributes, pango_attr_foreground_alpha_new(channel(c.alpha)), start, end);
        }
    }
    // Pango copies the text and the font description and takes its own reference to the attribute
    // list, so the locals here may be released on return.
    pango_layout_set_text(layout, joined.data(), static_cast<int>(joined.size()));
    auto description = pango::fontDescription(baseFont);
    pango_layout_set_font_description(layout, description.get());
    pango_layout_set_attributes(layout, attributes);
}

// Black is an arbitrary base colour: only extents are read from this layout.
pango::LayoutHandle measuringLayout(const AttributedText& text, const TextStyle& style,
    std::optional<double> width, std::optional<double> height)
{
    pango::LayoutHandle layout(pango_layout_new(pango::textContext()));
    setRuns(layout.get(), text, style.font, Color::black());
    pango::applyParagraph(layout.get(), style, width, height);
    return layout;
}

} // namespace

std::string AttributedText::string() const
{
    std::string result;
    for (const auto& run : runs)
        result += run.text;
    return result;
}

bool AttributedText::isEmpty() const
{
    return std::all_of(runs.begin(), runs.end(), [](const TextRun& run) { return run.text.empty(); });
}

// Empty runs are ignored because they draw nothing, and a run that names the base font or colour
// explicitly still counts as uniform. A text without runs is uniform.
bool AttributedText::isUniform(const Font& baseFont, const Color& baseColor) const
{
    return std::all_of(runs.begin(), runs.end(), [&](const TextRun& run) {
        return run.text.empty()
            || (run.font.value_or(baseFont) == baseFont && run.color.value_or(baseColor) == baseColor);
    });
}

Size measureAttributedText(const AttributedText& text, const TextStyle& style, std::optional<double> maxWidth)
{
    auto layout = measuringLayout(text, style, maxWidth, std::nullopt);
    auto extent = pango::layoutExtent(layout.get(), style.maximumLines);
    return { extent.width, extent.height };
}

Size measureAttributedText(const AttributedText& text, const TextStyle& style, Size box)
{
    // Lines that do not fit the box are not shown: measure with wrapping at the box width and keep
    // the lines whose bottoms lie within its height.
    auto layout = measuringLayout(text, style, box.width, std::nullopt);
    auto extent = pango::layoutExtent(layout.get(), style.maximumLines);
    double width = std::min(extent.width, std::max(0.0, box.width));
    if (extent.height <= box.height)
        return { width, extent.height };
    double height = 0;
    pango::LayoutIterHandle iterator(pango_layout_get_iter(layout.get()));
    PangoRectangle logical;
    pango_layout_get_extents(layout.get(), nullptr, &logical);
    int index = 0;
    do {
        // A maximumLines of 0 or less sets no limit.
        if (style.maximumLines > 0 && index++ >= style.maximumLines)
            break;
        PangoRectangle lineRect;
        pango_layout_iter_get_line_extents(iterator.get(), nullptr, &lineRect);
        // Line positions are in Pango units, so the bottom is taken relative to the layout's top
        // and divided into points.
        double bottom = static_cast<double>(lineRect.y + lineRect.height - logical.y) / PANGO_SCALE;
        if (bottom > box.height && height > 0)
            break;
        height = bottom;
    } while (pango_layout_iter_next_line(iterator.get()));
    return { width, height };
}

Image drawAttributedText(const AttributedText& text, const TextStyle& style, const Color& baseColor,
    const std::optional<TextOutline>& outline, Size size, double scale)
{
    // Written as a negation so that NaN is caught along with zero and negative scales.
    if (!(scale > 0) || !std::isfinite(scale))
        scale = 1;
    // Clamped before the conversion to int, which bounds each side to 8192 pixels; a width of 33.3
    // at scale 1.5 is 49.95 and becomes 50.
    const int pixelWidth = static_cast<int>(std::ceil(std::clamp(size.width * scale, 0.0, 8192.0)));
    const int pixelHeight = static_cast<int>(std::ceil(std::clamp(size.height * scale, 0.0, 8192.0)));
    Image image(pixelWidth, pixelHeight);
    if (image.isEmpty() || text.isEmpty())
        return image;
    const bool stroked = outline && outline->width > 0 && std::isfinite(outline->width);
    const bool filled = !outline || outline->filled;
    if (!stroked && !filled)
        return image;

    // The surface draws straight into the image's pixels without copying them, so the image must
    // stay alive and keep its buffer while the surface is in use.
    cairo::SurfaceHandle surfaceHandle(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(image.pixels()),
            CAIRO_FORMAT_ARGB32, pixelWidth, pixelHeight, pixelWidth * 4));
    cairo_surface_t* surface = surfaceHandle.get();
    cairo::ContextHandle context(cairo_create(surface));
    cairo_t* cr = context.get();
    cairo_scale(cr, scale, scale);

    pango::LayoutHandle layout(pango_layout_new(pango::textContext()));
    setRuns(layout.get(), text, style.font, baseColor);
    pango::applyParagraph(layout.get(), style, size.width, size.height);
    auto extent = pango::layoutExtent(layout.get(), style.maximumLines);

    // An unbounded layout is aligned within itself; place it within the box by the alignment.
    double x = 0;
    // A negative width means no wrapping width is set, so Pango has no box to align in. In a box
    // 100 wide, a layout 40 wide starts at 30 when centred and at 60 when right-aligned.
    // Subtracting logical.x puts the layout's logical left edge, not its origin, at that place.
    if (pango_layout_get_width(layout.get()) < 0) {
        PangoRectangle logical;
        pango_layout_get_extents(layout.get(), nullptr, &logical);
        double layoutWidth = static_cast<double>(logical.width) / PANGO_SCALE;
        bool rightToLeft = pango_layout_get_direction(layout.get(), 0) == PANGO_DIRECTION_RTL;
        if (style.alignment == TextAlignment::center)
            x = (size.width - layoutWidth) / 2;
        else if (style.alignment == TextAlignment::right
            || (style.alignment == TextAlignment::natural && rightToLeft))
            x = size.width - layoutWidth;
        x -= static_cast<double>(logical.x) / PANGO_SCALE;
    }
    // Half of the stroke lies outside the glyph edges, so the clip grows by that much. With an
    // outline 4 wide, text 40 high in a box 100 high is clipped from -2 to 43, which cuts off
    // anything laid out further down.
    double reach = stroked ? outline->width / 2 : 0;
    cairo_rectangle(
        cr, -reach, -reach, size.width + 2 * reach, std::min(size.height, extent.height + 1) + 2 * reach);
    cairo_clip(cr);
    // The outline goes first so that the fill then covers its inner half. Round joins keep sharp
    // glyph corners from growing spikes.
    if (stroked) {
        Color c = outline->color.clamped();
        cairo_move_to(cr, x, 0);
        pango_cairo_layout_path(cr, layout.get());
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_set_line_width(cr, outline->width);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    if (filled) {
        // Stroking consumed the path and its current point, so the position is set again. The
        // glyphs take their colours from the layout's foreground attributes, not from the outline
        // colour left as the source.
        cairo_move_to(cr, x, 0);
        pango_cairo_show_layout(cr, layout.get());
    }
    // Drawing must be finished and flushed before the pixels are read through the image.
    context.reset();
    cairo_surface_flush(surface);
    return image;
}

} // namespace kit
