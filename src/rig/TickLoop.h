#pragma once

#include "core/LogSink.h"
#include "model/CaseEnumeration.h"
#include "rig/FrameGate.h"
#include "rig/Tickable.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kit {
class DisplayLink;
}

namespace vidar {

// The user interface's one clock. Driven by the shelf window's display link, it turns display
// refreshes into fixed steps at the rate of the current profile and advances every registered
// Tickable, in registration order, by each step. It holds its tickables weakly. Every 5 s it
// reports the rate it really delivered. It asks its link for the profile's rate, so that the link
// need not wake for the refreshes the gate would skip, and for no more than kRestingRate while nothing
// on screen moves; the steps stay those the gate makes of the refreshes it is given (a refresh half a
// second after the last one is one step of half a second). Created once at launch by the application shell
// and kept for the life of the process. Main thread only.
class TickLoop final {
public:
    // The frame-rate profiles. Hover switches between ambient and onset; the status-item menu and
    // VIDAR_PROFILE can pin any of them; compact pauses the display link.
    class Profile {
    public:
        enum Value : uint8_t { ambient, onset, frozen, night, ownerIdle, compact };

        constexpr Profile(Value value)
            : m_value(value)
        {
        }
        constexpr operator Value() const { return m_value; }

        // Equal to the case name.
        std::string_view rawValue() const;
        static std::optional<Profile> fromRawValue(std::string_view);
        static std::span<const Profile> allCases();

        // Steps per second: 24, 60, 12, 8, 3 and 0.
        double fps() const;
        // The title in the status-item menu.
        std::string_view titleRU() const;

    private:
        Value m_value;
    };

    // Where the clock's log lines go: the system log (at a level) and standard output. Tests catch
    // them; the defaults write to stdout and to the syslog socket at `systemLogSocket`, under the
    // program's identifier (kLogSubsystem) and the clock's category (kLogCategory).
    struct LogOutput {
        core::LogSink systemLog;
        core::LogSink standardOutput;

        static LogOutput standard(std::string systemLogSocket = std::string(core::LogSink::kSystemLogSocket));
    };
    static constexpr std::string_view kLogSubsystem { "org.vidar.Vidar" };
    static constexpr std::string_view kLogCategory { "tickloop" };

    explicit TickLoop(LogOutput = LogOutput::standard());
    ~TickLoop();
    TickLoop(const TickLoop&) = delete;
    TickLoop& operator=(const TickLoop&) = delete;

    // Takes the display link of the shelf window's content view and starts it (not paused).
    // Called once.
    void attach(std::unique_ptr<kit::DisplayLink>);

    // Registers an object; it is advanced on every later step, after everything registered before
    // it. There is no removal: a released object is skipped, and its entry is dropped once a later
    // registration finds more than 32 entries. Registering twice advances twice.
    void add(std::weak_ptr<Tickable>);

    // Switches the rate; the same profile again does nothing at all. Compact pauses the display
    // link, any other profile resumes it; the next refresh after a switch only records its time.
    void setProfile(Profile);
    // Told after every switch (not for the same profile again), for what should keep pace with the
    // shelf's rate though the clock does not drive it: the layers' own animations.
    std::function<void(Profile)> onProfileChange;

    Profile profile() const { return m_profile; }
    // Steps delivered per second over the last finished 5 s window.
    double measuredRate() const { return m_measuredRate; }
    const FrameGate& gate() const { return m_gate; }
    kit::DisplayLink* link() const { return m_link.get(); }

    // The display link's callback, with the frame's timestamp in seconds; public so that tools and
    // tests can step the clock by hand.
    void step(double timestamp);

    // Steps a second while nothing on screen moves (the shelf hidden, or compact with the strip still):
    // what goes on unseen needs no more, as the simulation applies its changes every half second and
    // the owner's presence is read once a second. The link wakes at the profile's rate again as soon as
    // something shown moves.
    static constexpr double kRestingRate = 2;

private:
    static constexpr size_t kPurgeThreshold = 32;
    static constexpr double kMeasuringWindow = 5.0;

    Profile m_profile { Profile::ambient };
    double m_measuredRate { 0 };
    FrameGate m_gate { 24 };
    std::unique_ptr<kit::DisplayLink> m_link;
    std::optional<double> m_last;
    double m_windowTime { 0 };
    int64_t m_windowAdvances { 0 };
    LogOutput m_log;
    std::vector<std::weak_ptr<Tickable>> m_tickables;
};

} // namespace vidar
