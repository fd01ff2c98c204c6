/*
 * Turns the system clock's time since the Unix epoch into a Date.
 */
#include "model/Date.h"

#include <chrono>

namespace vidar {

Date systemDate()
{
    using namespace std::chrono;
    return Date::fromUnixTime(duration<double>(system_clock::now().time_since_epoch()).count());
}

} // namespace vidar
