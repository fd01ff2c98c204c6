#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

// One run of the real program: `vidar` in mock mode on the X server DISPLAY names, with a state
// directory of its own (a profile that has been through onboarding, compact or not) and a session bus
// of its own, so that runs neither see each other's files nor hand their launch over to each other.
// Its output goes to a log file in the state directory. Stopped (SIGTERM, then SIGKILL) and cleaned up
// by the destructor.
class ShelfProcess {
public:
    struct Options {
        std::filesystem::path executable;
        int scale { 2 };
        bool compact { false };
        // VIDAR_PROFILE; none lets hovering drive the frame clock.
        std::optional<std::string> profile {};
        // VIDAR_TIMESCALE; none keeps the simulation's own pace.
        std::optional<double> timescale {};
        unsigned long long seed { 7 };
        // The processors the program may run on; empty leaves it to the system.
        std::vector<int> cores {};
        // A demo scene (VIDAR_DEMO, with VIDAR_SNAP) that stageDemoScene() stages: profile.json and
        // history.json are then neither read nor written, so the run starts from the default profile.
        std::optional<std::string> demoScene {};
    };

    static std::optional<ShelfProcess> launch(const Options&, std::string& error);
    ShelfProcess(ShelfProcess&&) noexcept;
    ShelfProcess& operator=(ShelfProcess&&) = delete;
    ShelfProcess(const ShelfProcess&) = delete;
    ~ShelfProcess();

    pid_t pid() const { return m_pid; }
    // False once the program has ended (it is then reaped).
    bool isRunning();
    // The address of the run's own session bus.
    const std::string& busAddress() const { return m_busAddress; }
    std::filesystem::path logFile() const { return m_directory / "vidar.log"; }
    // Stages the demo scene of the options (SIGUSR2); false when the program is gone.
    bool stageDemoScene();
    // Ends the program (its history is written as at any quit) and waits for it.
    void stop();

private:
    ShelfProcess() = default;

    std::filesystem::path m_directory;
    pid_t m_pid { -1 };
    pid_t m_bus { -1 };
    std::string m_busAddress;
};

} // namespace bench
