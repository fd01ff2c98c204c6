// Prints one simulated day (24 simulated hours) of the five simulated friends: every diary line the
// simulation writes, as the mock mode would print them, for a seed, the owner's hour of day at the
// start and a time scale. The simulation is stepped the way a frame clock would step it, by a fixed
// real-time tick (1/24 s unless given), and a seed always gives the same day for the same arguments.
//
//     mock-diary SEED HOUR TIMESCALE [TICK]
//
// SEED is an unsigned 64-bit integer, HOUR an hour of day such as 9, 21.5 or 07:45, TIMESCALE the
// simulated minutes per real minute (10 in the program by default; 0 stops the clock, so only the
// start is printed), TICK the real seconds per step.

#include "mock/MockPresenceDirector.h"
#include "mock/SimulationValues.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string_view>
#include <system_error>

namespace {

constexpr double kDayMinutes = 24 * 60;
// Far beyond any sensible run (about 50 s of work); a tiny time scale or tick would otherwise spin
// for hours.
constexpr double kMostSteps = 200'000'000;

int usage(const char* message)
{
    std::fprintf(stderr,
        "mock-diary: %s\n"
        "usage: mock-diary SEED HOUR TIMESCALE [TICK]\n"
        "  SEED       unsigned 64-bit integer\n"
        "  HOUR       the owner's hour of day at the start: 9, 21.5 or 07:45\n"
        "  TIMESCALE  simulated minutes per real minute (0 stops the clock)\n"
        "  TICK       real seconds per step, 1/24 unless given\n",
        message);
    return 2;
}

std::optional<double> parseNumber(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// An hour of day in [0, 24), as a decimal number or as hours and minutes.
std::optional<double> parseHour(std::string_view text)
{
    const size_t colon = text.find(':');
    std::optional<double> hour;
    if (colon == std::string_view::npos) {
        hour = parseNumber(text);
    } else {
        int hours = -1;
        int minutes = -1;
        const std::string_view h = text.substr(0, colon);
        const std::string_view m = text.substr(colon + 1);
        const auto hoursRead = std::from_chars(h.data(), h.data() + h.size(), hours);
        const auto minutesRead = std::from_chars(m.data(), m.data() + m.size(), minutes);
        if (h.empty() || m.size() != 2 || hoursRead.ec != std::errc() || hoursRead.ptr != h.data() + h.size()
            || minutesRead.ec != std::errc() || minutesRead.ptr != m.data() + m.size() || minutes < 0
            || minutes > 59)
            return std::nullopt;
        hour = hours + minutes / 60.0;
    }
    if (!hour || *hour < 0 || *hour >= 24)
        return std::nullopt;
    return hour;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4 || argc > 5)
        return usage("three or four arguments are needed");
    const auto seed = vidar::parseSeed(argv[1]);
    if (!seed)
        return usage("the seed is not an unsigned 64-bit integer");
    const auto hour = parseHour(argv[2]);
    if (!hour)
        return usage("the hour is not an hour of day from 0 to 24");
    const auto timescale = vidar::parseTimescale(argv[3]);
    if (!timescale)
        return usage("the time scale is not a finite number of at least 0");
    double tick = 1 / 24.0;
    if (argc == 5) {
        const auto given = parseNumber(argv[4]);
        if (!given || *given <= 0)
            return usage("the tick is not a positive number of seconds");
        tick = *given;
    }
    const double stepMinutes = tick / 60 * *timescale;
    if (stepMinutes > 0 && kDayMinutes / stepMinutes > kMostSteps)
        return usage("a day would take too many steps at this time scale; give a longer tick");

    vidar::MockPresenceDirector director(*seed, *hour);
    director.setTimescale(*timescale);
    if (stepMinutes > 0) {
        while (director.simMinutes() < kDayMinutes)
            director.advance(tick);
    }
    std::fflush(stdout);
    return 0;
}
