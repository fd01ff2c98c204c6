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
        nlohmann::json body;
        const char* expected;
    };
    const Case cases[] = {
        { "pair",
            WireCreateRoomBody("coffee", "0b7c0d1e-aaaa-4bbb-8ccc-123456789abc", std::nullopt, std::nullopt,
                std::nullopt, std::nullopt)
                .encode(),
            R"({"activity":"coffee","inviteeId":"0b7c0d1e-aaaa-4bbb-8ccc-123456789abc"})" },
        { "pair with label",
            WireCreateRoomBody("study", "f", "экзамен", std::nullopt, std::nullopt, std::nullopt).encode(),
            R"({"activity":"study","inviteeId":"f","customLabel":"экзамен"})" },
        { "room",
            WireCreateRoomBody(
                "lofi", std::nullopt, std::nullopt, std::nullopt, false, std::vector<std::string> {})
                .encode(),
            R"({"activity":"lofi","openDoor":false,"invite":[]})" },
        { "room with topic and guests",
            WireCreateRoomBody(
                "work", std::nullopt, std::nullopt, "релиз", true, std::vector<std::string> { "a", "b" })
                .encode(),
            R"({"activity":"work","topic":"релиз","openDoor":true,"invite":["a","b"]})" },
        { "decline", WireDeclineBody {}.encode(), "{}" },
        { "decline with reason", WireDeclineBody { "занят" }.encode(), R"({"reason":"занят"})" },
        { "invite nobody", WireInviteToRoomBody {}.encode(), R"({"userIds":[]})" },
        { "invite", WireInviteToRoomBody { { "u1", "u2" } }.encode(), R"({"userIds":["u1","u2"]})" },
        { "in room", WireInRoomBody { "hiFive" }.encode(), R"({"value":"hiFive"})" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(dumpJSON(c.body), canonical(c.expected));
    }
}

TEST(WireRoomOut, PassesAnyStatusThrough)
{
    EXPECT_EQ(
        wiretest::decodes<WireRoomOut>(
            R"({"roomId":"r1","pairId":"p1","status":"pending","activity":"coffee","inviterId":"me","inviteeId":"f",
                      "expiresAt":"e","customLabel":null})"),
        (WireRoomOut {
            "r1", "p1", "pending", "coffee", std::nullopt, std::nullopt, std::nullopt, "me", "f", "e" }));
    EXPECT_EQ(
        wiretest::decodes<WireRoomOut>(
            R"({"roomId":"r1","status":"archived","activity":"idle","inviterId":"me","topic":"t","openDoor":true})"),
        (WireRoomOut { "r1", std::nullopt, "archived", "idle", std::nullopt, "t", true, "me", std::nullopt,
            std::nullopt }));
    EXPECT_EQ(wiretest::fails<WireRoomOut>(R"({"roomId":"r1","status":"pending","activity":"coffee"})"),
        (WireDecodeError { "WireRoomOut", WireDecodeError::Kind::missingKey, "inviterId" }));
    EXPECT_EQ(
        wiretest::fails<WireRoomOut>(
            R"({"roomId":"r1","status":"pending","activity":"coffee","inviterId":"m","openDoor":"no"})"),
        (WireDecodeError { "WireRoomOut", WireDecodeError::Kind::wrongType, "openDoor" }));
}

TEST(WireRoomAnswers, SequenceNumbersAreOptional)
{
    EXPECT_EQ(wiretest::decodes<WireKnockOut>(R"({"roomId":"r","delivered":false})"),
        (WireKnockOut { "r", false, std::nullopt }));
    EXPECT_EQ(wiretest::decodes<WireKnockOut>(R"({"roomId":"r","delivered":true,"seq":77})"),
        (WireKnockOut { "r", true, 77 }));
    EXPECT_EQ(wiretest::fails<WireKnockOut>(R"({"roomId":"r","seq":77})"),
        (WireDecodeError { "WireKnockOut", WireDecodeError::Kind::missingKey, "delivered" }));

    EXPECT_EQ(wiretest::decodes<WireTransitionOut>(R"({"roomId":"r","status":"dormant","seq":null})"),
        (WireTransitionOut { "r", "dormant", std::nullopt, std::nullopt }));
    EXPECT_EQ(
        wiretest::decodes<WireTransitionOut>(R"({"roomId":"r","status":"ended","expiresAt":"e","seq":3})"),
        (WireTransitionOut { "r", "ended", "e", 3 }));
    EXPECT_TRUE(wiretest::fails<WireTransitionOut>(R"({"roomId":"r","status":"ended","seq":3.5})"));

    EXPECT_EQ(wiretest::decodes<WireInRoomOut>(R"({"roomId":"r","type":"reaction","value":"🎉"})"),
        (WireInRoomOut { "r", "reaction", "🎉" }));
    EXPECT_TRUE(wiretest::fails<WireInRoomOut>(R"({"roomId":"r","value":"🎉"})"));
}

TEST(WireRoomState, ListsAreOptional)
{
    WireRoomState bare { "r", std::nullopt, "active", "lofi", std::nullopt, std::nullopt, std::nullopt,
        std::nullopt, std::nullopt, std::nullopt, std::nullopt };
    EXPECT_EQ(
        wiretest::decodes<WireRoomState>(R"({"roomId":"r","status":"active","activity":"lofi"})"), bare);
    EXPECT_EQ(
        wiretest::decodes<WireRoomState>(
            R"({"roomId":"r","status":"active","activity":"lofi","participants":null,"invited":null,"openDoor":null})"),
        bare);
    WireRoomState full { "r", "p", "active", "lofi", "релиз", "метка", false,
        std::vector<WireParticipant> { { "u1", "host" }, { "u2", "guest" } },
        std::vector<std::string> { "u3" }, "2025-03-01T12:30:45Z", 12 };
    EXPECT_EQ(
        wiretest::decodes<WireRoomState>(
            R"({"roomId":"r","pairId":"p","status":"active","activity":"lofi","topic":"релиз","customLabel":"метка",
                      "openDoor":false,"participants":[{"userId":"u1","role":"host"},{"userId":"u2","role":"guest","x":1}],
                      "invited":["u3"],"startedAt":"2025-03-01T12:30:45Z","seq":12})"),
        full);
    EXPECT_EQ(wiretest::fails<WireRoomState>(
                  R"({"roomId":"r","status":"active","activity":"lofi","participants":[{"userId":"u1"}]})"),
        (WireDecodeError { "WireRoomState", WireDecodeError::Kind::missingKey, "participants[0].role" }));
}

TEST(WireRoomList, ItemsAreRequired)
{
    EXPECT_EQ(wiretest::decodes<WireRoomList>(R"({"items":[]})"), WireRoomList {});
    EXPECT_EQ(
        wiretest::decodes<WireRoomList>(
            R"({"items":[{"roomId":"r","pairId":"p","status":"pending","activity":"coffee","role":"invitee",
                                "partnerId":"f","startedAt":null,"expiresAt":"e"}]})"),
        (WireRoomList {
            { WireRoomListItem { "r", "p", "pending", "coffee", "invitee", "f", std::nullopt, "e" } } }));
    EXPECT_TRUE(wiretest::fails<WireRoomList>(R"({})"));
    EXPECT_EQ(
        wiretest::fails<WireRoomList>(R"({"items":[{"roomId":"r","status":"pending","activity":"coffee"}]})"),
        (WireDecodeError { "WireRoomList", WireDecodeError::Kind::missingKey, "items[0].role" }));
}

TEST(WireInRoomEvent, AdditionalKeysAreIgnoredButTheSenderIsRequired)
{
    EXPECT_EQ(
        wiretest::decodes<WireInRoomEvent>(R"({"roomId":"r","fromFriend":"f","value":"wave","at":"now"})"),
        (WireInRoomEvent { "r", "f", "wave" }));
    EXPECT_EQ(wiretest::fails<WireInRoomEvent>(R"({"roomId":"r","value":"wave"})"),
        (WireDecodeError { "WireInRoomEvent", WireDecodeError::Kind::missingKey, "fromFriend" }));
}

} // namespace
