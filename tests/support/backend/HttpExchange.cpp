#include "support/backend/HttpExchange.h"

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

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

std::string percentDecoded(std::string_view text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0
            && hexValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
            i += 2;
        } else if (plusIsSpace && text[i] == '+') {
            out.push_back(' ');
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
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
    auto json = nlohmann::json::parse(body, nullptr, false);
    return json.is_discarded() ? nlohmann::json() : json;
}

std::optional<std::string> RecordedRequest::queryValue(std::string_view name) const
{
    std::string_view rest = query;
    while (!rest.empty()) {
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
    if (!rest.empty() && rest.front() != '/')
        return std::nullopt;
    std::vector<std::string> segments;
    while (!rest.empty()) {
        rest.remove_prefix(1);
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
