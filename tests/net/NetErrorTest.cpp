/*
 * Pins down how failed requests are turned into values the client can act on. Rate-limit headers
 * are parsed into optional numbers, and an error body together with its status becomes an ApiError
 * that carries those limits along. Predicates on the ApiError then sort failures into expired
 * token, new sign-in, conflict and rate limit, and VidarNetError wraps it next to transport,
 * decoding and request errors. Most tests are tables that compare whole values, so a field that
 * should be empty is checked as well.
 */
#include "net/NetError.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace vidar;

TEST(RateLimitInfo, ReadsTheFourHeadersByNameIgnoringCase)
{
    struct Case {
        std::string name;
        HeaderFields headers;
        std::optional<RateLimitInfo> info;
    };
    // One readable header is enough for a result, and the other fields stay empty. If none gives a
    // number there is no result at all, as with a Retry-After that holds an HTTP date, which is
    // not converted. A remaining count of 0 is a real value and must not be taken for a missing
    // one.
    const Case cases[] = {
        { "none", { { "Content-Type", "application/json" } }, std::nullopt },
        { "lower-case retry-after", { { "retry-after", "12" } },
            RateLimitInfo { .limit = std::nullopt,
                .remaining = std::nullopt,
                .resetSeconds = std::nullopt,
                .retryAfterSeconds = 12 } },
        { "spaces and tabs", { { "Retry-After", " \t7 " } },
            RateLimitInfo { .limit = std::nullopt,
                .remaining = std::nullopt,
                .resetSeconds = std::nullopt,
                .retryAfterSeconds = 7 } },
        { "http date only", { { "Retry-After", "Wed, 21 Oct 2015 07:28:00 GMT" } }, std::nullopt },
        { "remaining zero", { { "RateLimit-Remaining", "0" } },
            RateLimitInfo { .limit = std::nullopt,
                .remaining = 0,
                .resetSeconds = std::nullopt,
                .retryAfterSeconds = std::nullopt } },
        { "all four",
            { { "RateLimit-Limit", "100" }, { "RateLimit-Remaining", "3" }, { "RATELIMIT-RESET", "60" },
                { "Retry-After", "5" } },
            RateLimitInfo { .limit = 100, .remaining = 3, .resetSeconds = 60, .retryAfterSeconds = 5 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RateLimitInfo::from(c.headers), c.info);
    }
}

TEST(RateLimitInfo, AcceptsOnlyPlainDecimalIntegers)
{
    struct Case {
        std::string value;
        std::optional<std::int64_t> number;
    };
    // One sign is allowed, and leading zeros are decimal, so "007" is 7. Spaces and tabs around a
    // number are trimmed elsewhere in these tests, but a newline is not, so "\n5" is refused. A
    // number outside the 64-bit range gives nothing instead of being clamped: 9223372036854775807
    // passes and 9223372036854775808 does not.
    const Case cases[] = {
        { "+5", 5 },
        { "-3", -3 },
        { "007", 7 },
        { "1.5", std::nullopt },
        { "5s", std::nullopt },
        { "", std::nullopt },
        { "  ", std::nullopt },
        { "1 2", std::nullopt },
        { "+", std::nullopt },
        { "--1", std::nullopt },
        { "12345678901234567890", std::nullopt },
        { "9223372036854775807", INT64_MAX },
        { "-9223372036854775808", INT64_MIN },
        { "9223372036854775808", std::nullopt },
        { "\n5", std::nullopt },
    };
    for (const auto& c : cases) {
        // The quotes make blank and space-only values visible in a failure message.
        SCOPED_TRACE("'" + c.value + "'");
        EXPECT_EQ(RateLimitInfo::parseHeaderInteger(c.value), c.number);
    }
}

// With both values present Retry-After wins, even though it is the shorter wait: 3 and not 60.
TEST(RateLimitInfo, BackoffIsRetryAfterElseReset)
{
    EXPECT_EQ(
        (RateLimitInfo {
             .limit = std::nullopt, .remaining = std::nullopt, .resetSeconds = 60, .retryAfterSeconds = 3 })
            .backoffSeconds(),
        3);
    EXPECT_EQ((RateLimitInfo { .limit = std::nullopt,
                   .remaining = std::nullopt,
                   .resetSeconds = 60,
                   .retryAfterSeconds = std::nullopt })
                  .backoffSeconds(),
        60);
    // An exhausted quota without any time gives no wait, so the caller has to deal with an empty
    // result even when remaining is 0.
    EXPECT_EQ(
        (RateLimitInfo {
             .limit = 10, .remaining = 0, .resetSeconds = std::nullopt, .retryAfterSeconds = std::nullopt })
            .backoffSeconds(),
        std::nullopt);
}

TEST(ApiError, DecodesTheErrorBodyOrFallsBackToTheStatus)
{
    // Expected in each row, including those whose body is useless: the limits come from the
    // headers and must survive the fallback.
    const RateLimitInfo limits {
        .limit = std::nullopt, .remaining = std::nullopt, .resetSeconds = std::nullopt, .retryAfterSeconds = 9
    };
    struct Case {
        std::string name;
        std::string body;
        std::int64_t status;
        ApiError error;
    };
    // A body counts when it is an object with a string "code"; null members are the same as absent
    // ones and unknown members are ignored. Otherwise the whole body is dropped and code and title
    // come from the status. The "no code" row thus loses its own "Mine" and "Nope" and becomes
    // http_403 with "Forbidden". One member of the wrong type is enough: a numeric title discards
    // the valid code "c" too. Status 418 falls back to the general title "Client Error".
    const Case cases[] = {
        { "code and title", R"({"code":"token_expired","title":"Expired"})", 401,
            { .status = 401,
                .code = "token_expired",
                .title = "Expired",
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
        { "all members", R"({"type":"about:blank","title":"T","detail":"D","code":"c","extra":1})", 400,
            { .status = 400,
                .code = "c",
                .title = "T",
                .detail = "D",
                .type = "about:blank",
                .rateLimit = limits } },
        { "null members", R"({"type":null,"title":null,"detail":null,"code":"c"})", 400,
            { .status = 400,
                .code = "c",
                .title = std::nullopt,
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
        { "no code", R"({"title":"Mine","detail":"Nope"})", 403,
            { .status = 403,
                .code = "http_403",
                .title = "Forbidden",
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
        { "numeric code", R"({"code":5,"title":"x"})", 400,
            { .status = 400,
                .code = "http_400",
                .title = "Bad Request",
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
        { "numeric title", R"({"code":"c","title":5})", 400,
            { .status = 400,
                .code = "http_400",
                .title = "Bad Request",
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
        { "null", "null", 502,
            { .status = 502,
                .code = "http_502",
                .title = "Bad Gateway",
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
        { "empty", "", 500,
            { .status = 500,
                .code = "http_500",
                .title = "Internal Server Error",
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
        { "html", "<html><body>down</body></html>", 503,
            { .status = 503,
                .code = "http_503",
                .title = "Service Unavailable",
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
        { "array", R"([{"code":"c"}])", 418,
            { .status = 418,
                .code = "http_418",
                .title = "Client Error",
                .detail = std::nullopt,
                .type = std::nullopt,
                .rateLimit = limits } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ApiError::decode(c.body, c.status, limits), c.error);
    }
}

TEST(ApiError, PredicatesCompareExactly)
{
    // Fills in status and code alone, so the answers below can depend on nothing else.
    auto error = [](std::int64_t status, std::string code) {
        return ApiError { .status = status,
            .code = std::move(code),
            .title = std::nullopt,
            .detail = std::nullopt,
            .type = std::nullopt,
            .rateLimit = std::nullopt };
    };
    // The code decides here and the status does not matter, so 500 still counts as expired. The
    // comparison respects case.
    EXPECT_TRUE(error(500, "token_expired").isTokenExpired());
    EXPECT_FALSE(error(401, "Token_Expired").isTokenExpired());
    // A new sign-in needs both status 401 and one of these three codes. The same invalid_grant
    // with 400 does not qualify, nor does token_expired with 401.
    EXPECT_TRUE(error(401, "invalid_grant").requiresRelogin());
    EXPECT_TRUE(error(401, "refresh_reused").requiresRelogin());
    EXPECT_TRUE(error(401, "unauthorized").requiresRelogin());
    EXPECT_FALSE(error(400, "invalid_grant").requiresRelogin());
    EXPECT_FALSE(error(401, "token_expired").requiresRelogin());
    // A conflict goes by the status, whatever the code says.
    EXPECT_TRUE(error(409, "anything").isConflict());
    // Either sign is enough: status 429 with any code, or the code rate_limited with another
    // status such as 503.
    EXPECT_TRUE(error(429, "x").isRateLimited());
    EXPECT_TRUE(error(503, "rate_limited").isRateLimited());
    EXPECT_FALSE(error(503, "x").isRateLimited());
}

TEST(VidarNetError, DescribesItsCaseWithThePayload)
{
    // The text for an API error is made of status and code, so a body without a title describes
    // itself just as well.
    EXPECT_EQ(
        VidarNetError::api(ApiError::decode(R"({"code":"email_taken"})", 409, std::nullopt)).description(),
        "api(409 email_taken)");
    EXPECT_EQ(VidarNetError::transport("Couldn't connect").description(), "transport(Couldn't connect)");
    EXPECT_EQ(VidarNetError::decoding("WireHealth: missing key").description(),
        "decoding(WireHealth: missing key)");
    // This case has no payload, so the name stands without parentheses.
    EXPECT_EQ(VidarNetError::invalidResponse().description(), "invalidResponse");
    EXPECT_EQ(VidarNetError::invalidRequest("refused path segment").description(),
        "invalidRequest(refused path segment)");
    // The pointer is null when the error is of another kind, so callers have to test it before
    // reading status or code.
    EXPECT_EQ(VidarNetError::transport("x").apiError(), nullptr);
}

} // namespace
