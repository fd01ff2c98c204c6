/*
 * Checks how one event type is built from two sources, realtime frames through parseWS and inbox
 * items through parseREST, and what is then derived from its payload. The sources differ in type
 * names, in where the sender stands and in where id and sequence number come from, so each has its
 * own table fed by the same full body. Further tables cover empty and malformed values, where a
 * bad value costs only itself, and the time fallbacks. The last two turn payloads into a history
 * kind and a room id.
 */
#include "live/DurableEvent.h"

#include "live/ServerTime.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <vector>

using namespace vidar;
using Payload = DurableEvent::Payload;
using json = nlohmann::json;

namespace durable_event_test {

// Three different ids for the three sender keys a body can hold, so the sender of the parsed event
// shows which key it was read from.
const std::string kFriend = "aaaaaaaa-0000-4000-8000-000000000001";
const std::string kByFriend = "bbbbbbbb-0000-4000-8000-000000000002";
const std::string kFromFriend = "cccccccc-0000-4000-8000-000000000003";
const core::Uuid kEventId = *core::parseUuid("eeeeeeee-0000-4000-8000-00000000000e");
// 2025-03-01T12:30:45Z and an hour and a half earlier.
const Date kStamp = Date::fromUnixTime(1740832245);
// This is 5445 seconds before kStamp, so 11:00:00Z, the same moment as the "at" of fullBody. An
// event that used the frame's time instead would show kStamp.
const Date kAt = Date::fromUnixTime(1740826800);
// Far from both other times, so a fallback to the current time cannot pass for a time that was
// read.
const Date kNow = Date::fromUnixTime(1700000000);

// Needs a valid id, since the result is dereferenced unchecked; ids that must fail to parse go
// into the bodies as plain text instead.
core::Uuid uuid(const std::string& text)
{
    return *core::parseUuid(text);
}

// Takes more than objects despite the parameter's name: the tests also pass null, arrays and a
// string to stand for bodies of the wrong shape.
JSONValue value(const json& object)
{
    return *JSONValue::decode(object);
}

// The frame's own seq 7 and id "x" differ on purpose from what the tests hand to parseWS, so an
// event that took them from the frame would fail. Passing std::nullopt for ts leaves the time out.
WireEnvelope frame(std::string type, const json& body, std::optional<std::string> ts = "2025-03-01T12:30:45Z")
{
    return WireEnvelope {
        .t = std::move(type), .ch = "inbox", .seq = 7, .id = "x", .ts = std::move(ts), .d = value(body)
    };
}

// Here the id and seq 9 belong to the item, and parseREST has to read both from it. The creation
// time has a fraction of zero, so it equals kStamp although it is written differently from the
// frame's.
WireInboxItem item(std::string type, const json& payload, std::string from = kFriend)
{
    return WireInboxItem { .id = "eeeeeeee-0000-4000-8000-00000000000e",
        .seq = 9,
        .type = std::move(type),
        .from = std::move(from),
        .payload = value(payload),
        .createdAt = "2025-03-01T12:30:45.000Z",
        .readAt = std::nullopt };
}

// The spaces around the text are there to be trimmed: the tables expect "отчёт".
const json kStatus = { { "activity", { { "key", "deep_work" }, { "text", "  отчёт " } } } };

// Every key the body of any type reads, each with a value.
json fullBody()
{
    // Keys that could be confused hold different values: "phrase" and "reason", and the three
    // sender keys. inCircle is false because its default is true, so a value that was not read
    // would show.
    return { { "friendId", kFriend }, { "byFriendId", kByFriend }, { "fromFriend", kFromFriend },
        { "emoji", "🔥" }, { "gesture", "wave" }, { "text", "привет" }, { "eventId", "evt-1" },
        { "roomId", "room-1" }, { "activity", "study" }, { "customLabel", "зубрим" },
        { "phrase", "не сейчас" }, { "reason", "занят" }, { "handle", "anya" }, { "displayName", "Аня" },
        { "inCircle", false }, { "key", "coffee_break" }, { "nowStatus", kStatus },
        { "at", "2025-03-01T11:00:00Z" } };
}

// An empty sender means that the event must have no friend, not that the check is skipped.
struct Row {
    std::string type;
    Payload payload;
    std::optional<std::string> sender;
};

// Most types name the sender in friendId. A seen receipt uses byFriendId and a room invitation
// fromFriend, while a cancelled, pinged or ended room gives no sender although the body holds all
// three keys. An unknown type is kept as Other with its name and still takes friendId.
TEST(DurableEvent, RealtimeFramesMapTheirTypesAndTakeTheSenderFromTheKeyTheTypeNames)
{
    const auto status = OwnerNowStatus(OwnerNowElement("deep_work", "отчёт"));
    const std::vector<Row> rows = {
        { "reactionReceived", Payload::Reaction { "🔥" }, kFriend },
        { "gestureReceived", Payload::Gesture { "wave" }, kFriend },
        { "bubbleReceived", Payload::Bubble { "привет" }, kFriend },
        { "appeared", Payload::Appeared {}, kFriend },
        { "seenReceipt", Payload::SeenReceipt { "evt-1" }, kByFriend },
        { "friendRequestAccepted",
            Payload::FriendJoined {
                .handle = "anya", .displayName = "Аня", .inCircle = false, .viaInvite = false },
            kFriend },
        { "inviteAccepted",
            Payload::FriendJoined {
                .handle = "anya", .displayName = "Аня", .inCircle = false, .viaInvite = true },
            kFriend },
        { "rewardUnlocked", Payload::RewardUnlocked { "coffee_break" }, kFriend },
        { "friendStatusChanged", Payload::StatusChanged { .status = status, .at = kAt }, kFriend },
        { "roomInviteReceived",
            Payload::RoomInvite {
                .roomId = "room-1", .activity = "study", .customLabel = "зубрим", .handle = "anya" },
            kFromFriend },
        { "outgoingInviteAccepted", Payload::TogetherAccepted { .roomId = "room-1", .activity = "study" },
            kFriend },
        { "outgoingInviteDeclined", Payload::TogetherDeclined { .roomId = "room-1", .phrase = "не сейчас" },
            kFriend },
        { "roomInviteCancelled", Payload::RoomCancelled { "room-1" }, std::nullopt },
        { "roomInvitePinged", Payload::RoomPinged { "room-1" }, std::nullopt },
        { "togetherJoined", Payload::ParticipantJoined { "room-1" }, kFriend },
        { "participantLeft", Payload::ParticipantLeft { "room-1" }, kFriend },
        { "roomEnded", Payload::RoomEnded { "room-1" }, std::nullopt },
        { "roomKnock", Payload::RoomKnock { "room-1" }, kFriend },
        // Types are compared exactly: REST names and other spellings are unknown here.
        { "ReactionReceived", Payload::Other { "ReactionReceived" }, kFriend },
        { "reaction", Payload::Other { "reaction" }, kFriend },
        { "", Payload::Other { "" }, kFriend },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        // Id 42 and kEventId come from the caller, not the frame, and kNow is passed only as the
        // fallback, which the createdAt check below shows was not used.
        const auto event = DurableEvent::parseWS(frame(row.type, fullBody()), kEventId, 42, kNow);
        EXPECT_EQ(event.id, kEventId);
        EXPECT_EQ(event.seq, 42);
        EXPECT_EQ(event.payload, row.payload);
        EXPECT_EQ(event.friend_, row.sender ? std::optional(uuid(*row.sender)) : std::nullopt);
        EXPECT_EQ(event.createdAt, kStamp);
        // Nothing in a frame says that it was read, so a realtime event starts as unread.
        EXPECT_EQ(event.readAt, std::nullopt);
    }
}

// Required texts become empty, optional ones stay absent, and inCircle becomes true. A status
// change takes the frame's time, kStamp, because the body has no "at". viaInvite depends on the
// type, not the body, so it is true here as well.
TEST(DurableEvent, AnEmptyRealtimeBodyGivesEachTypeItsDefaults)
{
    const std::vector<Row> rows = {
        { "reactionReceived", Payload::Reaction { "" }, std::nullopt },
        { "gestureReceived", Payload::Gesture { "" }, std::nullopt },
        { "seenReceipt", Payload::SeenReceipt { "" }, std::nullopt },
        { "inviteAccepted",
            Payload::FriendJoined {
                .handle = "", .displayName = std::nullopt, .inCircle = true, .viaInvite = true },
            std::nullopt },
        { "friendStatusChanged", Payload::StatusChanged { .status = std::nullopt, .at = kStamp },
            std::nullopt },
        { "roomInviteReceived",
            Payload::RoomInvite {
                .roomId = "", .activity = "", .customLabel = std::nullopt, .handle = std::nullopt },
            std::nullopt },
        { "outgoingInviteDeclined", Payload::TogetherDeclined { .roomId = "", .phrase = std::nullopt },
            std::nullopt },
        { "roomKnock", Payload::RoomKnock { "" }, std::nullopt },
    };
    // Null, an array and a string have to give the same result as an empty object: a body of the
    // wrong shape loses its values but not the event.
    for (const json& body : { json::object(), json(nullptr), json::array({ 1, 2 }), json("text") }) {
        for (const auto& row : rows) {
            SCOPED_TRACE(row.type + " " + body.dump());
            const auto event = DurableEvent::parseWS(frame(row.type, body), kEventId, 1, kNow);
            EXPECT_EQ(event.payload, row.payload);
            EXPECT_EQ(event.friend_, std::nullopt);
        }
    }
}

// Reading goes key by key. A value of the wrong kind is treated as absent and its neighbours are
// still used, so the gesture "peek" survives a sender that is a number.
TEST(DurableEvent, OneBadKeyOfARealtimeBodyCostsThatKeyOnly)
{
    struct Case {
        std::string name;
        std::string type;
        json body;
        Payload payload;
        std::optional<std::string> sender;
    };
    // Values are not converted: the string "false" does not count as false, so inCircle falls back
    // to true. Ids are the exception to comparing text, since the sender in upper case still
    // equals kFriend. A seen receipt without byFriendId stays without a sender and does not fall
    // back to friendId.
    const Case cases[] = {
        { "inCircle as a string", "friendRequestAccepted",
            { { "friendId", kFriend }, { "handle", "anya" }, { "inCircle", "false" } },
            Payload::FriendJoined {
                .handle = "anya", .displayName = std::nullopt, .inCircle = true, .viaInvite = false },
            kFriend },
        { "emoji as a number", "reactionReceived", { { "friendId", kFriend }, { "emoji", 5 } },
            Payload::Reaction { "" }, kFriend },
        { "a null key is absent", "bubbleReceived", { { "friendId", kFriend }, { "text", nullptr } },
            Payload::Bubble { "" }, kFriend },
        { "a now-status that is no status", "friendStatusChanged",
            { { "friendId", kFriend }, { "nowStatus", { { "activity", 3 } } },
                { "at", "2025-03-01T11:00:00Z" } },
            Payload::StatusChanged { .status = std::nullopt, .at = kAt }, kFriend },
        { "a sender that is a number", "gestureReceived", { { "friendId", 17 }, { "gesture", "peek" } },
            Payload::Gesture { "peek" }, std::nullopt },
        { "a sender that is no id", "gestureReceived", { { "friendId", "anya" }, { "gesture", "peek" } },
            Payload::Gesture { "peek" }, std::nullopt },
        { "a sender in upper case", "gestureReceived",
            { { "friendId", "AAAAAAAA-0000-4000-8000-000000000001" }, { "gesture", "peek" } },
            Payload::Gesture { "peek" }, kFriend },
        { "a seen receipt reads byFriendId only", "seenReceipt",
            { { "friendId", kFriend }, { "eventId", "e" } }, Payload::SeenReceipt { "e" }, std::nullopt },
        { "a cancelled invitation has no sender whatever the body holds", "roomInviteCancelled",
            { { "friendId", kFriend }, { "fromFriend", kFromFriend }, { "roomId", "r" } },
            Payload::RoomCancelled { "r" }, std::nullopt },
        { "an unknown type keeps the friendId sender", "somethingNew", { { "friendId", kFriend } },
            Payload::Other { "somethingNew" }, kFriend },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = DurableEvent::parseWS(frame(c.type, c.body), kEventId, 1, kNow);
        EXPECT_EQ(event.payload, c.payload);
        EXPECT_EQ(event.friend_, c.sender ? std::optional(uuid(*c.sender)) : std::nullopt);
    }
}

TEST(DurableEvent, TimesAreReadWithAndWithoutFractionsElseTheFallbackTakesOver)
{
    struct Case {
        std::optional<std::string> text;
        std::optional<Date> parsed;
    };
    // A time needs the "T" and a zone, and may have a fraction. An offset is applied:
    // 14:30:45+02:00 is 12:30:45Z, so it equals kStamp. A form without a zone is rejected, not
    // read as local time.
    const Case cases[] = {
        { "2025-03-01T12:30:45.120Z", Date::fromUnixTime(1740832245.12) },
        { "2025-03-01T12:30:45Z", kStamp },
        { "2025-03-01T14:30:45+02:00", kStamp },
        { "2025-03-01 12:30:45", std::nullopt },
        { "2025-03-01T12:30:45", std::nullopt },
        { "2025-03-01", std::nullopt },
        { "", std::nullopt },
        { std::nullopt, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.value_or("(absent)"));
        if (c.text) {
            const auto parsed = parseServerTime(*c.text);
            // Has to stop the test on a mismatch, because the branch below dereferences c.parsed
            // relying on both sides having a value.
            ASSERT_EQ(parsed.has_value(), c.parsed.has_value());
            if (parsed) {
                // A tolerance is needed because 0.12 of a second has no exact binary form, and the
                // two sides may reach their value by different arithmetic.
                EXPECT_NEAR(parsed->sinceReferenceDate, c.parsed->sinceReferenceDate, 1e-6);
            }
        }
        // The frame's time, else now; a status change without its own time takes the frame's.
        const auto event = DurableEvent::parseWS(
            frame("friendStatusChanged", { { "nowStatus", kStatus } }, c.text), kEventId, 1, kNow);
        // For the first three rows this is the time in the text; for the other five it is kNow.
        const Date expected = c.parsed.value_or(kNow);
        EXPECT_NEAR(event.createdAt.sinceReferenceDate, expected.sinceReferenceDate, 1e-6);
        ASSERT_TRUE(event.payload.is<Payload::StatusChanged>());
        // Compared exactly, without a tolerance: with no "at" in the body the change has to take
        // over the event's own time, including one that itself fell back to kNow.
        EXPECT_EQ(event.payload.as<Payload::StatusChanged>()->at, event.createdAt);

        // The REST form falls back the same way for its creation time, and drops an unreadable read time.
        auto listed = item("appeared", json::object());
        // The creation time is a plain string here, so the absent row becomes an empty one, while
        // readAt is optional and can really be absent.
        listed.createdAt = c.text.value_or("");
        listed.readAt = c.text;
        const auto rest = DurableEvent::parseREST(listed, kNow);
        ASSERT_TRUE(rest);
        EXPECT_NEAR(rest->createdAt.sinceReferenceDate, expected.sinceReferenceDate, 1e-6);
        // The read time has no fallback. Replacing an unreadable one with the current time would
        // mark an unread event as read.
        EXPECT_EQ(rest->readAt.has_value(), c.parsed.has_value());
    }
}

// The sender is the item's "from" for each type, whatever the payload holds. So a seen receipt
// gives kFriend here although the same body gives kByFriend in a frame, and a cancelled, pinged or
// ended room has a sender here but none there.
TEST(DurableEvent, InboxItemsMapTheirOwnTypeNamesAndAlwaysTakeTheSenderFromFrom)
{
    const auto status = OwnerNowStatus(OwnerNowElement("deep_work", "отчёт"));
    // The inbox has its own names, such as "reaction" for the frame's "reactionReceived", and the
    // frame's name is unknown here. Some, such as "appeared" and "roomKnock", are the same in
    // both, so a name added to one source has to be checked against the other.
    const std::vector<Row> rows = {
        { "reaction", Payload::Reaction { "🔥" }, kFriend },
        { "gesture", Payload::Gesture { "wave" }, kFriend },
        { "bubble", Payload::Bubble { "привет" }, kFriend },
        { "appeared", Payload::Appeared {}, kFriend },
        { "seenReceipt", Payload::SeenReceipt { "evt-1" }, kFriend },
        { "statusChanged", Payload::StatusChanged { .status = status, .at = kAt }, kFriend },
        { "friendRequestAccepted",
            Payload::FriendJoined {
                .handle = "anya", .displayName = "Аня", .inCircle = false, .viaInvite = false },
            kFriend },
        { "inviteAccepted",
            Payload::FriendJoined {
                .handle = "anya", .displayName = "Аня", .inCircle = false, .viaInvite = true },
            kFriend },
        { "rewardUnlocked", Payload::RewardUnlocked { "coffee_break" }, kFriend },
        { "togetherInvite",
            Payload::RoomInvite {
                .roomId = "room-1", .activity = "study", .customLabel = "зубрим", .handle = "anya" },
            kFriend },
        { "togetherAccepted", Payload::TogetherAccepted { .roomId = "room-1", .activity = "study" },
            kFriend },
        // The inbox carries the declined invitation's phrase as "reason".
        { "togetherDeclined", Payload::TogetherDeclined { .roomId = "room-1", .phrase = "занят" }, kFriend },
        { "togetherCancelled", Payload::RoomCancelled { "room-1" }, kFriend },
        { "togetherPinged", Payload::RoomPinged { "room-1" }, kFriend },
        { "togetherJoined", Payload::ParticipantJoined { "room-1" }, kFriend },
        { "togetherLeft", Payload::ParticipantLeft { "room-1" }, kFriend },
        { "togetherEnded", Payload::RoomEnded { "room-1" }, kFriend },
        { "roomKnock", Payload::RoomKnock { "room-1" }, kFriend },
        { "reactionReceived", Payload::Other { "reactionReceived" }, kFriend },
        { "Reaction", Payload::Other { "Reaction" }, kFriend },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.type);
        const auto event = DurableEvent::parseREST(item(row.type, fullBody()), kNow);
        // The result is optional, unlike that of parseWS, so it is asserted before it is
        // dereferenced.
        ASSERT_TRUE(event);
        EXPECT_EQ(event->id, kEventId);
        // The 9 comes from the item itself, since parseREST is given no sequence number.
        EXPECT_EQ(event->seq, 9);
        EXPECT_EQ(event->payload, row.payload);
        EXPECT_EQ(event->friend_, uuid(*row.sender));
        EXPECT_EQ(event->createdAt, kStamp);
    }
}

// The same leniency as for frames: a wrong value takes its default and the event is still made,
// even when the sender is not an id.
TEST(DurableEvent, InboxItemValuesOfTheWrongTypeTakeTheirDefaults)
{
    struct Case {
        std::string name;
        WireInboxItem listed;
        std::optional<Payload> payload; // none: no event
        std::optional<std::string> sender;
    };
    // A number is not taken as a truth value, so inCircle 0 gives the default true, and a handle
    // of 42 becomes empty instead of "42". An unreadable "at" gives the item's creation time,
    // kStamp.
    const Case cases[] = {
        { "inCircle as a number, handle as a number",
            item("friendRequestAccepted", { { "inCircle", 0 }, { "handle", 42 } }),
            Payload::FriendJoined {
                .handle = "", .displayName = std::nullopt, .inCircle = true, .viaInvite = false },
            kFriend },
        { "a payload that is no object", item("reaction", json::array({ "🔥" })), Payload::Reaction { "" },
            kFriend },
        { "a now-status that does not convert", item("statusChanged", { { "nowStatus", "busy" } }),
            Payload::StatusChanged { .status = std::nullopt, .at = kStamp }, kFriend },
        { "a time that is a number", item("statusChanged", { { "at", 12 } }),
            Payload::StatusChanged { .status = std::nullopt, .at = kStamp }, kFriend },
        { "the phrase key is not read", item("togetherDeclined", { { "roomId", "r" }, { "phrase", "p" } }),
            Payload::TogetherDeclined { .roomId = "r", .phrase = std::nullopt }, kFriend },
        { "a sender that is no id", item("bubble", { { "text", "hi" } }, "system"), Payload::Bubble { "hi" },
            std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto event = DurableEvent::parseREST(c.listed, kNow);
        ASSERT_TRUE(event);
        EXPECT_EQ(event->payload, *c.payload);
        EXPECT_EQ(event->friend_, c.sender ? std::optional(uuid(*c.sender)) : std::nullopt);
    }

    auto noId = item("reaction", { { "emoji", "🔥" } });
    // The item's id is the one value without a default: "42" is no UUID, so there is no event at
    // all, however good the payload is.
    noId.id = "42";
    EXPECT_EQ(DurableEvent::parseREST(noId, kNow), std::nullopt);
    auto read = item("reaction", { { "emoji", "🔥" } });
    read.readAt = "2025-03-01T11:00:00Z";
    // The read time is parsed separately from the creation time: the item is created at 12:30:45Z
    // and read at 11:00:00Z, and the earlier read time is still kept as it stands.
    EXPECT_EQ(DurableEvent::parseREST(read, kNow)->readAt, kAt);
}

// Not each payload leaves a trace in the history. An empty kind means no entry, which is the
// result for receipts, room payloads, unknown types, and gestures or statuses that have nothing to
// show.
TEST(DurableEvent, EachPayloadBecomesItsHistoryKind)
{
    struct Case {
        std::string name;
        Payload payload;
        std::optional<HistoryEntry::Kind> kind;
    };
    // A status label is the preset's emoji followed by the owner's text, or by the preset's title
    // if there is none: "🎯 отчёт" or "🎯 Deep Work". An unknown key has no emoji, so only its text
    // is shown, and without text there is no entry. A reward behaves differently: a key that
    // matches no activity, such as "gold", is shown as it is. Gesture names are matched exactly,
    // so "highFive" is not "hiFive".
    const Case cases[] = {
        { "reaction", Payload::Reaction { "🔥" }, HistoryEntry::Kind::reaction("🔥") },
        { "wave", Payload::Gesture { "wave" }, HistoryEntry::Kind::gesture("👋", "привет") },
        { "hiFive", Payload::Gesture { "hiFive" }, HistoryEntry::Kind::gesture("\U0001F590", "пять!") },
        { "peace", Payload::Gesture { "peace" }, HistoryEntry::Kind::gesture("\u270C\uFE0F", "мир") },
        { "knock", Payload::Gesture { "knock" }, HistoryEntry::Kind::gesture("👊", "тук-тук") },
        { "salute", Payload::Gesture { "salute" }, HistoryEntry::Kind::gesture("🫡", "есть!") },
        { "fistBump", Payload::Gesture { "fistBump" }, HistoryEntry::Kind::gesture("🤜", "кулак") },
        { "peek", Payload::Gesture { "peek" }, HistoryEntry::Kind::gesture("👀", "ку-ку") },
        { "unknown gesture", Payload::Gesture { "highFive" }, std::nullopt },
        { "bubble", Payload::Bubble { "привет" }, HistoryEntry::Kind::bubble("привет") },
        { "status with a preset",
            Payload::StatusChanged { .status = OwnerNowStatus(OwnerNowElement("deep_work")), .at = kAt },
            HistoryEntry::Kind::statusChanged("🎯", "🎯 Deep Work") },
        { "status with its own text",
            Payload::StatusChanged {
                .status = OwnerNowStatus(OwnerNowElement("deep_work", "отчёт")), .at = kAt },
            HistoryEntry::Kind::statusChanged("🎯", "🎯 отчёт") },
        { "status with an unknown key and text",
            Payload::StatusChanged {
                .status = OwnerNowStatus(OwnerNowElement("mystery", "что-то")), .at = kAt },
            HistoryEntry::Kind::statusChanged("", "что-то") },
        { "status with an unknown key only",
            Payload::StatusChanged { .status = OwnerNowStatus(OwnerNowElement("mystery")), .at = kAt },
            std::nullopt },
        { "status cleared", Payload::StatusChanged { .status = std::nullopt, .at = kAt }, std::nullopt },
        { "friend joined",
            Payload::FriendJoined {
                .handle = "anya", .displayName = "Аня", .inCircle = true, .viaInvite = true },
            HistoryEntry::Kind::friendJoined("anya", true) },
        { "reward coffee_break", Payload::RewardUnlocked { "coffee_break" },
            HistoryEntry::Kind::rewardUnlocked("Coffee Break") },
        { "reward lofi", Payload::RewardUnlocked { "lofi" }, HistoryEntry::Kind::rewardUnlocked("lo-fi") },
        { "reward idle", Payload::RewardUnlocked { "idle" },
            HistoryEntry::Kind::rewardUnlocked("бездельничать") },
        { "reward of no activity", Payload::RewardUnlocked { "gold" },
            HistoryEntry::Kind::rewardUnlocked("gold") },
        { "appeared", Payload::Appeared {}, HistoryEntry::Kind::appeared() },
        { "seen receipt", Payload::SeenReceipt { "e" }, std::nullopt },
        { "room invite", Payload::RoomInvite { .roomId = "r", .activity = "study" }, std::nullopt },
        { "room knock", Payload::RoomKnock { "r" }, std::nullopt },
        { "other", Payload::Other { "x" }, std::nullopt },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Both sides are optional, so a missing entry is compared in the same way as a present
        // one.
        EXPECT_EQ(c.payload.historyKind(), c.kind);
    }
}

// The optional keeps two cases apart: no value means the payload has nothing to do with a room,
// while an empty string is a room payload whose id was missing. Code that tests only for an empty
// id would confuse them. The payload's type decides, not a name inside it, so Other with
// "roomKnock" has no room.
TEST(DurableEvent, OnlyTheNineRoomPayloadsHaveARoomEvenAnEmptyOne)
{
    // Eight of the room payloads carry different ids, so an id taken from the wrong place would
    // show.
    const std::vector<std::pair<Payload, std::optional<std::string>>> cases = {
        { Payload::RoomInvite { .roomId = "r1", .activity = "" }, "r1" },
        { Payload::TogetherAccepted { .roomId = "r2", .activity = "" }, "r2" },
        { Payload::TogetherDeclined { .roomId = "r3" }, "r3" },
        { Payload::RoomCancelled { "r4" }, "r4" },
        { Payload::RoomPinged { "r5" }, "r5" },
        { Payload::ParticipantJoined { "r6" }, "r6" },
        { Payload::ParticipantLeft { "r7" }, "r7" },
        { Payload::RoomEnded { "r8" }, "r8" },
        { Payload::RoomKnock { "" }, "" },
        { Payload::Reaction { "🔥" }, std::nullopt },
        { Payload::SeenReceipt { "e" }, std::nullopt },
        { Payload::Other { "roomKnock" }, std::nullopt },
        { Payload::Appeared {}, std::nullopt },
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // The rows have no names, so the index identifies the one that failed, counted from zero.
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].first.roomId(), cases[i].second);
    }
}

} // namespace durable_event_test
