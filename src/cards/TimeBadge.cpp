#include "cards/TimeBadge.h"

#include <cmath>
#include <cstdio>

namespace vidar {

namespace {

constexpr double kMinute = 60;
constexpr double kHour = 3600;
constexpr double kDay = 86400;

// Whole units, truncated toward zero. Printed from the double itself, so that a far-off date cannot
// overflow an integer on the way.
std::string count(double seconds, double unit, const char* suffix)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.0f%s", std::trunc(seconds / unit), suffix);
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
