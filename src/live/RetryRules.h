#pragma once

#include "net/NetError.h"

#include <cstdint>
#include <optional>

namespace vidar {

// Which failed REST calls of the live side are worth another try, and how long a rate limit asks to wait.
struct RetryRules {
    RetryRules() = delete;

    static constexpr std::int64_t kDefaultRateLimitWait = 5;
    static constexpr std::int64_t kMaxRateLimitWait = 30;

    // A failure a later try may not meet again: no answer or an unreadable one, an expired or refused
    // authorisation, a timeout, "too early", a rate limit, or a server error. A refusal of the request
    // itself (400, 403, 404, 409, 422, ...) would be refused again.
    static bool isRetryable(const VidarNetError&);
    // For a rate-limited answer (429 or "rate_limited"): its Retry-After seconds, else its RateLimit-Reset
    // seconds, else 5, at most 30. Below 1 means at once. None for any other answer.
    static std::optional<std::int64_t> rateLimitWait(const ApiError&);
};

} // namespace vidar
