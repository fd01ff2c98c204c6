/*
 * Reads the claims out of a token by splitting it at its dots, turning the middle piece from
 * base64url into bytes and parsing those as a JSON object. Failure at any of these steps gives no
 * claims at all. Once the object is parsed, a missing or wrongly typed claim only leaves its own
 * field empty.
 */
#include "wire/AccessTokenClaims.h"

#include "wire/WireCoding.h"

#include <array>
#include <cstdint>
#include <vector>

namespace vidar {

// Keeps empty pieces, so "a..b" gives three and an empty text gives one; the caller's count of
// three therefore means exactly two dots. The pieces are views into the given text and must not
// outlive it.
static std::vector<std::string_view> splitAtDots(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        auto dot = text.find('.', start);
        if (dot == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
}

static int base64Digit(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Strict standard base64: a length that is a multiple of four, only the alphabet, and at most two "=" of
// padding, all at the end. Nothing otherwise.
static std::optional<std::string> decodeBase64(std::string_view text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // The size check comes first, so a text made only of "=" ends the loop instead of reading
    // before its start.
    while (padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    if (padding > 2)
        return std::nullopt;
    const std::size_t digits = text.size() - padding;

    std::string bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t buffer = 0;
    int bits = 0;
    for (std::size_t i = 0; i < digits; ++i) {
        int digit = base64Digit(text[i]);
        if (digit < 0)
            return std::nullopt;
        buffer = (buffer << 6) | static_cast<std::uint32_t>(digit);
        bits += 6;
        // Six bits come in per digit and eight go out per byte. For "TWFu", the second digit makes
        // 12 bits: one byte leaves and 4 bits wait for the next digit. Bits still waiting at the
        // end are dropped.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return bytes;
}

std::optional<AccessTokenClaims> AccessTokenClaims::decode(std::string_view token)
{
    auto pieces = splitAtDots(token);
    if (pieces.size() != 3)
        return std::nullopt;

    // base64url to the standard alphabet, padded to a multiple of four.
    std::string payload(pieces[1]);
    for (auto& c : payload) {
        if (c == '-')
            c = '+';
        else if (c == '_')
            c = '/';
    }
    // A piece of 6 characters gains two "=". One of 5 would need three, which decodeBase64
    // refuses, since a lone last digit cannot hold a byte.
    while (payload.size() % 4 != 0)
        payload.push_back('=');

    auto bytes = decodeBase64(payload);
    if (!bytes)
        return std::nullopt;
    auto json = parseJSONText(*bytes);
    if (!json || !json->is_object())
        return std::nullopt;

    AccessTokenClaims claims;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = json->find(key);
        if (it == json->end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    claims.accountId = text("sub");
    claims.sessionId = text("sid");
    claims.deviceId = text("did");
    // Any JSON number is accepted, whole or fractional.
    if (auto exp = json->find("exp"); exp != json->end() && exp->is_number())
        claims.expiresAt = WireDate { .secondsSince1970 = exp->get<double>() };
    return claims;
}

} // namespace vidar
