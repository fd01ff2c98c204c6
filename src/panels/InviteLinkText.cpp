#include "panels/InviteLinkText.h"

#include "core/PercentEncoding.h"
#include "net/Url.h"

#include <algorithm>
#include <cctype>
#include <vector>

namespace vidar::InviteLinkText {

namespace {

constexpr std::string_view kAlphabet = "23456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz";

std::string lowercased(std::string_view text)
{
    std::string out(text);
    std::ranges::transform(
        out, out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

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

std::string_view trimmed(std::string_view text)
{
    constexpr std::string_view kSpace = " \t\n\r\v\f";
    const size_t first = text.find_first_not_of(kSpace);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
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
    const auto url = Url::parse(text);
    if (!url)
        return std::nullopt;
    const std::string scheme = url->normalizedScheme();
    std::vector<std::string> pieces;
    if (scheme == "https" || scheme == "http") {
        if (!lowercased(url->hostName()).ends_with(host))
            return std::nullopt;
    } else if (scheme == "vidar") {
        appendPieces(url->host, pieces);
    } else {
        return std::nullopt;
    }
    appendPieces(core::percentDecoded(url->path), pieces);
    if (!pieces.empty() && lowercased(pieces.front()) == "join")
        pieces.erase(pieces.begin());
    if (pieces.empty())
        return std::nullopt;
    const auto candidate = trimmed(pieces.front());
    if (!isCode(candidate))
        return std::nullopt;
    return std::string(candidate);
}

} // namespace vidar::InviteLinkText
