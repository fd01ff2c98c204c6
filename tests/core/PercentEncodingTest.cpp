/*
 * Checks that percent escapes decode to raw bytes, that incomplete or non-hex ones pass through
 * unchanged, and that hex digits count in either case.
 */
#include "core/PercentEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PercentEncoding, DecodesWholeEscapesAndLeavesMalformedOnesAsWritten)
{
    struct Case {
        std::string in, out;
    };
    const Case cases[] = {
        { "join%2FZz9xYw", "join/Zz9xYw" },
        { "%41%62c", "Abc" },
        { "100%", "100%" },
        { "%4", "%4" },
        { "%G1x", "%G1x" },
        { "%e2%9c%93", "\xe2\x9c\x93" },
        { "", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(core::percentDecoded(c.in), c.out);
    }
    EXPECT_EQ(core::hexDigitValue('f'), 15);
    EXPECT_EQ(core::hexDigitValue('F'), 15);
    // Zero is a real digit's value, so a non-digit needs -1.
    EXPECT_EQ(core::hexDigitValue('g'), -1);
}

} // namespace
