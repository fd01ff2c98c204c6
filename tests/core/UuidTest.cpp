/*
 * Checks parsing, printing, random creation and ordering of UUIDs. The parser takes one hyphenated
 * layout in either letter case and answers anything else with an empty optional. Ordering is
 * compared with the order of the printed text, so sorting by value or by uppercase string gives
 * the same sequence.
 */
#include "core/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Uuid, ParsesTheHyphenatedFormInEitherCase)
{
    const auto upper = core::parseUuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_TRUE(upper.has_value());
    EXPECT_EQ(core::parseUuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), upper);
    EXPECT_EQ(core::uppercaseString(*upper), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(core::lowercaseString(*upper), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
}

TEST(Uuid, RejectsOtherForms)
{
    // In turn: empty, no hyphens, braces, a leading space, a digit that is not hex, an underscore
    // for the last hyphen, and one digit too few.
    for (const char* text :
        { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
            " E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
            "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(core::parseUuid(text), std::nullopt);
    }
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct)
{
    std::set<core::Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const auto uuid = core::randomUuid();
        // Index 14 is the first digit of the third group (8 digits, a hyphen, 4 digits, a hyphen),
        // where a UUID carries its version.
        EXPECT_EQ(core::uppercaseString(uuid)[14], '4');
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, ByteOrderMatchesUppercaseTextOrder)
{
    // The first byte decides between a and b (0x0A against 0xA0), the last byte between b and c.
    const auto a = *core::parseUuid("0A000000-0000-0000-0000-000000000000");
    const auto b = *core::parseUuid("A0000000-0000-0000-0000-000000000000");
    const auto c = *core::parseUuid("A0000000-0000-0000-0000-00000000000F");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(core::uppercaseString(a), core::uppercaseString(b));
    EXPECT_LT(core::uppercaseString(b), core::uppercaseString(c));
}

} // namespace
