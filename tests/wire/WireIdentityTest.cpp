#include "wire/WireIdentity.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

TEST(WireIdentityPatch, WritesNullsOnlyWhenAskedAndOnlyForTheThreeTexts)
{
    struct Case {
        const char* name;
        WireIdentityPatch patch;
        const char* expected;
    };
    const Case cases[] = {
        { "explicit nulls, nothing given",
            { std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, true },
            R"({"name":null,"tagline":null,"status":null})" },
        { "no explicit nulls, nothing given",
            { std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false }, R"({})" },
        { "the owner-sync form", { "Аня", std::nullopt, "в пути", std::vector<std::string> {}, false, true },
            R"({"name":"Аня","tagline":null,"status":"в пути","tags":[],"dnd":false})" },
        { "explicit nulls leave tags and dnd out", { "Аня", "t", "s", std::nullopt, std::nullopt, true },
            R"({"name":"Аня","tagline":"t","status":"s"})" },
        { "the onboarding form", { "Аня", std::nullopt, std::nullopt, std::nullopt, std::nullopt, false },
            R"({"name":"Аня"})" },
        { "present empty tags and false dnd",
            { std::nullopt, std::nullopt, std::nullopt, std::vector<std::string> {}, false, false },
            R"({"tags":[],"dnd":false})" },
        { "tags in order",
            { std::nullopt, std::nullopt, std::nullopt, std::vector<std::string> { "b", "a", "b" }, true,
                true },
            R"({"name":null,"tagline":null,"status":null,"tags":["b","a","b"],"dnd":true})" },
        { "empty texts are texts", { "", "", "", std::nullopt, std::nullopt, true },
            R"({"name":"","tagline":"","status":""})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto json = c.patch.encode();
        EXPECT_EQ(dumpJSON(json), canonical(c.expected));
        EXPECT_FALSE(json.contains("explicitNulls"));
    }
}

TEST(WireHandleMessages, EncodeAndDecode)
{
    EXPECT_EQ(encodeWire(WireHandleBody { "anya" }), canonical(R"({"handle":"anya"})"));

    WireHandleAvailability availability { "anya", false, { "anya1", "anya_2" } };
    EXPECT_EQ(wiretest::decodes<WireHandleAvailability>(
                  R"({"handle":"anya","available":false,"suggestions":["anya1","anya_2"],"extra":1})"),
        availability);
    EXPECT_EQ(wiretest::decodes<WireHandleAvailability>(encodeWire(availability)), availability);
    EXPECT_EQ(
        wiretest::decodes<WireHandleAvailability>(R"({"handle":"a","available":true,"suggestions":[]})"),
        (WireHandleAvailability { "a", true, {} }));

    WireReservationOut reservation { "anya", "2025-03-01T12:30:45Z" };
    EXPECT_EQ(wiretest::decodes<WireReservationOut>(encodeWire(reservation)), reservation);
    EXPECT_EQ(wiretest::decodes<WireHandleCommitted>(R"({"handle":"anya"})"), WireHandleCommitted { "anya" });
    EXPECT_EQ(wiretest::decodes<WireHandleCommitted>(encodeWire(WireHandleCommitted { "x" })),
        WireHandleCommitted { "x" });
    EXPECT_EQ(wiretest::decodes<WireOnboardedOut>(R"({"onboarded":true})"), WireOnboardedOut { true });
    EXPECT_EQ(wiretest::decodes<WireOnboardedOut>(encodeWire(WireOnboardedOut { false })),
        WireOnboardedOut { false });
}

TEST(WireHandleMessages, RequiredMembersFail)
{
    struct Case {
        const char* text;
        WireDecodeError expected;
    };
    const Case cases[] = {
        { R"({"handle":"a","available":true})",
            { "WireHandleAvailability", WireDecodeError::Kind::missingKey, "suggestions" } },
        { R"({"handle":"a","available":"yes","suggestions":[]})",
            { "WireHandleAvailability", WireDecodeError::Kind::wrongType, "available" } },
        { R"({"handle":"a","available":true,"suggestions":["x",null]})",
            { "WireHandleAvailability", WireDecodeError::Kind::nullValue, "suggestions[1]" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wiretest::fails<WireHandleAvailability>(c.text), c.expected);
    }
    EXPECT_TRUE(wiretest::fails<WireReservationOut>(R"({"handle":"a"})"));
    EXPECT_TRUE(wiretest::fails<WireOnboardedOut>(R"({"onboarded":1})"));
    EXPECT_TRUE(wiretest::fails<WireHandleCommitted>(R"({})"));
}

} // namespace
