/*
 * Checks the bodies of the sign-in exchange: requests are compared as written text, replies as
 * decoded structs. Replies are also encoded and decoded again, so the two directions must agree on
 * every key. Decoding is all or nothing, and a failure names the outer type, the kind of fault and
 * the path to the member. The error's message must not carry over any of the text it was decoding,
 * because these bodies hold tokens.
 */
#include "wire/WireAuth.h"

#include "WireTestSupport.h"

#include <gtest/gtest.h>

using namespace vidar;
using wiretest::canonical;

namespace {

// Has one member the struct does not know, so decoding it also shows that unknown keys are
// skipped.
const char* kTokenPair = R"({
    "accountId": "4f1c2a7e-0000-4000-8000-00000000000a",
    "deviceId": "dev-7",
    "accessToken": "aaa.bbb.ccc",
    "refreshToken": "r-secret-1",
    "account": {"id": "4f1c2a7e-0000-4000-8000-00000000000a", "onboarded": true, "isNew": false},
    "unknown": [1, 2]
})";

TEST(WireDeviceInfo, LeavesOutAnAbsentName)
{
    // An empty optional is written as no key at all, not as null.
    EXPECT_EQ(encodeWire(WireDeviceInfo { .platform = "macos" }), canonical(R"({"platform":"macos"})"));
    EXPECT_EQ(encodeWire(WireDeviceInfo { .platform = "macos", .name = "Мой компьютер" }),
        canonical(R"({"platform":"macos","name":"Мой компьютер"})"));
    // Reading is more lenient than writing: an explicit null counts the same as a missing name.
    EXPECT_EQ(wiretest::decodes<WireDeviceInfo>(R"({"platform":"macos","name":null})"),
        WireDeviceInfo { .platform = "macos" });
}

TEST(WireAuthBodies, CarryTheDeviceAsANestedObject)
{
    WireDeviceInfo device { .platform = "macos", .name = "host" };
    // Registering and logging in send the same shape, so one text serves for both.
    const char* expected = R"({"email":"a@b.c","password":"pw","device":{"platform":"macos","name":"host"}})";
    EXPECT_EQ(encodeWire(WireRegisterRequest { .email = "a@b.c", .password = "pw", .device = device }),
        canonical(expected));
    EXPECT_EQ(encodeWire(WireLoginRequest { .email = "a@b.c", .password = "pw", .device = device }),
        canonical(expected));
    EXPECT_EQ(
        encodeWire(WireRefreshRequest { .refreshToken = "r-1" }), canonical(R"({"refreshToken":"r-1"})"));
}

TEST(WireTokenPair, DecodesAndRoundTrips)
{
    WireTokenPair expected { .accountId = "4f1c2a7e-0000-4000-8000-00000000000a",
        .deviceId = "dev-7",
        .accessToken = "aaa.bbb.ccc",
        .refreshToken = "r-secret-1",
        .account = { .id = "4f1c2a7e-0000-4000-8000-00000000000a", .onboarded = true, .isNew = false } };
    // The fixed text pins the key names; the round trip below would still pass if both directions
    // shared a wrong one.
    EXPECT_EQ(wiretest::decodes<WireTokenPair>(kTokenPair), expected);
    EXPECT_EQ(wiretest::decodes<WireTokenPair>(encodeWire(expected)), expected);

    WireAccessRefresh refresh { .accessToken = "a2", .refreshToken = "r2" };
    EXPECT_EQ(wiretest::decodes<WireAccessRefresh>(R"({"accessToken":"a2","refreshToken":"r2"})"), refresh);
    EXPECT_EQ(wiretest::decodes<WireAccessRefresh>(encodeWire(refresh)), refresh);

    WireAccountOut account { .id = "id", .onboarded = false, .isNew = true };
    EXPECT_EQ(wiretest::decodes<WireAccountOut>(encodeWire(account)), account);
}

TEST(WireTokenPair, FailsAsAWholeOnAnyBadMember)
{
    struct Case {
        const char* text;
        WireDecodeError::Kind kind;
        const char* path;
    };
    // Between them the cases break the outer object, one of its members, and a member of the
    // nested account. A null in a required member is reported apart from a value of the wrong
    // type, and a fault in the outermost value has an empty path.
    const Case cases[] = {
        { R"({"accountId":"a","deviceId":"d","accessToken":"t","refreshToken":"r"})",
            WireDecodeError::Kind::missingKey, "account" },
        { R"({"accountId":"a","deviceId":"d","accessToken":"t","refreshToken":"r",
              "account":{"id":"a","onboarded":true,"isNew":"no"}})",
            WireDecodeError::Kind::wrongType, "account.isNew" },
        { R"({"accountId":"a","deviceId":"d","accessToken":null,"refreshToken":"r",
              "account":{"id":"a","onboarded":true,"isNew":false}})",
            WireDecodeError::Kind::nullValue, "accessToken" },
        { R"({"accountId":"a","deviceId":"d","accessToken":"t","refreshToken":"r","account":[]})",
            WireDecodeError::Kind::notAnObject, "account" },
        { R"([])", WireDecodeError::Kind::notAnObject, "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto error = wiretest::fails<WireTokenPair>(c.text);
        ASSERT_TRUE(error);
        // The type stays "WireTokenPair" even when the fault is inside the account; the path alone
        // tells where it is, as in "account.isNew".
        EXPECT_EQ(*error, (WireDecodeError { .type = "WireTokenPair", .kind = c.kind, .path = c.path }));
    }
}

TEST(WireTokenPair, AFailureNeverQuotesTheSecretsItFailedOn)
{
    // The first two texts are valid JSON and fail on a member; the rest fail in the parser. The
    // parser cases matter because nlohmann's own error text quotes the input it last read, so
    // passing that text on would leak a token.
    const char* texts[] = {
        R"({"accountId":"a","deviceId":"d","accessToken":"SECRET-ACCESS","refreshToken":"SECRET-REFRESH"})",
        R"({"accountId":"a","deviceId":"d","accessToken":"SECRET-ACCESS","refreshToken":["SECRET-REFRESH"],
            "account":{"id":"a","onboarded":true,"isNew":false}})",
        R"({"accountId":"a","deviceId":"d","accessToken":"SECRET-ACCESS","refreshToken":"SECRET-REFRESH")",
        R"({"accessToken":"SECRET-ACCESS", SECRET-REFRESH})",
        R"(SECRET-ACCESS)",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        auto error = wiretest::fails<WireTokenPair>(text);
        ASSERT_TRUE(error);
        // Both planted secrets begin with the same word, so one search covers them.
        EXPECT_EQ(error->message().find("SECRET"), std::string::npos) << error->message();
    }
}

} // namespace
