#include "kit/FontMetrics.h"

#include "kit/PangoSupport.h"

#include <algorithm>

namespace kit {

FontMetrics fontMetrics(const Font& font)
{
    auto description = pango::fontDescription(font);
    PangoFontMetrics* metrics = pango_context_get_metrics(
        pango::measuringContext(), description.get(), pango_language_from_string("ru"));
    if (!metrics)
        return {};
    const double ascent = static_cast<double>(pango_font_metrics_get_ascent(metrics)) / PANGO_SCALE;
    const double descent = static_cast<double>(pango_font_metrics_get_descent(metrics)) / PANGO_SCALE;
    const double height = static_cast<double>(pango_font_metrics_get_height(metrics)) / PANGO_SCALE;
    pango_font_metrics_unref(metrics);
    return { ascent, -descent, std::max(0.0, height - ascent - descent) };
}

} // namespace kit
