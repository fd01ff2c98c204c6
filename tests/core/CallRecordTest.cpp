#include "core/CallRecord.h"

#include <gtest/gtest.h>

namespace {

TEST(CallRecord, CountsWholeLinesAndCallsByName)
{
    core::CallRecord record;
    record.add("hide()");
    record.add("show(at: 10 20)");
    record.add("hide()");
    EXPECT_EQ(record.lines(), (std::vector<std::string> { "hide()", "show(at: 10 20)", "hide()" }));
    EXPECT_EQ(record.count("hide()"), 2u);
    EXPECT_EQ(record.count("hide"), 0u);
    EXPECT_EQ(record.countPrefix("show("), 1u);
    EXPECT_TRUE(record.contains("show(at: 10 20)"));
    record.clear();
    EXPECT_TRUE(record.lines().empty());
}

TEST(CallRecord, WritesNumbersInTheirShortestForm)
{
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = { { 0, "0" }, { 12.5, "12.5" }, { -30, "-30" }, { 578, "578" }, { 0.05, "0.05" } };
    for (const auto& c : cases)
        EXPECT_EQ(core::CallRecord::number(c.value), c.text);
}

} // namespace
