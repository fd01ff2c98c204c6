/*
 * Checks the rules the wire structs share when they are read and written: how strict numbers,
 * booleans and text are, how errors are worded, and how paths are joined. Small structs serve as
 * carriers, with one member varied at a time. Decoding returns either the struct or an error with
 * type, kind and path, while encoding has to give text even for bytes that are not UTF-8.
 */
#include "wire/WireCoding.h"

#include "WireTestSupport.h"
#include "wire/WireInbox.h"
#include "wire/WirePresence.h"
#include "wire/WireRules.h"

#include <gtest/gtest.h>

using namespace vidar;

namespace {

TEST(WireCoding, IntegerMembersAreExact)
{
    struct Case {
        const char* number;
        std::optional<std::int64_t> expected;
        WireDecodeError::Kind failure;
    };
    // The value counts here, not the spelling, so 2.0 and 1e2 are read as 2 and 100. A fraction is
    // refused and not rounded. Near 2^53 the spelling does matter: 9007199254740993 is taken as an
    // integer, while 9007199254740994.0 arrives as a double above the limit and is refused. The
    // failure kind is left at its default where a value is expected, since it is not looked at.
    const Case cases[] = {
        { "1", 1, {} },
        { "-1", -1, {} },
        { "0", 0, {} },
        { "-0", 0, {} },
        { "2.0", 2, {} },
        { "1e2", 100, {} },
        { "9223372036854775807", std::numeric_limits<std::int64_t>::max(), {} },
        { "-9223372036854775808", std::numeric_limits<std::int64_t>::min(), {} },
        { "1.5", std::nullopt, WireDecodeError::Kind::numberOutOfRange },
        { "-0.5", std::nullopt, WireDecodeError::Kind::numberOutOfRange },
        { "9223372036854775808", std::nullopt, WireDecodeError::Kind::numberOutOfRange },
        { "-9223372036854775809", std::nullopt, WireDecodeError::Kind::numberOutOfRange },
        { "9.3e18", std::nullopt, WireDecodeError::Kind::numberOutOfRange },
        // Past 2^53 a number written as a double may already have lost digits, so it is not taken.
        { "9007199254740992.0", 9007199254740992, {} },
        { "-9007199254740992.0", -9007199254740992, {} },
        { "9007199254740994.0", std::nullopt, WireDecodeError::Kind::numberOutOfRange },
        { "9007199254740993", 9007199254740993, {} },
        { "1e300", std::nullopt, WireDecodeError::Kind::numberOutOfRange },
        { "true", std::nullopt, WireDecodeError::Kind::wrongType },
        { R"("1")", std::nullopt, WireDecodeError::Kind::wrongType },
        { "[1]", std::nullopt, WireDecodeError::Kind::wrongType },
        { "null", std::nullopt, WireDecodeError::Kind::nullValue },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        // The number is pasted in as raw text, because building it from a C++ value would lose the
        // spelling under test.
        auto result = decodeWire<WireAckOut>(std::string(R"({"cursor":)") + c.number + "}");
        if (c.expected) {
            ASSERT_TRUE(result) << result.error().message();
            EXPECT_EQ(result->cursor, *c.expected);
        } else {
            ASSERT_FALSE(result);
            EXPECT_EQ(result.error(),
                (WireDecodeError { .type = "WireAckOut", .kind = c.failure, .path = "cursor" }));
        }
    }
}

TEST(WireCoding, BooleanAndTextMembersConvertNothing)
{
    // None of these is a string, and a number or boolean must not be turned into its text.
    for (const char* value : { "1", "0", "true", "null", "[]" }) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(decodeWire<WireHeartbeatOut>(
            std::string(R"({"acceptedAt":"t","freshness":)") + value + R"(,"nextHeartbeatSec":1})"));
    }
    // The numbers 1 and 0 and the quoted "true" are near misses that must not pass as booleans.
    for (const char* value : { "1", "0", R"("true")", "null", "{}" }) {
        SCOPED_TRACE(value);
        EXPECT_FALSE(decodeWire<WirePresenceItem>(
            std::string(R"({"friendId":"f","freshness":"x","mode":"m","dim":0,"music":)") + value + "}"));
    }
}

TEST(WireCoding, TextThatIsNotJSONFailsNamingOnlyTheType)
{
    // Covers empty and cut-off text, a brace too many after a complete object, single quotes, and
    // bytes that are not UTF-8, both bare and inside a string.
    for (const char* text : { "", "{", "{\"cursor\":1", "{\"cursor\":1}}", "{'cursor':1}", "\xff\xfe",
             "{\"cursor\":\"\xff\"}" }) {
        SCOPED_TRACE(text);
        auto error = wiretest::fails<WireAckOut>(text);
        ASSERT_TRUE(error);
        EXPECT_EQ(*error,
            (WireDecodeError { .type = "WireAckOut", .kind = WireDecodeError::Kind::notJSON, .path = "" }));
        // With an empty path the message ends after the kind, without a trailing "at".
        EXPECT_EQ(error->message(), "WireAckOut: not valid JSON");
    }
}

TEST(WireCoding, MessagesNameTheTypeTheKindAndTheSchemaPath)
{
    struct Case {
        WireDecodeError error;
        const char* message;
    };
    // The wording is fixed here as type, colon, kind, then "at" and the path if there is one, so
    // changing a phrase means changing this table.
    const Case cases[] = {
        { { .type = "WireRoster", .kind = WireDecodeError::Kind::missingKey, .path = "items[2].tags" },
            "WireRoster: missing key at items[2].tags" },
        { { .type = "WireAckOut", .kind = WireDecodeError::Kind::notAnObject, .path = "" },
            "WireAckOut: not a JSON object" },
        { { .type = "WireReady", .kind = WireDecodeError::Kind::nullValue, .path = "circleId" },
            "WireReady: null in place of a value at circleId" },
        { { .type = "WireReady", .kind = WireDecodeError::Kind::wrongType, .path = "channels[0]" },
            "WireReady: value of the wrong type at channels[0]" },
        { { .type = "JSONValue", .kind = WireDecodeError::Kind::unknownJSON, .path = "" },
            "JSONValue: неизвестный JSON" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.error.message(), c.message);
    }
}

TEST(WireCoding, WritingTextThatIsNotUTF8NeverThrows)
{
    WireAckBody ack { .seq = 1 };
    EXPECT_EQ(encodeWire(ack), R"({"seq":1})");
    // The literal is split because a hex escape takes in every hex digit that follows, and "b"
    // would become part of "\xff".
    nlohmann::json json = { { "text", std::string("a\xff") + "b" } };
    // By default nlohmann throws when it writes invalid UTF-8. The bad byte must come out as
    // U+FFFD instead, which is the three bytes EF BF BD, with the letters around it kept.
    EXPECT_EQ(dumpJSON(json),
        "{\"text\":\"a\xEF\xBF\xBD"
        "b\"}");
}

TEST(WireCoding, JoinsPathsInSchemaTerms)
{
    // A dot goes between two names, but an index attaches directly, and an empty side adds
    // nothing. This lets nested decoders put their own part in front without knowing what follows.
    EXPECT_EQ(wire::joinPath("items", "[3].tags"), "items[3].tags");
    EXPECT_EQ(wire::joinPath("items", "tags"), "items.tags");
    EXPECT_EQ(wire::joinPath("items", ""), "items");
    EXPECT_EQ(wire::joinPath("", "[0]"), "[0]");
    EXPECT_EQ(wire::joinPath("[0]", "user.tags"), "[0].user.tags");
}

} // namespace
