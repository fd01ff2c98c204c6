/*
 * Splits recorded requests into the parts a test asks for and builds the replies a test server
 * sends. Query and path lookups cut the raw text at its delimiters first and percent-decode
 * afterwards, so an escaped delimiter stays inside its value. A failed lookup gives an empty
 * optional or null JSON, not an exception.
 */
#include "support/backend/HttpExchange.h"

#include "core/PercentEncoding.h"

#include <algorithm>
#include <cctype>

namespace test {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

} // namespace

std::string percentDecoded(std::string_view text, bool plusIsSpace)
{
    std::string spaced(text);
    // Must happen before the percent-decoding: "a%2Bb+c" becomes "a+b c", while replacing
    // afterwards would turn the escaped plus into a space too.
    if (plusIsSpace)
        std::ranges::replace(spaced, '+', ' ');
    return core::percentDecoded(spaced);
}

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsIgnoringCase(key, name))
            return value;
    }
    return std::nullopt;
}

nlohmann::json RecordedRequest::jsonBody() const
{
    // The false argument turns parse exceptions off; bad input comes back as a discarded value
    // instead.
    auto json = nlohmann::json::parse(body, nullptr, false);
    return json.is_discarded() ? nlohmann::json() : json;
}

std::optional<std::string> RecordedRequest::queryValue(std::string_view name) const
{
    std::string_view rest = query;
    while (!rest.empty()) {
        // On the last item find() gives npos, which min() cuts to the remaining length.
        const size_t end = std::min(rest.find('&'), rest.size());
        const auto item = rest.substr(0, end);
        const auto equals = item.find('=');
        if (percentDecoded(item.substr(0, equals), true) == name)
            return equals == std::string_view::npos ? std::string()
                                                    : percentDecoded(item.substr(equals + 1), true);
        rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
    }
    return std::nullopt;
}

std::optional<std::vector<std::string>> RecordedRequest::segmentsAfter(std::string_view prefix) const
{
    if (!path.starts_with(prefix))
        return std::nullopt;
    std::string_view rest = std::string_view(path).substr(prefix.size());
    // The prefix must end at a segment boundary: "/rooms" does not match "/roomservice".
    if (!rest.empty() && rest.front() != '/')
        return std::nullopt;
    std::vector<std::string> segments;
    while (!rest.empty()) {
        rest.remove_prefix(1);
        // A trailing slash yields a last empty segment: "/a/" gives "a" and "".
        const size_t end = std::min(rest.find('/'), rest.size());
        segments.push_back(percentDecoded(rest.substr(0, end), false));
        rest = rest.substr(end);
    }
    return segments;
}

HttpReply HttpReply::json(int status, const nlohmann::json& body)
{
    return { .status = status, .body = body.dump(), .headers = { { "Content-Type", "application/json" } } };
}

HttpReply HttpReply::error(int status, std::string code)
{
    return json(status, { { "code", std::move(code) }, { "title", "error " + std::to_string(status) } });
}

HttpReply HttpReply::empty(int status)
{
    return { .status = status, .body = {}, .headers = {} };
}

} // namespace test
