/*
 * Pins down Color's conversions and arithmetic with exact channel values. Hex numbers and strings
 * both lead to the same 0 to 1 channels, and text that does not fit gives an empty optional.
 * Shading may leave that range, while blending stays between its two ends.
 */
#include "kit/Color.h"

#include <gtest/gtest.h>

namespace {

using kit::Color;

TEST(Color, FromHexSplitsTheLowest24Bits)
{
    EXPECT_EQ(Color::fromHex(0x0B0B10), (Color { 11 / 255.0, 11 / 255.0, 16 / 255.0, 1 }));
    EXPECT_EQ(Color::fromHex(0xFF8000, 0.5), (Color { 1, 128 / 255.0, 0, 0.5 }));
    // The top byte, 0xAB, is dropped rather than read as alpha, so both sides hold 0x12, 0x34 and
    // 0x56 with alpha 1.
    EXPECT_EQ(Color::fromHex(0xAB123456), Color::fromHex(0x123456));
}

TEST(Color, FromHexStringAcceptsOnlySixHexDigits)
{
    struct Case {
        const char* text;
        std::optional<Color> expected;
    };
    const Case cases[] = {
        { "#F2C879", Color::fromHex(0xF2C879) },
        { "f2c879", Color::fromHex(0xF2C879) },
        { "#f2C879", Color::fromHex(0xF2C879) },
        { "#F2C87", std::nullopt },
        { "#F2C8790", std::nullopt },
        { "#G2C879", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Color::fromHexString(c.text), c.expected);
    }
}

TEST(Color, ShadedMultipliesWithoutClampingAndKeepsAlpha)
{
    Color c { 0.8, 0.4, 0.2, 0.5 };
    EXPECT_EQ(c.shaded(0.5), (Color { 0.4, 0.2, 0.1, 0.5 }));
    Color bright = c.shaded(1.5);
    EXPECT_DOUBLE_EQ(bright.red, 1.2000000000000002);
    EXPECT_EQ(bright.clamped().red, 1);
}

TEST(Color, BlendedMovesTowardsTheOtherColourAndClampsTheFraction)
{
    Color from = Color::black();
    Color to { 1, 0.5, 0, 0 };
    // Alpha is blended like the colours: 1 + 0.25 * (0 - 1) = 0.75.
    EXPECT_EQ(from.blended(0.25, to), (Color { 0.25, 0.125, 0, 0.75 }));
    EXPECT_EQ(from.blended(2, to), to);
    EXPECT_EQ(from.blended(-1, to), from);
    EXPECT_EQ(Color::white().withAlpha(0.3), (Color { 1, 1, 1, 0.3 }));
}

} // namespace
