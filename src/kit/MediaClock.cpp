/*
 * Gives monotonic time in seconds from an unspecified epoch, so only differences are meaningful.
 */
#include "kit/MediaClock.h"

#include <chrono>

namespace kit {

double SystemMediaClock::now() const
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace kit
