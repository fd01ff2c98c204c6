/*
 * Pins down the looks that RigPreset derives from an index and the names that RigStyle parses.
 * Expected presets are built with look() and compared as whole values, so a change in any compared
 * field shows up. slot() picks from five fixed looks, while variation() combines several cycles of
 * different lengths; both must accept every 64-bit index, including negative ones. The enumeration
 * tests fix the order of the cases, and the style tests require an exact match and a round trip.
 */
#include "model/RigPreset.h"

#include "RigTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

namespace {

using vidar::RigPreset;
using vidar::RigStyle;
using Hair = RigPreset::HairStyle;
using Blush = RigPreset::Blush;
using Earring = RigPreset::Earring;
using Tattoo = RigPreset::Tattoo;
using FacialHair = RigPreset::FacialHair;

// Takes the fields that differ between the expected looks; the remaining ones get the same values
// each time. Comparing with the result therefore also checks that owner(), slot() and variation()
// leave those at plus, heart and zero.
RigPreset look(int64_t skin, Hair hairStyle, int64_t hair, int64_t hoodie, Blush blush, Earring earring,
    Tattoo tattoo, std::optional<int64_t> glasses, FacialHair facialHair)
{
    // Designated initialisers must follow the declaration order of the fields, so reordering the
    // members of RigPreset stops this from compiling.
    return { .skinIndex = skin,
        .hairStyle = hairStyle,
        .hairIndex = hair,
        .hoodieIndex = hoodie,
        .blush = blush,
        .earring = earring,
        .tattoo = tattoo,
        .glassesIndex = glasses,
        .facialHair = facialHair,
        .eyeSymbol = RigPreset::EyeSymbol::plus,
        .chestIcon = RigPreset::ChestIcon::heart,
        .browWeight = 0,
        .jaw = 0,
        .eyeScale = 0,
        .noseSize = 0 };
}

TEST(RigPreset, OwnerIsTheDefaultLook)
{
    EXPECT_EQ(RigPreset::owner(),
        look(2, Hair::mohawk, 4, 2, Blush::soft, Earring::none, Tattoo::cross, std::nullopt,
            FacialHair::none));
}

TEST(RigPreset, SlotLooksRepeatEveryFive)
{
    const RigPreset rows[] = {
        look(1, Hair::mohawk, 0, 0, Blush::soft, Earring::hoops, Tattoo::cross, std::nullopt,
            FacialHair::none),
        look(3, Hair::buns, 1, 1, Blush::soft, Earring::stud, Tattoo::none, 0, FacialHair::none),
        look(4, Hair::beanie, 2, 2, Blush::none, Earring::none, Tattoo::none, std::nullopt, FacialHair::full),
        look(0, Hair::dreads, 3, 3, Blush::none, Earring::hoops, Tattoo::cross, 1, FacialHair::none),
        look(2, Hair::long_, 5, 1, Blush::soft, Earring::stud, Tattoo::none, std::nullopt, FacialHair::none),
    };
    // Three rounds through the five rows, so the wrap from 4 to 5 and from 9 to 10 is covered.
    for (int64_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(RigPreset::slot(i), rows[i % 5]);
    }
    EXPECT_EQ(RigPreset::slot(5), RigPreset::slot(0));
    EXPECT_EQ(RigPreset::slot(7), RigPreset::slot(2));
}

TEST(RigPreset, NegativeAndHugeSlotIndicesStillGiveALook)
{
    EXPECT_EQ(RigPreset::slot(-1), RigPreset::slot(4));
    EXPECT_EQ(RigPreset::slot(-5), RigPreset::slot(0));
    // The remainder is floored, not truncated: -2^63 leaves -3 when divided by 5 in C++, and -3 +
    // 5 = 2. The largest value, 2^63 - 1, leaves 2 directly.
    EXPECT_EQ(RigPreset::slot(std::numeric_limits<int64_t>::min()), RigPreset::slot(2));
    EXPECT_EQ(RigPreset::slot(std::numeric_limits<int64_t>::max()), RigPreset::slot(2));
}

TEST(RigPreset, VariationsFollowTheirFormulas)
{
    struct Case {
        int64_t i;
        RigPreset expected;
    };
    // The rows follow separate cycles: skin i mod 5, hair style i mod 6, hoodie i mod 4, earring
    // and tattoo by i mod 3, blush by parity. Glasses appear when i mod 4 is 1, with index (i / 4)
    // mod 2, and the full beard when i mod 5 is 3. So 13 gives skin 3, style 1 (buns), hoodie 1,
    // hoops, glasses 3 mod 2 = 1 and a beard.
    const Case cases[] = {
        { 0,
            look(0, Hair::mohawk, 1, 0, Blush::soft, Earring::none, Tattoo::cross, std::nullopt,
                FacialHair::none) },
        { 1, look(1, Hair::buns, 4, 1, Blush::none, Earring::hoops, Tattoo::none, 0, FacialHair::none) },
        { 2,
            look(2, Hair::beanie, 1, 2, Blush::soft, Earring::stud, Tattoo::none, std::nullopt,
                FacialHair::none) },
        { 3,
            look(3, Hair::dreads, 4, 3, Blush::none, Earring::none, Tattoo::cross, std::nullopt,
                FacialHair::full) },
        { 4,
            look(4, Hair::long_, 1, 0, Blush::soft, Earring::hoops, Tattoo::none, std::nullopt,
                FacialHair::none) },
        { 5, look(0, Hair::bald, 4, 1, Blush::none, Earring::stud, Tattoo::none, 1, FacialHair::none) },
        { 9, look(4, Hair::dreads, 4, 1, Blush::none, Earring::none, Tattoo::cross, 0, FacialHair::none) },
        { 13, look(3, Hair::buns, 4, 1, Blush::none, Earring::hoops, Tattoo::none, 1, FacialHair::full) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.i);
        EXPECT_EQ(RigPreset::variation(c.i), c.expected);
    }
}

TEST(RigPreset, VariationIsTheSameForTheSameIndex)
{
    for (int64_t i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        // Two separate calls must agree, so the look may depend on nothing but the index, neither
        // on a random source nor on earlier calls.
        EXPECT_EQ(RigPreset::variation(i), RigPreset::variation(i));
        // The hair colour alternates between 1 and 4.
        EXPECT_EQ(RigPreset::variation(i).hairIndex, i % 2 == 0 ? 1 : 4);
    }
}

TEST(RigPreset, VariationsContinueBelowZeroAndNeverOverflow)
{
    // Every axis repeats within 120 looks (the glasses every 8); below zero the sequence continues.
    for (int64_t i = -240; i < 0; ++i) {
        SCOPED_TRACE(i);
        // 240 is two full periods and brings each index into 0 to 239. For -3 it gives 237, which
        // is 1 mod 4 with quotient 59, so the glasses index is 1, as expected below.
        EXPECT_EQ(RigPreset::variation(i), RigPreset::variation(i + 240));
    }
    // -3 is 1 mod 4 with floored quotient -1: glasses index (−1 mod 2) = 1.
    EXPECT_EQ(RigPreset::variation(-3).glassesIndex, std::optional<int64_t>(1));
    // The smallest value has no positive counterpart, so negating it would overflow. Its successor
    // is 1 mod 4, which makes it the one of these three that gets glasses.
    for (int64_t i : { std::numeric_limits<int64_t>::max(), std::numeric_limits<int64_t>::min(),
             std::numeric_limits<int64_t>::min() + 1 }) {
        SCOPED_TRACE(i);
        RigPreset preset = RigPreset::variation(i);
        EXPECT_GE(preset.skinIndex, 0);
        EXPECT_LT(preset.skinIndex, 5);
        EXPECT_TRUE(preset.hairIndex == 1 || preset.hairIndex == 4);
        EXPECT_GE(preset.hoodieIndex, 0);
        EXPECT_LT(preset.hoodieIndex, 4);
        // A look without glasses is valid, so the range is checked only where an index is present.
        if (preset.glassesIndex) {
            EXPECT_GE(*preset.glassesIndex, 0);
            EXPECT_LE(*preset.glassesIndex, 1);
        }
    }
}

TEST(RigPreset, OptionEnumerationsListTheirCasesInOrder)
{
    // The size is asserted because the next lines index into the list. The positions matter too:
    // variation 4 has long hair and variation 5 is bald, matching places 4 and 5 here.
    ASSERT_EQ(Hair::allCases().size(), 6u);
    EXPECT_EQ(Hair::allCases()[4], Hair::long_);
    EXPECT_EQ(Hair::allCases()[5], Hair::bald);
    ASSERT_EQ(RigPreset::ChestIcon::allCases().size(), 7u);
    EXPECT_EQ(RigPreset::ChestIcon::allCases()[0], RigPreset::ChestIcon::heart);
    EXPECT_EQ(RigPreset::ChestIcon::allCases()[1], RigPreset::ChestIcon::none);
    EXPECT_EQ(RigPreset::EyeSymbol::allCases().size(), 7u);
    EXPECT_EQ(RigPreset::EyeSymbol::allCases()[6], RigPreset::EyeSymbol::cat);
    EXPECT_EQ(Earring::allCases().size(), 3u);
    EXPECT_EQ(FacialHair::allCases().size(), 5u);
    EXPECT_EQ(Blush::allCases().size(), 4u);
    EXPECT_EQ(Tattoo::allCases().size(), 5u);
    EXPECT_EQ(Tattoo::allCases()[2], Tattoo::underEye);
}

TEST(RigStyle, ParsesExactlyTheThreeNames)
{
    struct Case {
        const char* text;
        std::optional<RigStyle> style;
    };
    // Neither case nor surrounding space is forgiven, and the empty text gives no style instead of
    // a default one.
    const Case cases[] = {
        { "kawaii", RigStyle::kawaii },
        { "sticker", RigStyle::sticker },
        { "hybrid", RigStyle::hybrid },
        { "Sticker", std::nullopt },
        { " hybrid", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(RigStyle::fromRawValue(c.text), c.style);
    }
    // Going through allCases() means a style added there must also parse from its own raw value.
    for (RigStyle style : RigStyle::allCases())
        EXPECT_EQ(RigStyle::fromRawValue(style.rawValue()), style);
}

} // namespace
