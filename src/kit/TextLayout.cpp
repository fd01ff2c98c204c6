#include "kit/TextLayout.h"

#include "core/Unicode.h"
#include "kit/PangoSupport.h"
#include "kit/TextLayer.h"
#include "kit/TextPainter.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace kit {

namespace {

// Outside text may hold any bytes; Pango needs valid UTF-8 without NUL. Ill-formed bytes become U+FFFD by
// the program's one rule, so a text measures and draws as it counts everywhere else; a NUL ends the text.
std::string validUTF8(std::string_view text)
{
    std::string result = core::sanitizedUtf8(text);
    if (auto nul = result.find('\0'); nul != std::string::npos)
        result.resize(nul);
    return result;
}

// Sets the text, its font at `fontSize` and the paragraph settings; the same set-up as every other
// layout of the kit, so that what is measured is what is drawn.
void configure(PangoLayout* layout, const std::string& text, const TextStyle& style, double fontSize,
    std::optional<double> width, std::optional<double> height)
{
    // Emoji come out in colour even where the text does not ask for their emoji form.
    const std::string shown = core::withEmojiPresentation(text);
    pango_layout_set_text(layout, shown.data(), static_cast<int>(shown.size()));

    Font font = style.font;
    font.size = fontSize;
    auto description = pango::fontDescription(font);
    pango_layout_set_font_description(layout, description.get());

    pango::AttrListHandle attributes(pango_attr_list_new());
    if (style.font.monospacedDigits)
        pango_attr_list_insert(attributes.get(), pango_attr_font_features_new("tnum 1"));
    pango_layout_set_attributes(layout, attributes.get());

    pango::applyParagraph(layout, style, width, height);
}

Size layoutSize(PangoLayout* layout, int maximumLines)
{
    auto extent = pango::layoutExtent(layout, maximumLines);
    return { extent.width, extent.height };
}

} // namespace

namespace detail {

// A text layer's laid-out text, and what it was laid out for.
struct TextLayoutCache {
    pango::LayoutHandle layout;
    std::string string;
    TextStyle style;
    double fontSize { 0 };
    Size bounds;
    Size size;
    double x { 0 };

    static TextLayoutCache& of(const TextLayer& layer)
    {
        if (!layer.m_layoutCache)
            layer.m_layoutCache.reset(new TextLayoutCache);
        return *layer.m_layoutCache;
    }
    static const TextLayoutCache* find(const TextLayer& layer) { return layer.m_layoutCache.get(); }
};

void TextLayoutCacheRelease::operator()(TextLayoutCache* cache) const
{
    delete cache;
}

} // namespace detail

const void* keptTextLayout(const TextLayer& layer)
{
    const auto* cache = detail::TextLayoutCache::find(layer);
    return cache ? cache->layout.get() : nullptr;
}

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
    pango::LayoutHandle layout(pango_layout_new(pango::textContext()));
    configure(layout.get(), validUTF8(text), style, style.font.size, maxWidth, std::nullopt);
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
    const TextStyle& style = layer.style();
    const double fontSize = layer.presentedFontSize();
    auto& kept = detail::TextLayoutCache::of(layer);
    if (!kept.layout || kept.string != layer.string() || kept.style != style || kept.fontSize != fontSize
        || kept.bounds != bounds.size) {
        pango::LayoutHandle layout(pango_layout_new(pango::textContext()));
        configure(layout.get(), validUTF8(layer.string()), style, fontSize, bounds.width(), bounds.height());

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
        kept = { .layout = std::move(layout),
            .string = layer.string(),
            .style = style,
            .fontSize = fontSize,
            .bounds = bounds.size,
            .size = size,
            .x = x };
    }
    PangoLayout* layout = kept.layout.get();
    const Size size = kept.size;
    const double x = kept.x;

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

    if (stroked) {
        Color c = stroke->clamped();
        cairo_move_to(cr, x, 0);
        pango_cairo_layout_path(cr, layout);
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_set_line_width(cr, strokeWidth);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        cairo_stroke(cr);
    }
    if (fill) {
        Color c = fill->clamped();
        cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
        cairo_move_to(cr, x, 0);
        pango_cairo_show_layout(cr, layout);
    }
    cairo_restore(cr);
}

} // namespace kit
