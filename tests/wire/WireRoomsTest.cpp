/*
 * Checks the room messages: bodies are encoded and compared with canonical JSON, while answers,
 * states, lists and events are decoded and compared with whole values. Optional members accept a
 * missing key or null, but a value of the wrong type still fails the object. Statuses, roles and
 * activities are plain strings that pass through as received. Failure checks compare the complete
 * error, so the type, kind and path are part of what these tests hold fixed.
 */
#include "wire/WireRooms.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

TEST(WireRoomBodies, LeaveAbsentMembersOut)
{
    struct Case {
        const char* name;
        // Holds a JSON tree because the rows come from several body types. Each row calls encode()
        // while the table is being built, which lets a single loop compare them all.
        nlohmann::json body;
        const char* expected;
    };
    // Absence is decided by the optional, not by the value inside it. In the "room" row, openDoor
    // false and an empty invite list are both written, while the nullopt members leave no key. An
    // invitation without users still writes "userIds":[], and a decline without a reason becomes
    // an empty object.
    const Case cases[] = {
        { "pair",
            WireCreateRoomBody { .activity = "coffee",
                .inviteeId = "0b7c0d1e-aaaa-4bbb-8ccc-123456789abc",
                .customLabel = std::nullopt,
                .topic = std::nullopt,
                .openDoor = std::nullopt,
                .invite = std::nullopt }
                .encode(),
            R"({"activity":"coffee","inviteeId":"0b7c0d1e-aaaa-4bbb-8ccc-123456789abc"})" },
        { "pair with label",
            WireCreateRoomBody { .activity = "study",
                .inviteeId = "f",
                .customLabel = "экзамен",
                .topic = std::nullopt,
                .openDoor = std::nullopt,
                .invite = std::nullopt }
                .encode(),
            R"({"activity":"study","inviteeId":"f","customLabel":"экзамен"})" },
        { "room",
            WireCreateRoomBody { .activity = "lofi",
                .inviteeId = std::nullopt,
                .customLabel = std::nullopt,
                .topic = std::nullopt,
                .openDoor = false,
                .invite = std::vector<std::string> {} }
                .encode(),
            R"({"activity":"lofi","openDoor":false,"invite":[]})" },
        { "room with topic and guests",
            WireCreateRoomBody { .activity = "work",
                .inviteeId = std::nullopt,
                .customLabel = std::nullopt,
                .topic = "релиз",
                .openDoor = true,
                .invite = std::vector<std::string> { "a", "b" } }
                .encode(),
            R"({"activity":"work","topic":"релиз","openDoor":true,"invite":["a","b"]})" },
        { "decline", WireDeclineBody {}.encode(), "{}" },
        { "decline with reason", WireDeclineBody { .reason = "занят" }.encode(), R"({"reason":"занят"})" },
        { "invite nobody", WireInviteToRoomBody {}.encode(), R"({"userIds":[]})" },
        { "invite", WireInviteToRoomBody { .userIds = { "u1", "u2" } }.encode(),
            R"({"userIds":["u1","u2"]})" },
        { "in room", WireInRoomBody { .value = "hiFive" }.encode(), R"({"value":"hiFive"})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The body is already a JSON tree, so it goes through dumpJSON here and not through
        // encodeWire, which the other tests give the typed value.
        EXPECT_EQ(dumpJSON(c.body), canonical(c.expected));
    }
}

TEST(WireRoomOut, PassesAnyStatusThrough)
{
    // The null customLabel and the missing topic and openDoor must all end up as nullopt. The
    // expected value names them one by one so that no optional member is overlooked.
    EXPECT_EQ(
        wiretest::decodes<WireRoomOut>(
            R"({"roomId":"r1","pairId":"p1","status":"pending","activity":"coffee","inviterId":"me","inviteeId":"f",
                      "expiresAt":"e","customLabel":null})"),
        (WireRoomOut { .roomId = "r1",
            .pairId = "p1",
            .status = "pending",
            .activity = "coffee",
            .customLabel = std::nullopt,
            .topic = std::nullopt,
            .openDoor = std::nullopt,
            .inviterId = "me",
            .inviteeId = "f",
            .expiresAt = "e" }));
    // Leaves out pairId, inviteeId and expiresAt, which the answer above carried, and fills topic
    // and openDoor instead. The status "archived" comes through as plain text.
    EXPECT_EQ(
        wiretest::decodes<WireRoomOut>(
            R"({"roomId":"r1","status":"archived","activity":"idle","inviterId":"me","topic":"t","openDoor":true})"),
        (WireRoomOut { .roomId = "r1",
            .pairId = std::nullopt,
            .status = "archived",
            .activity = "idle",
            .customLabel = std::nullopt,
            .topic = "t",
            .openDoor = true,
            .inviterId = "me",
            .inviteeId = std::nullopt,
            .expiresAt = std::nullopt }));
    // The inviter is required even though the invitee is not: without inviterId the decode fails,
    // while the answer above was accepted without inviteeId.
    EXPECT_EQ(wiretest::fails<WireRoomOut>(R"({"roomId":"r1","status":"pending","activity":"coffee"})"),
        (WireDecodeError {
            .type = "WireRoomOut", .kind = WireDecodeError::Kind::missingKey, .path = "inviterId" }));
    // Being optional excuses openDoor from being present, not from being a boolean. The string
    // "no" gives wrongType and is not read as false or as absent.
    EXPECT_EQ(
        wiretest::fails<WireRoomOut>(
            R"({"roomId":"r1","status":"pending","activity":"coffee","inviterId":"m","openDoor":"no"})"),
        (WireDecodeError {
            .type = "WireRoomOut", .kind = WireDecodeError::Kind::wrongType, .path = "openDoor" }));
}

TEST(WireRoomAnswers, SequenceNumbersAreOptional)
{
    // A knock that was not delivered may come without a sequence number. It reads as nullopt and
    // not as 0, so callers can tell "no number" from a real one.
    EXPECT_EQ(wiretest::decodes<WireKnockOut>(R"({"roomId":"r","delivered":false})"),
        (WireKnockOut { .roomId = "r", .delivered = false, .seq = std::nullopt }));
    EXPECT_EQ(wiretest::decodes<WireKnockOut>(R"({"roomId":"r","delivered":true,"seq":77})"),
        (WireKnockOut { .roomId = "r", .delivered = true, .seq = 77 }));
    // A sequence number does not make up for a missing delivered flag. The flag is not inferred
    // from seq, and the decode fails.
    EXPECT_EQ(wiretest::fails<WireKnockOut>(R"({"roomId":"r","seq":77})"),
        (WireDecodeError {
            .type = "WireKnockOut", .kind = WireDecodeError::Kind::missingKey, .path = "delivered" }));

    // Null seq and missing expiresAt take different routes to the same nullopt.
    EXPECT_EQ(wiretest::decodes<WireTransitionOut>(R"({"roomId":"r","status":"dormant","seq":null})"),
        (WireTransitionOut {
            .roomId = "r", .status = "dormant", .expiresAt = std::nullopt, .seq = std::nullopt }));
    EXPECT_EQ(
        wiretest::decodes<WireTransitionOut>(R"({"roomId":"r","status":"ended","expiresAt":"e","seq":3})"),
        (WireTransitionOut { .roomId = "r", .status = "ended", .expiresAt = "e", .seq = 3 }));
    // A fractional sequence number fails outright. It is neither rounded nor dropped, although seq
    // itself is optional.
    EXPECT_TRUE(wiretest::fails<WireTransitionOut>(R"({"roomId":"r","status":"ended","seq":3.5})"));

    EXPECT_EQ(wiretest::decodes<WireInRoomOut>(R"({"roomId":"r","type":"reaction","value":"🎉"})"),
        (WireInRoomOut { .roomId = "r", .type = "reaction", .value = "🎉" }));
    // The type of an in-room answer is required; the value alone is not enough to decode it.
    EXPECT_TRUE(wiretest::fails<WireInRoomOut>(R"({"roomId":"r","value":"🎉"})"));
}

TEST(WireRoomState, ListsAreOptional)
{
    // Both lists are nullopt here, not empty vectors. A consumer must therefore check for presence
    // first, since a state without participants is not the same value as one with an empty list.
    WireRoomState bare { .roomId = "r",
        .pairId = std::nullopt,
        .status = "active",
        .activity = "lofi",
        .topic = std::nullopt,
        .customLabel = std::nullopt,
        .openDoor = std::nullopt,
        .participants = std::nullopt,
        .invited = std::nullopt,
        .startedAt = std::nullopt,
        .seq = std::nullopt };
    EXPECT_EQ(
        wiretest::decodes<WireRoomState>(R"({"roomId":"r","status":"active","activity":"lofi"})"), bare);
    // Explicit nulls must give the same bare state as missing keys, for the two lists as well as
    // for the flag.
    EXPECT_EQ(
        wiretest::decodes<WireRoomState>(
            R"({"roomId":"r","status":"active","activity":"lofi","participants":null,"invited":null,"openDoor":null})"),
        bare);
    // Fills every member, with openDoor set to false so that a present false is told apart from
    // the nullopt in the bare state. In the JSON, the second participant carries an extra key "x",
    // which shows that unknown keys are ignored inside list elements too.
    WireRoomState full { .roomId = "r",
        .pairId = "p",
        .status = "active",
        .activity = "lofi",
        .topic = "релиз",
        .customLabel = "метка",
        .openDoor = false,
        .participants = std::vector<WireParticipant> { { .userId = "u1", .role = "host" },
            { .userId = "u2", .role = "guest" } },
        .invited = std::vector<std::string> { "u3" },
        .startedAt = "2025-03-01T12:30:45Z",
        .seq = 12 };
    EXPECT_EQ(
        wiretest::decodes<WireRoomState>(
            R"({"roomId":"r","pairId":"p","status":"active","activity":"lofi","topic":"релиз","customLabel":"метка",
                      "openDoor":false,"participants":[{"userId":"u1","role":"host"},{"userId":"u2","role":"guest","x":1}],
                      "invited":["u3"],"startedAt":"2025-03-01T12:30:45Z","seq":12})"),
        full);
    // The list may be absent, but a list that is present must be sound throughout. One participant
    // without a role fails the whole state, and the path gives its zero-based position.
    EXPECT_EQ(wiretest::fails<WireRoomState>(
                  R"({"roomId":"r","status":"active","activity":"lofi","participants":[{"userId":"u1"}]})"),
        (WireDecodeError { .type = "WireRoomState",
            .kind = WireDecodeError::Kind::missingKey,
            .path = "participants[0].role" }));
}

TEST(WireRoomList, ItemsAreRequired)
{
    // An empty array is a valid answer and equals the default list. A missing items key is a
    // failure, checked below, so "no rooms" has to be stated explicitly.
    EXPECT_EQ(wiretest::decodes<WireRoomList>(R"({"items":[]})"), WireRoomList {});
    // Fills each member except startedAt, whose null reads as nullopt, as might suit a pending
    // room that has an expiry time but no start.
    EXPECT_EQ(
        wiretest::decodes<WireRoomList>(
            R"({"items":[{"roomId":"r","pairId":"p","status":"pending","activity":"coffee","role":"invitee",
                                "partnerId":"f","startedAt":null,"expiresAt":"e"}]})"),
        (WireRoomList { .items = { WireRoomListItem { .roomId = "r",
                            .pairId = "p",
                            .status = "pending",
                            .activity = "coffee",
                            .role = "invitee",
                            .partnerId = "f",
                            .startedAt = std::nullopt,
                            .expiresAt = "e" } } }));
    EXPECT_TRUE(wiretest::fails<WireRoomList>(R"({})"));
    // The first item lacks its role, and this alone costs the caller the whole list. The error
    // names WireRoomList as its type and "items[0].role" as its path, not the item's own type.
    EXPECT_EQ(
        wiretest::fails<WireRoomList>(R"({"items":[{"roomId":"r","status":"pending","activity":"coffee"}]})"),
        (WireDecodeError {
            .type = "WireRoomList", .kind = WireDecodeError::Kind::missingKey, .path = "items[0].role" }));
}

TEST(WireInRoomEvent, AdditionalKeysAreIgnoredButTheSenderIsRequired)
{
    // The unknown key "at" has no counterpart in the event and is ignored, so extra members do not
    // break decoding.
    EXPECT_EQ(
        wiretest::decodes<WireInRoomEvent>(R"({"roomId":"r","fromFriend":"f","value":"wave","at":"now"})"),
        (WireInRoomEvent { .roomId = "r", .fromFriend = "f", .value = "wave" }));
    // Without fromFriend the event cannot be attributed to anyone, so it fails as a whole instead
    // of arriving with an empty sender.
    EXPECT_EQ(wiretest::fails<WireInRoomEvent>(R"({"roomId":"r","value":"wave"})"),
        (WireDecodeError {
            .type = "WireInRoomEvent", .kind = WireDecodeError::Kind::missingKey, .path = "fromFriend" }));
}

} // namespace
