/*
 * Reads the steady clock as fractional seconds since its unspecified epoch.
 */
#include "core/MediaClock.h"

#include <chrono>

namespace core {

double SystemMediaClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace core
