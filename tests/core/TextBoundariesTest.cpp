/*
 * Checks that text is divided where a reader sees characters, not at bytes or code points. Offsets
 * are UTF-8 byte positions, so that a caret, say, can step over an emoji or a combined letter in
 * one move.
 */
#include "core/TextBoundaries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(TextBoundaries, StepOverWholeUserPerceivedCharacters)
{
    struct Case {
        std::string text;
        std::vector<size_t> boundaries;
    };
    const std::string thumbsUpMedium = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"; // U+1F44D U+1F3FD
    const std::string flag = "\xF0\x9F\x87\xB7\xF0\x9F\x87\xBA"; // regional indicators R U
    const std::string shortI = "\xD0\xB8\xCC\x86"; // и + combining breve
    // Both ends count as boundaries, and empty text has the single boundary 0. The hand and its
    // skin tone take 4 + 4 bytes, hence 1 to 9; the letter and its breve take 2 + 2.
    const Case cases[] = {
        { "", { 0 } },
        { "ab", { 0, 1, 2 } },
        { "жук", { 0, 2, 4, 6 } },
        { "a" + thumbsUpMedium + "b", { 0, 1, 9, 10 } },
        { flag + "x", { 0, 8, 9 } },
        { shortI + "ж", { 0, 4, 6 } },
        { "\r\n", { 0, 2 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(core::graphemeBoundaries(c.text), c.boundaries);
    }
}

TEST(TextBoundaries, NeighboursAndInnerOffsets)
{
    const std::string text = "a\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD"
                             "b"; // a 👍🏽 b
    struct Case {
        size_t offset;
        size_t previous, next, atOrBefore;
    };
    // The text is 1 + 8 + 1 = 10 bytes long. Steps stop at 0 and 10. From 99, past the end, the
    // previous boundary is the end itself, while from 10 it is 9.
    const Case cases[] = {
        { 0, 0, 1, 0 },
        { 1, 0, 9, 1 },
        { 5, 1, 9, 1 }, // inside the emoji, between the hand and its skin tone
        { 9, 1, 10, 9 },
        { 10, 9, 10, 10 },
        { 99, 10, 10, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(core::previousGraphemeBoundary(text, c.offset), c.previous);
        EXPECT_EQ(core::nextGraphemeBoundary(text, c.offset), c.next);
        EXPECT_EQ(core::graphemeBoundaryAtOrBefore(text, c.offset), c.atOrBefore);
    }
}

} // namespace
