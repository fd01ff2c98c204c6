/*
 * Pins the ready-made looks and the start states offered with them. The looks are compared with
 * literal values at a few positions, then run through `preset()` to show that their indices
 * survive the conversion to a rig. The start states are compared in full and looked up in
 * `NowCatalog`, so a key renamed in one table but not in the other fails here.
 */
#include "model/HeadPresets.h"

#include "model/NowCatalog.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

namespace {

using vidar::HeadPresets;
using vidar::NowCatalog;
using vidar::NowElementKind;
using vidar::OwnerAppearance;
using vidar::RigPreset;

// Positions matter as well as contents: looks 0, 3, 6, 7 and 9 are checked by index, so inserting
// or reordering looks breaks the test.
TEST(HeadPresets, TenKawaiiLooks)
{
    const auto& looks = HeadPresets::all();
    ASSERT_EQ(looks.size(), 10u);
    for (const auto& look : looks)
        EXPECT_EQ(look.styleRaw, "kawaii");
    // The first is the demo card's look: the default owner without the tattoo.
    OwnerAppearance first = OwnerAppearance::default_();
    first.tattoo = 0;
    EXPECT_EQ(looks[0], first);
    EXPECT_EQ(looks[3],
        (OwnerAppearance { .skinIndex = 3,
            .hairStyle = 2,
            .hairIndex = 0,
            .hoodieIndex = 0,
            .blush = 0,
            .earring = 0,
            .tattoo = 0,
            .glasses = 0,
            .beard = 4,
            .eyeSymbol = 0,
            .chestIcon = 1,
            .browWeight = 2,
            .jaw = 2,
            .eyeScale = 1,
            .noseSize = 2,
            .styleRaw = "kawaii" }));
    EXPECT_EQ(looks[9],
        (OwnerAppearance { .skinIndex = 3,
            .hairStyle = 1,
            .hairIndex = 4,
            .hoodieIndex = 3,
            .blush = 0,
            .earring = 0,
            .tattoo = 3,
            .glasses = 1,
            .beard = 0,
            .eyeSymbol = 1,
            .chestIcon = 1,
            .browWeight = 0,
            .jaw = 1,
            .eyeScale = 2,
            .noseSize = 1,
            .styleRaw = "kawaii" }));
    // All different, and every axis already in range: the preset changes nothing.
    std::set<std::string> distinct;
    // Looks that serialise to the same text collapse into one set element, so ten distinct strings
    // mean no two looks are written alike.
    for (const auto& look : looks) {
        distinct.insert(look.toJson().dump());
        RigPreset preset = look.preset();
        EXPECT_EQ(preset.skinIndex, look.skinIndex);
        EXPECT_EQ(int64_t(preset.hairStyle), look.hairStyle);
        EXPECT_EQ(int64_t(preset.chestIcon), look.chestIcon);
        // In a look, `glasses` 0 means none, which the preset expresses as an empty
        // `glassesIndex`.
        EXPECT_EQ(preset.glassesIndex.has_value(), look.glasses != 0);
    }
    EXPECT_EQ(distinct.size(), 10u);
    EXPECT_EQ(looks[6].preset().eyeSymbol, RigPreset::EyeSymbol::cat);
    EXPECT_EQ(looks[7].preset().hairStyle, RigPreset::HairStyle::bald);
}

TEST(HeadPresets, StartStates)
{
    const auto& states = HeadPresets::startStates();
    ASSERT_EQ(states.size(), 4u);
    EXPECT_EQ(states[0], (HeadPresets::StartState { "Working", "\U0001F4BC", "working", std::nullopt }));
    EXPECT_EQ(states[1], (HeadPresets::StartState { "Chilling", "\U0001F438", "just_vibing", std::nullopt }));
    EXPECT_EQ(states[2], (HeadPresets::StartState { "Gaming", "\U0001F3AE", "gaming", std::nullopt }));
    EXPECT_EQ(states[3], (HeadPresets::StartState { "Free", "\U0001F440", "around", "available" }));
    // Only "Free" carries an availability; every key is one the now catalogue knows.
    for (const auto& state : states) {
        SCOPED_TRACE(state.title);
        EXPECT_EQ(state.availability.has_value(), state.title == "Free");
        // Availability keys are looked up under their own kind, so `available` has to exist as an
        // availability and not merely as an activity.
        EXPECT_TRUE(NowCatalog::preset(NowElementKind::activity, state.activity));
        if (state.availability) {
            EXPECT_TRUE(NowCatalog::preset(NowElementKind::availability, *state.availability));
        }
    }
    // Equality looks at every field; an absent availability equals only an absent one.
    auto other = states[3];
    // Only one field differs from the stored state here, so the inequality can come from nothing
    // else.
    other.availability = std::nullopt;
    EXPECT_NE(other, states[3]);
    other = states[0];
    other.emoji = "x";
    EXPECT_NE(other, states[0]);
}

} // namespace
