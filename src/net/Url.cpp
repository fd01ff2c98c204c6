/*
 * Splits a URL's text into its parts and writes them back, either in full or with secrets masked
 * for display. Parsing cuts from the left through scheme and authority, then takes fragment and
 * query off the end, and what remains is the path. Parts are stored as written, so comparisons go
 * through normalizedScheme and hostName. Two text functions mask input that may not parse at all,
 * and they share maskedQuery with the writer, so queries look the same either way.
 */
#include "net/Url.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vidar {

namespace {

bool isAllowedURLCharacter(unsigned char c)
{
    // Refuses control characters, the space, DEL and every byte beyond ASCII, so international
    // text must arrive percent-encoded or in its ASCII form.
    if (c <= 0x20 || c >= 0x7F)
        return false;
    switch (c) {
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
        return false;
    default:
        return true;
    }
}

std::string lowercased(std::string_view text)
{
    std::string out(text);
    // The lambda takes unsigned char because tolower is undefined for negative values other than
    // EOF, which a plain char beyond ASCII can be.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool isDottedQuadLoopback(std::string_view host)
{
    int parts = 0;
    size_t start = 0;
    int first = -1;
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos)
            end = host.size();
        auto piece = host.substr(start, end - start);
        int value = 0;
        auto [ptr, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (piece.empty() || ec != std::errc() || ptr != piece.data() + piece.size() || value > 255)
            return false;
        if (parts == 0)
            first = value;
        ++parts;
        start = end + 1;
        if (end == host.size())
            break;
    }
    return parts == 4 && first == 127;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text)
{
    if (text.empty()
        || !std::all_of(text.begin(), text.end(), [](char c) { return isAllowedURLCharacter(c); }))
        return std::nullopt;

    Url url;
    const size_t colon = text.find(':');
    // A scheme is required and starts with a letter. "localhost:8080" therefore parses with scheme
    // "localhost" and path "8080", and has no host.
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(text[0])))
        return std::nullopt;
    for (char c : text.substr(0, colon)) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return std::nullopt;
    }
    url.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    if (rest.starts_with("//")) {
        rest.remove_prefix(2);
        // find_first_of gives npos, the largest size_t, when nothing is found; min then makes the
        // authority run to the end of the text.
        const size_t authorityEnd = std::min(rest.find_first_of("/?#"), rest.size());
        std::string_view authority = rest.substr(0, authorityEnd);
        rest.remove_prefix(authorityEnd);

        // The last '@' divides, so "u:p@x@h" gives userinfo "u:p@x" and host "h".
        const size_t at = authority.rfind('@');
        if (at != std::string_view::npos) {
            url.userinfo = std::string(authority.substr(0, at));
            authority.remove_prefix(at + 1);
        }
        std::string_view portText;
        // An IPv6 address has colons of its own, so its brackets are matched before a port is
        // sought. "[::1]:80" gives host "[::1]", brackets kept, and port 80.
        if (authority.starts_with('[')) {
            const size_t close = authority.find(']');
            if (close == std::string_view::npos)
                return std::nullopt;
            url.host = std::string(authority.substr(0, close + 1));
            authority.remove_prefix(close + 1);
            if (!authority.empty()) {
                if (authority[0] != ':')
                    return std::nullopt;
                portText = authority.substr(1);
            }
        } else {
            const size_t portColon = authority.rfind(':');
            if (portColon != std::string_view::npos) {
                portText = authority.substr(portColon + 1);
                authority = authority.substr(0, portColon);
            }
            if (authority.find_first_of("[]") != std::string_view::npos)
                return std::nullopt;
            url.host = std::string(authority);
        }
        // An empty port, as in "h:", counts as none. Otherwise the whole text must be a number up
        // to 65535: "80a" stops short of the end, and 65536 is out of range.
        if (!portText.empty()) {
            int port = 0;
            auto [ptr, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
            if (ec != std::errc() || ptr != portText.data() + portText.size() || port < 0 || port > 65535)
                return std::nullopt;
            url.port = port;
        }
    }

    // The fragment comes off before the query because it may contain '?': "/p#a?b" has fragment
    // "a?b" and no query. A bare "?" or "#" leaves a present but empty value, which build writes
    // back.
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        url.fragment = std::string(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    if (question != std::string_view::npos) {
        url.query = std::string(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    url.path = std::string(rest);
    return url;
}

// Each query item keeps its name and loses its value ("token=***"); an item without a name is masked
// whole. Names say what a URL is about; values are where tokens and codes travel.
static std::string maskedQuery(std::string_view query)
{
    std::string out;
    size_t start = 0;
    // Empty items and their separators stay: "a=1&&b&=c" becomes "a=***&&***&***". The bound
    // includes query.size(), so a trailing '&' ends in one last empty item.
    while (start <= query.size()) {
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string_view item = query.substr(start, end - start);
        const size_t equals = item.find('=');
        if (!item.empty())
            out += equals == std::string_view::npos || equals == 0
                ? std::string("***")
                : std::string(item.substr(0, equals + 1)) + "***";
        if (end == query.size())
            break;
        out += '&';
        start = end + 1;
    }
    return out;
}

// Both written forms share this code and differ in three places: without secrets the userinfo goes
// together with its '@', query values are masked, and a non-empty fragment becomes "***".
static std::string build(const Url& url, bool withSecrets)
{
    const bool withUserinfo = withSecrets;
    std::string out = url.scheme + ":";
    const bool hasAuthority = !url.host.empty() || url.userinfo || url.port;
    if (hasAuthority) {
        out += "//";
        if (withUserinfo && url.userinfo)
            out += *url.userinfo + "@";
        out += url.host;
        if (url.port)
            out.append(1, ':').append(std::to_string(*url.port));
    }
    out += url.path;
    if (url.query)
        out += "?" + (withSecrets ? *url.query : maskedQuery(*url.query));
    if (url.fragment)
        out += "#" + (withSecrets || url.fragment->empty() ? *url.fragment : std::string("***"));
    return out;
}

std::string Url::toString() const
{
    return build(*this, true);
}

std::string Url::redacted() const
{
    return build(*this, false);
}

std::string Url::normalizedScheme() const
{
    return lowercased(scheme);
}

std::string Url::hostName() const
{
    // Without its brackets "[::1]" can be compared with "::1", as isLoopbackHost does.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
        return host.substr(1, host.size() - 2);
    return host;
}

int Url::effectivePort() const
{
    if (port)
        return *port;
    const std::string s = normalizedScheme();
    // Each scheme other than https and wss gets 80 when the URL names no port.
    return (s == "https" || s == "wss") ? 443 : 80;
}

bool Url::isLoopbackHost() const
{
    // Compares text only and resolves no names; lower-casing makes "LOCALHOST" match.
    const std::string name = lowercased(hostName());
    return name == "localhost" || name == "::1" || isDottedQuadLoopback(name);
}

std::string redactedURLText(std::string_view text)
{
    // Read as text, not parsed: the value may be no URL at all and must still show what it is.
    std::string out = redactUserinfo(text);
    // The fragment is cut off first, so a '?' inside it is not taken for the start of a query.
    // "x?t=1#a" becomes "x?t=***#***", and a lone '#' stays as it is.
    const size_t hash = out.find('#');
    std::string fragment;
    if (hash != std::string::npos) {
        fragment = hash + 1 < out.size() ? "#***" : "#";
        out.resize(hash);
    }
    if (const size_t question = out.find('?'); question != std::string::npos)
        out = out.substr(0, question + 1) + maskedQuery(std::string_view(out).substr(question + 1));
    return out + fragment;
}

std::string redactUserinfo(std::string_view text)
{
    const size_t schemeEnd = text.find("://");
    if (schemeEnd == std::string_view::npos)
        return std::string(text);
    const size_t authorityStart = schemeEnd + 3;
    const size_t authorityEnd = std::min(text.find_first_of("/?#", authorityStart), text.size());
    const size_t at = text.substr(0, authorityEnd).rfind('@');
    if (at == std::string_view::npos || at < authorityStart)
        return std::string(text);
    return std::string(text.substr(0, authorityStart)) + std::string(text.substr(at + 1));
}

} // namespace vidar
