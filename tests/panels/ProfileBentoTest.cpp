/*
 * Checks the geometry that places a profile's plates around a card, as pure arithmetic with no
 * views or window. Sizes, an anchor rectangle, a scene and optional horizontal and vertical limits
 * go in; a plan with a rectangle per plate, its choices and their union comes out. One example is
 * worked through in full, then a table takes the placement rules one at a time, and the remaining
 * tests cover limits, empty input and the helper functions. The shared constants describe one card
 * in the middle of a roomy scene, and each case changes just what its rule needs. Y grows upwards
 * throughout.
 */
#include "panels/ProfileBento.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using vidar::ProfileBento;
using Plate = ProfileBento::Plate;
using Side = ProfileBento::Side;
using Band = ProfileBento::Band;
using Room = ProfileBento::Room;
using Sizes = std::map<Plate, kit::Size>;

// The card's centre is x = 278 + 46 = 324, and the centre column lines up on it: a plate 256 wide
// starts at 324 - 128 = 196, one 200 wide at 224.
constexpr kit::Rect kCard { 278, 142, 92, 112 };
constexpr kit::Size kScene { 900, 420 };
// Least and greatest x, not a start and a width: the side column ends at 460 + 156 = 616, well
// before 738.
constexpr Band kBand { 78, 738 };
// The first number is the room below y = 0. Plates keep 4 points from its end, so the bottom limit
// is 4 - 16 = -12 and the actions plate at -10 just clears it.
constexpr Room kRoom { 16, 700 };

Sizes friendSizes()
{
    return ProfileBento::referenceSizes(false, true, true);
}

// Compares with a tolerance because lifting multiplies by 1.12, which has no exact binary value.
// The four checks do not stop at the first failure, so a wrong rectangle is reported whole.
void expectNear(const kit::Rect& actual, const kit::Rect& expected, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9);
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

TEST(ProfileBento, TheWorkedExample)
{
    // The lifted card is 112 * 1.12 = 125.44 high and ends at 267.44, so the header starts 8
    // above, at 275.44. Below the card, now starts at 142 - 8 - 48 = 86 and actions at 86 - 8 - 88
    // = -10. The side column is 126 + 8 + 44 = 178 high and centred on the lifted card at y =
    // 204.72, which puts mutuals at 115.72 and about at 167.72.
    const auto plan = ProfileBento::plan(kCard, kScene, kBand, kRoom, friendSizes());
    EXPECT_TRUE(plan.liftsCard);
    EXPECT_FALSE(plan.flipped);
    EXPECT_EQ(plan.side, Side::right);
    ASSERT_EQ(plan.rects.size(), 5u);
    expectNear(plan.rects.at(Plate::now), { 196, 86, 256, 48 }, "now");
    expectNear(plan.rects.at(Plate::actions), { 196, -10, 256, 88 }, "actions");
    expectNear(plan.rects.at(Plate::header), { 224, 275.44, 200, 44 }, "header");
    expectNear(plan.rects.at(Plate::about), { 460, 167.72, 156, 126 }, "about");
    expectNear(plan.rects.at(Plate::mutuals), { 460, 115.72, 156, 44 }, "mutuals");
    expectNear(plan.union_, { 196, -10, 420, 329.44 }, "union");
    EXPECT_TRUE(ProfileBento::fits(plan, kRoom));

    // Sixteen points lower on the screen: now and actions stand on the card, the header hangs under it.
    const auto low = ProfileBento::plan(kCard, kScene, kBand, Room { 0, 700 }, friendSizes());
    // With no room under y = 0 the bottom limit rises to 4 and actions at -10 would cross it. The
    // order turns over: now at 275.44, actions at 275.44 + 48 + 8 = 331.44, and the header at 142
    // - 8 - 44 = 90.
    EXPECT_TRUE(low.flipped);
    EXPECT_TRUE(low.liftsCard);
    expectNear(low.rects.at(Plate::now), { 196, 275.44, 256, 48 }, "now on the card");
    expectNear(low.rects.at(Plate::actions), { 196, 331.44, 256, 88 }, "actions above now");
    expectNear(low.rects.at(Plate::header), { 224, 90, 200, 44 }, "header under the card");
}

TEST(ProfileBento, EachPlacementRule)
{
    struct Case {
        std::string rule;
        kit::Rect anchor;
        kit::Size scene;
        std::optional<Band> band;
        std::optional<Room> room;
        Sizes sizes;
        bool liftsCard;
        bool flipped;
        Side side;
        // The plates the rule moves, where it puts them.
        std::map<Plate, kit::Rect> expected;
    };
    // Leaves out the side plates, so the centre column's rules can be checked without a side
    // column taking part. The side then stays at its default, right.
    const Sizes centreOnly { { Plate::header, { 200, 44 } }, { Plate::now, { 256, 48 } },
        { Plate::actions, { 256, 88 } } };
    // Expected values are partly written as sums to show where they come from. For the left
    // column, the card's centre is 646: on the right the plates would end at 646 + 128 + 8 + 156 =
    // 938, past 738, while on the left they start at 354. For the edge cases the margin is 12
    // points: a column starting at 66 - 128 = -62 moves right by 74, and in a scene 400 wide it
    // ends at 388, so it starts at 132.
    const Case cases[] = {
        { "the card lifts by 12 % about its bottom centre", kCard, kScene, kBand, kRoom, centreOnly, true,
            false, Side::right, { { Plate::header, { 224, 142 + 125.44 + 8, 200, 44 } } } },
        { "no lift when the lifted card crosses the top limit; the header then joins the column below", kCard,
            kScene, kBand, Room { 16, 260 }, centreOnly, false, false, Side::right,
            { { Plate::now, { 196, 86, 256, 48 } }, { Plate::header, { 224, -62, 200, 44 } } } },
        { "the centre column below the card, the header above", kCard, kScene, kBand, kRoom, centreOnly, true,
            false, Side::right,
            { { Plate::now, { 196, 86, 256, 48 } }, { Plate::actions, { 196, -10, 256, 88 } } } },
        { "the centre column above the card when it does not fit below", kCard, kScene, kBand,
            Room { 0, 700 }, centreOnly, true, true, Side::right,
            { { Plate::now, { 196, 275.44, 256, 48 } }, { Plate::header, { 224, 90, 200, 44 } } } },
        { "the side column right of the centre column", kCard, kScene, kBand, kRoom, friendSizes(), true,
            false, Side::right, { { Plate::about, { 460, 167.72, 156, 126 } } } },
        { "the side column left when the right has no room", { 600, 142, 92, 112 }, kScene, kBand, kRoom,
            friendSizes(), true, false, Side::left,
            { { Plate::about, { 646 - 128 - 8 - 156, 167.72, 156, 126 } },
                { Plate::mutuals, { 354, 115.72, 156, 44 } } } },
        { "the side plates join the centre column below when neither side has room", { 304, 142, 92, 112 },
            kScene, Band { 200, 500 }, std::nullopt, friendSizes(), true, false, Side::below,
            { { Plate::actions, { 222, -10, 256, 88 } }, { Plate::about, { 272, -144, 156, 126 } },
                { Plate::mutuals, { 272, -196, 156, 44 } } } },
        { "the header falls back beyond the flipped column when it fits under the card neither",
            { 278, 40, 92, 112 }, kScene, kBand, Room { 0, 700 }, centreOnly, true, true, Side::right,
            { { Plate::now, { 196, 173.44, 256, 48 } }, { Plate::actions, { 196, 229.44, 256, 88 } },
                { Plate::header, { 224, 325.44, 200, 44 } } } },
        { "a plan over the left edge moves right by the overflow", { 20, 142, 92, 112 }, kScene, kBand, kRoom,
            centreOnly, true, false, Side::right,
            { { Plate::now, { 12, 86, 256, 48 } }, { Plate::header, { 40, 275.44, 200, 44 } } } },
        { "a plan over the right edge moves left", { 300, 142, 92, 112 }, { 400, 420 }, std::nullopt, kRoom,
            centreOnly, true, false, Side::right, { { Plate::now, { 132, 86, 256, 48 } } } },
        { "over both edges the right margin wins", { 54, 142, 92, 112 }, { 200, 420 }, std::nullopt, kRoom,
            centreOnly, true, false, Side::right, { { Plate::now, { 188 - 256, 86, 256, 48 } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const auto plan = ProfileBento::plan(c.anchor, c.scene, c.band, c.room, c.sizes);
        EXPECT_EQ(plan.liftsCard, c.liftsCard);
        EXPECT_EQ(plan.flipped, c.flipped);
        EXPECT_EQ(plan.side, c.side);
        EXPECT_EQ(plan.rects.size(), c.sizes.size());
        for (const auto& [plate, rect] : c.expected) {
            // Stops the test when a plate is missing, as the lookup on the next line would
            // otherwise throw.
            ASSERT_TRUE(plan.rects.contains(plate));
            expectNear(plan.rects.at(plate), rect, std::string(ProfileBento::rawValue(plate)));
        }
        // The shift never moves the card: the union holds the card where it stands.
        const kit::Rect card = c.liftsCard ? ProfileBento::lifted(c.anchor) : c.anchor;
        // The plates may have moved sideways by the overflow while the card has not, so the union
        // must be taken with the card at its own place, lifted if the plan lifts it.
        EXPECT_LE(plan.union_.minX(), card.minX());
        EXPECT_GE(plan.union_.maxX(), card.maxX());
        EXPECT_LE(plan.union_.minY(), card.minY());
        EXPECT_GE(plan.union_.maxY(), card.maxY());
    }
}

TEST(ProfileBento, TheColumnStaysBelowWhileItFitsExactly)
{
    // Now and actions need 8 + 48 + 8 + 88 = 152 points under a card standing at 142.
    struct Case {
        double below;
        bool flipped;
    };
    // The column's bottom is 142 - 152 = -10 and the limit is 4 minus the room below. With 14 the
    // limit is exactly -10 and touching it still fits; with 13.5 it is -9.5 and the column flips.
    for (const auto& c : { Case { 14, false }, Case { 13.5, true }, Case { 30, false } }) {
        SCOPED_TRACE(c.below);
        const auto plan = ProfileBento::plan(kCard, kScene, kBand, Room { c.below, 700 }, friendSizes());
        EXPECT_EQ(plan.flipped, c.flipped);
        // Ties the flag to the geometry: now stands above the card's lower edge exactly when the
        // plan says it is flipped.
        EXPECT_EQ(plan.rects.at(Plate::now).minY() > kCard.minY(), c.flipped);
    }
}

TEST(ProfileBento, WithoutARoomNothingFlipsAndTheHeaderStaysAbove)
{
    // The anchors run far below and far above the scene. Without a room there is no vertical limit
    // to meet, so none of them may change the layout or fail the fit check.
    for (double y : { -400.0, 0.0, 142.0, 5000.0 }) {
        SCOPED_TRACE(y);
        const auto plan = ProfileBento::plan({ 278, y, 92, 112 }, kScene, kBand, std::nullopt, friendSizes());
        EXPECT_FALSE(plan.flipped);
        EXPECT_TRUE(plan.liftsCard);
        EXPECT_GT(plan.rects.at(Plate::header).minY(), y);
        EXPECT_TRUE(ProfileBento::fits(plan, std::nullopt));
    }
}

TEST(ProfileBento, TheSideColumnKeepsUnderTheTopLimitWhateverTheBottom)
{
    // A side column taller than the room keeps its top at the top limit.
    Sizes sizes { { Plate::about, { 156, 300 } }, { Plate::mutuals, { 156, 44 } } };
    const auto plan = ProfileBento::plan(kCard, kScene, kBand, Room { 0, 250 }, sizes);
    // The top limit is 250 - 4 = 246. The column needs 300 + 8 + 44 = 352 points, so its lower end
    // falls to 246 - 352 = -106, below the bottom limit of 4. The top limit wins, and the plan
    // reports that it does not fit.
    EXPECT_DOUBLE_EQ(plan.rects.at(Plate::about).maxY(), 246);
    EXPECT_LT(plan.rects.at(Plate::mutuals).minY(), 4);
    EXPECT_FALSE(ProfileBento::fits(plan, Room { 0, 250 }));

    // Low on the screen the column is pushed up until its last plate stands on the bottom limit.
    const auto pushed
        = ProfileBento::plan({ 278, 0, 92, 112 }, kScene, kBand, Room { 0, 700 }, friendSizes());
    // Centred on the lifted card at y = 62.72, the column of 178 would start at -26.28. It is
    // raised until it starts at 4, which is still far below the top limit.
    EXPECT_NEAR(pushed.rects.at(Plate::mutuals).minY(), 4, 1e-9);
    EXPECT_NEAR(pushed.rects.at(Plate::about).maxY(), 4 + 178, 1e-9);
}

TEST(ProfileBento, AnEmptyPlanIsTheCardAlone)
{
    const auto plan = ProfileBento::plan(kCard, kScene, kBand, kRoom, {});
    EXPECT_TRUE(plan.rects.empty());
    EXPECT_EQ(plan.side, Side::right);
    EXPECT_FALSE(plan.flipped);
    // Exact equality works here because both sides come from the same lift of the same card, with
    // no plate to widen the union.
    EXPECT_EQ(plan.union_, ProfileBento::lifted(kCard));
    // Under eight points of room below the card the empty column counts as flipped.
    EXPECT_TRUE(ProfileBento::plan({ 278, 2, 92, 112 }, kScene, kBand, Room { 0, 700 }, {}).flipped);
}

TEST(ProfileBento, PlansDependOnlyOnTheirInputsAndNeverOnTheScenesHeight)
{
    const auto a = ProfileBento::plan(kCard, kScene, kBand, kRoom, friendSizes());
    EXPECT_EQ(a, ProfileBento::plan(kCard, kScene, kBand, kRoom, friendSizes()));
    // The scene is cut to a height of 10, far less than the plates cover, and the plan stays
    // equal: vertical limits come from the room alone.
    EXPECT_EQ(a, ProfileBento::plan(kCard, { 900, 10 }, kBand, kRoom, friendSizes()));
    EXPECT_NE(a, ProfileBento::plan(kCard, kScene, kBand, Room { 0, 700 }, friendSizes()));
}

TEST(ProfileBento, SidePlatesAreAlways156WideAndReferenceSizesFollowTheirFlags)
{
    Sizes sizes { { Plate::about, { 90, 60 } } };
    // The width given for a side plate is overridden, here from 90 to 156, so that the plates of
    // the side column share their edges.
    EXPECT_EQ(ProfileBento::plan(kCard, kScene, kBand, kRoom, sizes).rects.at(Plate::about).width(), 156);

    // These flags leave out both side plates and give an actions plate 92 high, against 88 with
    // the flags used for the friend sizes.
    EXPECT_EQ(ProfileBento::referenceSizes(true, false, false),
        (Sizes {
            { Plate::header, { 200, 44 } }, { Plate::now, { 256, 48 } }, { Plate::actions, { 256, 92 } } }));
    EXPECT_EQ(ProfileBento::referenceSizes(false, true, true).at(Plate::actions), (kit::Size { 256, 88 }));
    EXPECT_EQ(ProfileBento::referenceSizes(false, true, true).size(), 5u);
}

TEST(ProfileBento, TheOutsideAnchorStandsInTheMiddleOfTheBand)
{
    // The middle is (78 + 670) / 2 = 374, less half the card's width of 92.
    EXPECT_EQ(ProfileBento::outsideAnchor({ 78, 670 }, false), (kit::Rect { 374 - 46, 142, 92, 112 }));
    // The extra 82 is half of a side column with its gap, (8 + 156) / 2. The centre moves to 292,
    // the two columns together run from 164 to 584, and their middle is 374 again.
    EXPECT_EQ(ProfileBento::outsideAnchor({ 78, 670 }, true), (kit::Rect { 374 - 46 - 82, 142, 92, 112 }));
    // Growth is shared between left and right, 6 points each, while the bottom edge stays at 50.
    expectNear(ProfileBento::lifted({ 100, 50, 100, 200 }), { 94, 50, 112, 224 }, "lifted");
    EXPECT_EQ(ProfileBento::rawValue(Plate::mutuals), "mutuals");
    EXPECT_EQ(ProfileBento::rawValue(Side::below), "below");
}

} // namespace
