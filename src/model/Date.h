#pragma once

#include <compare>
#include <functional>

namespace vidar {

// A point in wall-clock time: seconds since 1 January 2001 00:00:00 UTC, the reference date of
// every date the program stores. Differences are seconds.
struct Date {
    double sinceReferenceDate { 0 };

    // Seconds between the Unix epoch and the reference date.
    static constexpr double kUnixOffset = 978'307'200.0;

    static constexpr Date fromUnixTime(double seconds) { return Date { seconds - kUnixOffset }; }
    constexpr double unixTime() const { return sinceReferenceDate + kUnixOffset; }

    constexpr Date operator+(double seconds) const { return Date { sinceReferenceDate + seconds }; }
    constexpr Date operator-(double seconds) const { return Date { sinceReferenceDate - seconds }; }
    constexpr double operator-(Date other) const { return sinceReferenceDate - other.sinceReferenceDate; }

    constexpr auto operator<=>(const Date&) const = default;
    constexpr bool operator==(const Date&) const = default;
};

// Where a component reads the current date; injected so that tests set the time.
using DateSource = std::function<Date()>;

// The system's real-time clock.
Date systemDate();

} // namespace vidar
