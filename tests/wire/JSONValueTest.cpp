/*
 * Checks JSONValue, which holds a JSON document as one of seven kinds, on its way in from
 * nlohmann::json, back out to text, and into typed wire structs. The tests lean on one rule: the
 * kind is part of the value, so nothing is converted between integer, double, boolean and string.
 * Failures come in two forms: decode() returns an error that names its kind, while subscripts,
 * typed reads and decoded() return an empty optional.
 */
#include "wire/JSONValue.h"

#include "WireTestSupport.h"
#include "wire/WireDate.h"
#include "wire/WireEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

using vidar::JSONValue;
using vidar::WireDecodeError;

namespace {

// Parses the text with nlohmann, which throws on malformed input, then decodes the result. A
// refused decode is recorded as a test failure and null is returned, so the calling test goes on.
JSONValue decodeText(std::string_view text)
{
    auto result = JSONValue::decode(nlohmann::json::parse(text));
    EXPECT_TRUE(result) << text;
    return result ? *result : JSONValue();
}

TEST(JSONValue, DecodesEveryKindIntoItsOwnCase)
{
    struct Case {
        const char* text;
        JSONValue expected;
        JSONValue::Kind kind;
    };
    // The spelling picks the number's kind: 1.0 and 1e2 are doubles although their values are
    // whole. Integers reach from -2^63 to 2^63 - 1; one step beyond either end, as with
    // 9223372036854775808, the value becomes a double instead of wrapping or failing.
    const Case cases[] = {
        { "null", JSONValue(), JSONValue::Kind::null },
        { "true", JSONValue(true), JSONValue::Kind::boolean },
        { "false", JSONValue(false), JSONValue::Kind::boolean },
        { "1", JSONValue(1), JSONValue::Kind::integer },
        { "-1", JSONValue(-1), JSONValue::Kind::integer },
        { "0", JSONValue(0), JSONValue::Kind::integer },
        { "1.5", JSONValue(1.5), JSONValue::Kind::floating },
        { "1.0", JSONValue(1.0), JSONValue::Kind::floating },
        { "1e2", JSONValue(100.0), JSONValue::Kind::floating },
        { "9223372036854775807", JSONValue(std::numeric_limits<std::int64_t>::max()),
            JSONValue::Kind::integer },
        { "-9223372036854775808", JSONValue(std::numeric_limits<std::int64_t>::min()),
            JSONValue::Kind::integer },
        { "9223372036854775808", JSONValue(9223372036854775808.0), JSONValue::Kind::floating },
        { "-9223372036854775809", JSONValue(-9223372036854775809.0), JSONValue::Kind::floating },
        { "18446744073709551616", JSONValue(18446744073709551616.0), JSONValue::Kind::floating },
        { R"("text")", JSONValue("text"), JSONValue::Kind::string },
        { R"("")", JSONValue(""), JSONValue::Kind::string },
        { R"([1, "a", null, 2.5])", JSONValue(JSONValue::Array { 1, "a", nullptr, 2.5 }),
            JSONValue::Kind::array },
        { R"({"a": {"b": []}, "c": false})",
            JSONValue(JSONValue::Object {
                { "a", JSONValue::Object { { "b", JSONValue::Array {} } } },
                { "c", false },
            }),
            JSONValue::Kind::object },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto value = decodeText(c.text);
        EXPECT_EQ(value, c.expected);
        // Checked apart from equality, so that a wrong kind is reported by itself.
        EXPECT_EQ(value.kind(), c.kind);
    }
}

TEST(JSONValue, AnIntegerNeverEqualsADouble)
{
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_NE(decodeText("1"), decodeText("1.0"));
    // The rule holds inside containers as well, because elements are compared as values with their
    // kinds.
    EXPECT_NE(decodeText("[1]"), decodeText("[1.0]"));
    EXPECT_NE(JSONValue(true), JSONValue(1));
    EXPECT_NE(JSONValue(), JSONValue(false));
    EXPECT_NE(JSONValue("1"), JSONValue(1));
}

TEST(JSONValue, ObjectsCompareAsMapsAndArraysInOrder)
{
    EXPECT_EQ(decodeText(R"({"a": 1, "b": [true, null]})"), decodeText(R"({"b": [true, null], "a": 1})"));
    EXPECT_NE(decodeText(R"({"a": 1})"), decodeText(R"({"a": 1, "b": 2})"));
    EXPECT_NE(decodeText("[1, 2]"), decodeText("[2, 1]"));
    EXPECT_NE(decodeText("[1, 2]"), decodeText("[1, 2, 3]"));
}

TEST(JSONValue, SubscriptReadsObjectMembersOnly)
{
    auto value = decodeText(R"({"roomId": 1, "gone": null, "name": "x"})");
    // The subscript gives an optional, so this comparison also fails when the member is missing.
    EXPECT_EQ(value["roomId"], JSONValue(1));
    EXPECT_EQ(value["name"], JSONValue("x"));
    // A member holding null is there, as the null case; a missing member is nothing.
    ASSERT_TRUE(value["gone"].has_value());
    EXPECT_EQ(value["gone"]->kind(), JSONValue::Kind::null);
    EXPECT_FALSE(value["other"].has_value());
    EXPECT_FALSE(value[""].has_value());

    // The last two texts contain the very word that is looked up, but neither a string nor an
    // array has members.
    for (const char* text : { "null", "true", "1", "1.5", R"("roomId")", R"(["roomId"])" }) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(decodeText(text)["roomId"].has_value());
    }
}

TEST(JSONValue, StringAndBoolValuesConvertNothing)
{
    EXPECT_EQ(JSONValue("x").stringValue(), "x");
    EXPECT_EQ(JSONValue(true).boolValue(), true);
    EXPECT_EQ(JSONValue(false).boolValue(), false);
    // The list has one value of each kind except string, so a new conversion to text would show up
    // here.
    for (const auto& value : { JSONValue(), JSONValue(1), JSONValue(1.0), JSONValue(true),
             JSONValue(JSONValue::Array {}), JSONValue(JSONValue::Object {}) }) {
        SCOPED_TRACE(vidar::dumpJSON(value.encode()));
        EXPECT_FALSE(value.stringValue().has_value());
    }
    // The numbers 0 and 1 and the text "true" are the values a looser reader would take for
    // booleans.
    for (const auto& value : { JSONValue(), JSONValue(0), JSONValue(1), JSONValue(1.0), JSONValue("true"),
             JSONValue(JSONValue::Array {}) }) {
        SCOPED_TRACE(vidar::dumpJSON(value.encode()));
        EXPECT_FALSE(value.boolValue().has_value());
    }
}

TEST(JSONValue, EncodesBackToTheSameJSON)
{
    // The array holds 1 and 1.0 side by side: if writing dropped the ".0", the second would read
    // back as an integer and no longer be equal.
    const char* texts[] = {
        "null",
        "true",
        "1",
        "-17",
        "1.0",
        "1.5",
        "-0.25",
        "9223372036854775807",
        "-9223372036854775808",
        "0.1",
        "1e+300",
        R"("кофе ☕ \"quoted\" \\ \n")",
        R"([1,1.0,"1",true,null,[],{}])",
        R"({"a":{"b":[{"c":null}]},"z":0})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto value = decodeText(text);
        EXPECT_EQ(vidar::dumpJSON(value.encode()), wiretest::canonical(text));
        // Written out and read back, the value is the same value, case for case.
        EXPECT_EQ(decodeText(vidar::dumpJSON(value.encode())), value);
    }
}

TEST(JSONValue, AnIntegerAboveTheSignedRangeRoundTripsAsTheSameDouble)
{
    // The number is held as a double, so its written form may differ from the input digits. That
    // is why values are compared here and not texts.
    auto value = decodeText("9223372036854775808");
    EXPECT_EQ(decodeText(vidar::dumpJSON(value.encode())), value);
}

TEST(JSONValue, UnsignedValuesBuiltInCodeNeverWrapToNegative)
{
    // This is 2^63, one more than the largest signed value, and a plain cast to a signed integer
    // would make it the smallest negative number. A value that fits, such as 42, must stay an
    // integer and equal its signed twin.
    const std::uint64_t huge = std::uint64_t { 1 } << 63;
    EXPECT_EQ(JSONValue(huge), decodeText("9223372036854775808"));
    EXPECT_EQ(JSONValue(huge).kind(), JSONValue::Kind::floating);
    EXPECT_EQ(JSONValue(std::uint64_t { 42 }), JSONValue(std::int64_t { 42 }));
    EXPECT_EQ(JSONValue(std::uint64_t { 42 }).kind(), JSONValue::Kind::integer);
}

TEST(JSONValue, DecodedReadsAWireType)
{
    auto value
        = decodeText(R"({"connectionId": "c1", "heartbeatSec": 20, "channels": ["inbox"], "circleId": "k"})");
    EXPECT_EQ(value.decoded<vidar::WireReady>(),
        (vidar::WireReady {
            .connectionId = "c1", .heartbeatSec = 20, .channels = { "inbox" }, .circleId = "k" }));
    // A missing member, a null and a plain string all end as an empty optional, with no error to
    // inspect.
    EXPECT_FALSE(decodeText(R"({"connectionId": "c1"})").decoded<vidar::WireReady>().has_value());
    EXPECT_FALSE(JSONValue().decoded<vidar::WireReady>().has_value());
    EXPECT_FALSE(JSONValue("ready").decoded<vidar::WireReady>().has_value());
}

TEST(JSONValue, DecodedFailsOnANumberJSONCannotHold)
{
    // Such a value cannot be written as JSON, so it cannot be read as a body either.
    JSONValue value(JSONValue::Object {
        { "sinceSeq", 3 },
        { "reason", "x" },
        { "extra", std::numeric_limits<double>::quiet_NaN() },
    });
    // The NaN sits in a member the struct does not have, and the read still fails as a whole.
    EXPECT_FALSE(value.decoded<vidar::WireBackfill>().has_value());
    // The same extra member with a finite number is accepted, which shows that the NaN and not the
    // unknown key causes the failure above. The absent reason becomes an empty optional.
    JSONValue finite(JSONValue::Object { { "sinceSeq", 3 }, { "extra", 1.5 } });
    EXPECT_EQ(finite.decoded<vidar::WireBackfill>(),
        (vidar::WireBackfill { .sinceSeq = 3, .reason = std::nullopt }));
}

TEST(JSONValue, RefusesNestingDeeperThanTheLimit)
{
    // Builds arrays inside one another: a depth of 3 gives "[[[]]]", where the empty innermost
    // array counts as a level.
    auto nested = [](int depth) {
        return std::string(static_cast<std::size_t>(depth), '[')
            + std::string(static_cast<std::size_t>(depth), ']');
    };
    // The limit itself is still accepted and one level more is refused, so moving the comparison
    // by one breaks one of the two checks.
    EXPECT_TRUE(JSONValue::decode(nlohmann::json::parse(nested(JSONValue::kMaxDepth))));
    auto tooDeep = JSONValue::decode(nlohmann::json::parse(nested(JSONValue::kMaxDepth + 1)));
    ASSERT_FALSE(tooDeep);
    EXPECT_EQ(tooDeep.error().kind, WireDecodeError::Kind::nestingTooDeep);
}

TEST(JSONValue, ReportsUnknownJSONForWhatIsNoneOfTheSevenCases)
{
    // A binary value exists in nlohmann's model but has no JSON spelling, so it has to be built in
    // code and cannot come from decodeText().
    auto result = JSONValue::decode(nlohmann::json::binary({ 1, 2, 3 }));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, WireDecodeError::Kind::unknownJSON);
    EXPECT_EQ(result.error().description(), "неизвестный JSON");
    // The same failure inside an array fails the whole value.
    auto nested = nlohmann::json::array({ 1, nlohmann::json::binary({ 1 }) });
    EXPECT_FALSE(JSONValue::decode(nested));
}

} // namespace
