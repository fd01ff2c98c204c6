/*
 * Checks how the row is laid out: plan takes a Layout for a shelf size and a ShelfComposition, and
 * returns a ShelfPlan with an x and a width per element. The row starts at x 78 and runs through
 * new slot, pins, ladder, pair, unread, studio and console, 8 points apart. A row wider than the
 * budget gives up ladder slots first, then turns the unread card into a pill; if that is not
 * enough, the pair shrinks and the new slot goes. Sums can be checked by hand: a 92-point card
 * with its gap takes 100, and the console takes 36.
 */
#include "shelf/ShelfLayout.h"

#include <gtest/gtest.h>

#include <ostream>

namespace vidar {

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads have to live in vidar
// beside the type, not in the unnamed namespace below.
void PrintTo(const ShelfPlan::Slot& s, std::ostream* out)
{
    *out << "(" << s.x << ", " << s.width << ")";
}

// Pins and ladder slots print only their x, so plans that differ just in the width of such a card
// look alike in the failure text. The flags come last as 0 or 1: 010 means only the pill.
void PrintTo(const ShelfPlan& p, std::ostream* out)
{
    // An absent element leaves no trace in the text, rather than printing as a zero slot.
    auto opt = [&](const char* name, const std::optional<ShelfPlan::Slot>& s) {
        if (s)
            *out << name << " (" << s->x << ", " << s->width << ") ";
    };
    opt("new", p.newSlot);
    opt("placeholder", p.placeholder);
    *out << "pins [";
    for (const auto& s : p.pins)
        *out << s.x << " ";
    *out << "] ladder [";
    for (const auto& s : p.ladder)
        *out << s.x << " ";
    *out << "] ";
    opt("demo", p.demo);
    opt("pair", p.pair);
    opt("unread", p.unread);
    *out << "studio (" << p.studio.x << ", " << p.studio.width << ") console (" << p.console.x << ", "
         << p.console.width << ") flags " << p.newDropped << p.unreadPill << p.pairCompact;
}

} // namespace vidar

namespace {

using vidar::ShelfComposition;
using vidar::ShelfPlan;
using Slot = vidar::ShelfPlan::Slot;
using Layout = vidar::Tokens::Layout;

// Builds slots of card width from their left edges; neighbours in a row lie 100 apart.
std::vector<Slot> cards(std::initializer_list<double> xs)
{
    std::vector<Slot> slots;
    for (double x : xs)
        slots.push_back({ x, 92 });
    return slots;
}

TEST(ShelfLayout, ContentBudgetPerShelfSize)
{
    // Index 0 is size 1. The steps are uneven, 100 from size 4 to 5 but 64 from 5 to 6, so a
    // budget cannot be worked out from its neighbour.
    const double budgets[] = { 500, 536, 636, 736, 836, 900, 988 };
    for (int size = 1; size <= 7; ++size) {
        SCOPED_TRACE(size);
        EXPECT_EQ(Layout(size).contentBudget(), budgets[size - 1]);
    }
}

TEST(ShelfLayout, WorkedExamplesOfTheFiveSlotShelf)
{
    struct Case {
        const char* name;
        ShelfComposition composition;
        ShelfPlan plan;
    };
    // Fields left out of a composition or plan keep their defaults. With a new slot, three pins, a
    // room of five and unread the full row is 882; the pill saves 48 and gives 834, under 836.
    // With five pins it is 1082, and it takes the pill (48), the compact pair (146) and the
    // dropped new slot (100) to reach 788.
    const Case cases[] = {
        { "five pins", { .pins = 5 },
            { .pins = cards({ 78, 178, 278, 378, 478 }), .studio = { 578, 92 }, .console = { 678, 36 } } },
        { "two pins, a ladder slot, unread", { .pins = 2, .unread = true, .ladder = 1 },
            { .pins = cards({ 78, 178 }),
                .ladder = cards({ 278 }),
                .unread = Slot { 378, 92 },
                .studio = { 478, 92 },
                .console = { 578, 36 } } },
        { "placeholder and demo", { .placeholder = true, .demo = true },
            { .placeholder = Slot { 78, 156 },
                .demo = Slot { 242, 92 },
                .studio = { 342, 92 },
                .console = { 442, 36 } } },
        { "placeholder and demo with a new slot", { .newSlot = true, .placeholder = true, .demo = true },
            { .newSlot = Slot { 78, 92 },
                .placeholder = Slot { 178, 156 },
                .demo = Slot { 342, 92 },
                .studio = { 442, 92 },
                .console = { 542, 36 } } },
        { "new slot, three pins, a room of five, unread: the pill fits",
            { .newSlot = true, .pins = 3, .pair = true, .pairSize = 5, .unread = true },
            { .newSlot = Slot { 78, 92 },
                .pins = cards({ 178, 278, 378 }),
                .pair = Slot { 478, 238 },
                .unread = Slot { 724, 44 },
                .studio = { 776, 92 },
                .console = { 876, 36 },
                .unreadPill = true } },
        { "new slot, five pins, a room of five, unread: everything shrinks",
            { .newSlot = true, .pins = 5, .pair = true, .pairSize = 5, .unread = true },
            { .pins = cards({ 78, 178, 278, 378, 478 }),
                .pair = Slot { 578, 92 },
                .unread = Slot { 678, 44 },
                .studio = { 730, 92 },
                .console = { 830, 36 },
                .newDropped = true,
                .unreadPill = true,
                .pairCompact = true } },
        { "a placeholder request with a pin shows neither placeholder nor demo",
            { .pins = 1, .placeholder = true, .demo = true },
            { .pins = cards({ 78 }), .studio = { 178, 92 }, .console = { 278, 36 } } },
        { "a demo request without the placeholder shows no demo", { .pins = 0, .demo = true },
            { .studio = { 78, 92 }, .console = { 178, 36 } } },
        { "negative counts count as none", { .pins = -3, .ladder = -2 },
            { .studio = { 78, 92 }, .console = { 178, 36 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vidar::plan(Layout(5), c.composition), c.plan);
    }
}

TEST(ShelfLayout, ContentRightIsTheConsolesRightEdge)
{
    // Five pins put the console at 678, and 678 + 36 = 714. This is a window coordinate, so the
    // left margin of 78 is still in it.
    EXPECT_EQ(vidar::plan(Layout(5), { .pins = 5 }).contentRight(), 714);
    EXPECT_EQ(Slot(10, 92).midX(), 56);
    EXPECT_EQ(Slot(10, 92).maxX(), 102);
}

TEST(ShelfLayout, ShrinksLadderSlotsOneByOneBeforeThePill)
{
    // Size 3 (budget 636): three pins, unread, studio and console take 536; each ladder slot adds 100,
    // so one fits exactly and every further one goes.
    struct Case {
        int64_t ladder;
        size_t kept;
    };
    const Case cases[] = { { 0, 0 }, { 1, 1 }, { 2, 1 }, { 3, 1 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ladder);
        auto p = vidar::plan(Layout(3), { .pins = 3, .unread = true, .ladder = c.ladder });
        EXPECT_EQ(p.ladder.size(), c.kept);
        EXPECT_FALSE(p.unreadPill);
    }
    // With a pair too (894 wide) both ladder slots go, then the pill (646), then the pair (588).
    auto crowded
        = vidar::plan(Layout(3), { .pins = 3, .pair = true, .pairSize = 2, .unread = true, .ladder = 2 });
    EXPECT_TRUE(crowded.ladder.empty());
    EXPECT_TRUE(crowded.unreadPill);
    // 646 is still 10 over the budget of 636, so the pill alone does not do.
    EXPECT_TRUE(crowded.pairCompact);
    // Taking the left margin off contentRight gives the row width, which is what the budget
    // limits.
    EXPECT_EQ(crowded.contentRight() - 78, 588);
    // On a shelf of 5 with one pin, three ladder slots fit beside the unread card:
    // 1 pin + 3 ladder + unread + studio + console = 6·92 + 36 + 6·8 = 636.
    auto roomy = vidar::plan(Layout(5), { .pins = 1, .unread = true, .ladder = 3 });
    EXPECT_EQ(roomy.ladder, cards({ 178, 278, 378 }));
    EXPECT_FALSE(roomy.unreadPill);
    // Size 1 (budget 500): with a new slot and two ladder slots both go and nothing else shrinks
    // (row 436).
    auto small = vidar::plan(Layout(1), { .newSlot = true, .pins = 1, .unread = true, .ladder = 2 });
    // The full row is 636, and with one ladder slot less it is 536, still over 500, so the second
    // goes as well.
    EXPECT_TRUE(small.ladder.empty());
    EXPECT_FALSE(small.unreadPill);
    EXPECT_FALSE(small.newDropped);
    EXPECT_EQ(small.newSlot, (Slot { 78, 92 }));
    EXPECT_EQ(small.contentRight() - 78, 436);
    // One ladder slot less than needed to fit: only the ladder shrinks, the pill waits.
    auto partial = vidar::plan(Layout(4), { .pins = 4, .unread = true, .ladder = 2 });
    // Size 4 (budget 736): 4 pins + 2 ladder + unread + studio + console = 8·92 + 36 + 8·8 = 836;
    // one ladder slot gone gives 736, which fits exactly.
    EXPECT_EQ(partial.ladder, cards({ 478 }));
    EXPECT_FALSE(partial.unreadPill);
    EXPECT_EQ(partial.contentRight() - 78, 736);
}

TEST(ShelfLayout, ARowExactlyAsWideAsTheBudgetKeepsEverything)
{
    // Size 5 (budget 836): new slot + 5 pins + unread + studio + console = 8·92 + 36 + 8·8 = 836.
    auto p = vidar::plan(Layout(5), { .newSlot = true, .pins = 5, .unread = true });
    // The limit is inclusive: only a row wider than the budget shrinks.
    EXPECT_EQ(p.newSlot, (Slot { 78, 92 }));
    EXPECT_FALSE(p.unreadPill);
    EXPECT_FALSE(p.newDropped);
    EXPECT_EQ(p.contentRight() - 78, 836);
}

TEST(ShelfLayout, PairWidthFollowsTheRoomSize)
{
    struct Case {
        int64_t size;
        double width;
    };
    // Sizes below 2 get the width for two, and 9 gets the width for five. Even the widest pair
    // leaves the row at 100 + 246 + 136 = 482, far under 836, so none is compacted.
    const Case cases[]
        = { { -1, 150 }, { 0, 150 }, { 1, 150 }, { 2, 150 }, { 3, 186 }, { 4, 214 }, { 5, 238 }, { 9, 238 } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        auto p = vidar::plan(Layout(5), { .pins = 1, .pair = true, .pairSize = c.size });
        EXPECT_EQ(p.pair, (Slot { 178, c.width }));
        EXPECT_EQ(p.studio.x, 178 + c.width + 8);
        EXPECT_FALSE(p.pairCompact);
    }
}

TEST(ShelfLayout, AcceptsARowThatCannotShrinkEnough)
{
    // Seven pins on a shelf of one: nothing can shrink, every element is still placed in order.
    auto p = vidar::plan(Layout(1), { .newSlot = true, .pins = 7 });
    // Only the new slot can give way here. That takes the row from 936 to 836, still over 500, and
    // plan returns it too wide instead of cutting pins.
    EXPECT_TRUE(p.newDropped);
    EXPECT_EQ(p.pins.size(), 7u);
    EXPECT_EQ(p.pins.front().x, 78);
    EXPECT_EQ(p.pins.back().x, 678);
    EXPECT_EQ(p.studio, (Slot { 778, 92 }));
    EXPECT_EQ(p.console, (Slot { 878, 36 }));
    EXPECT_GT(p.contentRight() - 78, Layout(1).contentBudget());
}

TEST(ShelfLayout, TheKeptNewSlotPushesEverythingRightByOnePitch)
{
    // The row is 694 wide without the new slot and 794 with it, both under 836. If either had to
    // shrink, the shift would no longer be 100 for each element.
    const ShelfComposition without { .pins = 2, .pair = true, .pairSize = 2, .unread = true, .ladder = 1 };
    ShelfComposition with = without;
    with.newSlot = true;
    auto a = vidar::plan(Layout(5), without);
    auto b = vidar::plan(Layout(5), with);
    ASSERT_EQ(b.newSlot, (Slot { 78, 92 }));
    // Has to hold before the loop, which indexes both lists by the size of the first.
    ASSERT_EQ(a.pins.size(), b.pins.size());
    for (size_t i = 0; i < a.pins.size(); ++i)
        EXPECT_EQ(b.pins[i].x, a.pins[i].x + 100);
    EXPECT_EQ(b.ladder.at(0).x, a.ladder.at(0).x + 100);
    EXPECT_EQ(b.pair->x, a.pair->x + 100);
    EXPECT_EQ(b.unread->x, a.unread->x + 100);
    EXPECT_EQ(b.studio.x, a.studio.x + 100);
    EXPECT_EQ(b.console.x, a.console.x + 100);
}

TEST(ShelfPanelInsets, LeaveRoomForTheHoveredConsole)
{
    using vidar::panelInsets;
    const vidar::Tokens::Layout five(5);
    // The second argument is the studio card's x, and 136 is what it takes together with the
    // console: 92 + 8 + 36. The right inset here comes to 248.
    EXPECT_EQ(panelInsets(five, 578, false), (vidar::PanelInsets { 78, 992 - (578 + 136) - 30 }));
    // A short row leaves a wide right inset; a row that reaches the edge still keeps 78.
    EXPECT_EQ(panelInsets(five, 242, false).right, 992 - (242 + 136) - 30);
    // 992 - 936 - 30 leaves just 26, so the minimum of 78 takes over.
    EXPECT_EQ(panelInsets(five, 800, false).right, 78);
    // With the last argument true both insets are 24, where the same x gave 78 and 248 without it.
    EXPECT_EQ(panelInsets(five, 578, true), (vidar::PanelInsets { 24, 24 }));
}

} // namespace
