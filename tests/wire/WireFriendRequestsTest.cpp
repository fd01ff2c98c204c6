/*
 * Checks the JSON of friend requests, accepted friends and user search in both directions. The
 * request body is encoded and compared as text, while the other types are decoded from text and
 * compared as whole values. Optional members may be missing or null with the same result; a
 * missing required member fails the whole message, even from deep inside a list, and the error
 * names the path to it. Several tests build their input by splicing members into a fixed item, so
 * each case shows just what differs.
 */
#include "wire/WireFriendRequests.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

// An empty optional is left out of the object, not written as null. With both empty the result is
// "{}": the encoder does not insist that a handle or a user id is given, so that choice rests with
// the caller.
TEST(WireFriendRequestBody, WritesOnlyWhatIsGiven)
{
    EXPECT_EQ(encodeWire(WireFriendRequestBody { .handle = "boris", .userId = std::nullopt }),
        R"({"handle":"boris"})");
    EXPECT_EQ(encodeWire(WireFriendRequestBody {
                  .handle = std::nullopt, .userId = "0b7c0d1e-aaaa-4bbb-8ccc-123456789abc" }),
        R"({"userId":"0b7c0d1e-aaaa-4bbb-8ccc-123456789abc"})");
    EXPECT_EQ(encodeWire(WireFriendRequestBody { .handle = std::nullopt, .userId = std::nullopt }), "{}");
    // Stored unchanged: no trimming, no change of case, the at sign kept.
    EXPECT_EQ(encodeWire(WireFriendRequestBody { .handle = " @Boris ", .userId = "X" }),
        canonical(R"({"handle":" @Boris ","userId":"X"})"));
}

// The handle may be missing and then reads as empty. The last text lacks createdAt, which has no
// default, so the decode fails.
TEST(WireFriendRequestOut, Decodes)
{
    EXPECT_EQ(
        wiretest::decodes<WireFriendRequestOut>(
            R"({"requestId":"r1","direction":"outgoing","status":"pending","createdAt":"t","handle":"boris"})"),
        (WireFriendRequestOut { .requestId = "r1",
            .direction = "outgoing",
            .status = "pending",
            .handle = "boris",
            .createdAt = "t" }));
    EXPECT_EQ(wiretest::decodes<WireFriendRequestOut>(
                  R"({"requestId":"r1","direction":"outgoing","status":"pending","createdAt":"t"})"),
        (WireFriendRequestOut { .requestId = "r1",
            .direction = "outgoing",
            .status = "pending",
            .handle = std::nullopt,
            .createdAt = "t" }));
    EXPECT_TRUE(wiretest::fails<WireFriendRequestOut>(
        R"({"requestId":"r1","direction":"outgoing","status":"pending"})"));
}

TEST(WireFriendRequestList, UserIsOptionalButItsTagsAreNot)
{
    // The tagline is null and the tags are an empty list on purpose: null is accepted for an
    // optional text, whereas tags must be present even when there are none.
    const char* user
        = R"({"userId":"u1","handle":"boris","displayName":"Борис","tagline":null,"tags":[],"appearanceVersion":2})";
    // Builds a list of one request and places userMember right after the handle. The argument must
    // therefore start with a comma or be empty, or the text is not valid JSON.
    auto list = [](const std::string& userMember) {
        return std::string(
                   R"({"items":[{"requestId":"r1","direction":"incoming","status":"pending","createdAt":"t",)")
            + R"("handle":"h")" + userMember + "}]}";
    };
    WireFriendRequestItem withUser { .requestId = "r1",
        .direction = "incoming",
        .status = "pending",
        .createdAt = "t",
        .handle = "h",
        .user = WireRequestUser { .userId = "u1",
            .handle = "boris",
            .displayName = "Борис",
            .tagline = std::nullopt,
            .tags = {},
            .appearanceVersion = 2 } };
    // The expected item for both a null user and a missing one; the two cannot be told apart after
    // decoding.
    WireFriendRequestItem withoutUser { .requestId = "r1",
        .direction = "incoming",
        .status = "pending",
        .createdAt = "t",
        .handle = "h",
        .user = std::nullopt };

    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(list(std::string(R"(,"user":)") + user)),
        (WireFriendRequestList { .items = { withUser }, .nextCursor = std::nullopt }));
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(list(R"(,"user":null)")),
        (WireFriendRequestList { .items = { withoutUser }, .nextCursor = std::nullopt }));
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(list("")),
        (WireFriendRequestList { .items = { withoutUser }, .nextCursor = std::nullopt }));
    // A list without items or cursor equals a default-constructed one, whether nextCursor is
    // missing or null.
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(R"({"items":[]})"), WireFriendRequestList {});
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(R"({"items":[],"nextCursor":null})"),
        WireFriendRequestList {});
    EXPECT_EQ(wiretest::decodes<WireFriendRequestList>(R"({"items":[],"nextCursor":"p2"})"),
        (WireFriendRequestList { .items = {}, .nextCursor = "p2" }));

    // The user object as a whole is optional, but once given it must be complete. Handle,
    // displayName and tagline are missing here as well, yet the error points at tags. Its type is
    // the message that was asked for, not the nested one, and its path runs from the root: items,
    // index 0, user, tags.
    EXPECT_EQ(
        wiretest::fails<WireFriendRequestList>(list(R"(,"user":{"userId":"u1","appearanceVersion":2})")),
        (WireDecodeError { .type = "WireFriendRequestList",
            .kind = WireDecodeError::Kind::missingKey,
            .path = "items[0].user.tags" }));
    EXPECT_EQ(wiretest::fails<WireFriendRequestList>(
                  R"({"items":[{"requestId":"r1","direction":"incoming","createdAt":"t"}]})"),
        (WireDecodeError { .type = "WireFriendRequestList",
            .kind = WireDecodeError::Kind::missingKey,
            .path = "items[0].status" }));
    // An object in place of the array is an error, not an empty list.
    EXPECT_TRUE(wiretest::fails<WireFriendRequestList>(R"({"items":{}})"));
}

// The text has no displayName or tagline, which read as empty, and the additional bot member does
// not disturb the decoding.
TEST(WireFriendAccepted, DecodesTheNewFriend)
{
    EXPECT_EQ(
        wiretest::decodes<WireFriendAccepted>(
            R"({"friendId":"f","handle":"boris","tags":["a"],"appearanceVersion":1,"inCircle":false,"addedAt":"t","bot":true})"),
        (WireFriendAccepted { .friendId = "f",
            .handle = "boris",
            .displayName = std::nullopt,
            .tagline = std::nullopt,
            .tags = { "a" },
            .appearanceVersion = 1,
            .inCircle = false,
            .addedAt = "t" }));
    // Handle and inCircle are both left out here. Nothing is filled in for them, and the decode
    // fails.
    EXPECT_TRUE(wiretest::fails<WireFriendAccepted>(
        R"({"friendId":"f","tags":["a"],"appearanceVersion":1,"addedAt":"t"})"));
}

// The relation is kept as text and not matched against known values, so a word such as
// "something_new" reaches the caller instead of failing the search. Code that uses it has to cope
// with values it does not know.
TEST(WireSearchResponse, RelationIsRequiredAndPassedUnchanged)
{
    // As with the list helper above, members must begin with a comma or be empty, since it follows
    // appearanceVersion directly.
    auto item = [](const std::string& members) {
        return std::string(R"({"items":[{"userId":"u","appearanceVersion":4)") + members + "}]}";
    };
    EXPECT_EQ(wiretest::decodes<WireSearchResponse>(item(R"(,"relation":"friend")")),
        (WireSearchResponse { .items = { WireSearchItem { .userId = "u",
                                  .handle = std::nullopt,
                                  .displayName = std::nullopt,
                                  .tagline = std::nullopt,
                                  .appearanceVersion = 4,
                                  .relation = "friend",
                                  .bot = std::nullopt } },
            .nextCursor = std::nullopt }));
    // A null bot gives the same empty optional as a missing one. The next case gives false, which
    // stays distinct from empty, so the field has three states.
    EXPECT_EQ(wiretest::decodes<WireSearchResponse>(item(R"(,"relation":"something_new","bot":null)")),
        (WireSearchResponse { .items = { WireSearchItem { .userId = "u",
                                  .handle = std::nullopt,
                                  .displayName = std::nullopt,
                                  .tagline = std::nullopt,
                                  .appearanceVersion = 4,
                                  .relation = "something_new",
                                  .bot = std::nullopt } },
            .nextCursor = std::nullopt }));
    EXPECT_EQ(
        wiretest::decodes<WireSearchResponse>(item(
            R"(,"relation":"pending_in","bot":false,"handle":"h","displayName":"Д","tagline":"t","x":[1])")),
        (WireSearchResponse { .items = { WireSearchItem { .userId = "u",
                                  .handle = "h",
                                  .displayName = "Д",
                                  .tagline = "t",
                                  .appearanceVersion = 4,
                                  .relation = "pending_in",
                                  .bot = false } },
            .nextCursor = std::nullopt }));
    // With nothing spliced in, the item lacks its relation. One such item fails the whole
    // response; it is not skipped.
    EXPECT_EQ(wiretest::fails<WireSearchResponse>(item("")),
        (WireDecodeError { .type = "WireSearchResponse",
            .kind = WireDecodeError::Kind::missingKey,
            .path = "items[0].relation" }));
}

} // namespace
