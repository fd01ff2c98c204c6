/*
 * Checks that claims are read from the middle piece of a three-part token, and that a token which
 * cannot be read gives an empty optional. The helpers build tokens from plain JSON text, so a test
 * states the payload and not its encoded form. An object without usable claims still decodes, with
 * its fields empty; a wrong number of pieces, a bad encoding or a payload that is not a JSON
 * object does not.
 */
#include "wire/AccessTokenClaims.h"

#include <gtest/gtest.h>

#include <string>

using vidar::AccessTokenClaims;
using vidar::WireDate;

namespace {

// base64url without padding, as tokens carry their pieces.
std::string base64url(std::string_view bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap to a huge number
    // for an input of one byte.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts keep bytes above 127, such as those of Cyrillic text, from being sign-extended
        // and spilling ones into the higher bits.
        unsigned v
            = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 | (unsigned char)bytes[i + 2];
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
        out += kAlphabet[v & 63];
    }
    // One byte left over gives 8 bits, which need two letters; two bytes give 16 bits and need
    // three. The unused low bits are zero.
    if (bytes.size() - i == 1) {
        unsigned v = (unsigned char)bytes[i] << 16;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
    } else if (bytes.size() - i == 2) {
        unsigned v = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8;
        out += kAlphabet[v >> 18 & 63];
        out += kAlphabet[v >> 12 & 63];
        out += kAlphabet[v >> 6 & 63];
    }
    return out;
}

std::string token(std::string_view payload)
{
    return "eyJhbGciOiJIUzI1NiJ9." + base64url(payload) + ".c2ln";
}

TEST(AccessTokenClaims, ReadsTheClaimsOfTheMiddlePiece)
{
    struct Case {
        std::string payload;
        AccessTokenClaims expected;
    };
    const Case cases[] = {
        { R"({"sub":"acc-1","sid":"s-2","did":"d-3","exp":1740832245})",
            { .accountId = "acc-1",
                .sessionId = "s-2",
                .deviceId = "d-3",
                .expiresAt = WireDate { .secondsSince1970 = 1740832245 } } },
        { R"({"exp":1740832245.5})",
            { .accountId = std::nullopt,
                .sessionId = std::nullopt,
                .deviceId = std::nullopt,
                .expiresAt = WireDate { .secondsSince1970 = 1740832245.5 } } },
        // A claim of another JSON type is absent; the others still count.
        { R"({"sub":"acc-1","exp":"1740832245","sid":7,"did":null})",
            { .accountId = "acc-1",
                .sessionId = std::nullopt,
                .deviceId = std::nullopt,
                .expiresAt = std::nullopt } },
        { R"({})", {} },
        { R"({"iss":"x","aud":["y"]})", {} },
        { R"({"sub":"кот","exp":-1})",
            { .accountId = "кот",
                .sessionId = std::nullopt,
                .deviceId = std::nullopt,
                .expiresAt = WireDate { .secondsSince1970 = -1 } } },
    };
    for (const auto& c : cases) {
        // The whole result is compared, so a claim that should be absent fails the case if it
        // turns up.
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(AccessTokenClaims::decode(token(c.payload)), c.expected);
    }
}

TEST(AccessTokenClaims, CompletesEveryPaddingThatCanBeValid)
{
    // Payload lengths that leave 0, 1 and 2 bytes over, so the piece needs no padding, "==" and "=".
    for (std::string payload : { R"({"sub":"abc"})", R"({"sub":"abcd"})", R"({"sub":"abcde"})" }) {
        SCOPED_TRACE(payload);
        // The payloads are 13, 14 and 15 bytes long, so the pieces have 18, 19 and 20 letters, and
        // the remainders traced below are 2, 3 and 0.
        std::string piece = base64url(payload);
        SCOPED_TRACE(piece.size() % 4);
        auto claims = AccessTokenClaims::decode("h." + piece + ".s");
        ASSERT_TRUE(claims.has_value());
        // Eight characters come before the value and two after it, so 13 bytes leave the three
        // letters "abc".
        EXPECT_EQ(claims->accountId, payload.substr(8, payload.size() - 10));
    }
    // The base64url letters "-" and "_" stand for "+" and "/": "{"sub":"?>?"}" encodes with both.
    std::string piece = base64url(R"({"sub":"?>?~"})");
    // Stops the test if the sample holds neither letter, since the check below would then prove
    // nothing about them.
    ASSERT_NE(piece.find_first_of("-_"), std::string::npos);
    EXPECT_EQ(AccessTokenClaims::decode("h." + piece + ".s")->accountId, "?>?~");
}

TEST(AccessTokenClaims, GivesNothingForATokenItCannotRead)
{
    // Eleven bytes encode to 15 letters, so the "AB" added below makes 17, one more than a
    // multiple of four. The samples with a bad character replace the fifth letter and keep the
    // length, so the length cannot be what fails them.
    std::string good = base64url(R"({"sub":"a"})");
    const std::string tokens[] = {
        "",
        "h." + good,
        "h." + good + ".s.x",
        good,
        "h..s",
        "..",
        // A remainder of one cannot be completed by padding.
        "h." + good + "AB.s",
        // Characters outside the alphabet, and padding or whitespace inside the piece.
        "h." + good.substr(0, 4) + "*" + good.substr(5) + ".s",
        "h." + good.substr(0, 4) + "=" + good.substr(5) + ".s",
        "h." + good.substr(0, 4) + " " + good.substr(5) + ".s",
        "h." + base64url("[1,2]") + ".s",
        "h." + base64url("\"sub\"") + ".s",
        "h." + base64url("{\"sub\":") + ".s",
        "h." + base64url("not json") + ".s",
    };
    for (const auto& t : tokens) {
        SCOPED_TRACE(t);
        EXPECT_FALSE(AccessTokenClaims::decode(t).has_value());
    }
}

TEST(AccessTokenClaims, IgnoresTheHeaderAndTheSignature)
{
    std::string piece = base64url(R"({"sub":"a"})");
    // The outer pieces may be empty or hold characters outside the alphabet, but both dots must be
    // there.
    EXPECT_EQ(AccessTokenClaims::decode("." + piece + ".")->accountId, "a");
    EXPECT_EQ(AccessTokenClaims::decode("!!." + piece + ".??")->accountId, "a");
}

} // namespace
