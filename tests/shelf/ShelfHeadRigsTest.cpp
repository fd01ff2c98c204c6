/*
 * Checks the store that keeps procedural heads by shelf slot and portraits by friend. Slots may
 * have gaps, so lookups go by slot number, while slots() and rigs() list what was added, in order.
 * Heads and portraits are compared by pointer to prove that the same object comes back.
 */
#include "shelf/ShelfHeadRigs.h"

#include "model/RigPreset.h"
#include "rig/KawaiiRig.h"

#include <gtest/gtest.h>

namespace vidar {
namespace {

std::shared_ptr<HeadPuppet> rigFor(int64_t slot)
{
    return KawaiiRig::create(RigPreset::slot(slot), RigStyle::kawaii);
}

TEST(ShelfHeadRigsTest, ASlotFindsItsOwnHeadAndASlotWithoutOneFindsNone)
{
    // Slot 1's vector head loaded: it has no procedural head, and the heads after it keep their slots.
    ShelfHeadRigs heads;
    const auto first = rigFor(0);
    const auto third = rigFor(2);
    heads.add(0, first);
    heads.add(2, third);

    EXPECT_EQ(heads.of(0), first);
    EXPECT_EQ(heads.of(2), third);
    EXPECT_EQ(heads.of(1), nullptr);
    EXPECT_FALSE(heads.has(1));
    EXPECT_FALSE(heads.has(-1));
    EXPECT_EQ(heads.slots(), (std::vector<int64_t> { 0, 2 }));
    // The second head is at index 1 here although its slot is 2; the two numbers must not be
    // mixed.
    EXPECT_EQ(heads.rigs(), (std::vector<std::shared_ptr<HeadPuppet>> { first, third }));
}

TEST(ShelfHeadRigsTest, AHeadIsReplacedOnlyForASlotThatHasOne)
{
    ShelfHeadRigs heads;
    heads.add(0, rigFor(0));
    heads.add(2, rigFor(2));

    // Built from the preset of slot 4 and then put into slot 2: replace goes by the slot it is
    // given, not by the rig's preset.
    const auto next = rigFor(4);
    EXPECT_FALSE(heads.replace(1, next)) << "a slot without a head gets none";
    EXPECT_FALSE(heads.replace(2, nullptr)) << "no head is not a head";
    EXPECT_EQ(heads.size(), 2u);
    ASSERT_TRUE(heads.replace(2, next));
    EXPECT_EQ(heads.of(2), next);
    EXPECT_EQ(heads.rigs()[1], next) << "the head keeps its place in the order";
    EXPECT_NE(heads.of(0), next);
}

TEST(ShelfHeadRigsTest, APortraitIsKeptUntilItsFriendOrTheWholeListIsForgotten)
{
    ShelfHeadRigs heads;
    const kit::Image small(44, 44);
    const kit::Image large(88, 88);
    const auto kept = heads.keepToken(3, small);
    heads.keepToken(7, large);
    // Stops the test if nothing was kept, as a check below dereferences the result.
    ASSERT_NE(heads.token(3), nullptr);
    EXPECT_EQ(heads.token(3), kept) << "the portrait kept is the one handed out";
    EXPECT_EQ(*heads.token(3), small);
    EXPECT_EQ(heads.token(3), heads.token(3)) << "one kept image, handed out at every call";
    EXPECT_EQ(heads.token(5), nullptr);

    const auto before = heads.token(7);
    heads.forgetToken(3);
    EXPECT_EQ(heads.token(3), nullptr);
    EXPECT_EQ(heads.token(7), before) << "only that friend's portrait goes";

    // Friend 7 is still kept, so with 3 put back the call without an id has two portraits to
    // clear.
    heads.keepToken(3, small);
    heads.forgetToken(std::nullopt);
    EXPECT_EQ(heads.token(3), nullptr);
    EXPECT_EQ(heads.token(7), nullptr);
}

} // namespace
} // namespace vidar
