/*
 * Percent-encodes text for URLs, byte by byte, in two ways. The strict way, for single segments
 * and query parts, also escapes "%", so it must run exactly once on raw text: a second pass turns
 * "%20" into "%2520". The lenient way, escapePathForURL, takes a whole path and keeps its slashes
 * and existing escapes.
 */
#include "net/PercentEncoding.h"

#include <cctype>

namespace vidar {

namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool isUnreserved(unsigned char c)
{
    return std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// The characters a path may hold besides escapes: unreserved, sub-delims, ":", "@" and "/".
bool isPathCharacter(unsigned char c)
{
    // Bytes of multi-byte UTF-8 characters are ruled out before std::isalnum, whose answer for
    // them depends on the locale.
    if (c >= 0x80)
        return false;
    if (isUnreserved(c))
        return true;
    switch (c) {
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case ':':
    case '@':
    case '/':
        return true;
    default:
        return false;
    }
}

void appendEscape(std::string& out, unsigned char c)
{
    out += '%';
    // The upper four bits, then the lower four: 0xC3 gives 12 and 3, hence "%C3".
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
}

std::string encodeUnreservedOnly(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (isUnreserved(c))
            out += static_cast<char>(c);
        else
            appendEscape(out, c);
    }
    return out;
}

} // namespace

std::string encodePathSegment(std::string_view segment)
{
    return encodeUnreservedOnly(segment);
}

bool isUsablePathSegment(std::string_view segment)
{
    // Only the exact texts are refused; "..." passes, and "a/.." passes because encoding makes it
    // "a%2F..".
    return !segment.empty() && segment != "." && segment != "..";
}

std::string encodeQueryComponent(std::string_view component)
{
    return encodeUnreservedOnly(component);
}

std::string buildQuery(const std::vector<QueryItem>& items)
{
    std::string out;
    for (const auto& item : items) {
        if (!out.empty())
            out += '&';
        out += encodeQueryComponent(item.name);
        // An absent value and an empty one differ: a=1, b without a value and c with an empty one
        // give "a=1&b&c=".
        if (item.value) {
            out += '=';
            out += encodeQueryComponent(*item.value);
        }
    }
    return out;
}

std::string escapePathForURL(std::string_view path)
{
    std::string out;
    out.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        const unsigned char c = path[i];
        if (c == '%') {
            // Only the "%" is copied here; its two digits pass as ordinary path characters in the
            // next rounds, their case unchanged. "a%2Fb%zz" becomes "a%2Fb%25zz", and a "%4" at
            // the end becomes "%254".
            if (i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1]))
                && std::isxdigit(static_cast<unsigned char>(path[i + 2])))
                out += '%';
            else
                out += "%25";
        } else if (isPathCharacter(c)) {
            out += static_cast<char>(c);
        } else {
            // "?" and "#" land here, so the path cannot start a query or fragment.
            appendEscape(out, c);
        }
    }
    return out;
}

} // namespace vidar
