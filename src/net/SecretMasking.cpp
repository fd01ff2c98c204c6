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
    constexpr std::array<std::string_view, 5> kParts { "token", "password", "passwd", "secret",
        "credential" };
    constexpr std::array<std::string_view, 4> kWhole { "access", "refresh", "authorization", "pass" };
    return std::any_of(kParts.begin(), kParts.end(), [&](auto part) {
        return lower.find(part) != std::string::npos;
    }) || std::find(kWhole.begin(), kWhole.end(), lower) != kWhole.end();
}

// A key as written between its quotes, with its escapes read: "acc\u0065ss" is "access". Characters
// beyond ASCII stay as written; no secret's name has any.
std::string unescapedKey(std::string_view raw)
{
    std::string key;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\' || i + 1 >= raw.size()) {
            key += raw[i];
            continue;
        }
        const char escape = raw[++i];
        if (escape == 'u' && i + 4 < raw.size()) {
            unsigned value = 0;
            bool hex = true;
            for (size_t k = 1; k <= 4; ++k) {
                const auto digit = static_cast<unsigned char>(raw[i + k]);
                hex = hex && std::isxdigit(digit);
                value = value * 16 + (std::isdigit(digit) ? digit - '0' : (std::tolower(digit) - 'a' + 10));
            }
            if (hex) {
                key += value < 0x80 ? static_cast<char>(value) : '?';
                i += 4;
                continue;
            }
        }
        key += escape;
    }
    return key;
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

// One past the JSON value that starts at `at`, of any type: a string, an array or object with everything
// nested in it, or a bare scalar; the text's end when it is never closed.
size_t endOfValue(std::string_view text, size_t at)
{
    if (text[at] == '"')
        return endOfString(text, at);
    if (text[at] == '[' || text[at] == '{') {
        int level = 0;
        size_t i = at;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '"') {
                i = endOfString(text, i);
                continue;
            }
            if (c == '[' || c == '{')
                ++level;
            else if ((c == ']' || c == '}') && --level == 0)
                return i + 1;
            ++i;
        }
        return text.size();
    }
    size_t i = at;
    while (i < text.size() && text[i] != ',' && text[i] != '}' && text[i] != ']'
        && !std::isspace(static_cast<unsigned char>(text[i])))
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

bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// Where a value written after "name=" or "name: " in plain text ends.
bool endsPlainValue(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) || c == '&' || c == ',' || c == ';' || c == '"'
        || c == '\'' || c == '\\' || c == '}' || c == ']' || c == ')' || c == '<' || c == '>';
}

size_t endOfPlainValue(std::string_view text, size_t at)
{
    while (at < text.size() && !endsPlainValue(text[at]))
        ++at;
    return at;
}

// Secrets written as "access=…" (a query, a form, a message) or "password: …" (a header, a message):
// the value after a name that names a secret. After "Bearer" or "Basic" the credential that follows is the
// secret.
std::string maskPlainAssignments(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (!isNameCharacter(text[i]) || (i > 0 && isNameCharacter(text[i - 1]))) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        while (end < text.size() && isNameCharacter(text[end]))
            ++end;
        out.append(text.substr(i, end - i));
        const std::string_view name = text.substr(i, end - i);
        i = end;
        if (i >= text.size() || (text[i] != '=' && text[i] != ':') || !namesASecret(name))
            continue;
        out += text[i++];
        while (i < text.size() && text[i] == ' ')
            out += text[i++];
        size_t valueEnd = endOfPlainValue(text, i);
        std::string scheme(text.substr(i, valueEnd - i));
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if ((scheme == "bearer" || scheme == "basic") && valueEnd < text.size() && text[valueEnd] == ' ') {
            out.append(text.substr(i, valueEnd + 1 - i));
            i = valueEnd + 1;
            valueEnd = endOfPlainValue(text, i);
        }
        if (valueEnd > i) {
            out += kMask;
            i = valueEnd;
        }
    }
    return out;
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
        if (colon >= text.size() || text[colon] != ':' || !namesASecret(unescapedKey(key))) {
            i = keyEnd;
            continue;
        }
        const size_t value = skipSpaces(text, colon + 1);
        if (value >= text.size()) {
            i = keyEnd;
            continue;
        }
        // Whatever the value's type: a secret may as well travel as an array or an object.
        const size_t valueEnd = endOfValue(text, value);
        appendMaskingWords(out, text.substr(plainFrom, value - plainFrom));
        out += '"';
        out += kMask;
        out += '"';
        i = plainFrom = valueEnd;
    }
    appendMaskingWords(out, text.substr(plainFrom));
    return maskPlainAssignments(out);
}

} // namespace vidar
