/*
 * Pins down how an owner's look is stored, reduced to a preset for drawing, encoded as JSON and
 * drawn at random, and which colours the palette returns. A look keeps its raw 64-bit numbers and
 * raw style name as given; reduction happens when preset() or style() is called, so out-of-range
 * values survive saving and loading. Several tests start from the default look, change a few
 * fields through one helper and compare whole values, which also catches a change that leaks into
 * another axis. The default look must give RigPreset::owner(), because the expected presets are
 * built from it.
 */
#include "model/OwnerAppearance.h"

#include "model/OwnerPalette.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <limits>
#include <set>
#include <string>
#include <vector>

namespace {

using nlohmann::json;
using vidar::OwnerAppearance;
using vidar::OwnerPalette;
using vidar::RigPreset;
using vidar::RigStyle;

// Builds a test look by applying the change to a local copy of the default, so a case names only
// the fields it cares about and one case cannot affect the next.
OwnerAppearance look(std::function<void(OwnerAppearance&)> change)
{
    OwnerAppearance appearance = OwnerAppearance::default_();
    change(appearance);
    return appearance;
}

TEST(OwnerAppearance, TheDefaultLookIsTheOwnerPreset)
{
    const auto& d = OwnerAppearance::default_();
    // All sixteen fields are spelled out, so changing any default fails here first, before the
    // tests that build on the default through look().
    EXPECT_EQ(d,
        (OwnerAppearance { .skinIndex = 2,
            .hairStyle = 0,
            .hairIndex = 4,
            .hoodieIndex = 2,
            .blush = 1,
            .earring = 0,
            .tattoo = 1,
            .glasses = 0,
            .beard = 0,
            .eyeSymbol = 0,
            .chestIcon = 0,
            .browWeight = 0,
            .jaw = 0,
            .eyeScale = 0,
            .noseSize = 0,
            .styleRaw = "kawaii" }));
    // PresetReducesEveryAxis relies on this equality: it changes a field on the default look and
    // the matching field on RigPreset::owner(), then expects the two to agree.
    EXPECT_EQ(d.preset(), RigPreset::owner());
    RigPreset p = d.preset();
    EXPECT_EQ(p.hairStyle, RigPreset::HairStyle::mohawk);
    EXPECT_EQ(p.blush, RigPreset::Blush::soft);
    EXPECT_EQ(p.tattoo, RigPreset::Tattoo::cross);
    // Glasses are stored one higher than the preset's index: 0 means none and gives no index, 1
    // gives index 0 and 2 gives index 1.
    EXPECT_EQ(p.glassesIndex, std::nullopt);
    // Stored chest value 0 is the heart, and none sits at 1, so zero does not mean "nothing" on
    // this axis as it does for glasses.
    EXPECT_EQ(p.chestIcon, RigPreset::ChestIcon::heart);
    EXPECT_EQ(d.style(), RigStyle::kawaii);
    EXPECT_EQ(
        std::vector<std::string_view>(OwnerAppearance::styles().begin(), OwnerAppearance::styles().end()),
        (std::vector<std::string_view> { "kawaii", "sticker", "hybrid" }));
}

TEST(OwnerAppearance, CountsOfTheAxes)
{
    // These counts are the divisors of the reductions below and the upper bounds passed to the
    // random source. Changing one shifts what an already stored out-of-range number turns into: 12
    // is skin 2 with five skins, but would be 0 with six.
    EXPECT_EQ(OwnerAppearance::skinCount, 5);
    EXPECT_EQ(OwnerAppearance::hairStyleCount, 6);
    EXPECT_EQ(OwnerAppearance::hairCount, 6);
    EXPECT_EQ(OwnerAppearance::hoodieCount, 4);
    EXPECT_EQ(OwnerAppearance::blushCount, 4);
    EXPECT_EQ(OwnerAppearance::earringCount, 3);
    EXPECT_EQ(OwnerAppearance::tattooCount, 5);
    EXPECT_EQ(OwnerAppearance::glassesCount, 3);
    EXPECT_EQ(OwnerAppearance::facialHairCount, 5);
    EXPECT_EQ(OwnerAppearance::eyeSymbolCount, 7);
    EXPECT_EQ(OwnerAppearance::chestIconCount, 7);
    EXPECT_EQ(OwnerAppearance::proportionLevels, 3);
}

TEST(OwnerAppearance, PresetReducesEveryAxis)
{
    // One reduction: change is applied to the default look and expected to the owner preset, so
    // both sides begin from the same state.
    struct Case {
        const char* name;
        std::function<void(OwnerAppearance&)> change;
        std::function<void(RigPreset&)> expected;
    };
    // The two ends of the stored range. Glasses are shifted down by one, and lowest - 1 does not
    // fit in an int64_t, so that case expects lowest itself back.
    const int64_t lowest = std::numeric_limits<int64_t>::min();
    const int64_t highest = std::numeric_limits<int64_t>::max();
    // Reduction is a remainder that is never negative, unlike the % operator, which gives -1 for
    // -1 % 5. So skin -1 becomes 4, skin 12 becomes 2, hoodie -6 becomes 2 (-6 + 2 * 4) and hair
    // 99 becomes 3 (99 - 16 * 6). Glasses are the exception: they are only shifted, so 7 gives 6
    // and -1 gives -2.
    const Case cases[] = {
        { "skin -1", [](auto& a) { a.skinIndex = -1; }, [](auto& p) { p.skinIndex = 4; } },
        { "skin 12", [](auto& a) { a.skinIndex = 12; }, [](auto& p) { p.skinIndex = 2; } },
        { "hoodie -6", [](auto& a) { a.hoodieIndex = -6; }, [](auto& p) { p.hoodieIndex = 2; } },
        { "hair 99", [](auto& a) { a.hairIndex = 99; }, [](auto& p) { p.hairIndex = 3; } },
        { "hair style 5", [](auto& a) { a.hairStyle = 5; },
            [](auto& p) { p.hairStyle = RigPreset::HairStyle::bald; } },
        { "hair style -1", [](auto& a) { a.hairStyle = -1; },
            [](auto& p) { p.hairStyle = RigPreset::HairStyle::bald; } },
        { "blush 7", [](auto& a) { a.blush = 7; }, [](auto& p) { p.blush = RigPreset::Blush::freckles; } },
        { "earring 2", [](auto& a) { a.earring = 2; },
            [](auto& p) { p.earring = RigPreset::Earring::stud; } },
        { "tattoo 4", [](auto& a) { a.tattoo = 4; }, [](auto& p) { p.tattoo = RigPreset::Tattoo::dots; } },
        { "glasses 1", [](auto& a) { a.glasses = 1; }, [](auto& p) { p.glassesIndex = 0; } },
        { "glasses 2", [](auto& a) { a.glasses = 2; }, [](auto& p) { p.glassesIndex = 1; } },
        { "glasses 7, not reduced", [](auto& a) { a.glasses = 7; }, [](auto& p) { p.glassesIndex = 6; } },
        { "glasses -1", [](auto& a) { a.glasses = -1; }, [](auto& p) { p.glassesIndex = -2; } },
        { "glasses lowest", [lowest](auto& a) { a.glasses = lowest; },
            [lowest](auto& p) { p.glassesIndex = lowest; } },
        { "beard 4", [](auto& a) { a.beard = 4; },
            [](auto& p) { p.facialHair = RigPreset::FacialHair::full; } },
        { "eyes 13", [](auto& a) { a.eyeSymbol = 13; },
            [](auto& p) { p.eyeSymbol = RigPreset::EyeSymbol::cat; } },
        { "chest 1", [](auto& a) { a.chestIcon = 1; },
            [](auto& p) { p.chestIcon = RigPreset::ChestIcon::none; } },
        { "chest 8", [](auto& a) { a.chestIcon = 8; },
            [](auto& p) { p.chestIcon = RigPreset::ChestIcon::none; } },
        { "chest -1", [](auto& a) { a.chestIcon = -1; },
            [](auto& p) { p.chestIcon = RigPreset::ChestIcon::smile; } },
        { "levels",
            [](auto& a) {
                // All four proportions have three levels: 5 becomes 2, -1 wraps up to 2, 3 wraps
                // to 0 and 2 is already in range. Setting them together shows that each one lands
                // in its own preset field.
                a.browWeight = 5;
                a.jaw = -1;
                a.eyeScale = 3;
                a.noseSize = 2;
            },
            [](auto& p) {
                p.browWeight = 2;
                p.jaw = 2;
                p.eyeScale = 0;
                p.noseSize = 2;
            } },
        { "extremes",
            [=](auto& a) {
                // A reduction that negates its input first would break here, because
                // 9223372036854775808 has no int64_t representation.
                a.skinIndex = lowest;
                a.hairIndex = highest;
                a.jaw = lowest;
            },
            [](auto& p) {
                p.skinIndex = 2; // -9223372036854775808 = -1844674407370955162 * 5 + 2
                p.hairIndex = 1; // 9223372036854775807 = 1537228672809129301 * 6 + 1
                p.jaw = 1; // -9223372036854775808 = -3074457345618258603 * 3 + 1
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from the full owner preset means the comparison also fails if the change
        // disturbs any axis the case does not mention.
        RigPreset expected = RigPreset::owner();
        c.expected(expected);
        EXPECT_EQ(look(c.change).preset(), expected);
    }
}

TEST(OwnerAppearance, StyleByExactName)
{
    struct Case {
        const char* raw;
        RigStyle style;
    };
    // Matching is exact: a different capital, a leading space or an unknown word falls back to
    // kawaii instead of being corrected or rejected.
    const Case cases[] = {
        { "kawaii", RigStyle::kawaii },
        { "sticker", RigStyle::sticker },
        { "hybrid", RigStyle::hybrid },
        { "Sticker", RigStyle::kawaii },
        { "", RigStyle::kawaii },
        { " hybrid", RigStyle::kawaii },
        { "neon", RigStyle::kawaii },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        auto appearance = look([&](auto& a) { a.styleRaw = c.raw; });
        EXPECT_EQ(appearance.style(), c.style);
        // The stored name is not touched, and takes no part in the preset.
        EXPECT_EQ(appearance.styleRaw, c.raw);
        // Two looks that differ only in style share one preset, so code that needs the style has
        // to ask style() separately.
        EXPECT_EQ(appearance.preset(), RigPreset::owner());
    }
}

TEST(OwnerAppearance, EqualityIsFieldByField)
{
    // 0 and 5 are the same skin once reduced (5 mod 5 is 0), yet the looks differ, because
    // equality compares the stored numbers and not what they draw as.
    auto zero = look([](auto& a) { a.skinIndex = 0; });
    auto five = look([](auto& a) { a.skinIndex = 5; });
    EXPECT_NE(zero, five);
    EXPECT_EQ(zero.preset(), five.preset());
    EXPECT_NE(look([](auto& a) { a.styleRaw = "Kawaii"; }), OwnerAppearance::default_());
}

TEST(OwnerAppearance, EncodesSixteenKeysAndReadsThemBack)
{
    // Values outside their range on purpose: encoding must write the raw numbers and the unknown
    // style name, not their reduced forms.
    auto odd = look([](auto& a) {
        a.skinIndex = -3;
        a.hairIndex = 99;
        a.glasses = 2;
        // The largest int64_t has no exact double, so this value comes back intact only if it
        // stays an integer through the text.
        a.noseSize = std::numeric_limits<int64_t>::max();
        a.styleRaw = "glitter";
    });
    json encoded = odd.toJson();
    EXPECT_EQ(encoded.size(), 16u);
    EXPECT_EQ(encoded,
        json::parse(R"({"skinIndex": -3, "hairStyle": 0, "hairIndex": 99, "hoodieIndex": 2, "blush": 1,
            "earring": 0, "tattoo": 1, "glasses": 2, "beard": 0, "eyeSymbol": 0, "chestIcon": 0,
            "browWeight": 0, "jaw": 0, "eyeScale": 0, "noseSize": 9223372036854775807,
            "styleRaw": "glitter"})"));
    // Through text, as the profile file carries it.
    auto decoded = OwnerAppearance::fromJson(json::parse(encoded.dump()));
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, odd);
}

TEST(OwnerAppearance, DecodesTolerantlyKeyByKey)
{
    // A JSON text and the change it should make to the default look; an empty change means each
    // key in it was ignored.
    struct Case {
        const char* name;
        const char* text;
        std::function<void(OwnerAppearance&)> expected;
    };
    // Each key is judged alone, and an unusable value leaves the default in place without failing
    // the rest. Booleans are accepted for blush, tattoo and beard, where true gives 1, 1 and 4. A
    // number counts if it is whole and fits in an int64_t: 3.0 is read as 3, while 2.5, 1e30 and
    // 18446744073709551615 are ignored.
    const Case cases[] = {
        { "empty object", "{}", [](auto&) {} },
        { "legacy booleans on", R"({"blush": true, "tattoo": false, "beard": true})",
            [](auto& a) {
                a.blush = 1;
                a.tattoo = 0;
                a.beard = 4;
            } },
        { "legacy booleans off", R"({"blush": false, "tattoo": true, "beard": false})",
            [](auto& a) {
                a.blush = 0;
                a.tattoo = 1;
                a.beard = 0;
            } },
        { "blush a string", R"({"blush": "soft"})", [](auto&) {} },
        { "blush null", R"({"blush": null})", [](auto&) {} },
        { "boolean on another axis", R"({"skinIndex": true, "glasses": true})", [](auto&) {} },
        { "a fraction", R"({"skinIndex": 2.5})", [](auto&) {} },
        { "a whole number written as a fraction", R"({"skinIndex": 3.0})", [](auto& a) { a.skinIndex = 3; } },
        { "too large for an integer", R"({"skinIndex": 1e30, "jaw": 18446744073709551615})", [](auto&) {} },
        { "an object", R"({"hairStyle": {"v": 1}})", [](auto&) {} },
        { "style a number", R"({"styleRaw": 3})", [](auto&) {} },
        { "style unknown", R"({"styleRaw": "Sticker"})", [](auto& a) { a.styleRaw = "Sticker"; } },
        { "some axes", R"({"skinIndex": 4, "hairStyle": 3, "extra": [1, 2]})",
            [](auto& a) {
                a.skinIndex = 4;
                a.hairStyle = 3;
            } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = OwnerAppearance::fromJson(json::parse(c.text));
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, look(c.expected));
    }
}

TEST(OwnerAppearance, OnlyANonObjectFails)
{
    for (const char* text : { "[]", "[1, 2]", "\"kawaii\"", "3", "null", "true" }) {
        SCOPED_TRACE(text);
        // The second argument is the path of the enclosing value; the error hands it back
        // unchanged, so a caller can tell which member was wrong.
        auto decoded = OwnerAppearance::fromJson(json::parse(text), { "appearance" });
        ASSERT_FALSE(decoded);
        EXPECT_EQ(decoded.error().kind, vidar::DecodingError::Kind::typeMismatch);
        EXPECT_EQ(decoded.error().codingPath, std::vector<std::string> { "appearance" });
    }
}

TEST(OwnerAppearance, RandomLooksStayInRange)
{
    // Every draw at the top of its range, then at the bottom.
    for (bool top : { true, false }) {
        SCOPED_TRACE(top);
        // Records the bound passed with each draw, so the test can check both how many draws are
        // made and in what order.
        std::vector<int64_t> asked;
        // The source receives n and answers with a number from 0 to n - 1, so n - 1 and 0 are its
        // two extremes.
        auto random = OwnerAppearance::random([&](int64_t n) {
            asked.push_back(n);
            return top ? n - 1 : 0;
        });
        // Eleven draws, in the order of the fields up to chestIcon. The four proportions and the
        // style are not drawn, so they keep the default values expected below.
        EXPECT_EQ(asked, (std::vector<int64_t> { 5, 6, 6, 4, 4, 3, 5, 3, 5, 7, 7 }));
        // Scales each highest index to itself or to zero, so one expected look serves both passes.
        int64_t v = top ? 1 : 0;
        EXPECT_EQ(random,
            (OwnerAppearance { .skinIndex = 4 * v,
                .hairStyle = 5 * v,
                .hairIndex = 5 * v,
                .hoodieIndex = 3 * v,
                .blush = 3 * v,
                .earring = 2 * v,
                .tattoo = 4 * v,
                .glasses = 2 * v,
                .beard = 4 * v,
                .eyeSymbol = 6 * v,
                .chestIcon = 6 * v,
                .browWeight = 0,
                .jaw = 0,
                .eyeScale = 0,
                .noseSize = 0,
                .styleRaw = "kawaii" }));
    }
    // The system's source: many looks, all in range, every glasses value seen.
    std::set<int64_t> glasses;
    // With evenly spread draws, the chance of one glasses value never turning up in 300 looks is
    // (2/3)^300, so the size check below will not fail by bad luck.
    for (int i = 0; i < 300; ++i) {
        auto random = OwnerAppearance::random();
        ASSERT_GE(random.glasses, 0);
        ASSERT_LE(random.glasses, 2);
        ASSERT_GE(random.skinIndex, 0);
        ASSERT_LT(random.skinIndex, 5);
        ASSERT_EQ(random.browWeight + random.jaw + random.eyeScale + random.noseSize, 0);
        ASSERT_EQ(random.styleRaw, "kawaii");
        glasses.insert(random.glasses);
    }
    EXPECT_EQ(glasses.size(), 3u);
}

TEST(OwnerPalette, SwatchesComeFromTheKawaiiTables)
{
    // Indices wrap by table length as they do in the presets: skin 7 is 2 of five, hair 6 is 0 of
    // six and hoodie -1 is 3 of four. The lowest int64_t again lands on skin 2.
    EXPECT_EQ(OwnerPalette::skin(2), core::Color::fromHex(0xE8B48C));
    EXPECT_EQ(OwnerPalette::skin(7), OwnerPalette::skin(2));
    EXPECT_EQ(OwnerPalette::skin(0), core::Color::fromHex(0xFFE3C9));
    EXPECT_EQ(OwnerPalette::hair(5), core::Color::fromHex(0xEE8FA4));
    EXPECT_EQ(OwnerPalette::hair(6), core::Color::fromHex(0x9F7BF5));
    EXPECT_EQ(OwnerPalette::hoodie(3), core::Color::fromHex(0x37474A));
    EXPECT_EQ(OwnerPalette::hoodie(-1), OwnerPalette::hoodie(3));
    EXPECT_EQ(OwnerPalette::skin(std::numeric_limits<int64_t>::min()), OwnerPalette::skin(2));
    core::Color c = OwnerPalette::hair(0);
    // Each hex byte becomes a fraction of 255, with red in the highest byte; a six-digit value
    // carries no alpha, so the colour is opaque.
    EXPECT_DOUBLE_EQ(c.red, 0x9F / 255.0);
    EXPECT_DOUBLE_EQ(c.green, 0x7B / 255.0);
    EXPECT_DOUBLE_EQ(c.blue, 0xF5 / 255.0);
    EXPECT_EQ(c.alpha, 1);
}

} // namespace
