/*
 * Pins the JSON form of the now-status types in both directions. JSON literals go through
 * wiretest::decodes and are compared with whole values, while values go through encodeWire and are
 * compared with canonical text or decoded again. Rejected input goes through wiretest::fails,
 * which hands back the error with its type, kind and path. The tests build outward from a single
 * element to the status and then to the answer that wraps it, so a change in element rules shows
 * up at each level.
 */
#include "wire/WireNowStatus.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

TEST(WireNowElement, TextIsOptionalAndKeptAsItIs)
{
    struct Case {
        const char* text;
        WireNowElement expected;
        const char* encoded;
    };
    // A missing text and a null text both read as nullopt, while an empty string stays a value of
    // its own. That difference survives encoding: nullopt writes no text key, but "" writes
    // "text":"". The last row keeps its outer spaces and line break and loses the unknown key
    // "other".
    const Case cases[] = {
        { R"({"key":"x"})", { "x", std::nullopt }, R"({"key":"x"})" },
        { R"({"key":"x","text":null})", { "x", std::nullopt }, R"({"key":"x"})" },
        { R"({"key":"x","text":""})", { "x", "" }, R"({"key":"x","text":""})" },
        { R"({"key":"coffee","text":"  двойной \n ","other":1})", { "coffee", "  двойной \n " },
            R"({"key":"coffee","text":"  двойной \n "})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto element = wiretest::decodes<WireNowElement>(c.text);
        EXPECT_EQ(element, c.expected);
        EXPECT_EQ(encodeWire(c.expected), canonical(c.encoded));
    }
    // The key has no fallback, so leaving it out and sending null both fail. Text may be absent,
    // but a number in its place is an error and is not treated as absent.
    EXPECT_TRUE(wiretest::fails<WireNowElement>(R"({"text":"t"})"));
    EXPECT_TRUE(wiretest::fails<WireNowElement>(R"({"key":null})"));
    EXPECT_TRUE(wiretest::fails<WireNowElement>(R"({"key":"x","text":5})"));
}

TEST(WireNowStatus, DecodesAndRoundTrips)
{
    WireNowStatus full { .activity = { .key = "coding", .text = "рефакторинг" },
        .availability = WireNowElement { .key = "busy" },
        .mood = WireNowElement { .key = "sunny", .text = "ура" },
        .intent = WireNowElement { .key = "focus" },
        .place = WireNowElement { .key = "home", .text = "дача" } };
    auto decoded = wiretest::decodes<WireNowStatus>(R"({
        "activity": {"key": "coding", "text": "рефакторинг"},
        "availability": {"key": "busy"},
        "mood": {"key": "sunny", "text": "ура"},
        "intent": {"key": "focus", "text": null},
        "place": {"key": "home", "text": "дача"}
    })");
    EXPECT_EQ(decoded, full);
    EXPECT_EQ(wiretest::decodes<WireNowStatus>(encodeWire(full)), full);

    // The outer braces fill the first member, activity, and the inner ones its key, so this relies
    // on declaration order. The four remaining elements stay nullopt.
    WireNowStatus activityOnly { { "idle" } };
    EXPECT_EQ(wiretest::decodes<WireNowStatus>(R"({"activity":{"key":"idle"},"mood":null})"), activityOnly);
    EXPECT_EQ(encodeWire(activityOnly), canonical(R"({"activity":{"key":"idle"}})"));
}

TEST(WireNowStatus, AMalformedElementFailsTheWhole)
{
    struct Case {
        const char* text;
        WireDecodeError expected;
    };
    // The error's type names the outermost type being decoded, even when the fault lies deeper,
    // and the path leads down from there. A mood without its key is reported as WireNowStatus at
    // "mood.key", not as a WireNowElement at "key".
    const Case cases[] = {
        { R"({})",
            { .type = "WireNowStatus", .kind = WireDecodeError::Kind::missingKey, .path = "activity" } },
        { R"({"activity":null})",
            { .type = "WireNowStatus", .kind = WireDecodeError::Kind::nullValue, .path = "activity" } },
        { R"({"activity":{"key":"a"},"mood":{"text":"t"}})",
            { .type = "WireNowStatus", .kind = WireDecodeError::Kind::missingKey, .path = "mood.key" } },
        { R"({"activity":{"key":"a"},"place":"home"})",
            { .type = "WireNowStatus", .kind = WireDecodeError::Kind::notAnObject, .path = "place" } },
        { R"({"activity":{"key":"a","text":[]}})",
            { .type = "WireNowStatus", .kind = WireDecodeError::Kind::wrongType, .path = "activity.text" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wiretest::fails<WireNowStatus>(c.text), c.expected);
    }
}

TEST(WireNowStatus, ComparesEveryElement)
{
    WireNowStatus base { .activity = { .key = "coding" },
        .place = WireNowElement { .key = "home", .text = "a" } };
    WireNowStatus otherPlaceText = base;
    // The arrow is valid because base sets place. Only the nested text differs here, so equality
    // has to look inside the optional element and not just at whether it is present.
    otherPlaceText.place->text = "b";
    EXPECT_NE(base, otherPlaceText);
    WireNowStatus withMood = base;
    withMood.mood = WireNowElement { .key = "sunny" };
    EXPECT_NE(base, withMood);
    WireNowStatus same = base;
    EXPECT_EQ(base, same);
}

TEST(WireNowOut, BothMembersAreOptional)
{
    EXPECT_EQ(wiretest::decodes<WireNowOut>("{}"), WireNowOut {});
    EXPECT_EQ(encodeWire(WireNowOut {}), "{}");
    WireNowOut out { .nowStatus = WireNowStatus { .activity = { .key = "work" } },
        .updatedAt = "2025-03-01T12:30:45.120Z" };
    EXPECT_EQ(wiretest::decodes<WireNowOut>(
                  R"({"nowStatus":{"activity":{"key":"work"}},"updatedAt":"2025-03-01T12:30:45.120Z"})"),
        out);
    EXPECT_EQ(wiretest::decodes<WireNowOut>(encodeWire(out)), out);
    // The status as a whole may be absent, but once present it must be complete. Its missing
    // activity fails the outer object too, with the path "nowStatus.activity".
    EXPECT_EQ(wiretest::fails<WireNowOut>(R"({"nowStatus":{"mood":{"key":"x"}}})"),
        (WireDecodeError {
            .type = "WireNowOut", .kind = WireDecodeError::Kind::missingKey, .path = "nowStatus.activity" }));
}

} // namespace
