#pragma once

#include "model/Date.h"

#include <optional>
#include <string>

namespace vidar {

// The short relative times of the shelf and its panels: "now", minutes ("5m"), hours ("3h"),
// "вчера" and "давно". Pure formatting: the caller brings the current moment, from its own clock.
struct TimeBadge {
    TimeBadge() = delete;

    // How long ago `date` was, seen at `now`; a date in the future is "now".
    static std::string ago(Date date, Date now);
    // How long something has been going on since `since`: none under a minute, then minutes, then
    // hours without an upper bound.
    static std::optional<std::string> elapsed(Date since, Date now);
};

} // namespace vidar
