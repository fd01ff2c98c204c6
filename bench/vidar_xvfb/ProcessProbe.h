#pragma once

#include <optional>
#include <string>
#include <sys/types.h>

namespace bench {

// What /proc tells of a running process, read from outside it.
struct ProcessProbe {
    // Seconds of CPU (user and system, all threads) the process has used so far.
    static std::optional<double> cpuSeconds(pid_t);
    // How many times the process's main thread has gone to sleep of its own accord: a thread of a main
    // loop sleeps once per wake-up (in poll, or waiting for a reply), so the count moves with its wake-ups.
    static std::optional<long long> mainThreadSleeps(pid_t);
    // Resident memory in bytes.
    static std::optional<double> residentBytes(pid_t);
    // The machine's load average over the last minute.
    static double loadAverage();
    // The X server's process, from the lock file of the display DISPLAY names (it must run on this
    // machine).
    static std::optional<pid_t> xServer();
};

} // namespace bench
