/*
 * Checks a view that lays out looks as cells in rows and columns, with one still head in each cell
 * and one cell selected. The tests build a grid from a list of looks, then read back its cells and
 * rigs, which share their index with the looks. Selection is driven through select() and through
 * clicks on a headless window, and is observed in selected(), the border colours and the indices
 * passed to onPick. Coordinates have y pointing up, so the first row has the largest y.
 */
#include "rig/PresetGridView.h"

#include "kit/Layer.h"
#include "kit/Transform3D.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HeadPresets.h"
#include "model/OwnerAppearance.h"
#include "rig/KawaiiRig.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using kit::Color;
using kit::Rect;
using vidar::OwnerAppearance;
using vidar::PresetGridView;

// The border colour of the selected cell; the other cells have kFaint. Colours are compared as
// whole values, so the alpha counts too.
const Color kAmber = Color::fromHex(0xF2C879, 0.95);
const Color kFaint = Color::white(0.06);

// Skin cycles through 5 values and hair through 6, so look 7 has skin 2 and hair 1, and a pair
// first repeats after 30 looks.
std::vector<OwnerAppearance> looks(size_t count)
{
    std::vector<OwnerAppearance> result;
    for (size_t i = 0; i < count; ++i) {
        OwnerAppearance look = OwnerAppearance::default_();
        look.skinIndex = static_cast<int64_t>(i % 5);
        look.hairStyle = static_cast<int64_t>(i % 6);
        result.push_back(look);
    }
    return result;
}

// Border colours in cell order. Comparing the whole list shows both that the right cell is amber
// and that no other cell kept the amber of an earlier selection.
std::vector<Color> borders(const PresetGridView& grid)
{
    std::vector<Color> result;
    for (const auto& cell : grid.cells())
        result.push_back(cell->borderColor());
    return result;
}

TEST(PresetGridView, GeometryOfTheGridAndItsCells)
{
    struct Case {
        size_t count;
        int cols;
        Rect frame;
        std::vector<std::pair<size_t, Rect>> cells;
    };
    // Cells are 78 by 96 with gaps of 10, so columns start every 88 and rows every 106. Ten looks
    // in 5 columns make 2 rows: 5 * 78 + 4 * 10 = 430 wide and 2 * 96 + 10 = 202 high. Seven looks
    // in 3 columns need 3 rows, and cell 5 is in column 2 of the middle row, at x = 2 * 88 = 176,
    // y = 106.
    const Case cases[] = {
        { 10, 5, { 0, 0, 430, 202 },
            { { 0, { 0, 106, 78, 96 } }, { 4, { 352, 106, 78, 96 } }, { 5, { 0, 0, 78, 96 } },
                { 9, { 352, 0, 78, 96 } } } },
        { 7, 3, { 0, 0, 254, 308 },
            { { 0, { 0, 212, 78, 96 } }, { 5, { 176, 106, 78, 96 } }, { 6, { 0, 0, 78, 96 } } } },
        { 1, 1, { 0, 0, 78, 96 }, { { 0, { 0, 0, 78, 96 } } } },
        // Fewer than one column is one column.
        { 3, 0, { 0, 0, 78, 308 }, { { 0, { 0, 212, 78, 96 } }, { 2, { 0, 0, 78, 96 } } } },
        { 2, -4, { 0, 0, 78, 202 }, { { 1, { 0, 0, 78, 96 } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " looks in " << c.cols << " columns");
        auto grid = PresetGridView::create(looks(c.count), c.cols);
        EXPECT_EQ(grid->frame(), c.frame);
        EXPECT_EQ(grid->cols(), std::max(c.cols, 1));
        ASSERT_EQ(grid->cells().size(), c.count);
        ASSERT_EQ(grid->rigs().size(), c.count);
        for (const auto& [index, frame] : c.cells)
            EXPECT_EQ(grid->cells()[index]->frame(), frame) << "cell " << index;
    }
}

TEST(PresetGridView, CellsHoldAStillHeadInTheirLook)
{
    auto grid = PresetGridView::create(vidar::HeadPresets::all(), 5);
    for (size_t i = 0; i < grid->cells().size(); ++i) {
        SCOPED_TRACE(i);
        const auto& cell = *grid->cells()[i];
        EXPECT_EQ(cell.cornerRadius(), 16);
        EXPECT_EQ(cell.cornerCurve(), kit::CornerCurve::continuous);
        EXPECT_TRUE(cell.masksToBounds());
        EXPECT_EQ(cell.backgroundColor(), Color::fromHex(0x1E1E25));
        EXPECT_EQ(cell.borderWidth(), 2);
        EXPECT_EQ(cell.superlayer(), grid->layer().get());

        const auto& rig = *grid->rigs()[i];
        EXPECT_EQ(rig.preset(), grid->looks()[i].preset());
        EXPECT_EQ(rig.style(), grid->looks()[i].style());
        const auto& head = *rig.rootLayer();
        EXPECT_EQ(head.superlayer(), &cell);
        EXPECT_EQ(head.anchorPoint(), (kit::Point { 0.5, 0.5 }));
        EXPECT_EQ(head.bounds(), (Rect { 0, 0, 80, 100 }));
        // With the anchor in the middle, the position is the head's centre: half of the width of
        // 78, and 4 above the cell's mid-height of 48. Scaled by 0.74, the 80 by 100 head covers
        // 59.2 by 74, so it fits inside the cell.
        EXPECT_EQ(head.position(), (kit::Point { 39, 52 }));
        EXPECT_EQ(head.transform(), kit::Transform3D::makeScale(0.74, 0.74));
        // Eyes open and awake.
        EXPECT_EQ(rig.blinkProgress(), 0);
        EXPECT_EQ(rig.mode(), vidar::VitalMode::awake(1.0));
        EXPECT_FALSE(head.hasAnimations());
    }
}

TEST(PresetGridView, UnknownStylesDrawKawaii)
{
    auto all = looks(4);
    all[0].styleRaw = "";
    // Names are matched with their case: this one falls back to kawaii, while the lower-case name
    // below selects its style.
    all[1].styleRaw = "Sticker";
    all[2].styleRaw = "sticker";
    all[3].styleRaw = "hybrid";
    auto grid = PresetGridView::create(all, 4);
    using Style = vidar::KawaiiRig::Style;
    EXPECT_EQ(grid->rigs()[0]->style(), Style::kawaii);
    EXPECT_EQ(grid->rigs()[1]->style(), Style::kawaii);
    EXPECT_EQ(grid->rigs()[2]->style(), Style::sticker);
    EXPECT_EQ(grid->rigs()[3]->style(), Style::hybrid);
}

TEST(PresetGridView, SelectionRecoloursAndReports)
{
    auto grid = PresetGridView::create(looks(4), 2);
    std::vector<int> picks;
    // A new grid shows look 0 selected without reporting it.
    EXPECT_EQ(grid->selected(), 0);
    EXPECT_EQ(borders(*grid), (std::vector<Color> { kAmber, kFaint, kFaint, kFaint }));
    grid->onPick = [&](int index) { picks.push_back(index); };

    // One below the first index, one past the last of the four looks, and one far outside. Each
    // must leave the selection alone and report nothing.
    for (int outside : { -1, 4, 100 }) {
        grid->select(outside);
        EXPECT_EQ(grid->selected(), 0);
    }
    EXPECT_TRUE(picks.empty());

    grid->select(2);
    // Picking the look that is already selected is reported again, so a handler must cope with
    // repeated indices.
    grid->select(2);
    EXPECT_EQ(picks, (std::vector<int> { 2, 2 }));
    EXPECT_EQ(grid->selected(), 2);
    EXPECT_EQ(borders(*grid), (std::vector<Color> { kFaint, kFaint, kAmber, kFaint }));
    for (const auto& cell : grid->cells())
        EXPECT_FALSE(cell->hasAnimations());
}

TEST(PresetGridView, ClicksSelectTheCellUnderThePointerAndGapsNothing)
{
    struct Case {
        const char* where;
        kit::Point point; // in the grid
        int picked; // -1: nothing
    };
    // Cell 6 is row 1, column 1, so its middle is at x = 88 + 39. The corner points lie 1 from
    // both edges, outside the arc of radius 16, and still pick: the cell's full rectangle counts,
    // not its rounded shape. The left edge at 88 belongs to its cell, while x = 78, the end of
    // cell 0, already belongs to the gap.
    const Case cases[] = {
        { "middle of cell 6", { 88 + 39, 48 }, 6 },
        { "rounded corner of cell 0", { 1, 201 }, 0 },
        { "rounded corner of cell 9", { 429, 1 }, 9 },
        { "gap between cells 0 and 1", { 83, 150 }, -1 },
        { "gap between the rows", { 40, 101 }, -1 },
        { "left edge of cell 1", { 88, 150 }, 1 },
        { "right edge of cell 0", { 78, 150 }, -1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        kit::HeadlessWindowHost host({ 600, 400 });
        auto grid = PresetGridView::create(looks(10), 5);
        grid->setFrameOrigin({ 40, 60 });
        host.contentView().addSubview(grid);
        std::vector<int> picks;
        grid->onPick = [&](int index) { picks.push_back(index); };
        host.click({ c.point.x + 40, c.point.y + 60 });
        if (c.picked < 0) {
            EXPECT_TRUE(picks.empty());
            EXPECT_EQ(grid->selected(), 0);
        } else {
            // For cell 0 only this list tells a pick from no pick, because selected() is 0 in a
            // new grid anyway.
            EXPECT_EQ(picks, (std::vector<int> { c.picked }));
            EXPECT_EQ(grid->selected(), c.picked);
        }
    }
}

// A look is picked with the first click into a window that another program's window keeps the keyboard
// focus from, wherever the grid is placed.
TEST(PresetGridView, TheFirstClickIntoAWindowWithoutTheFocusPicks)
{
    kit::HeadlessWindowHost host({ 600, 400 });
    host.panel().setKeyFromDesktop(false);
    auto grid = PresetGridView::create(looks(10), 5);
    grid->setFrameOrigin({ 40, 60 });
    host.contentView().addSubview(grid);
    std::vector<int> picks;
    grid->onPick = [&](int index) { picks.push_back(index); };
    host.click({ 40 + 88 + 39, 60 + 48 });
    EXPECT_EQ(picks, (std::vector<int> { 6 }));
    EXPECT_EQ(grid->selected(), 6);
}

} // namespace
