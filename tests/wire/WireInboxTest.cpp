/*
 * Checks how inbox items, pages of them and the acknowledgement of a sequence number are decoded
 * and encoded. An item is forgiving about its payload and readAt but strict about members such as
 * from and seq, and a page is strict throughout: one bad item fails all of it. Item texts and
 * expected values come from a pair of helpers that hold the same fixed members, so each case
 * states only what it varies.
 */
#include "wire/WireInbox.h"

#include "WireTestSupport.h"
#include "wire/EventEnvelope.h"

#include <gtest/gtest.h>

using namespace vidar;

namespace wire_inbox_test {

// Returns one item as text with the given members added at the end. They must start with a comma
// or be empty, since they follow createdAt directly.
std::string item(const std::string& members)
{
    return R"({"id":"9a1b2c3d-0000-4000-8000-000000000001","seq":41,"type":"reaction",)"
           R"("from":"0b7c0d1e-aaaa-4bbb-8ccc-123456789abc","createdAt":"2025-03-01T12:30:45.120Z")"
        + members + "}";
}

// The decoded counterpart of item(). The fixed values are repeated in both, so a change to one
// needs the same change in the other.
WireInboxItem expectedItem(JSONValue payload, std::optional<std::string> readAt)
{
    return { .id = "9a1b2c3d-0000-4000-8000-000000000001",
        .seq = 41,
        .type = "reaction",
        .from = "0b7c0d1e-aaaa-4bbb-8ccc-123456789abc",
        .payload = std::move(payload),
        .createdAt = "2025-03-01T12:30:45.120Z",
        .readAt = std::move(readAt) };
}

TEST(WireInboxItem, PayloadIsAnyJSONAndAnEmptyObjectWhenMissing)
{
    struct Case {
        const char* members;
        JSONValue payload;
    };
    // A missing payload becomes the empty object, but a null one stays null. 5 and 5.0 are
    // expected as different values, so the kind of number in the text has to survive.
    const Case cases[] = {
        { "", JSONValue::Object {} },
        { R"(,"payload":null)", JSONValue() },
        { R"(,"payload":5)", JSONValue(5) },
        { R"(,"payload":5.0)", JSONValue(5.0) },
        { R"(,"payload":[1,"a"])", JSONValue::Array { 1, "a" } },
        { R"(,"payload":{"emoji":"🔥","n":{"x":true}})",
            JSONValue::Object { { "emoji", "🔥" }, { "n", JSONValue::Object { { "x", true } } } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        EXPECT_EQ(wiretest::decodes<WireInboxItem>(item(c.members)), expectedItem(c.payload, std::nullopt));
    }
    // A payload too deep to read is an empty object; the item itself stands.
    std::string deep = std::string(600, '[') + std::string(600, ']');
    EXPECT_EQ(wiretest::decodes<WireInboxItem>(item(R"(,"payload":)" + deep)),
        expectedItem(JSONValue::Object {}, std::nullopt));
}

// A readAt of the wrong type reads as not given, and the item still decodes. An empty text is a
// text, though, and is kept as "" rather than dropped.
TEST(WireInboxItem, ReadAtNeverFailsTheItem)
{
    struct Case {
        const char* members;
        std::optional<std::string> readAt;
    };
    const Case cases[] = {
        { "", std::nullopt },
        { R"(,"readAt":null)", std::nullopt },
        { R"(,"readAt":17)", std::nullopt },
        { R"(,"readAt":{"at":"x"})", std::nullopt },
        { R"(,"readAt":false)", std::nullopt },
        { R"(,"readAt":"2025-03-01T12:31:00Z")", "2025-03-01T12:31:00Z" },
        { R"(,"readAt":"")", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.members);
        EXPECT_EQ(
            wiretest::decodes<WireInboxItem>(item(c.members)), expectedItem(JSONValue::Object {}, c.readAt));
    }
}

TEST(WireInboxPage, OneBadItemFailsThePage)
{
    // Here items is the inside of the array, with commas between several items, and tail is what
    // follows it, starting with a comma. page("", "") gives {"items":[]}, which lacks the required
    // latestSeq.
    auto page = [](const std::string& items, const std::string& tail) {
        return R"({"items":[)" + items + "]" + tail + "}";
    };
    EXPECT_EQ(wiretest::decodes<WireInboxPage>(page("", R"(,"latestSeq":0)")),
        (WireInboxPage { .items = {}, .nextCursor = std::nullopt, .latestSeq = 0 }));
    EXPECT_EQ(wiretest::decodes<WireInboxPage>(page(item(""), R"(,"latestSeq":90,"nextCursor":41)")),
        (WireInboxPage { .items = { expectedItem(JSONValue::Object {}, std::nullopt) },
            .nextCursor = 41,
            .latestSeq = 90 }));
    EXPECT_EQ(wiretest::decodes<WireInboxPage>(page(item(""), R"(,"latestSeq":90,"nextCursor":null)")),
        (WireInboxPage { .items = { expectedItem(JSONValue::Object {}, std::nullopt) },
            .nextCursor = std::nullopt,
            .latestSeq = 90 }));

    // The broken items start from the good one and change a single member, so no other difference
    // can explain the failure.
    auto withoutFrom = nlohmann::json::parse(item(""));
    withoutFrom.erase("from");
    auto seqAsText = nlohmann::json::parse(item(""));
    seqAsText["seq"] = "41";
    struct Case {
        std::string text;
        WireDecodeError expected;
    };
    // The first row puts a good item in front of the bad one, which is why its path says items[1].
    // In the last row nextCursor is the text "41": unlike readAt, an optional cursor of the wrong
    // type is an error and not dropped.
    const Case cases[] = {
        { page(item("") + "," + withoutFrom.dump(), R"(,"latestSeq":1)"),
            { .type = "WireInboxPage", .kind = WireDecodeError::Kind::missingKey, .path = "items[1].from" } },
        { page(seqAsText.dump(), R"(,"latestSeq":1)"),
            { .type = "WireInboxPage", .kind = WireDecodeError::Kind::wrongType, .path = "items[0].seq" } },
        { page("", ""),
            { .type = "WireInboxPage", .kind = WireDecodeError::Kind::missingKey, .path = "latestSeq" } },
        { page("", R"(,"latestSeq":1,"nextCursor":"41")"),
            { .type = "WireInboxPage", .kind = WireDecodeError::Kind::wrongType, .path = "nextCursor" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(wiretest::fails<WireInboxPage>(c.text), c.expected);
    }
}

TEST(WireInboxAck, EncodesAndDecodes)
{
    // 2^53 + 1 again tests that the number is written as an integer; through a double it would
    // come out as 9007199254740992.
    EXPECT_EQ(encodeWire(WireAckBody { .seq = 9007199254740993 }), R"({"seq":9007199254740993})");
    EXPECT_EQ(wiretest::decodes<WireAckOut>(R"({"cursor":12})"), WireAckOut { .cursor = 12 });
    // A null cursor is an error. It is not read as 0.
    EXPECT_TRUE(wiretest::fails<WireAckOut>(R"({"cursor":null})"));
}

// A copy is independent of its source: setting b.seq to 5 leaves a at 4, and that single
// difference makes the two unequal.
TEST(EventEnvelope, IsAPlainValue)
{
    EventEnvelope a { .id = {}, .seq = 4, .type = "reaction" };
    EventEnvelope b = a;
    EXPECT_EQ(a, b);
    b.seq = 5;
    EXPECT_NE(a, b);
}

} // namespace wire_inbox_test
