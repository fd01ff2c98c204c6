/*
 * Reads figures about running processes from text files, opening the file afresh on each call and
 * keeping no state between calls. A file that cannot be opened reads as an empty string, so a
 * process that has gone gives no value rather than an error, while the load average then comes out
 * as 0. CPU time and sleeps are running totals, so a rate needs the difference of two calls.
 */
#include "ProcessProbe.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unistd.h>

namespace bench {

namespace {

std::string readWhole(const std::string& path)
{
    std::ifstream file(path);
    return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The number after "key:" in a /proc status file.
std::optional<long long> statusField(const std::string& path, const std::string& key)
{
    std::istringstream lines(readWhole(path));
    std::string line;
    while (std::getline(lines, line)) {
        // Matching from the start of the line keeps "nonvoluntary_ctxt_switches" from passing for
        // "voluntary_ctxt_switches". atoll skips the blanks after the colon and stops before a
        // unit such as " kB".
        if (line.starts_with(key + ":"))
            return std::atoll(line.c_str() + key.size() + 1);
    }
    return std::nullopt;
}

} // namespace

std::optional<double> ProcessProbe::cpuSeconds(pid_t pid)
{
    const std::string text = readWhole("/proc/" + std::to_string(pid) + "/stat");
    // The command name may hold spaces; the fields after it are plain numbers.
    const size_t close = text.rfind(')');
    // The last ')' ends the name even when the name holds one: in "42 (a) b) S 1" it is at index
    // 8, so the fields start at index 10 with "S", which is field 3.
    if (close == std::string::npos || close + 2 > text.size())
        return std::nullopt;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14)
            utime = std::stoull(field);
        if (i == 15)
            stime = std::stoull(field);
    }
    // Both counts are in clock ticks: 250 ticks at 100 a second give 2.5 seconds.
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

std::optional<long long> ProcessProbe::mainThreadSleeps(pid_t pid)
{
    const std::string id = std::to_string(pid);
    return statusField("/proc/" + id + "/task/" + id + "/status", "voluntary_ctxt_switches");
}

std::optional<double> ProcessProbe::residentBytes(pid_t pid)
{
    const auto kilobytes = statusField("/proc/" + std::to_string(pid) + "/status", "VmRSS");
    if (!kilobytes)
        return std::nullopt;
    return static_cast<double>(*kilobytes) * 1024;
}

double ProcessProbe::loadAverage()
{
    std::istringstream text(readWhole("/proc/loadavg"));
    double load = 0;
    text >> load;
    return load;
}

std::optional<pid_t> ProcessProbe::xServer()
{
    const char* display = std::getenv("DISPLAY");
    if (!display)
        return std::nullopt;
    const std::string name(display);
    const size_t colon = name.find(':');
    // A host name before the colon may mean another machine, whose process ids say nothing here.
    if (colon == std::string::npos || colon != 0)
        return std::nullopt;
    std::string number = name.substr(colon + 1);
    // ":1.0" gives "1", hence /tmp/.X1-lock; without a dot the whole rest is kept.
    number = number.substr(0, number.find('.'));
    std::ifstream lock("/tmp/.X" + number + "-lock");
    long pid = 0;
    if (!(lock >> pid) || pid <= 0)
        return std::nullopt;
    return static_cast<pid_t>(pid);
}

} // namespace bench
