/*
 * Checks that identifiers parse only from the hyphenated form, print in both letter cases, are
 * random when generated, and sort by bytes as their text does.
 */
#include "model/Uuid.h"

#include <gtest/gtest.h>

#include <set>

namespace {

TEST(Uuid, ParsesTheHyphenatedFormInEitherCase)
{
    const auto upper = vidar::parseUuid("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    ASSERT_TRUE(upper.has_value());
    EXPECT_EQ(vidar::parseUuid("e621e1f8-c36c-495a-93fc-0c247a3e6e5f"), upper);
    EXPECT_EQ(vidar::uppercaseString(*upper), "E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
    EXPECT_EQ(vidar::lowercaseString(*upper), "e621e1f8-c36c-495a-93fc-0c247a3e6e5f");
}

TEST(Uuid, RejectsOtherForms)
{
    // One slip in each non-empty row: no hyphens, braces, a leading space, a G, an underscore, or
    // a digit too few.
    for (const char* text :
        { "", "E621E1F8C36C495A93FC0C247A3E6E5F", "{E621E1F8-C36C-495A-93FC-0C247A3E6E5F}",
            " E621E1F8-C36C-495A-93FC-0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5G",
            "E621E1F8-C36C-495A-93FC_0C247A3E6E5F", "E621E1F8-C36C-495A-93FC-0C247A3E6E5" }) {
        SCOPED_TRACE(text);
        EXPECT_EQ(vidar::parseUuid(text), std::nullopt);
    }
}

TEST(Uuid, RandomIdentifiersAreVersionFourAndDistinct)
{
    std::set<vidar::Uuid> seen;
    for (int i = 0; i < 100; ++i) {
        const auto uuid = vidar::randomUuid();
        // Eight digits, a hyphen, four digits and a hyphen come first, so index 14 is the version
        // digit.
        EXPECT_EQ(vidar::uppercaseString(uuid)[14], '4');
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(Uuid, ByteOrderMatchesUppercaseTextOrder)
{
    // In ASCII the digits sort before A to F, so 0A precedes A0 as text just as byte 10 precedes
    // 160.
    const auto a = *vidar::parseUuid("0A000000-0000-0000-0000-000000000000");
    const auto b = *vidar::parseUuid("A0000000-0000-0000-0000-000000000000");
    const auto c = *vidar::parseUuid("A0000000-0000-0000-0000-00000000000F");
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
    EXPECT_LT(vidar::uppercaseString(a), vidar::uppercaseString(b));
    EXPECT_LT(vidar::uppercaseString(b), vidar::uppercaseString(c));
}

} // namespace
