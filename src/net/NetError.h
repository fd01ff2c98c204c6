#pragma once

#include "core/Expected.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vidar {

// The header fields of one HTTP answer, in arrival order.
using HeaderFields = std::vector<std::pair<std::string, std::string>>;

// The rate-limit headers of one answer, each a number or absent.
struct RateLimitInfo {
    std::optional<std::int64_t> limit;
    std::optional<std::int64_t> remaining;
    std::optional<std::int64_t> resetSeconds;
    std::optional<std::int64_t> retryAfterSeconds;

    // "RateLimit-Limit", "RateLimit-Remaining", "RateLimit-Reset" and "Retry-After", names matched without
    // regard to case; nothing when none of them holds a plain decimal integer.
    static std::optional<RateLimitInfo> from(const HeaderFields& headers);
    // One header's value read as an integer: spaces and tabs trimmed, an optional sign, digits only, within
    // 64 bits; anything else (a date, "1.5", "5s") is absent.
    static std::optional<std::int64_t> parseHeaderInteger(std::string_view value);

    // Retry-after, else reset.
    std::optional<std::int64_t> backoffSeconds() const
    {
        return retryAfterSeconds ? retryAfterSeconds : resetSeconds;
    }

    bool operator==(const RateLimitInfo&) const = default;
};

// A failed REST answer: its status, the server's error code (or "http_" and the status), the error body's
// other members and the answer's rate-limit headers.
struct [[nodiscard]] ApiError {
    std::int64_t status { 0 };
    std::string code;
    std::optional<std::string> title;
    std::optional<std::string> detail;
    std::optional<std::string> type;
    std::optional<RateLimitInfo> rateLimit;

    // Reads the error body {type, title, detail, code}. Without a readable body or without a code the code is
    // "http_" and the status, the title the status's reason phrase, detail and type absent.
    static ApiError decode(
        std::string_view body, std::int64_t status, std::optional<RateLimitInfo> rateLimit);

    bool isTokenExpired() const { return code == "token_expired"; }
    bool requiresRelogin() const
    {
        return status == 401
            && (code == "invalid_grant" || code == "refresh_reused" || code == "unauthorized");
    }
    bool isConflict() const { return status == 409; }
    bool isRateLimited() const { return status == 429 || code == "rate_limited"; }

    bool operator==(const ApiError&) const = default;
};

// The standard reason phrase of an HTTP status ("Forbidden"), or its class ("Client Error") when the status
// has none of its own.
std::string httpReasonPhrase(std::int64_t status);

// The one error of every REST call.
class [[nodiscard]] VidarNetError {
public:
    enum class Kind {
        api, // the server answered outside 200..299
        transport, // the exchange failed; text is a human-readable description
        decoding, // a successful answer did not decode; text is "<Type>: <problem>"
        invalidResponse, // the answer was not HTTP
        invalidRequest, // refused locally before anything was sent (a path segment that cannot be one)
    };

    static VidarNetError api(ApiError error) { return VidarNetError(Kind::api, std::move(error), {}); }
    static VidarNetError transport(std::string text)
    {
        return VidarNetError(Kind::transport, {}, std::move(text));
    }
    static VidarNetError decoding(std::string text)
    {
        return VidarNetError(Kind::decoding, {}, std::move(text));
    }
    static VidarNetError invalidResponse() { return VidarNetError(Kind::invalidResponse, {}, {}); }
    static VidarNetError invalidRequest(std::string text)
    {
        return VidarNetError(Kind::invalidRequest, {}, std::move(text));
    }

    Kind kind() const { return m_kind; }
    // The server's error in the api case, else nothing.
    const ApiError* apiError() const { return m_kind == Kind::api ? &m_api : nullptr; }
    const std::string& text() const { return m_text; }
    // One line for logs: the case's name with its payload, e.g. `api(401 token_expired)`.
    std::string description() const;

    bool operator==(const VidarNetError&) const = default;

private:
    VidarNetError(Kind kind, ApiError api, std::string text)
        : m_kind(kind)
        , m_api(std::move(api))
        , m_text(std::move(text))
    {
    }

    Kind m_kind;
    ApiError m_api;
    std::string m_text;
};

template <typename T> using NetResult = core::Expected<T, VidarNetError>;

} // namespace vidar
