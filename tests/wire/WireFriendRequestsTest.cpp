#include "wire/WireFriendRequests.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

TEST(WireFriendRequestBody, WritesOnlyWhatIsGiven)
{
    EXPECT_EQ(encodeWire(WireFriendRequestBody("boris", std::nullopt)), R"({"handle":"boris"})");
    EXPECT_EQ(encodeWire(WireFriendRequestBody(std::nullopt, "0b7c0d1e-aaaa-4bbb-8ccc-123456789abc")),
        R"({"userId":"0b7c0d1e-aaaa-4bbb-8ccc-123456789abc"})");
    EXPECT_EQ(encodeWire(WireFriendRequestBody(std::nullopt, std::nullopt)), "{}");
    // Stored unchanged: no trimming, no change of case, the at sign kept.
    EXPECT_EQ(encodeWire(WireFriendRequestBody(" @Boris ", "X")),
        canonical(R"({"handle":" @Boris ","userId":"X"})"));
}

TEST(WireFriendRequestOut, Decodes)
{
    EXPECT_EQ(
        wiretest::decodes<WireFriendRequestOut>(
            R"({"requestId":"r1","direction":"outgoing","status":"pending","createdAt":"t","handle":"boris"})"),
        (WireFriendRequestOut { "r1", "outgoing", "pending", "boris", "t" }));
    EXPECT_EQ(wiretest::decodes<WireFriendRequestOut>(
                  R"({"requestId":"r1","direction":"outgoing","status":"pending","createdAt":"t"})"),
        (WireFriendRequestOut { "r1", "outgoing", "pending", std::nullopt, "t" }));
    EXPECT_TRUE(wiretest::fails<WireFriendRequestOut>(
        R"({"requestId":"r1","direction":"outgoing","status":"pending"})"));
}

TEST(WireFriendRequestList, UserIsOptionalButItsTagsAreNot)
{
    const char* user
        = R"({"userId":"u1","handle":"boris","displayName":"Борис","tagline":null,"tags":[],"appearanceVersion":2})";
    auto list = [](const std::string& userMember) {
        return std::string(
                   R"({"items":[{"requestId":"r1","direction":"incoming","status":"pending","createdAt":"t",)")
            + R"("handle":"h")" + userMember + "}]}";
    };
    WireFriendRequestItem withUser { "r1", "incoming", "pending", "t", "h",
        WireRequestUser { "u1", "boris", "Борис", std::nullopt, {}, 2 } };
    WireFriendRequestItem withoutUser { "r1", "incoming", "pending", "t", "h", std::nullopt };

    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(list(std::string(R"(,"user":)") + user)),
        (WireFriendRequestList { { withUser }, std::nullopt }));
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(list(R"(,"user":null)")),
        (WireFriendRequestList { { withoutUser }, std::nullopt }));
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(list("")),
        (WireFriendRequestList { { withoutUser }, std::nullopt }));
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(R"({"items":[]})"), WireFriendRequestList {});
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(R"({"items":[],"nextCursor":null})"),
        WireFriendRequestList {});
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(R"({"items":[],"nextCursor":"p2"})"),
        (WireFriendRequestList { {}, "p2" }));

    EXPECT_EQ(
        wiretest::fails<WireFriendRequestList>(list(R"(,"user":{"userId":"u1","appearanceVersion":2})")),
        (WireDecodeError {
            "WireFriendRequestList", WireDecodeError::Kind::missingKey, "items[0].user.tags" }));
    EXPECT_EQ(wiretest::fails<WireFriendRequestList>(
                  R"({"items":[{"requestId":"r1","direction":"incoming","createdAt":"t"}]})"),
        (WireDecodeError { "WireFriendRequestList", WireDecodeError::Kind::missingKey, "items[0].status" }));
    EXPECT_TRUE(wiretest::fails<WireFriendRequestList>(R"({"items":{}})"));
}

TEST(WireFriendAccepted, DecodesTheNewFriend)
{
    EXPECT_EQ(
        wiretest::decodes<WireFriendAccepted>(
            R"({"friendId":"f","handle":"boris","tags":["a"],"appearanceVersion":1,"inCircle":false,"addedAt":"t","bot":true})"),
        (WireFriendAccepted { "f", "boris", std::nullopt, std::nullopt, { "a" }, 1, false, "t" }));
    EXPECT_TRUE(wiretest::fails<WireFriendAccepted>(
        R"({"friendId":"f","tags":["a"],"appearanceVersion":1,"addedAt":"t"})"));
}

TEST(WireSearchResponse, RelationIsRequiredAndPassedUnchanged)
{
    auto item = [](const std::string& members) {
        return std::string(R"({"items":[{"userId":"u","appearanceVersion":4)") + members + "}]}";
    };
    EXPECT_EQ(wiretest::decodes<WireSearchResponse>(item(R"(,"relation":"friend")")),
        (WireSearchResponse {
            { WireSearchItem { "u", std::nullopt, std::nullopt, std::nullopt, 4, "friend", std::nullopt } },
            std::nullopt }));
    EXPECT_EQ(wiretest::decodes<WireSearchResponse>(item(R"(,"relation":"something_new","bot":null)")),
        (WireSearchResponse { { WireSearchItem { "u", std::nullopt, std::nullopt, std::nullopt, 4,
                                  "something_new", std::nullopt } },
            std::nullopt }));
    EXPECT_EQ(
        wiretest::decodes<WireSearchResponse>(item(
            R"(,"relation":"pending_in","bot":false,"handle":"h","displayName":"Д","tagline":"t","x":[1])")),
        (WireSearchResponse {
            { WireSearchItem { "u", "h", "Д", "t", 4, "pending_in", false } }, std::nullopt }));
    EXPECT_EQ(wiretest::fails<WireSearchResponse>(item("")),
        (WireDecodeError { "WireSearchResponse", WireDecodeError::Kind::missingKey, "items[0].relation" }));
}

} // namespace
