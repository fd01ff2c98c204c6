/*
 * Checks the JSON for changing an identity and for claiming a handle. The patch is the delicate
 * part: a flag inside it decides whether an empty text is written as null or left out, and the
 * tests pin the exact text for each combination. The handle messages are decoded from literal text
 * and, for several of them, encoded and decoded again to show that both directions agree. Their
 * required members fail with an error that tells a missing member, a wrong type and a null apart.
 */
#include "wire/WireIdentity.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

// With explicitNulls set, an empty name, tagline or status is written as null; without it, the
// member is left out. Tags and dnd are left out when empty in either case, so this patch never
// writes null for them.
TEST(WireIdentityPatch, WritesNullsOnlyWhenAskedAndOnlyForTheThreeTexts)
{
    struct Case {
        const char* name;
        WireIdentityPatch patch;
        const char* expected;
    };
    // In the owner-sync row the name and status are given and the tagline is not, so the flag
    // turns the tagline into null, while the empty list and the false are written because they are
    // present values. The empty texts in the last row are likewise written as "" and not as null.
    // Tags keep their order and their duplicates: b, a, b stays as it is.
    const Case cases[] = {
        { "explicit nulls, nothing given",
            { .name = std::nullopt,
                .tagline = std::nullopt,
                .status = std::nullopt,
                .tags = std::nullopt,
                .dnd = std::nullopt,
                .explicitNulls = true },
            R"({"name":null,"tagline":null,"status":null})" },
        { "no explicit nulls, nothing given",
            { .name = std::nullopt,
                .tagline = std::nullopt,
                .status = std::nullopt,
                .tags = std::nullopt,
                .dnd = std::nullopt,
                .explicitNulls = false },
            R"({})" },
        { "the owner-sync form",
            { .name = "Аня",
                .tagline = std::nullopt,
                .status = "в пути",
                .tags = std::vector<std::string> {},
                .dnd = false,
                .explicitNulls = true },
            R"({"name":"Аня","tagline":null,"status":"в пути","tags":[],"dnd":false})" },
        { "explicit nulls leave tags and dnd out",
            { .name = "Аня",
                .tagline = "t",
                .status = "s",
                .tags = std::nullopt,
                .dnd = std::nullopt,
                .explicitNulls = true },
            R"({"name":"Аня","tagline":"t","status":"s"})" },
        { "the onboarding form",
            { .name = "Аня",
                .tagline = std::nullopt,
                .status = std::nullopt,
                .tags = std::nullopt,
                .dnd = std::nullopt,
                .explicitNulls = false },
            R"({"name":"Аня"})" },
        { "present empty tags and false dnd",
            { .name = std::nullopt,
                .tagline = std::nullopt,
                .status = std::nullopt,
                .tags = std::vector<std::string> {},
                .dnd = false,
                .explicitNulls = false },
            R"({"tags":[],"dnd":false})" },
        { "tags in order",
            { .name = std::nullopt,
                .tagline = std::nullopt,
                .status = std::nullopt,
                .tags = std::vector<std::string> { "b", "a", "b" },
                .dnd = true,
                .explicitNulls = true },
            R"({"name":null,"tagline":null,"status":null,"tags":["b","a","b"],"dnd":true})" },
        { "empty texts are texts",
            { .name = "",
                .tagline = "",
                .status = "",
                .tags = std::nullopt,
                .dnd = std::nullopt,
                .explicitNulls = true },
            R"({"name":"","tagline":"","status":""})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept as a JSON value rather than text so that its members can be queried as well as
        // dumped.
        auto json = c.patch.encode();
        EXPECT_EQ(dumpJSON(json), canonical(c.expected));
        // The flag steers the encoder and is not part of the message, so it must not show up as a
        // member whatever its value.
        EXPECT_FALSE(json.contains("explicitNulls"));
    }
}

TEST(WireHandleMessages, EncodeAndDecode)
{
    EXPECT_EQ(encodeWire(WireHandleBody { .handle = "anya" }), canonical(R"({"handle":"anya"})"));

    WireHandleAvailability availability {
        .handle = "anya", .available = false, .suggestions = { "anya1", "anya_2" }
    };
    // The member named extra is not known to the type and is passed over.
    EXPECT_EQ(wiretest::decodes<WireHandleAvailability>(
                  R"({"handle":"anya","available":false,"suggestions":["anya1","anya_2"],"extra":1})"),
        availability);
    // Encoding and decoding again must give an equal value. This catches a member name changed on
    // one side only, and the literal text above catches one changed on both.
    EXPECT_EQ(wiretest::decodes<WireHandleAvailability>(encodeWire(availability)), availability);
    EXPECT_EQ(
        wiretest::decodes<WireHandleAvailability>(R"({"handle":"a","available":true,"suggestions":[]})"),
        (WireHandleAvailability { .handle = "a", .available = true, .suggestions = {} }));

    WireReservationOut reservation { .handle = "anya", .expiresAt = "2025-03-01T12:30:45Z" };
    EXPECT_EQ(wiretest::decodes<WireReservationOut>(encodeWire(reservation)), reservation);
    EXPECT_EQ(wiretest::decodes<WireHandleCommitted>(R"({"handle":"anya"})"),
        WireHandleCommitted { .handle = "anya" });
    EXPECT_EQ(wiretest::decodes<WireHandleCommitted>(encodeWire(WireHandleCommitted { .handle = "x" })),
        WireHandleCommitted { .handle = "x" });
    EXPECT_EQ(
        wiretest::decodes<WireOnboardedOut>(R"({"onboarded":true})"), WireOnboardedOut { .onboarded = true });
    EXPECT_EQ(wiretest::decodes<WireOnboardedOut>(encodeWire(WireOnboardedOut { .onboarded = false })),
        WireOnboardedOut { .onboarded = false });
}

// Every member of these messages that is left out or mistyped here is an error; none falls back to
// false, an empty list or an empty text.
TEST(WireHandleMessages, RequiredMembersFail)
{
    struct Case {
        const char* text;
        WireDecodeError expected;
    };
    // One row for each kind of error. A null inside the list is reported as nullValue, not
    // wrongType, and the path gives its zero-based position: the null is the second element, hence
    // suggestions[1].
    const Case cases[] = {
        { R"({"handle":"a","available":true})",
            { .type = "WireHandleAvailability",
                .kind = WireDecodeError::Kind::missingKey,
                .path = "suggestions" } },
        { R"({"handle":"a","available":"yes","suggestions":[]})",
            { .type = "WireHandleAvailability",
                .kind = WireDecodeError::Kind::wrongType,
                .path = "available" } },
        { R"({"handle":"a","available":true,"suggestions":["x",null]})",
            { .type = "WireHandleAvailability",
                .kind = WireDecodeError::Kind::nullValue,
                .path = "suggestions[1]" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wiretest::fails<WireHandleAvailability>(c.text), c.expected);
    }
    EXPECT_TRUE(wiretest::fails<WireReservationOut>(R"({"handle":"a"})"));
    // A 1 is not accepted as true; the member has to be a JSON boolean.
    EXPECT_TRUE(wiretest::fails<WireOnboardedOut>(R"({"onboarded":1})"));
    EXPECT_TRUE(wiretest::fails<WireHandleCommitted>(R"({})"));
}

} // namespace
