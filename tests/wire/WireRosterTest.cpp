/*
 * Checks how friend cards and roster pages are read from JSON and how the circle patch is written.
 * One valid card text and the struct it must decode to are the base; the tests vary that text, by
 * splicing in a member or editing the parsed JSON, and compare the decoded struct or the decoding
 * error. Roster cases embed the same card as a list item, so a fault inside a card shows up in the
 * error reported for the whole roster.
 */
#include "wire/WireRoster.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

// The line breaks fall between members, where JSON allows whitespace. "bot" is absent, so
// withMember can add it without making a duplicate key.
const char* kCard
    = R"({"friendId":"0b7c0d1e-aaaa-4bbb-8ccc-123456789abc","handle":"boris","displayName":"Борис",
    "tagline":"рисую","tags":["art"],"appearanceVersion":3,"inCircle":true,"addedAt":"2025-01-02T03:04:05Z"})";

// Mirrors kCard field by field; a change to one needs the same change in the other, or the
// equality checks fail.
WireFriendCard card()
{
    return { .friendId = "0b7c0d1e-aaaa-4bbb-8ccc-123456789abc",
        .handle = "boris",
        .displayName = "Борис",
        .tagline = "рисую",
        .tags = { "art" },
        .appearanceVersion = 3,
        .inCircle = true,
        .addedAt = "2025-01-02T03:04:05Z",
        .bot = std::nullopt };
}

// Inserts just after the opening brace, so the text must start with "{" and already hold a member,
// or the comma would trail: {"a":1} with "b":2 becomes {"b":2,"a":1}.
std::string withMember(const char* text, const std::string& member)
{
    std::string out(text);
    out.insert(1, member + ",");
    return out;
}

TEST(WireFriendCard, BotIsThreeWay)
{
    EXPECT_EQ(wiretest::decodes<WireFriendCard>(kCard), card());
    EXPECT_EQ(wiretest::decodes<WireFriendCard>(withMember(kCard, R"("bot":null)")), card());
    auto botFalse = card();
    botFalse.bot = false;
    EXPECT_EQ(wiretest::decodes<WireFriendCard>(withMember(kCard, R"("bot":false)")), botFalse);
    // Without this, an equality that ignored `bot` would let the false case pass unnoticed.
    EXPECT_NE(botFalse, card());
    auto botTrue = card();
    botTrue.bot = true;
    EXPECT_EQ(wiretest::decodes<WireFriendCard>(withMember(kCard, R"("bot":true)")), botTrue);
    EXPECT_TRUE(wiretest::fails<WireFriendCard>(withMember(kCard, R"("bot":"yes")")));
}

TEST(WireFriendCard, OptionalTextsMayBeMissingOrNull)
{
    // Covers both spellings of absence: handle is null, while displayName and tagline are missing.
    // The one-letter id and "t" also show that decoding does not check the format of either
    // string.
    auto minimal = wiretest::decodes<WireFriendCard>(
        R"({"friendId":"f","handle":null,"tags":[],"appearanceVersion":0,"inCircle":false,"addedAt":"t"})");
    EXPECT_EQ(minimal,
        (WireFriendCard { .friendId = "f",
            .handle = std::nullopt,
            .displayName = std::nullopt,
            .tagline = std::nullopt,
            .tags = {},
            .appearanceVersion = 0,
            .inCircle = false,
            .addedAt = "t",
            .bot = std::nullopt }));
}

TEST(WireRoster, DecodesPagesAndFailsAsAWhole)
{
    // The same card appears twice, and both copies must survive: items are not merged by friendId.
    std::string two = std::string(R"({"circleLimit":5,"circleId":"c-1","items":[)") + kCard + "," + kCard
        + R"(],"nextCursor":"abc"})";
    EXPECT_EQ(wiretest::decodes<WireRoster>(two),
        (WireRoster {
            .circleLimit = 5, .circleId = "c-1", .items = { card(), card() }, .nextCursor = "abc" }));
    EXPECT_EQ(wiretest::decodes<WireRoster>(R"({"circleLimit":5,"circleId":"c","items":[]})"),
        (WireRoster { .circleLimit = 5, .circleId = "c", .items = {}, .nextCursor = std::nullopt }));
    EXPECT_EQ(
        wiretest::decodes<WireRoster>(R"({"circleLimit":5,"circleId":"c","items":[],"nextCursor":null})"),
        (WireRoster { .circleLimit = 5, .circleId = "c", .items = {}, .nextCursor = std::nullopt }));

    struct Case {
        std::string text;
        WireDecodeError expected;
    };
    // The first item is always valid, so a fault in the second must be reported at index 1 and
    // must fail the page instead of dropping that item.
    auto roster = [](const std::string& secondItem) {
        return std::string(R"({"circleLimit":5,"circleId":"c","items":[)") + kCard + "," + secondItem + "]}";
    };
    auto cardWithout = [](const char* key) {
        auto json = nlohmann::json::parse(kCard);
        json.erase(key);
        return json.dump();
    };
    auto cardWith = [](const char* key, nlohmann::json value) {
        auto json = nlohmann::json::parse(kCard);
        json[key] = value;
        return json.dump();
    };
    // Each expected path starts at the roster and `type` stays WireRoster even when the fault lies
    // in a card. A fraction such as 5.5 for an integer counts as numberOutOfRange, not wrongType.
    const Case cases[] = {
        { roster(cardWithout("tags")),
            { .type = "WireRoster", .kind = WireDecodeError::Kind::missingKey, .path = "items[1].tags" } },
        { roster(cardWith("tags", nullptr)),
            { .type = "WireRoster", .kind = WireDecodeError::Kind::nullValue, .path = "items[1].tags" } },
        { roster(cardWith("appearanceVersion", "3")),
            { .type = "WireRoster",
                .kind = WireDecodeError::Kind::wrongType,
                .path = "items[1].appearanceVersion" } },
        { roster(cardWithout("addedAt")),
            { .type = "WireRoster", .kind = WireDecodeError::Kind::missingKey, .path = "items[1].addedAt" } },
        { roster("null"),
            { .type = "WireRoster", .kind = WireDecodeError::Kind::nullValue, .path = "items[1]" } },
        { R"({"circleLimit":5,"circleId":"c"})",
            { .type = "WireRoster", .kind = WireDecodeError::Kind::missingKey, .path = "items" } },
        { R"({"circleLimit":5,"circleId":"c","items":[],"nextCursor":12})",
            { .type = "WireRoster", .kind = WireDecodeError::Kind::wrongType, .path = "nextCursor" } },
        { R"({"circleLimit":5.5,"circleId":"c","items":[]})",
            { .type = "WireRoster",
                .kind = WireDecodeError::Kind::numberOutOfRange,
                .path = "circleLimit" } },
    };
    for (const auto& c : cases) {
        // All cases share one assertion, so the trace is what tells which JSON text failed.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wiretest::fails<WireRoster>(c.text), c.expected);
    }
    // The counterpart to the failing cases: an empty tags array is accepted where a missing or
    // null one is not.
    EXPECT_TRUE(wiretest::decodes<WireRoster>(roster(cardWith("tags", nlohmann::json::array()))));
}

TEST(WireCirclePatch, WritesItsOneMemberAlways)
{
    EXPECT_EQ(encodeWire(WireCirclePatch { .inCircle = false }), R"({"inCircle":false})");
    EXPECT_EQ(encodeWire(WireCirclePatch { .inCircle = true }), R"({"inCircle":true})");
}

} // namespace
