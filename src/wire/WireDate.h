#pragma once

#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// A point in time read from or written as an ISO 8601 internet date-time, kept as seconds since
// 1970-01-01T00:00:00Z with fractions.
struct WireDate {
    static constexpr double kSecondsFrom1970To2001 = 978307200.0;

    double secondsSince1970 { 0 };

    static WireDate fromSecondsSince2001(double seconds)
    {
        return { .secondsSince1970 = seconds + kSecondsFrom1970To2001 };
    }
    double secondsSince2001() const { return secondsSince1970 - kSecondsFrom1970To2001; }

    // Reads "2025-03-01T12:30:45.120Z" or "2025-03-01T12:30:45Z": full date with dashes, the letter T, full
    // time with colons, optional fractional seconds after a dot, and a zone that is required: "Z" or an
    // offset "+hh:mm" / "-hh:mm". Nothing for any other text or an impossible date or time.
    static std::optional<WireDate> parseISO8601(std::string_view text);

    enum class FractionalSeconds { no, yes };
    // Writes the time in UTC with "Z", with milliseconds when asked ("2025-03-01T12:30:45.120Z"). Times
    // outside the years 0000 to 9999 are written as the nearest end of that range, and NaN as 1970.
    std::string iso8601(FractionalSeconds = FractionalSeconds::yes) const;

    auto operator<=>(const WireDate&) const = default;
};

} // namespace vidar
