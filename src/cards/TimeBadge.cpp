#include "cards/TimeBadge.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace vidar {

namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Whole units, truncated toward zero. The shelf asks for its badges at every tick of the simulation:
// a count that fits an integer is printed as one, which costs a fraction of printing a double; a far-off
// date's is printed from the double itself, so that it cannot overflow an integer on the way.
std::string count(double seconds, double unit, const char* suffix)
{
    const double whole = std::trunc(seconds / unit);
    if (std::abs(whole) < 1e15)
        return std::to_string(static_cast<long long>(whole)) + suffix;
    char text[400];
    std::snprintf(text, sizeof text, "%.0f%s", whole, suffix);
    return text;
}

} // namespace

std::string TimeBadge::ago(Date date, Date now)
{
    const double d = now - date;
    if (d < kMinute)
        return "now";
    if (d < kHour)
        return count(d, kMinute, "m");
    if (d < kDay)
        return count(d, kHour, "h");
    if (d < 2 * kDay)
        return "вчера";
    return "давно";
}

std::optional<std::string> TimeBadge::elapsed(Date since, Date now)
{
    const double d = now - since;
    if (d < kMinute)
        return std::nullopt;
    if (d < kHour)
        return count(d, kMinute, "m");
    return count(d, kHour, "h");
}

} // namespace vidar
