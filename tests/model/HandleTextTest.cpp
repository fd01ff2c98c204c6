#include "model/HandleText.h"

#include <gtest/gtest.h>

namespace {

TEST(HandleText, ShowsExactlyOneLeadingAt)
{
    struct Case {
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        { "anya", "@anya" },
        { "@anya", "@anya" },
        { "@@anya", "@anya" },
        { " \t@kris\n", "@kris" },
        { "a@b", "@a@b" },
        { "", "" },
        { "   ", "" },
        { "@@", "" },
        { "@ника", "@ника" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(vidar::displayHandle(c.in), c.out);
    }
}

} // namespace
