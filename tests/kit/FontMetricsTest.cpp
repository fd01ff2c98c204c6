/*
 * Holds the reported font metrics to two outside measures: the height the text layout gives one
 * line, and the same font at twice the size.
 */
#include "kit/FontMetrics.h"

#include "kit/TextLayout.h"

#include <gtest/gtest.h>

namespace {

TEST(FontMetrics, LineHeightMatchesOneLaidOutLine)
{
    for (double size : { 9.0, 11.0, 13.0, 17.0, 34.0 }) {
        SCOPED_TRACE(size);
        const kit::Font font = kit::Font::system(size, kit::FontWeight::medium);
        const auto metrics = kit::fontMetrics(font);
        EXPECT_GT(metrics.ascender, 0.6 * size);
        // The descender lies below the baseline and is negative, so ascender minus descender adds
        // the two extents. At size 10 the bounds would be above 6 and between -5 and 0.
        EXPECT_LT(metrics.descender, 0);
        EXPECT_GT(metrics.descender, -0.5 * size);
        EXPECT_GE(metrics.leading, 0);
        kit::TextStyle style;
        style.font = font;
        const double line = kit::measureText("Жук Ag", style).height;
        // A laid-out line is as tall as the face's ascent and descent.
        EXPECT_NEAR(metrics.ascender - metrics.descender, line, 0.02 * size);
        EXPECT_GE(metrics.lineHeight(), metrics.ascender - metrics.descender);
    }
}

TEST(FontMetrics, ScaleWithTheSize)
{
    const auto small = kit::fontMetrics(kit::Font::system(10));
    const auto large = kit::fontMetrics(kit::Font::system(20));
    EXPECT_NEAR(large.ascender, 2 * small.ascender, 0.1);
    EXPECT_NEAR(large.descender, 2 * small.descender, 0.1);
}

} // namespace
