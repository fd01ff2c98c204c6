// What a shelf on screen costs the machine: six heads in the three styles on friend cards with their
// two shadows, at scale 2, in a real panel on the X server that DISPLAY names (Xvfb for the figures in
// the README), driven by the frame clock at the ambient (24 fps) and onset (60 fps) rates, then shown
// with nothing moving (the compact profile). For each phase it prints the CPU of this process and of
// the X server, read from /proc, the frames drawn and the clock's steps per second, and the turns of
// the main loop per second (each turn polls once; the poll that ends a phase is not counted).
//
//     bench_shelf_xvfb [seconds per phase, 10 by default] [--hidden]
//
// With --hidden the panel is taken off the screen after its first drawing, so that the phases measure
// the frame clock and the layer model alone.
//
// GTK takes its scale when it opens the display, so the program sets GDK_SCALE=2 for itself. The X
// server is found through its lock file (/tmp/.X<n>-lock) and must run on this machine.

#include "CardRow.h"
#include "core/MainQueue.h"
#include "kit/Layer.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/gtk/GlibMainQueue.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/GtkPanel.h"
#include "rig/TickLoop.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using vidar::TickLoop;

using bench::CardRow;
constexpr int kCards = CardRow::count;

// Seconds of CPU (user and system) a process has used so far, from /proc/<pid>/stat.
std::optional<double> cpuSeconds(const std::string& pid)
{
    std::ifstream file("/proc/" + pid + "/stat");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name may hold spaces; the fields after it are plain numbers.
    const size_t close = text.rfind(')');
    if (close == std::string::npos)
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
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X server's process, from the lock file of the display DISPLAY names.
std::optional<std::string> xServerPid()
{
    const char* display = std::getenv("DISPLAY");
    if (!display)
        return std::nullopt;
    std::string name(display);
    const size_t colon = name.find(':');
    if (colon == std::string::npos)
        return std::nullopt;
    std::string number = name.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    std::ifstream lock("/tmp/.X" + number + "-lock");
    long pid = 0;
    if (!(lock >> pid) || pid <= 0)
        return std::nullopt;
    return std::to_string(pid);
}

// Counts the main loop's turns: each polls once, so a turn is a wake-up unless it found work at once.
struct PollCounter {
    static inline GPollFunc original = nullptr;
    static inline long polls = 0;
    static gint poll(GPollFD* fds, guint count, gint timeout)
    {
        ++polls;
        return original(fds, count, timeout);
    }
    static void install()
    {
        original = g_main_context_get_poll_func(nullptr);
        g_main_context_set_poll_func(nullptr, &PollCounter::poll);
    }
};

// Counts the clock's steps.
struct StepCounter final : vidar::Tickable {
    void advance(double) override { ++steps; }
    long steps { 0 };
};

struct Figures {
    double seconds { 0 };
    double programCpu { 0 };
    double serverCpu { 0 };
    double drawn { 0 };
    double steps { 0 };
    double loopTurns { 0 };
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 ? std::atof(argv[1]) : 10.0;
    const bool hidden = argc > 2 && std::string(argv[2]) == "--hidden";
    if (!(seconds > 0) || (argc > 2 && !hidden)) {
        std::fprintf(stderr, "usage: bench_shelf_xvfb [seconds per phase] [--hidden]\n");
        return 2;
    }
    setenv("GDK_SCALE", "2", 1);
    setenv("NO_AT_BRIDGE", "1", 1);
    const auto server = xServerPid();
    if (!server) {
        std::fprintf(stderr, "no X server lock file for DISPLAY; start Xvfb :N and set DISPLAY=:N\n");
        return 2;
    }

    kit::GlibMainQueue queue;
    core::MainQueue::setMain(&queue);
    auto opened = kit::GtkDesktop::open();
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 2;
    }
    auto desktop = std::move(*opened);
    desktop->installAsCurrent();
    PollCounter::install();

    const kit::Rect frame({ 40, 300 }, CardRow::size());
    auto owned = std::make_unique<kit::GtkPanel>(*desktop, frame);
    kit::GtkPanel* panel = owned.get();
    auto window = kit::Window::create(std::move(owned));
    // The friend cards as the shelf hosts them.
    auto [cards, rigs] = CardRow::build(*window->contentView());
    panel->orderFront();
    queue.runUntil([&] { return panel->renderCount() > 0; }, 10.0);
    if (hidden)
        panel->orderOut();
    std::printf("panel %.0f x %.0f points at scale %.0f, %d cards%s\n", frame.width(), frame.height(),
        panel->backingScaleFactor(), kCards, hidden ? ", hidden" : "");

    TickLoop clock(
        TickLoop::LogOutput { [](core::LogLevel, const std::string&) {}, [](const std::string&) {} });
    clock.attach(panel->makeDisplayLink());
    auto counter = std::make_shared<StepCounter>();
    for (int i = 0; i < kCards; ++i) {
        clock.add(cards[i]);
        clock.add(rigs[i]);
    }
    clock.add(counter);

    auto measure = [&](double length) {
        const double programBefore = cpuSeconds("self").value_or(0);
        const double serverBefore = cpuSeconds(*server).value_or(0);
        const uint64_t drawnBefore = panel->renderCount();
        const long stepsBefore = counter->steps;
        const long pollsBefore = PollCounter::polls;
        const int64_t start = g_get_monotonic_time();
        queue.runUntil([] { return false; }, length);
        Figures figures;
        figures.seconds = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
        figures.programCpu = (cpuSeconds("self").value_or(0) - programBefore) / figures.seconds;
        figures.serverCpu = (cpuSeconds(*server).value_or(0) - serverBefore) / figures.seconds;
        figures.drawn = static_cast<double>(panel->renderCount() - drawnBefore) / figures.seconds;
        figures.steps = static_cast<double>(counter->steps - stepsBefore) / figures.seconds;
        // The poll that ends the measurement is the loop's own timer.
        figures.loopTurns = static_cast<double>(PollCounter::polls - pollsBefore - 1) / figures.seconds;
        return figures;
    };

    struct Phase {
        const char* name;
        TickLoop::Profile profile;
    };
    const Phase phases[] = {
        { "ambient, 24 fps", TickLoop::Profile::ambient },
        { "onset, 60 fps", TickLoop::Profile::onset },
        { "nothing moving (compact)", TickLoop::Profile::compact },
    };
    std::printf("%-26s %10s %10s %10s %10s %12s\n", "phase", "program", "X server", "drawn/s", "steps/s",
        "loop turns/s");
    for (const auto& phase : phases) {
        clock.setProfile(phase.profile);
        // A second to settle into the rate (or, compact, to draw the last change) before measuring.
        measure(1.0);
        const Figures figures = measure(seconds);
        std::printf("%-26s %9.1f%% %9.1f%% %10.1f %10.1f %12.1f\n", phase.name, figures.programCpu * 100,
            figures.serverCpu * 100, figures.drawn, figures.steps, figures.loopTurns);
        std::fflush(stdout);
    }

    clock.attach(nullptr);
    cards.clear();
    window.reset();
    desktop.reset();
    core::MainQueue::setMain(nullptr);
    return 0;
}
