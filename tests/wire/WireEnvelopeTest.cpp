/*
 * Checks the two stages by which a text frame is read. WireEnvelope::parse turns the text into an
 * envelope of six members; it gives nothing when the text is not a single JSON object with a
 * string t, and fills in defaults for other members it cannot use. body<T>() then decodes the d
 * member into one message type, and there a missing or mistyped required member gives nothing
 * instead of a default. The tests share just the helper and the constant below, so they can run in
 * any order.
 */
#include "wire/WireEnvelope.h"

#include "WireTestSupport.h"
#include "wire/WirePresence.h"
#include "wire/WireRooms.h"

#include <gtest/gtest.h>

using vidar::JSONValue;
using vidar::WireEnvelope;

namespace {

// Takes the members by position to keep the table rows short. The order is t, ch, seq, id, ts, d;
// id and ts have the same type, so swapping them still compiles.
WireEnvelope envelope(std::string t, std::string ch, std::optional<std::int64_t> seq,
    std::optional<std::string> id, std::optional<std::string> ts, JSONValue d)
{
    return WireEnvelope { .t = std::move(t),
        .ch = std::move(ch),
        .seq = seq,
        .id = std::move(id),
        .ts = std::move(ts),
        .d = std::move(d) };
}

// The value a missing d takes. It is not the same as a d of null, which stays a null JSONValue.
const JSONValue kEmptyObject { JSONValue::Object {} };

// A member of the wrong type counts as missing, except d, which may hold any JSON value. In the
// second row ch 5 becomes "sys", the seq "7" is not converted to a number and the id 9 is dropped,
// yet the null in d is kept as null.
TEST(WireEnvelope, ParsesLenientlyWithDefaultsForEveryMemberButT)
{
    struct Case {
        const char* text;
        WireEnvelope expected;
    };
    // The last rows probe the edges of seq. 9223372036854775808 is 2^63, one more than the largest
    // signed 64-bit value, so seq stays empty; -9223372036854775808 is exactly the smallest and is
    // kept. 1.5 is not rounded and true is not read as 1.
    const Case cases[] = {
        { R"({"t":"ping"})",
            envelope("ping", "sys", std::nullopt, std::nullopt, std::nullopt, kEmptyObject) },
        { R"({"t":"x","ch":5,"seq":"7","id":9,"d":null})",
            envelope("x", "sys", std::nullopt, std::nullopt, std::nullopt, JSONValue()) },
        { R"({"t":"reactionReceived","ch":"inbox","seq":42,"id":"e1","ts":"2025-03-01T12:30:45Z","d":{"emoji":"🔥"}})",
            envelope("reactionReceived", "inbox", 42, "e1", "2025-03-01T12:30:45Z",
                JSONValue::Object { { "emoji", "🔥" } }) },
        // Null members take their defaults as well.
        { R"({"t":"x","ch":null,"seq":null,"id":null,"ts":null})",
            envelope("x", "sys", std::nullopt, std::nullopt, std::nullopt, kEmptyObject) },
        // An unknown frame type is still an envelope; what it means is for the dispatcher to say.
        { R"({"t":"somethingNew","seq":3,"d":[1,2]})",
            envelope("somethingNew", "sys", 3, std::nullopt, std::nullopt, JSONValue::Array { 1, 2 }) },
        { R"({"t":"","d":"text"})", envelope("", "sys", std::nullopt, std::nullopt, std::nullopt, "text") },
        // Members of the frame other than the six are ignored.
        { R"({"t":"pong","extra":{"a":1},"ts":17})",
            envelope("pong", "sys", std::nullopt, std::nullopt, std::nullopt, kEmptyObject) },
        // A sequence number must be a whole number that fits 64 signed bits.
        { R"({"t":"x","seq":1.5})",
            envelope("x", "sys", std::nullopt, std::nullopt, std::nullopt, kEmptyObject) },
        { R"({"t":"x","seq":9223372036854775808})",
            envelope("x", "sys", std::nullopt, std::nullopt, std::nullopt, kEmptyObject) },
        { R"({"t":"x","seq":-9223372036854775808})",
            envelope("x", "sys", std::numeric_limits<std::int64_t>::min(), std::nullopt, std::nullopt,
                kEmptyObject) },
        { R"({"t":"x","seq":true})",
            envelope("x", "sys", std::nullopt, std::nullopt, std::nullopt, kEmptyObject) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Compares an optional with a plain envelope. An empty optional equals no value, so a row
        // that fails to parse is reported as a mismatch.
        EXPECT_EQ(WireEnvelope::parse(c.text), c.expected);
    }
}

// Without a usable t there is no envelope at all. The first four texts have t missing or of the
// wrong type; the others are not one complete object. Text after the closing brace also counts
// against the frame, so two frames in one text give nothing rather than the first of them.
TEST(WireEnvelope, ParsesToNothingWithoutATextT)
{
    const char* texts[] = {
        R"({"ch":"sys","d":{}})",
        R"({"t":null})",
        R"({"t":5})",
        R"({"t":["ping"]})",
        R"([{"t":"ping"}])",
        R"("ping")",
        "null",
        "",
        "not json",
        R"({"t":"ping")",
        R"({"t":"ping"} trailing)",
        R"({"t":"ping"}{"t":"ping"})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(WireEnvelope::parse(text).has_value());
    }
}

TEST(WireEnvelope, DataIsReadAsDynamicJSON)
{
    auto frame = WireEnvelope::parse(R"({"t":"x","seq":42,"d":{"roomId":1}})");
    // Has to be an ASSERT, since the lines after it dereference the frame.
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->seq, 42);
    // Whole and fractional numbers are different JSONValues: the 1 in the text equals JSONValue(1)
    // but not JSONValue(1.0). A change that stored all numbers as doubles would break this pair.
    EXPECT_EQ(frame->d["roomId"], JSONValue(1));
    EXPECT_NE(frame->d["roomId"], JSONValue(1.0));
    // Looking up a key that is not there gives an empty result, and asking a number for its string
    // value does too; neither converts or fails.
    EXPECT_FALSE(frame->d["other"].has_value());
    EXPECT_FALSE(frame->d["roomId"]->stringValue().has_value());
}

TEST(WireEnvelope, DataTooDeepToReadBecomesTheEmptyObject)
{
    // 600 opening and 600 closing brackets are balanced, so the nesting depth is the one thing
    // that keeps this data from being read. The loss stays inside d: the frame still parses and
    // its seq of 1 survives.
    std::string deep = std::string(600, '[') + std::string(600, ']');
    auto frame = WireEnvelope::parse(R"({"t":"x","seq":1,"d":)" + deep + "}");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->d, kEmptyObject);
    EXPECT_EQ(frame->seq, 1);
}

TEST(WireEnvelope, BodyDecodesTheReadyFrame)
{
    auto ready = WireEnvelope::parse(
        R"({"t":"ready","d":{"connectionId":"c-1","heartbeatSec":20,"channels":["inbox","presence"],"circleId":"k-9"}})");
    ASSERT_TRUE(ready);
    // The expected value sits in its own parentheses because the preprocessor would otherwise
    // split the macro arguments at the commas between the braces.
    EXPECT_EQ(ready->body<vidar::WireReady>(),
        (vidar::WireReady { .connectionId = "c-1",
            .heartbeatSec = 20,
            .channels = { "inbox", "presence" },
            .circleId = "k-9" }));

    // All of these parse as envelopes, which the ASSERT in the loop confirms, so the failure
    // belongs to body alone. A missing d reaches body as the empty object and fails for want of
    // the required members. "20" and 20.5 are not accepted for heartbeatSec, and one number among
    // the channels fails the whole body.
    const char* broken[] = {
        R"({"t":"ready","d":null})",
        R"({"t":"ready"})",
        R"({"t":"ready","d":{"connectionId":"c-1","heartbeatSec":20,"channels":["inbox"]}})",
        R"({"t":"ready","d":{"connectionId":"c-1","heartbeatSec":"20","channels":[],"circleId":"k"}})",
        R"({"t":"ready","d":{"connectionId":"c-1","heartbeatSec":20.5,"channels":[],"circleId":"k"}})",
        R"({"t":"ready","d":{"connectionId":"c-1","heartbeatSec":20,"channels":[1],"circleId":"k"}})",
        R"({"t":"ready","d":{"connectionId":"c-1","heartbeatSec":20,"channels":"inbox","circleId":"k"}})",
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        auto frame = WireEnvelope::parse(text);
        ASSERT_TRUE(frame);
        EXPECT_FALSE(frame->body<vidar::WireReady>().has_value());
    }
}

TEST(WireEnvelope, ControlBodies)
{
    EXPECT_EQ(WireEnvelope::parse(R"({"t":"ping","d":{}})")->body<vidar::WirePing>(), vidar::WirePing {});
    // A ping has no required member, so the empty object that replaces a missing d is enough to
    // decode it.
    EXPECT_EQ(WireEnvelope::parse(R"({"t":"ping"})")->body<vidar::WirePing>(), vidar::WirePing {});
    EXPECT_EQ(
        WireEnvelope::parse(R"({"t":"ping","d":{"ts":"2025-03-01T12:30:45Z"}})")->body<vidar::WirePing>(),
        vidar::WirePing { .ts = "2025-03-01T12:30:45Z" });
    // An optional member may be missing but not mistyped. This is stricter than the envelope,
    // where a ts of 17 is simply dropped.
    EXPECT_FALSE(WireEnvelope::parse(R"({"t":"ping","d":{"ts":5}})")->body<vidar::WirePing>().has_value());

    EXPECT_EQ(WireEnvelope::parse(R"({"t":"close","d":{"code":4010}})")->body<vidar::WireCloseFrame>(),
        (vidar::WireCloseFrame { .code = 4010, .reason = std::nullopt }));
    EXPECT_EQ(WireEnvelope::parse(R"({"t":"close","d":{"code":4001,"reason":"expired"}})")
                  ->body<vidar::WireCloseFrame>(),
        (vidar::WireCloseFrame { .code = 4001, .reason = "expired" }));
    // The code is required and the reason is not, so a reason alone does not make a close frame.
    // The backfill body below treats sinceSeq the same way.
    EXPECT_FALSE(WireEnvelope::parse(R"({"t":"close","d":{"reason":"x"}})")
                     ->body<vidar::WireCloseFrame>()
                     .has_value());

    EXPECT_EQ(WireEnvelope::parse(R"({"t":"backfillViaRest","d":{"sinceSeq":120,"reason":"gap"}})")
                  ->body<vidar::WireBackfill>(),
        (vidar::WireBackfill { .sinceSeq = 120, .reason = "gap" }));
    EXPECT_FALSE(WireEnvelope::parse(R"({"t":"backfillViaRest","d":{"reason":"gap"}})")
                     ->body<vidar::WireBackfill>()
                     .has_value());

    // 9007199254740993 is 2^53 + 1, which a double cannot hold and would round to
    // 9007199254740992. The check passes only if the number stays an integer from the text to the
    // field.
    EXPECT_EQ(WireEnvelope::parse(R"({"t":"resumeComplete","d":{"upToSeq":9007199254740993}})")
                  ->body<vidar::WireResumeComplete>(),
        vidar::WireResumeComplete { .upToSeq = 9007199254740993 });
    EXPECT_FALSE(WireEnvelope::parse(R"({"t":"resumeComplete","d":{}})")
                     ->body<vidar::WireResumeComplete>()
                     .has_value());
}

TEST(WireEnvelope, SnapshotAndInRoomBodies)
{
    auto presence = WireEnvelope::parse(R"({"t":"presenceSnapshot","seq":5,"d":{"friends":[]}})");
    ASSERT_TRUE(presence);
    // An empty friends list decodes to the same value as a default-constructed snapshot.
    EXPECT_EQ(presence->body<vidar::WirePresenceSnapshotWS>(), vidar::WirePresenceSnapshotWS {});

    auto reaction = WireEnvelope::parse(
        R"({"t":"inRoomReaction","d":{"roomId":"r-1","fromFriend":"0b7c0d1e-aaaa-4bbb-8ccc-123456789abc","value":"🎉"}})");
    ASSERT_TRUE(reaction);
    EXPECT_EQ(reaction->body<vidar::WireInRoomEvent>(),
        (vidar::WireInRoomEvent {
            .roomId = "r-1", .fromFriend = "0b7c0d1e-aaaa-4bbb-8ccc-123456789abc", .value = "🎉" }));
}

} // namespace
