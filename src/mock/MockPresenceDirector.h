#pragma once

#include "core/LogSink.h"
#include "mock/FriendSnapshot.h"
#include "mock/SplitMix64.h"
#include "model/AppCategory.h"
#include "model/Date.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vidar {

// The simulation of five fictional friends' days on a clock of simulated minutes: they work in one
// kind of application or another, listen to music, step away, come back, sleep in their own time
// zone and carry short statuses. Every decision is one draw of its own SplitMix64 generator, taken
// in a fixed order, so one seed and one start hour always give the same days for the same steps.
// After construction and after every step it publishes one snapshot per friend, and it writes a
// diary line for every change of a friend's phase. Owned by the mock adapter; main thread only.
class MockPresenceDirector {
public:
    // viewerHour is the owner's hour of day with its fraction; without it, the local time of `now`.
    // The diary's lines go to `diary`, standard output unless told otherwise.
    MockPresenceDirector(uint64_t seed, std::optional<double> viewerHour,
        core::LogSink diary = core::LogSink::standardOutput(), DateSource now = systemDate);

    // Moves the simulated clock by the elapsed real seconds times the time scale, steps every friend
    // and publishes.
    void advance(double seconds);

    // Simulated minutes per real minute; 10 unless set.
    double timescale() const { return m_timescale; }
    // A time scale that is not finite or is negative is ignored; 0 stops the clock.
    void setTimescale(double timescale);

    // One entry per friend in roster order, as of the last construction or step.
    const std::vector<FriendSnapshot>& snapshots() const { return m_snapshots; }
    double simMinutes() const { return m_simMinutes; }
    double viewerStartHour() const { return m_viewerStartHour; }

private:
    enum class PhaseKind { working, idling, away, sleeping };
    // What a friend is doing; `until` is the simulated minute at which working, idling and away end.
    struct Phase {
        PhaseKind kind { PhaseKind::working };
        double until { 0 };
    };

    struct Friend {
        std::string name {};
        // Added to the owner's hour of day to give the friend's local hour.
        double tzOffset { 0 };
        double sleepStart { 0 };
        double sleepEnd { 0 };
        Phase phase {};
        std::optional<AppCategory> now {};
        bool music { false };
        double awayMinutes { 0 };
        bool appearedPulse { false };
        std::optional<std::string> status {};
        double statusSince { 0 };
    };

    double localHour(const Friend&) const;
    bool isInSleepWindow(const Friend&) const;
    void setStatus(Friend&, const std::string& text);
    void clearStatus(Friend&);

    void enterWorking(Friend&);
    void enterAway(Friend&);
    void wake(Friend&, std::string_view reason);
    std::string pickStatus(std::optional<AppCategory>, const std::vector<std::string>& excluding);
    void ensureStatusFloor();
    void publish();
    void log(std::string_view name, std::string_view text);

    double m_timescale { 10 };
    std::vector<FriendSnapshot> m_snapshots;
    std::vector<Friend> m_friends;
    double m_simMinutes { 0 };
    double m_viewerStartHour { 0 };
    SplitMix64 m_rng;
    core::LogSink m_diary;
};

} // namespace vidar
