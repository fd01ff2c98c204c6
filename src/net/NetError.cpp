/*
 * Turns the raw parts of an HTTP answer into error values and log text. RateLimitInfo::from picks
 * numbers out of the headers, and its result can be handed to ApiError::decode, which reads the
 * body and falls back to the status and httpReasonPhrase when the body gives no code.
 * VidarNetError::description then shortens whichever error it holds for the log. Malformed input
 * ends in an absent value or in the fallback, not in an error of its own.
 */
#include "net/NetError.h"

#include "wire/WireCoding.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace vidar {

namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared first because this form of std::equal reads as many characters from b as
    // a has. The casts matter too: std::tolower is undefined for a negative char.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
    });
}

std::optional<std::int64_t> headerInteger(const HeaderFields& headers, std::string_view name)
{
    for (const auto& [key, value] : headers) {
        // The first field with the name decides, even when its value is no number: "Retry-After:
        // soon" followed by "Retry-After: 5" gives nothing.
        if (equalsIgnoringCase(key, name))
            return RateLimitInfo::parseHeaderInteger(value);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::int64_t> RateLimitInfo::parseHeaderInteger(std::string_view value)
{
    auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!value.empty() && isBlank(value.front()))
        value.remove_prefix(1);
    while (!value.empty() && isBlank(value.back()))
        value.remove_suffix(1);
    if (value.empty())
        return std::nullopt;
    bool negative = false;
    // At most one sign is taken off, so "+-5" fails the digit check below and a lone "-" fails as
    // empty.
    if (value.front() == '+' || value.front() == '-') {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    if (value.empty()
        || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    // Read with the sign attached so that the most negative value still fits.
    std::string digits = negative ? "-" : "";
    // A "+" is left out because std::from_chars does not accept one. "-9223372036854775808"
    // parses, while its digits alone would overflow.
    digits += value;
    std::int64_t result = 0;
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), result);
    // Digits beyond 64 bits, such as "9223372036854775808", set ec and count as absent instead of
    // being clamped.
    if (ec != std::errc() || ptr != digits.data() + digits.size())
        return std::nullopt;
    return result;
}

std::optional<RateLimitInfo> RateLimitInfo::from(const HeaderFields& headers)
{
    RateLimitInfo info {
        .limit = headerInteger(headers, "RateLimit-Limit"),
        .remaining = headerInteger(headers, "RateLimit-Remaining"),
        .resetSeconds = headerInteger(headers, "RateLimit-Reset"),
        .retryAfterSeconds = headerInteger(headers, "Retry-After"),
    };
    // Tests presence, not value: a lone "RateLimit-Remaining: 0" still yields an info.
    if (!info.limit && !info.remaining && !info.resetSeconds && !info.retryAfterSeconds)
        return std::nullopt;
    return info;
}

ApiError ApiError::decode(std::string_view body, std::int64_t status, std::optional<RateLimitInfo> rateLimit)
{
    ApiError error;
    // Status and rate limit are set before the body is looked at, so both branches below keep
    // them.
    error.status = status;
    error.rateLimit = std::move(rateLimit);

    struct Body {
        std::optional<std::string> type, title, detail, code;
    };
    auto readBody = [&]() -> std::optional<Body> {
        auto json = parseJSONText(body);
        if (!json || !json->is_object())
            return std::nullopt;
        Body out;
        // Returns whether the body is still acceptable: a missing or null member is fine and stays
        // absent, but one of another type rejects the whole body. {"code":"x","title":5} therefore
        // loses its code as well.
        auto member = [&](const char* key, std::optional<std::string>& into) {
            auto it = json->find(key);
            if (it == json->end() || it->is_null())
                return true;
            if (!it->is_string())
                return false;
            into = it->get<std::string>();
            return true;
        };
        if (!member("type", out.type) || !member("title", out.title) || !member("detail", out.detail)
            || !member("code", out.code))
            return std::nullopt;
        return out;
    };

    auto decoded = readBody();
    // The body is used entirely or not at all. {"title":"Busy"} with status 503 has no code, so
    // its title is dropped too and the result is "http_503" with "Service Unavailable". An empty
    // code string still counts as a code.
    if (decoded && decoded->code) {
        error.code = *decoded->code;
        error.title = decoded->title;
        error.detail = decoded->detail;
        error.type = decoded->type;
    } else {
        error.code = "http_" + std::to_string(status);
        error.title = httpReasonPhrase(status);
    }
    return error;
}

std::string httpReasonPhrase(std::int64_t status)
{
    // Exact statuses come first, the class ranges after the switch catch the rest: 418 gives
    // "Client Error", while 0 or 600 falls through to "Unknown Status".
    switch (status) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 204:
        return "No Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 413:
        return "Content Too Large";
    case 415:
        return "Unsupported Media Type";
    case 422:
        return "Unprocessable Content";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    default:
        break;
    }
    if (status >= 100 && status < 200)
        return "Informational";
    if (status >= 200 && status < 300)
        return "Success";
    if (status >= 300 && status < 400)
        return "Redirection";
    if (status >= 400 && status < 500)
        return "Client Error";
    if (status >= 500 && status < 600)
        return "Server Error";
    return "Unknown Status";
}

std::string VidarNetError::description() const
{
    switch (m_kind) {
    case Kind::api:
        // Only status and code are printed; the server's title and detail stay out of the line.
        return "api(" + std::to_string(m_api.status) + " " + m_api.code + ")";
    case Kind::transport:
        return "transport(" + m_text + ")";
    case Kind::decoding:
        return "decoding(" + m_text + ")";
    case Kind::invalidResponse:
        return "invalidResponse";
    case Kind::invalidRequest:
        return "invalidRequest(" + m_text + ")";
    }
    // The switch has no default, so a compiler can warn when a new kind lacks a case; this return
    // covers a value outside the enumerators.
    return {};
}

} // namespace vidar
