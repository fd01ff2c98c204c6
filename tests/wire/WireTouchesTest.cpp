/*
 * Checks the JSON of the touch and inbox messages in both directions: request bodies are encoded
 * and compared as text, answers are decoded and compared as structs or as exact errors. Bodies
 * with several keys go through canonical first, because the writer sorts keys; single-key bodies
 * are compared with the literal directly.
 */
#include "wire/WireTouches.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

TEST(WireTouchBodies, WriteTheIdAndTheirOwnKeyAlways)
{
    const char* id = "9a1b2c3d-0000-4000-8000-000000000001";
    // The writer puts "emoji" before "id", so the literal, written id first, matches only after
    // canonical reorders it.
    EXPECT_EQ(encodeWire(WireReactionBody { .id = id, .emoji = "🔥" }),
        canonical(R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","emoji":"🔥"})"));
    EXPECT_EQ(encodeWire(WireGestureBody { .id = id, .gesture = "hiFive" }),
        canonical(R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","gesture":"hiFive"})"));
    EXPECT_EQ(encodeWire(WireGestureBody { .id = id, .gesture = "fistBump" }),
        canonical(R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","gesture":"fistBump"})"));
    // Empty strings are still written as members, not left out; the next check shows the same for
    // an empty id.
    EXPECT_EQ(encodeWire(WireBubbleBody { .id = id, .text = "" }),
        canonical(R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","text":""})"));
    EXPECT_EQ(encodeWire(WireBubbleBody { .id = "", .text = "" }), canonical(R"({"id":"","text":""})"));
}

TEST(WireTouchOut, EveryMemberIsRequired)
{
    EXPECT_EQ(wiretest::decodes<WireTouchOut>(R"({"id":"i","seq":5,"createdAt":"t"})"),
        (WireTouchOut { .id = "i", .seq = 5, .createdAt = "t" }));
    // The error names the first absent key by its bare path, since the member sits at the top
    // level.
    EXPECT_EQ(wiretest::fails<WireTouchOut>(R"({"id":"i","createdAt":"t"})"),
        (WireDecodeError {
            .type = "WireTouchOut", .kind = WireDecodeError::Kind::missingKey, .path = "seq" }));
    EXPECT_EQ(wiretest::fails<WireTouchOut>(R"({"id":"i","seq":5})"),
        (WireDecodeError {
            .type = "WireTouchOut", .kind = WireDecodeError::Kind::missingKey, .path = "createdAt" }));
}

TEST(WireInboxSeen, BodyAndAnswer)
{
    // An empty list is written as [], so the key is present even with nothing to report.
    EXPECT_EQ(encodeWire(WireInboxSeenBody {}), R"({"eventIds":[]})");
    EXPECT_EQ(encodeWire(WireInboxSeenBody { .eventIds = { "a", "b" } }), R"({"eventIds":["a","b"]})");

    EXPECT_EQ(wiretest::decodes<WireInboxSeenOut>(R"({"seen":[],"unknownIds":[]})"), WireInboxSeenOut {});
    EXPECT_EQ(
        wiretest::decodes<WireInboxSeenOut>(R"({"seen":[{"eventId":"a","seenAt":"t"}],"unknownIds":["b"]})"),
        (WireInboxSeenOut {
            .seen = { WireSeenItem { .eventId = "a", .seenAt = "t" } }, .unknownIds = { "b" } }));
    EXPECT_EQ(wiretest::fails<WireInboxSeenOut>(R"({"seen":[]})"),
        (WireDecodeError {
            .type = "WireInboxSeenOut", .kind = WireDecodeError::Kind::missingKey, .path = "unknownIds" }));
    // For a fault inside a list item, the path carries the index and the type stays that of the
    // outer answer, here seen[0].seenAt in WireInboxSeenOut.
    EXPECT_EQ(wiretest::fails<WireInboxSeenOut>(R"({"seen":[{"eventId":"a"}],"unknownIds":[]})"),
        (WireDecodeError { .type = "WireInboxSeenOut",
            .kind = WireDecodeError::Kind::missingKey,
            .path = "seen[0].seenAt" }));
}

TEST(WireReadOut, Decodes)
{
    EXPECT_EQ(wiretest::decodes<WireReadOut>(R"({"readCount":3})"), WireReadOut { .readCount = 3 });
    // A quoted number is refused, not converted; only the failure itself is checked, not its kind
    // or path.
    EXPECT_TRUE(wiretest::fails<WireReadOut>(R"({"readCount":"3"})"));
}

} // namespace
