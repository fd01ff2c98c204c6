/*
 * Sorts failed calls into transient and final ones and turns a rate limit into a bounded wait.
 */
#include "live/RetryRules.h"

#include <algorithm>

namespace vidar {

bool RetryRules::isRetryable(const VidarNetError& error)
{
    const ApiError* api = error.apiError();
    // Without an API error there is no status to judge, so the failure counts as transient.
    if (!api)
        return true;
    return api->isRateLimited() || api->status == 401 || api->status == 408 || api->status == 425
        || api->status >= 500;
}

std::optional<std::int64_t> RetryRules::rateLimitWait(const ApiError& error)
{
    if (!error.isRateLimited())
        return std::nullopt;
    std::int64_t wait = kDefaultRateLimitWait;
    if (error.rateLimit) {
        if (auto hint = error.rateLimit->backoffSeconds())
            wait = *hint;
    }
    return std::min(wait, kMaxRateLimitWait);
}

} // namespace vidar
