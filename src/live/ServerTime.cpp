/*
 * Hands the text to the wire parser and turns its Unix seconds into a Date.
 */
#include "live/ServerTime.h"

#include "wire/WireDate.h"

namespace vidar {

std::optional<Date> parseServerTime(std::string_view text)
{
    auto parsed = WireDate::parseISO8601(text);
    if (!parsed)
        return std::nullopt;
    return Date::fromUnixTime(parsed->secondsSince1970);
}

} // namespace vidar
