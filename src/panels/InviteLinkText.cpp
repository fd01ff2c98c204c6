#include "panels/InviteLinkText.h"

#include "core/PercentEncoding.h"
#include "core/Unicode.h"
#include "net/Url.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vidar::InviteLinkText {

namespace {

constexpr std::string_view kAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz";

std::string asciiLowercased(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(
        out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Splits on "/" and drops the empty pieces.
void appendPieces(std::string_view text, std::vector<std::string>& pieces)
{
    size_t start = 0;
    while (start <= text.size()) {
        const size_t slash = text.find('/', start);
        const size_t end = slash == std::string_view::npos ? text.size() : slash;
        if (end > start)
            pieces.emplace_back(text.substr(start, end - start));
        if (slash == std::string_view::npos)
            break;
        start = slash + 1;
    }
}

// The code check every way to a code ends in: the text without white space and line breaks at its ends
// is a code, returned as it is written.
std::optional<std::string> normalized(std::string_view text)
{
    std::string trimmed = core::trimWhitespaceAndNewlines(text);
    if (!isCode(trimmed))
        return std::nullopt;
    return trimmed;
}

// A host name as the DNS writes it: dot-separated labels of letters, digits and hyphens. Anything else
// (a percent escape, an IPv6 literal, an empty label) cannot be the invitation host or below it.
bool isPlainHostName(std::string_view name)
{
    if (name.empty() || name.front() == '.' || name.back() == '.'
        || name.find("..") != std::string_view::npos)
        return false;
    return std::ranges::all_of(name, [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '.'; });
}

// The invitation host itself or a name below it. A plain suffix test would let "evilvidar.app" pass.
bool isInvitationHost(const Url& url)
{
    if (url.host.starts_with('['))
        return false;
    const std::string name = asciiLowercased(url.host);
    if (!isPlainHostName(name))
        return false;
    return name == host
        || (name.size() > host.size() && name.ends_with(host) && name[name.size() - host.size() - 1] == '.');
}

bool isLinkScheme(std::string_view scheme)
{
    return scheme == "vidar" || scheme == "https" || scheme == "http";
}

} // namespace

bool isCode(std::string_view text)
{
    // Bytes, not characters: every member of the alphabet is one ASCII byte, so any other character
    // (a combining mark, an emoji) fails the membership test here too.
    return text.size() == codeLength
        && std::ranges::all_of(text, [](char c) { return kAlphabet.find(c) != std::string_view::npos; });
}

std::optional<std::string> code(std::string_view text)
{
    if (text.size() > maxInputBytes)
        return std::nullopt;
    // The parser refuses what no URL may hold: spaces, control characters, backslashes and bytes outside
    // ASCII, so a host written with look-alike letters never gets this far.
    const auto url = Url::parse(text);
    if (!url)
        return std::nullopt;
    const std::string scheme = url->normalizedScheme();
    std::vector<std::string> pieces;
    if (scheme == "https" || scheme == "http") {
        if (!isInvitationHost(*url))
            return std::nullopt;
    } else if (scheme == "vidar") {
        appendPieces(url->host, pieces);
    } else {
        return std::nullopt;
    }
    // Decoded bytes that are not UTF-8 are no text at all; they are refused before anything is cut.
    const std::string path = core::percentDecoded(url->path);
    if (!core::isValidUtf8(path))
        return std::nullopt;
    appendPieces(path, pieces);
    if (!pieces.empty() && asciiLowercased(pieces.front()) == "join")
        pieces.erase(pieces.begin());
    if (pieces.empty())
        return std::nullopt;
    return normalized(pieces.front());
}

std::optional<std::string> codeFromTyped(std::string_view text)
{
    if (text.size() > maxInputBytes || !core::isValidUtf8(text))
        return std::nullopt;
    const std::string trimmed = core::trimWhitespaceAndNewlines(text);
    if (const auto url = Url::parse(trimmed); url && isLinkScheme(url->normalizedScheme())) {
        if (auto found = code(trimmed))
            return found;
    }
    // The loose reading: separators people type into a code are dropped, and of anything with slashes
    // (a link of another host, a link without its scheme) the last piece counts.
    std::string loose;
    for (const char c : trimmed) {
        if (c != ' ' && c != '-')
            loose.push_back(c);
    }
    std::vector<std::string> pieces;
    appendPieces(loose, pieces);
    return normalized(pieces.empty() ? loose : pieces.back());
}

std::string share(std::string_view url, std::string_view code, const std::optional<std::string>& inviterName)
{
    std::string message = inviterName ? *inviterName + " зовёт" : std::string("Тебя зовут");
    message += " в VidaR — друзья живут прямо на рабочем столе.";
    message += "\n\n";
    message += "1. Скачай: ";
    message += linkBase;
    message += "\n";
    message += "2. Открой ";
    message += url;
    message += " — или введи код в приложении: ";
    message += code;
    return message;
}

} // namespace vidar::InviteLinkText
