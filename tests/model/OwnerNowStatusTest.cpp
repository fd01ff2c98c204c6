/*
 * Checks the status an owner shows: a required activity plus optional availability, mood, intent
 * and place, each a key with an optional text of the owner's own. Texts are cleaned when an
 * element is constructed, and loading and migrating give the same cleaned result, so equality can
 * compare them directly. Display lines are then made from the key's preset emoji and label, with
 * the owner's text replacing the label. Decoding ignores unknown members but reports malformed
 * ones with an error kind and the path to the spot.
 */
#include "model/OwnerNowStatus.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using vidar::NowElementKind;
using vidar::OwnerNowElement;
using vidar::OwnerNowStatus;

// Appends whole pieces, so count is a number of characters even when a piece takes several UTF-8
// bytes, as a Cyrillic letter does.
std::string repeat(std::string_view piece, size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += piece;
    return text;
}

// One visible character made of two code points, the cup and a variation selector, which lets the
// tests tell counting code points from counting visible characters.
const std::string kCup = "\u2615\uFE0F";
// The separator between elements of a full line, a middle dot with a space on each side.
const std::string kDot = " \u00B7 ";

TEST(OwnerNowElement, TrimsClampsAndDropsBlankTexts)
{
    struct Case {
        const char* name;
        std::optional<std::string> in, out;
    };
    // Trimming comes first, then the cut to 60, and a text left empty becomes none. The limit does
    // not count bytes, since 60 two-byte Cyrillic letters are kept. Nor does it count visible
    // characters: 59 letters and the cup make 61 units, so the cup is dropped whole instead of
    // losing its selector, while 58 and the cup make exactly 60. Nothing is trimmed after the cut,
    // so the trailing space in the last case stays.
    const Case cases[] = {
        { "no text", std::nullopt, std::nullopt },
        { "two spaces, a word and a line break", "  кофе\n", "кофе" },
        { "spaces only", "   ", std::nullopt },
        { "empty", "", std::nullopt },
        { "line breaks only", "\n\r\n", std::nullopt },
        { "61 letters keep 60", repeat("a", 61), repeat("a", 60) },
        { "70 cyrillic letters keep 60", repeat("ж", 70), repeat("ж", 60) },
        { "emoji at the limit is dropped whole", repeat("a", 59) + kCup, repeat("a", 59) },
        { "emoji that fits is kept", repeat("a", 58) + kCup, repeat("a", 58) + kCup },
        { "the limit may cut just after an inner space", repeat("a", 59) + " b", repeat("a", 59) + " " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const OwnerNowElement element("custom", c.in);
        EXPECT_EQ(element.text, c.out);
        EXPECT_EQ(element.key, "custom");
    }
}

TEST(OwnerNowElement, KeyIsStoredUnchanged)
{
    // Unlike the text, the key is neither trimmed nor lowercased; a key that differs in spacing or
    // capitals therefore stays a different key.
    EXPECT_EQ(OwnerNowElement(" Working ").key, " Working ");
}

TEST(OwnerNowElement, EqualityComparesKeyAndText)
{
    // Two spaces are cleaned to no text at construction, which makes the two elements equal.
    EXPECT_EQ(OwnerNowElement("working"), OwnerNowElement("working", "  "));
    EXPECT_NE(OwnerNowElement("working"), OwnerNowElement("working", "x"));
    EXPECT_NE(OwnerNowElement("working", "x"), OwnerNowElement("gaming", "x"));
}

TEST(OwnerNowStatus, LineOfOneElement)
{
    struct Case {
        const char* name;
        NowElementKind kind;
        OwnerNowElement element;
        std::optional<std::string> line;
    };
    // A known key gives its emoji, a space, then the owner's text or the label. An unknown key has
    // no emoji or label, so its text stands alone, and without text there is no line. Keys are
    // looked up per kind: "focused" exists for availability and mood but not for activity.
    const Case cases[] = {
        { "preset label", NowElementKind::activity, OwnerNowElement("working"), "\U0001F4BC Working" },
        { "own text replaces the label", NowElementKind::activity, OwnerNowElement("working", "отчёт"),
            "\U0001F4BC отчёт" },
        { "unknown key with text", NowElementKind::activity, OwnerNowElement("mystery", "сам"), "сам" },
        { "unknown key without text", NowElementKind::activity, OwnerNowElement("mystery"), std::nullopt },
        { "focused on availability", NowElementKind::availability, OwnerNowElement("focused"),
            "\U0001F3AF Focused" },
        { "focused on mood", NowElementKind::mood, OwnerNowElement("focused"), "\U0001F3AF Focused" },
        { "focused on activity is not a preset", NowElementKind::activity, OwnerNowElement("focused"),
            std::nullopt },
        { "cafe", NowElementKind::place, OwnerNowElement("cafe"), "\u2615\uFE0F Caf\u00E9" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OwnerNowStatus::line(c.kind, c.element), c.line);
    }
}

TEST(OwnerNowStatus, CaptionAndFullLines)
{
    // The caption is built from the activity alone, while the full line covers all axes, so the
    // two can differ in whether they exist at all.
    struct Case {
        const char* name;
        OwnerNowStatus status;
        std::optional<std::string> caption, full;
    };
    // The constructor takes activity, availability, mood, intent, place, but the full line puts
    // mood before availability. Elements without a line of their own are left out together with
    // their separator, so an unknown activity followed by a mood starts directly with the mood.
    const Case cases[] = {
        { "activity only", OwnerNowStatus(OwnerNowElement("gaming")), "\U0001F3AE Gaming",
            "\U0001F3AE Gaming" },
        { "mood comes before availability",
            OwnerNowStatus(OwnerNowElement("working"), OwnerNowElement("busy"), OwnerNowElement("calm")),
            "\U0001F4BC Working",
            "\U0001F4BC Working" + kDot + "\U0001F60C Calm" + kDot + "\U0001F7E0 Busy" },
        { "every axis",
            OwnerNowStatus(OwnerNowElement("reading", "Дюна"), OwnerNowElement("afk"),
                OwnerNowElement("fine"), OwnerNowElement("open_to_chat"), OwnerNowElement("home")),
            "\U0001F4D6 Дюна",
            "\U0001F4D6 Дюна" + kDot + "\U0001F642 Fine" + kDot + "\U0001F4A4 AFK" + kDot
                + "\U0001F4AC Open to Chat" + kDot + "\U0001F3E0 Home" },
        { "unknown activity without text", OwnerNowStatus(OwnerNowElement("mystery")), std::nullopt,
            std::nullopt },
        { "unknown activity is skipped in the full line",
            OwnerNowStatus(OwnerNowElement("mystery"), std::nullopt, OwnerNowElement("sad")), std::nullopt,
            "\U0001F614 Sad" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status.captionLine(), c.caption);
        EXPECT_EQ(c.status.fullLine(), c.full);
    }
}

TEST(OwnerNowStatus, SubscriptReadsAndWritesAxes)
{
    OwnerNowStatus status(OwnerNowElement("working"), std::nullopt, OwnerNowElement("calm"));
    EXPECT_EQ(status[NowElementKind::activity], OwnerNowElement("working"));
    EXPECT_EQ(status[NowElementKind::mood], OwnerNowElement("calm"));
    // An axis that was not given reads as nullopt, not as an element with an empty key.
    EXPECT_EQ(status[NowElementKind::place], std::nullopt);

    auto unchanged = status;
    // Every status must have an activity, so clearing it is ignored; the optional axes can be
    // cleared, as the mood is next.
    unchanged.set(NowElementKind::activity, std::nullopt);
    EXPECT_EQ(unchanged, status);

    auto noMood = status;
    noMood.set(NowElementKind::mood, std::nullopt);
    EXPECT_EQ(noMood, OwnerNowStatus(OwnerNowElement("working")));

    auto edited = status;
    // Setting works both to replace an axis that is present and to fill one that was empty, and
    // leaves the mood alone.
    edited.set(NowElementKind::activity, OwnerNowElement("gaming"));
    edited.set(NowElementKind::place, OwnerNowElement("home"));
    EXPECT_EQ(edited,
        OwnerNowStatus(OwnerNowElement("gaming"), std::nullopt, OwnerNowElement("calm"), std::nullopt,
            OwnerNowElement("home")));
}

TEST(OwnerNowStatus, ElementsInDeclarationOrder)
{
    const OwnerNowStatus status(OwnerNowElement("working"), OwnerNowElement("busy"), OwnerNowElement("calm"),
        std::nullopt, OwnerNowElement("home"));
    // The order here is availability before mood, the reverse of the full line. The missing intent
    // is skipped, not returned as an empty entry.
    const std::vector<OwnerNowStatus::Element> expected {
        { NowElementKind::activity, OwnerNowElement("working") },
        { NowElementKind::availability, OwnerNowElement("busy") },
        { NowElementKind::mood, OwnerNowElement("calm") },
        { NowElementKind::place, OwnerNowElement("home") },
    };
    EXPECT_EQ(status.elements(), expected);
}

TEST(OwnerNowStatus, MigratesALegacyLine)
{
    struct Case {
        const char* name;
        std::string legacy;
        std::optional<std::string> text;
    };
    // The old free-form line becomes the text of a "just_vibing" activity and goes through the
    // same trimming and cut to 60. A blank line still gives a valid status, just without text.
    const Case cases[] = {
        { "blank line", "   ", std::nullopt },
        { "a line", "  пишу код \n", "пишу код" },
        { "long line", repeat("я", 80), repeat("я", 60) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            OwnerNowStatus::migrating(c.legacy), OwnerNowStatus(OwnerNowElement("just_vibing", c.text)));
    }
}

TEST(OwnerNowStatus, EncodesPresentMembersOnly)
{
    const OwnerNowStatus status(OwnerNowElement("working", "отчёт"), std::nullopt, OwnerNowElement("calm"));
    // Absent parts are left out instead of written as null: there is no availability member, and
    // the mood has no "text" member.
    EXPECT_EQ(status.toJson(),
        json::parse(R"({"activity": {"key": "working", "text": "отчёт"}, "mood": {"key": "calm"}})"));
    // Comparing the decoding result with a plain status holds only if decoding succeeded and the
    // values match, so no separate success check is needed.
    EXPECT_EQ(OwnerNowStatus::fromJson(status.toJson()), status);
}

TEST(OwnerNowStatus, DecodesTolerantlyAndNormalisesTexts)
{
    struct Case {
        const char* name;
        const char* text;
        OwnerNowStatus status;
    };
    // Texts are cleaned on load as in the constructor, so " a \n" equals an element built with
    // "a". A null is read as absent for the text and the optional axes.
    const Case cases[] = {
        { "blank text becomes none", R"({"activity": {"key": "working", "text": "   "}})",
            OwnerNowStatus(OwnerNowElement("working")) },
        { "text trimmed on load", R"({"activity": {"key": "working", "text": " a \n"}})",
            OwnerNowStatus(OwnerNowElement("working", "a")) },
        { "null members are none",
            R"({"activity": {"key": "gaming", "text": null}, "mood": null, "place": null})",
            OwnerNowStatus(OwnerNowElement("gaming")) },
        { "unknown members ignored", R"({"activity": {"key": "gaming", "extra": 1}, "weather": "rain"})",
            OwnerNowStatus(OwnerNowElement("gaming")) },
        { "every axis", R"({"activity": {"key": "a"}, "availability": {"key": "b"}, "mood": {"key": "c"},
                           "intent": {"key": "d"}, "place": {"key": "e"}})",
            OwnerNowStatus(OwnerNowElement("a"), OwnerNowElement("b"), OwnerNowElement("c"),
                OwnerNowElement("d"), OwnerNowElement("e")) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OwnerNowStatus::fromJson(json::parse(c.text)), c.status);
    }
}

TEST(OwnerNowStatus, RejectsMalformedStatuses)
{
    using Kind = vidar::DecodingError::Kind;
    // A malformed text with the error kind and path it should produce.
    struct Case {
        const char* name;
        const char* text;
        Kind kind;
        std::vector<std::string> path;
    };
    // For a missing key the path stops at the object that lacks it, so a missing activity reports
    // an empty path. For a null or wrongly typed value the path includes the value's own key.
    // Being optional excuses an axis from being absent or null, not from having the wrong type: a
    // mood given as a string fails the whole status.
    const Case cases[] = {
        { "no activity", R"({"mood": {"key": "calm"}})", Kind::keyNotFound, {} },
        { "null activity", R"({"activity": null})", Kind::valueNotFound, { "activity" } },
        { "element without key", R"({"activity": {"text": "x"}})", Kind::keyNotFound, { "activity" } },
        { "key of the wrong type", R"({"activity": {"key": 5}})", Kind::typeMismatch, { "activity", "key" } },
        { "text of the wrong type", R"({"activity": {"key": "a", "text": 5}})", Kind::typeMismatch,
            { "activity", "text" } },
        { "optional element of the wrong type", R"({"activity": {"key": "a"}, "mood": "calm"})",
            Kind::typeMismatch, { "mood" } },
        { "not an object", R"(["activity"])", Kind::typeMismatch, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = OwnerNowStatus::fromJson(json::parse(c.text));
        // Stops the test on an unexpected success, since error() may be read only when there is no
        // value.
        ASSERT_FALSE(decoded.has_value());
        EXPECT_EQ(decoded.error().kind, c.kind);
        EXPECT_EQ(decoded.error().codingPath, c.path);
    }
}

} // namespace
