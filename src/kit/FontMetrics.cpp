/*
 * Asks Pango for the metrics of a font and converts them from Pango units into ascender, descender
 * and leading.
 */
#include "kit/FontMetrics.h"

#include "kit/PangoSupport.h"

#include <algorithm>

namespace kit {

FontMetrics fontMetrics(const Font& font)
{
    auto description = pango::fontDescription(font);
    pango::FontMetricsHandle metrics(
        pango_context_get_metrics(pango::textContext(), description.get(), pango_language_from_string("ru")));
    if (!metrics)
        return {};
    const double ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics.get())) / PANGO_SCALE;
    const double descent = static_cast<double>(pango_font_metrics_get_descent(metrics.get())) / PANGO_SCALE;
    const double height = static_cast<double>(pango_font_metrics_get_height(metrics.get())) / PANGO_SCALE;
    // Pango gives descent as a positive depth, hence the sign. Leading is what the height leaves
    // over: 18 − 13 − 4 gives 1, and a smaller height gives 0.
    return { ascent, -descent, std::max(0.0, height - ascent - descent) };
}

} // namespace kit
