#pragma once

#include "core/LogSink.h"
#include "rig/TickLoop.h"
#include "shelf/HeadChoice.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace vidar {

// What the launch takes from the environment, read once from one snapshot of it. Every value
// that is absent or does not read falls back to its default, so a launch never fails here.
struct LaunchEnvironment {
    using Environment = std::map<std::string, std::string>;

    static constexpr int64_t defaultCardCount = 5;
    // The largest shelf the window is laid out for; a larger count is refused like a negative one.
    static constexpr int64_t maxCardCount = 12;

    // VIDAR_CARDS.
    int64_t cardCount { defaultCardCount };
    // VIDAR_DEMO is present (any value, the empty one too): neither profile.json nor history.json
    // is read or written for the run.
    bool demo { false };
    // VIDAR_DEMO's value, which names the demo scene.
    std::optional<std::string> demoScene {};
    // VIDAR_ONBOARDING is exactly "1".
    bool forcedOnboarding { false };
    // VIDAR_SEED; absent when the mock simulation is to draw a random seed.
    std::optional<uint64_t> seed {};
    // The fastest pace of the simulation, the largest the tray's menu offers: faster, a friend's day
    // passes between two frames, heads flip between asleep and awake every frame and the history fills
    // within a minute.
    static constexpr double maxTimescale = 60;

    // VIDAR_TIMESCALE, at most maxTimescale; absent when the simulation keeps its own pace.
    std::optional<double> timescale {};
    // VIDAR_PROFILE naming a frame-clock profile; absent when hovering drives the profile.
    std::optional<TickLoop::Profile> pinnedProfile {};
    // VIDAR_SNAP's value, the snapshot directory; present installs the snapshot signals.
    std::optional<std::string> snapDirectory {};
    // VIDAR_RIVE and VIDAR_STYLE: which heads the shelf draws.
    HeadChoice heads {};

    // A count out of range, or a time scale above the largest, leaves one "[config]" line in `warn`;
    // nothing else is logged.
    static LaunchEnvironment read(
        const Environment&, const core::LogSink& warn = core::LogSink::standardError());

    // The seed, or a random one in 1 ..< 2^64 - 1 when none was given.
    uint64_t seedOrRandom() const;

    bool operator==(const LaunchEnvironment&) const = default;
};

// An optional plus or minus sign, then decimal digits only, within 64 bits.
std::optional<int64_t> readSignedDecimal(std::string_view);
// An optional plus sign, then decimal digits only, within 64 bits.
std::optional<uint64_t> readUnsignedDecimal(std::string_view);
// A decimal, exponent or hexadecimal form, with an optional sign; also "inf", "infinity" and "nan".
// The whole text must read.
std::optional<double> readFloatingPoint(std::string_view);
// A random seed in 1 ..< 2^64 - 1.
uint64_t randomSeed();
// "[mock] timescale=60.0× (VIDAR_TIMESCALE)": a whole number keeps one decimal place.
std::string timescaleLine(double timescale);

} // namespace vidar
