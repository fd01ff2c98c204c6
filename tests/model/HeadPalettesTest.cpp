#include "model/HeadPalettes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using vidar::HeadPalettes;

TEST(HeadPalettes, Tables)
{
    EXPECT_EQ(HeadPalettes::hair.size(), 8u);
    EXPECT_EQ(HeadPalettes::hair[3], 0xC25B38u);
    EXPECT_EQ(HeadPalettes::skin.size(), 6u);
    EXPECT_EQ(HeadPalettes::skin[5], 0xA96A42u);
    EXPECT_EQ(HeadPalettes::glasses.size(), 4u);
    EXPECT_EQ(HeadPalettes::glasses[2], 0xA78BFAu);
    EXPECT_EQ(HeadPalettes::shirt.size(), 4u);
    EXPECT_EQ(HeadPalettes::shirt[0], 0x33333Eu);
}

TEST(HeadPalettes, RelativeLuminanceAtItsEdges)
{
    EXPECT_EQ(HeadPalettes::relativeLuminance(0xFFFFFF), 1.0);
    EXPECT_EQ(HeadPalettes::relativeLuminance(0x000000), 0.0);
    // 10 / 255 = 0.0392... lies at or below 0.03928: divided by 12.92. 11 / 255 takes the power
    // curve. The sRGB standard's 0.04045 would put both on the linear part.
    EXPECT_DOUBLE_EQ(HeadPalettes::relativeLuminance(0x0A0000), 0.2126 * (10 / 255.0 / 12.92));
    EXPECT_DOUBLE_EQ(
        HeadPalettes::relativeLuminance(0x000B00), 0.7152 * std::pow((11 / 255.0 + 0.055) / 1.055, 2.4));
    EXPECT_NE(HeadPalettes::relativeLuminance(0x000B00), 0.7152 * (11 / 255.0 / 12.92));
    // Each channel's weight.
    EXPECT_DOUBLE_EQ(HeadPalettes::relativeLuminance(0xFF0000), 0.2126);
    EXPECT_DOUBLE_EQ(HeadPalettes::relativeLuminance(0x00FF00), 0.7152);
    EXPECT_DOUBLE_EQ(HeadPalettes::relativeLuminance(0x0000FF), 0.0722);
    // Bits above the colour are ignored.
    EXPECT_EQ(HeadPalettes::relativeLuminance(0xFF000000), 0.0);
}

TEST(HeadPalettes, ContrastRatio)
{
    EXPECT_DOUBLE_EQ(HeadPalettes::contrastRatio(0xFFFFFF, 0x000000), 21.0);
    EXPECT_DOUBLE_EQ(HeadPalettes::contrastRatio(0x000000, 0xFFFFFF), 21.0);
    for (uint32_t colour : { 0x000000u, 0xFFFFFFu, 0x6E7B94u, 0xA96A42u }) {
        SCOPED_TRACE(colour);
        EXPECT_DOUBLE_EQ(HeadPalettes::contrastRatio(colour, colour), 1.0);
    }
    // Order does not matter, and every pair of the tables lies between 1 and 21.
    for (uint32_t a : HeadPalettes::skin) {
        for (uint32_t b : HeadPalettes::hair) {
            double ratio = HeadPalettes::contrastRatio(a, b);
            EXPECT_EQ(ratio, HeadPalettes::contrastRatio(b, a));
            EXPECT_GE(ratio, 1.0);
            EXPECT_LE(ratio, 21.0);
        }
    }
    // A known pair: mid grey #777777 on white is about 4.48, just under the 4.5 of WCAG AA.
    EXPECT_NEAR(HeadPalettes::contrastRatio(0x777777, 0xFFFFFF), 4.478, 0.001);
}

} // namespace
