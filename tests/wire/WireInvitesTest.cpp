/*
 * Checks the JSON for invites, for the preview and acceptance of an invite, and for blocking
 * users. Bodies that are sent are encoded and compared as text; replies are decoded and compared
 * as whole values, or expected to fail with a given path. The common rule is that an optional part
 * may be missing or null, but once present it must be complete, and a gap inside it fails the
 * whole message. The preview tests share one text builder and derive their expected values from a
 * single base value.
 */
#include "wire/WireInvites.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

// The numbers run from 1 to 15 without repeats, so two fields read from each other's member would
// show up as a mismatch.
const char* kAppearance = R"({"skinIndex":1,"hairStyle":2,"hairIndex":3,"hoodieIndex":4,"blush":5,"tattoo":6,
    "beard":7,"earring":8,"glasses":9,"eyeSymbol":10,"chestIcon":11,"browWeight":12,"jaw":13,"eyeScale":14,
    "noseSize":15,"styleRaw":"kawaii"})";

// The extra members go inside invitedBy, after appearanceVersion, and so must start with a comma
// or be empty. Of the two closing braces at the end, the first closes invitedBy and the second the
// preview.
std::string preview(const std::string& inviterExtra, const std::string& scope = "circle")
{
    return R"({"code":"ABC234","scope":")" + scope + R"(","valid":false,"expiresAt":"2025-03-08T12:00:00Z",
        "invitedBy":{"userId":"u1","handle":"anya","appearanceVersion":2)"
        + inviterExtra + "}}";
}

// All three members are plain values and are written in each case; none is optional in this
// example.
TEST(WireInviteBody, WritesExactlyItsThreeMembers)
{
    EXPECT_EQ(encodeWire(WireInviteBody { .scope = "circle", .maxUses = 1, .ttlHours = 168 }),
        canonical(R"({"scope":"circle","maxUses":1,"ttlHours":168})"));
}

TEST(WireInviteOut, Decodes)
{
    EXPECT_EQ(wiretest::decodes<WireInviteOut>(
                  R"({"code":"ABC234","url":"https://x/join/ABC234","scope":"roster","maxUses":1,"uses":0,
                      "expiresAt":"e","createdAt":"c"})"),
        (WireInviteOut { .code = "ABC234",
            .url = "https://x/join/ABC234",
            .scope = "roster",
            .maxUses = 1,
            .uses = 0,
            .expiresAt = "e",
            .createdAt = "c" }));
    // Without uses the decode fails. The count is not taken as 0, although 0 is valid when it is
    // written out, as above.
    EXPECT_TRUE(wiretest::fails<WireInviteOut>(
        R"({"code":"ABC234","url":"u","scope":"circle","maxUses":1,"expiresAt":"e","createdAt":"c"})"));
}

TEST(WireInvitePreview, TheInvitersAppearanceIsOptional)
{
    // The expected inviter for a missing displayName and appearance as well as for null ones.
    WireInviteInviter inviter { .userId = "u1",
        .handle = "anya",
        .displayName = std::nullopt,
        .appearanceVersion = 2,
        .appearance = std::nullopt };
    WireInvitePreview expected { .code = "ABC234",
        .scope = "circle",
        .invitedBy = inviter,
        .valid = false,
        .expiresAt = "2025-03-08T12:00:00Z" };
    EXPECT_EQ(wiretest::decodes<WireInvitePreview>(preview("")), expected);
    EXPECT_EQ(
        wiretest::decodes<WireInvitePreview>(preview(R"(,"appearance":null,"displayName":null)")), expected);

    // Each variant is a copy of the base value with one change, so what the case is about is the
    // only difference.
    auto withLook = expected;
    withLook.invitedBy.appearance = WireAppearance { .skinIndex = 1,
        .hairStyle = 2,
        .hairIndex = 3,
        .hoodieIndex = 4,
        .blush = 5,
        .tattoo = 6,
        .beard = 7,
        .earring = 8,
        .glasses = 9,
        .eyeSymbol = 10,
        .chestIcon = 11,
        .browWeight = 12,
        .jaw = 13,
        .eyeScale = 14,
        .noseSize = 15,
        .styleRaw = "kawaii" };
    EXPECT_EQ(wiretest::decodes<WireInvitePreview>(preview(std::string(R"(,"appearance":)") + kAppearance)),
        withLook);

    auto roster = expected;
    roster.scope = "roster";
    EXPECT_EQ(wiretest::decodes<WireInvitePreview>(preview("", "roster")), roster);
    // The scope is passed on as text. "anything" decodes just like "circle" and "roster", so code
    // that reads it must handle values it does not know.
    auto other = expected;
    other.scope = "anything";
    EXPECT_EQ(wiretest::decodes<WireInvitePreview>(preview("", "anything")), other);

    // A look that is present must have all its members. With only skinIndex given, the preview
    // fails at hairStyle instead of decoding without an appearance, and the path leads through
    // both nested objects.
    EXPECT_EQ(wiretest::fails<WireInvitePreview>(preview(R"(,"appearance":{"skinIndex":1})")),
        (WireDecodeError { .type = "WireInvitePreview",
            .kind = WireDecodeError::Kind::missingKey,
            .path = "invitedBy.appearance.hairStyle" }));
    EXPECT_EQ(
        wiretest::fails<WireInvitePreview>(R"({"code":"A","scope":"circle","valid":true,"expiresAt":"e"})"),
        (WireDecodeError {
            .type = "WireInvitePreview", .kind = WireDecodeError::Kind::missingKey, .path = "invitedBy" }));
}

TEST(WireInviteAccepted, NeedsAWholeFriendCard)
{
    const char* card
        = R"({"friendId":"f","displayName":"Борис","tags":[],"appearanceVersion":1,"inCircle":true,"addedAt":"t"})";
    // The field is called friend_ because friend is a C++ keyword. The JSON member and the error
    // path below still say friend.
    EXPECT_EQ(wiretest::decodes<WireInviteAccepted>(std::string(R"({"friend":)") + card + "}"),
        (WireInviteAccepted { .friend_ = WireFriendCard { .friendId = "f",
                                  .handle = std::nullopt,
                                  .displayName = "Борис",
                                  .tagline = std::nullopt,
                                  .tags = {},
                                  .appearanceVersion = 1,
                                  .inCircle = true,
                                  .addedAt = "t",
                                  .bot = std::nullopt } }));
    EXPECT_TRUE(wiretest::fails<WireInviteAccepted>("{}"));
    // The card lacks inCircle, and the failure carries up to the acceptance: the type is
    // WireInviteAccepted and the path starts at its own member.
    EXPECT_EQ(wiretest::fails<WireInviteAccepted>(
                  R"({"friend":{"friendId":"f","tags":[],"appearanceVersion":1,"addedAt":"t"}})"),
        (WireDecodeError { .type = "WireInviteAccepted",
            .kind = WireDecodeError::Kind::missingKey,
            .path = "friend.inCircle" }));
}

// Whichever of the two is empty is left out, never written as null. With neither given the body is
// "{}", so the encoder leaves it to the caller to name someone.
TEST(WireBlockBody, WritesOnlyWhatIsGiven)
{
    EXPECT_EQ(encodeWire(
                  WireBlockBody { .handle = std::nullopt, .userId = "0b7c0d1e-aaaa-4bbb-8ccc-123456789abc" }),
        R"({"userId":"0b7c0d1e-aaaa-4bbb-8ccc-123456789abc"})");
    EXPECT_EQ(
        encodeWire(WireBlockBody { .handle = "boris", .userId = std::nullopt }), R"({"handle":"boris"})");
    EXPECT_EQ(encodeWire(WireBlockBody { .handle = std::nullopt, .userId = std::nullopt }), "{}");
}

TEST(WireBlockList, DecodesAndFailsAsAWhole)
{
    // A default-constructed list has no items and no cursor, which is what an empty array without
    // nextCursor decodes to.
    EXPECT_EQ(wiretest::decodes<WireBlockList>(R"({"items":[]})"), WireBlockList {});
    EXPECT_EQ(
        wiretest::decodes<WireBlockList>(
            R"({"items":[{"userId":"u","blockedAt":"t"},{"userId":"v","handle":"h","blockedAt":"s","x":0}],"nextCursor":"n"})"),
        (WireBlockList { .items = { WireBlockOut { .userId = "u", .handle = std::nullopt, .blockedAt = "t" },
                             WireBlockOut { .userId = "v", .handle = "h", .blockedAt = "s" } },
            .nextCursor = "n" }));
    // The first entry is complete and the second lacks blockedAt. The good one is not returned by
    // itself: the list fails, and items[1] names the entry at fault.
    EXPECT_EQ(wiretest::fails<WireBlockList>(R"({"items":[{"userId":"u","blockedAt":"t"},{"userId":"v"}]})"),
        (WireDecodeError { .type = "WireBlockList",
            .kind = WireDecodeError::Kind::missingKey,
            .path = "items[1].blockedAt" }));
    // An entry also decodes on its own, outside a list, and a null handle reads the same as a
    // missing one.
    EXPECT_EQ(wiretest::decodes<WireBlockOut>(R"({"userId":"u","handle":null,"blockedAt":"t"})"),
        (WireBlockOut { .userId = "u", .handle = std::nullopt, .blockedAt = "t" }));
}

} // namespace
