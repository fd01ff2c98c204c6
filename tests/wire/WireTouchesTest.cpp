#include "wire/WireTouches.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

TEST(WireTouchBodies, WriteTheIdAndTheirOwnKeyAlways)
{
    const char* id = "9a1b2c3d-0000-4000-8000-000000000001";
    EXPECT_EQ(encodeWire(WireReactionBody { id, "🔥" }),
        canonical(R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","emoji":"🔥"})"));
    EXPECT_EQ(encodeWire(WireGestureBody { id, "hiFive" }),
        canonical(R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","gesture":"hiFive"})"));
    EXPECT_EQ(encodeWire(WireGestureBody { id, "fistBump" }),
        canonical(R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","gesture":"fistBump"})"));
    EXPECT_EQ(encodeWire(WireBubbleBody { id, "" }),
        canonical(R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","text":""})"));
    EXPECT_EQ(encodeWire(WireBubbleBody { "", "" }), canonical(R"({"id":"","text":""})"));
}

TEST(WireTouchOut, EveryMemberIsRequired)
{
    EXPECT_EQ(wiretest::decodes<WireTouchOut>(R"({"id":"i","seq":5,"createdAt":"t"})"),
        (WireTouchOut { "i", 5, "t" }));
    EXPECT_EQ(wiretest::fails<WireTouchOut>(R"({"id":"i","createdAt":"t"})"),
        (WireDecodeError { "WireTouchOut", WireDecodeError::Kind::missingKey, "seq" }));
    EXPECT_EQ(wiretest::fails<WireTouchOut>(R"({"id":"i","seq":5})"),
        (WireDecodeError { "WireTouchOut", WireDecodeError::Kind::missingKey, "createdAt" }));
}

TEST(WireInboxSeen, BodyAndAnswer)
{
    EXPECT_EQ(encodeWire(WireInboxSeenBody {}), R"({"eventIds":[]})");
    EXPECT_EQ(encodeWire(WireInboxSeenBody { { "a", "b" } }), R"({"eventIds":["a","b"]})");

    EXPECT_EQ(wiretest::decodes<WireInboxSeenOut>(R"({"seen":[],"unknownIds":[]})"), WireInboxSeenOut {});
    EXPECT_EQ(
        wiretest::decodes<WireInboxSeenOut>(R"({"seen":[{"eventId":"a","seenAt":"t"}],"unknownIds":["b"]})"),
        (WireInboxSeenOut { { WireSeenItem { "a", "t" } }, { "b" } }));
    EXPECT_EQ(wiretest::fails<WireInboxSeenOut>(R"({"seen":[]})"),
        (WireDecodeError { "WireInboxSeenOut", WireDecodeError::Kind::missingKey, "unknownIds" }));
    EXPECT_EQ(wiretest::fails<WireInboxSeenOut>(R"({"seen":[{"eventId":"a"}],"unknownIds":[]})"),
        (WireDecodeError { "WireInboxSeenOut", WireDecodeError::Kind::missingKey, "seen[0].seenAt" }));
}

TEST(WireReadOut, Decodes)
{
    EXPECT_EQ(wiretest::decodes<WireReadOut>(R"({"readCount":3})"), WireReadOut { 3 });
    EXPECT_TRUE(wiretest::fails<WireReadOut>(R"({"readCount":"3"})"));
}

} // namespace
