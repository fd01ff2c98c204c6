/*
 * Checks how a list of damaged rectangles becomes the boxes that are repainted. Each case passes a
 * list and a limit to repaintBoxesOf and compares the result exactly, order included. The same
 * result must then keep two rules: the boxes cover each damaged rectangle in full, and no two
 * boxes overlap.
 */
#include "kit/RepaintRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using kit::detail::PixelBox;

TEST(RepaintRegion, ManyBandsAreRepaintedAsColumnsThatShareNoPixel)
{
    struct Case {
        std::string name;
        std::vector<PixelBox> rectangles;
        size_t most;
        std::vector<PixelBox> boxes;
    };
    // Two cards whose tops and bottoms differ, as the banded region holds them: a band above, the rows
    // both cover, a band below.
    const std::vector<PixelBox> twoCards { { 10, 0, 50, 10 }, { 10, 10, 50, 40 }, { 100, 10, 140, 40 },
        { 100, 40, 140, 60 } };
    // Boxes are left, top, right, bottom, with the right and bottom edges outside, so columns 0 to
    // 10 and 10 to 20 touch without overlapping.
    const Case cases[] {
        { "few enough are kept as they are", twoCards, 4, twoCards },
        { "too many: one column for each card", twoCards, 3, { { 10, 0, 50, 40 }, { 100, 10, 140, 60 } } },
        { "empty rectangles go", { { 5, 5, 5, 9 }, { 1, 1, 3, 3 }, { 7, 7, 9, 6 } }, 4, { { 1, 1, 3, 3 } } },
        { "a rectangle across both joins them",
            { { 10, 0, 50, 10 }, { 10, 10, 50, 40 }, { 40, 70, 110, 80 }, { 100, 10, 140, 40 } }, 3,
            { { 10, 0, 140, 80 } } },
        { "columns that touch stay apart",
            { { 0, 0, 10, 10 }, { 10, 5, 20, 15 }, { 20, 0, 30, 10 }, { 0, 20, 5, 30 } }, 3,
            { { 0, 0, 10, 30 }, { 10, 5, 20, 15 }, { 20, 0, 30, 10 } } },
        { "too many columns: one box around them all",
            { { 0, 0, 10, 10 }, { 20, 5, 30, 15 }, { 40, 0, 50, 10 }, { 60, 20, 70, 30 } }, 3,
            { { 0, 0, 70, 30 } } },
        { "nothing", {}, 16, {} },
    };
    // Holds a stale box at first and is reused for each case, so output that was appended rather
    // than replaced would fail.
    std::vector<PixelBox> boxes { { 1, 2, 3, 4 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kit::detail::repaintBoxesOf(c.rectangles, c.most, boxes);
        EXPECT_EQ(boxes, c.boxes);
        // Whatever was damaged is repainted, and no pixel twice.
        for (const PixelBox& r : c.rectangles) {
            // Since the boxes share no pixel, the overlaps add up to the rectangle's area only if
            // it is covered completely.
            int64_t inside = 0;
            for (const PixelBox& box : boxes)
                inside += r.intersection(box).area();
            EXPECT_EQ(inside, r.area());
        }
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j]));
    }
}

} // namespace
