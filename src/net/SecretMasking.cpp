#include "net/SecretMasking.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace vidar {

namespace {

constexpr std::string_view kMask = "***";
// Opaque tokens (refresh tokens, API keys) are long random runs; words and identifiers in a server's message
// are shorter or lack digits.
constexpr size_t kOpaqueTokenLength = 24;

bool isTokenCharacter(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '-' || c == '_' || c == '.' || c == '~' || c == '+' || c == '/'
        || c == '=';
}

bool isBase64URLPart(std::string_view part)
{
    return !part.empty() && std::all_of(part.begin(), part.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == '=';
    });
}

bool isUUID(std::string_view word)
{
    if (word.size() != 36)
        return false;
    for (size_t i = 0; i < word.size(); ++i) {
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? word[i] != '-' : !std::isxdigit(static_cast<unsigned char>(word[i])))
            return false;
    }
    return true;
}

bool isTokenShaped(std::string_view word)
{
    if (word.starts_with("eyJ") && std::count(word.begin(), word.end(), '.') == 2) {
        const size_t first = word.find('.');
        const size_t second = word.find('.', first + 1);
        if (isBase64URLPart(word.substr(0, first))
            && isBase64URLPart(word.substr(first + 1, second - first - 1)))
            return true;
    }
    if (word.size() < kOpaqueTokenLength || isUUID(word))
        return false;
    const bool letters = std::any_of(
        word.begin(), word.end(), [](char c) { return std::isalpha(static_cast<unsigned char>(c)); });
    const bool digits = std::any_of(
        word.begin(), word.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
    return letters && digits;
}

bool namesASecret(std::string_view key)
{
    std::string lower(key);
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    constexpr std::array<std::string_view, 3> kParts { "token", "password", "secret" };
    constexpr std::array<std::string_view, 3> kWhole { "access", "refresh", "authorization" };
    return std::any_of(kParts.begin(), kParts.end(), [&](auto part) {
        return lower.find(part) != std::string::npos;
    }) || std::find(kWhole.begin(), kWhole.end(), lower) != kWhole.end();
}

// The end of the string literal that starts at `open` (a quote): one past its closing quote, or the text's
// end when it is never closed.
size_t endOfString(std::string_view text, size_t open)
{
    size_t i = open + 1;
    while (i < text.size()) {
        if (text[i] == '\\')
            i += 2;
        else if (text[i] == '"')
            return i + 1;
        else
            ++i;
    }
    return text.size();
}

size_t skipSpaces(std::string_view text, size_t i)
{
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
        ++i;
    return i;
}

// Masks token-shaped words in a piece of text outside the values masked by key.
void appendMaskingWords(std::string& out, std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        if (!isTokenCharacter(text[i])) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && isTokenCharacter(text[end]))
            ++end;
        const std::string_view word = text.substr(i, end - i);
        if (isTokenShaped(word))
            out += kMask;
        else
            out += word;
        i = end;
    }
}

} // namespace

std::string maskSecrets(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    size_t plainFrom = 0;
    while (i < text.size()) {
        if (text[i] != '"') {
            ++i;
            continue;
        }
        const size_t keyEnd = endOfString(text, i);
        const std::string_view key = text.substr(i + 1, keyEnd >= i + 2 ? keyEnd - i - 2 : 0);
        const size_t colon = skipSpaces(text, keyEnd);
        if (colon >= text.size() || text[colon] != ':' || !namesASecret(key)) {
            i = keyEnd;
            continue;
        }
        const size_t value = skipSpaces(text, colon + 1);
        if (value >= text.size() || text[value] != '"') {
            i = keyEnd;
            continue;
        }
        const size_t valueEnd = endOfString(text, value);
        appendMaskingWords(out, text.substr(plainFrom, value - plainFrom));
        out += '"';
        out += kMask;
        out += '"';
        i = plainFrom = valueEnd;
    }
    appendMaskingWords(out, text.substr(plainFrom));
    return out;
}

} // namespace vidar
