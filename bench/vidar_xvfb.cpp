// What the real shelf costs the machine: the `vidar` program itself, in mock mode, on the X server that
// DISPLAY names (Xvfb for the figures in docs/performance.md), in each of the conditions a user keeps it
// in all day. Each run starts the program afresh (a state directory and a session bus of its own, an
// onboarded profile, a fixed simulation seed), lets it settle, puts it in the condition and measures it
// from outside for a given time: its CPU and the X server's (from /proc), the frames drawn into its
// window (the server's DAMAGE events), the wake-ups of its main thread (the times it went to sleep of
// its own accord) and its resident memory. Given several builds, it alternates them run by run, so that
// they are compared under the same load, and prints the medians side by side.
//
//     bench_vidar_xvfb [--seconds S] [--settle S] [--rounds N] [--only a,b,...] [--seed N]
//                      [--cores N,M] [--reference [COMMIT]] [--reference-dir DIR]
//                      [--memory MINUTES [--timescale X]] [[label=]executable ...]
//
// Conditions (--only takes their keys): ambient2 (the default profile at scale 2), ambient1 (scale 1),
// hovered (the pointer over a card, which switches the frame clock to 60 steps a second), idle (the
// owner-idle profile pinned with VIDAR_PROFILE), hidden (the shelf hidden from the status item's menu),
// compact (compact mode, from the saved profile), and three with a popover open on the ambient shelf,
// staged by the program's own demo scenes (VIDAR_DEMO and SIGUSR2, so the run starts from the default
// profile rather than the saved one): profile (a friend's profile), history (the history panel with
// eight entries) and hub (the friends' hub). With --memory every build runs at once at scale 2 for
// that many minutes at VIDAR_TIMESCALE (60 by default), and their resident memory is followed instead:
// read every 10 s, printed every 5 minutes (every minute in runs under half an hour) as the last reading
// and the median of the readings since the line before, and at the end as the median of the last five
// minutes.
// Unless a run hovers, the pointer is nudged a pixel and back every 20 s (10 s in the memory mode), so
// that the owner stays at the machine as far as the program can tell.
//
// --reference measures the build a change is judged against beside the others: the program of COMMIT
// (22a8bf7 unless named) of this source's repository, exported and built for Release in a directory of
// its own (--reference-dir; build/reference-COMMIT of this source by default) the first time, found
// there afterwards. With it, every build's program CPU is also given as a ratio to the reference's in
// the same rounds, and a popover condition as a ratio to the same build's ambient cost at scale 2.
// --cores pins the programs and the X server to those processors (and gives the server its own
// affinity back at the end), so that the builds run on the same cores whatever else the machine does.
//
// Without an executable the `vidar` built beside the bench is measured (and the reference, with
// --reference). Run it on an otherwise empty X server large enough for the shelf at scale 2 (Xvfb :N
// -screen 0 2560x1440x24 -nolisten tcp -noreset: a server that resets when its last client leaves can
// refuse the next run's program). The goals and the latest table are in docs/performance.md.

#include "vidar_xvfb/ProcessProbe.h"
#include "vidar_xvfb/ReferenceBuild.h"
#include "vidar_xvfb/ShelfProcess.h"
#include "vidar_xvfb/StatusMenu.h"
#include "vidar_xvfb/WindowWatch.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <sched.h>
#include <string>
#include <vector>

namespace {

using bench::ProcessProbe;
using bench::ShelfProcess;
using bench::WindowWatch;

enum class Action { none, hover, hide, stage };

struct Condition {
    const char* key;
    const char* title;
    int scale;
    bool compact;
    std::optional<std::string> profile;
    Action action;
    // The demo scene Action::stage stages.
    std::optional<std::string> demoScene {};
};

const std::vector<Condition>& allConditions()
{
    static const std::vector<Condition> conditions {
        { "ambient2", "ambient, scale 2", 2, false, std::nullopt, Action::none },
        { "ambient1", "ambient, scale 1", 1, false, std::nullopt, Action::none },
        { "hovered", "hovered (60 fps), scale 2", 2, false, std::nullopt, Action::hover },
        { "idle", "owner idle, scale 2", 2, false, std::string("ownerIdle"), Action::none },
        { "hidden", "shelf hidden, scale 2", 2, false, std::nullopt, Action::hide },
        { "compact", "compact mode, scale 2", 2, true, std::nullopt, Action::none },
        { "profile", "profile open, scale 2", 2, false, std::nullopt, Action::stage, "profile" },
        { "history", "history open, scale 2", 2, false, std::nullopt, Action::stage, "history" },
        { "hub", "hub open, scale 2", 2, false, std::nullopt, Action::stage, "friends" },
    };
    return conditions;
}

// Where the pointer rests to hover a card: the middle of the third card, as fractions of the window.
constexpr double kHoverX = 0.326;
constexpr double kHoverY = 0.52;

struct Build {
    std::string label;
    std::string executable;
};

struct Figures {
    double program { 0 };
    double server { 0 };
    double frames { 0 };
    double wakeUps { 0 };
    double residentMB { 0 };
    double load { 0 };
};

struct Settings {
    // Long enough to hold one of the mock's social moments, which come about every 40 s: a 20-s window
    // after the settling ends before the second moment and measures only the quiet between them.
    double seconds { 35 };
    // Long enough for the start-up's pictures, heap and page faults to be over.
    double settle { 20 };
    int rounds { 3 };
    unsigned long long seed { 7 };
    std::vector<Condition> conditions;
    std::vector<Build> builds;
    std::optional<double> memoryMinutes;
    double timescale { 60 };
    std::vector<int> cores;
    // The label of the build the others are measured against (--reference).
    std::optional<std::string> reference;
};

// Where a popover opens only after the program is up: its signal handlers are set by then.
constexpr double kStageAfter = 2;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The pointer rests in the screen's top-right corner, away from the shelf, unless a run hovers.
void parkPointer(WindowWatch& watch)
{
    watch.movePointer(watch.screenWidth() - 2, 2);
    watch.nudgePointer();
}

// Frames drawn over `seconds`, with the owner at the machine throughout: without input the server's
// idle time grows over a session of runs, and the program sees its owner drowse and go away (fewer
// frames, other work) in the middle of what is meant to be the ambient shelf. A run that hovers
// stays still, so as not to stir the card under the pointer.
long countFramesPresent(WindowWatch& watch, double seconds, bool nudge)
{
    constexpr double kNudgeEvery = 20;
    long frames = 0;
    for (double left = seconds; left > 0; left -= kNudgeEvery) {
        if (nudge && left < seconds)
            watch.nudgePointer();
        frames += watch.countFrames(std::min(left, kNudgeEvery));
    }
    return frames;
}

std::optional<Figures> measureOnce(const Settings& settings, const Condition& condition, const Build& build,
    WindowWatch& watch, pid_t server)
{
    parkPointer(watch);
    std::string error;
    auto run = ShelfProcess::launch(
        ShelfProcess::Options {
            .executable = build.executable,
            .scale = condition.scale,
            .compact = condition.compact,
            .profile = condition.profile,
            .seed = settings.seed,
            .cores = settings.cores,
            .demoScene = condition.demoScene,
        },
        error);
    if (!run) {
        std::fprintf(stderr, "%s: %s\n", build.label.c_str(), error.c_str());
        return std::nullopt;
    }
    const auto window = watch.waitForWindow(run->pid(), 60);
    if (!window) {
        std::fprintf(stderr, "%s: no shelf window within a minute (log: %s)\n", build.label.c_str(),
            run->logFile().c_str());
        return std::nullopt;
    }
    watch.watch(*window);
    if (condition.action == Action::stage) {
        // Opened early, so that the popover's own motion is over within the settling too.
        watch.countFrames(std::min(kStageAfter, settings.settle));
        if (!run->stageDemoScene()) {
            std::fprintf(stderr, "%s: cannot stage the scene (log: %s)\n", build.label.c_str(),
                run->logFile().c_str());
            return std::nullopt;
        }
        watch.countFrames(std::max(settings.settle - kStageAfter, 0.0));
    } else {
        watch.countFrames(settings.settle);
    }
    if (condition.action == Action::hover) {
        if (const auto frame = watch.geometry(*window)) {
            watch.movePointer(frame->x + static_cast<int>(frame->width * kHoverX),
                frame->y + static_cast<int>(frame->height * kHoverY));
        }
    } else if (condition.action == Action::hide) {
        if (!bench::clickStatusMenuItem(run->busAddress(), "Скрыть полку", error)) {
            std::fprintf(stderr, "%s: cannot hide the shelf: %s\n", build.label.c_str(), error.c_str());
            return std::nullopt;
        }
    }
    // Into the condition: the hover's lift, the hiding.
    watch.countFrames(1.5);
    if (condition.action == Action::hide && watch.isViewable(*window)) {
        std::fprintf(
            stderr, "%s: the shelf is still on screen after the menu's click\n", build.label.c_str());
        return std::nullopt;
    }

    const pid_t pid = run->pid();
    const double programBefore = ProcessProbe::cpuSeconds(pid).value_or(0);
    const double serverBefore = ProcessProbe::cpuSeconds(server).value_or(0);
    const long long sleepsBefore = ProcessProbe::mainThreadSleeps(pid).value_or(0);
    const double loadBefore = ProcessProbe::loadAverage();
    const auto start = std::chrono::steady_clock::now();
    const long frames = countFramesPresent(watch, settings.seconds, condition.action != Action::hover);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    Figures figures;
    figures.program = (ProcessProbe::cpuSeconds(pid).value_or(0) - programBefore) / elapsed * 100;
    figures.server = (ProcessProbe::cpuSeconds(server).value_or(0) - serverBefore) / elapsed * 100;
    figures.frames = static_cast<double>(frames) / elapsed;
    figures.wakeUps
        = static_cast<double>(ProcessProbe::mainThreadSleeps(pid).value_or(0) - sleepsBefore) / elapsed;
    figures.residentMB = ProcessProbe::residentBytes(pid).value_or(0) / 1e6;
    figures.load = (loadBefore + ProcessProbe::loadAverage()) / 2;
    if (!run->isRunning()) {
        std::fprintf(stderr, "%s: the program ended during the run (log: %s)\n", build.label.c_str(),
            run->logFile().c_str());
        return std::nullopt;
    }
    return figures;
}

void printHeader()
{
    std::printf("%-28s %-10s %9s %9s %9s %10s %9s %6s\n", "condition", "build", "program", "X server",
        "frames/s", "wake-ups/s", "RSS MB", "load");
}

void printRow(const char* condition, const std::string& build, const Figures& figures)
{
    std::printf("%-28s %-10s %8.2f%% %8.2f%% %9.1f %10.1f %9.1f %6.1f\n", condition, build.c_str(),
        figures.program, figures.server, figures.frames, figures.wakeUps, figures.residentMB, figures.load);
    std::fflush(stdout);
}

using Results = std::map<std::string, std::map<std::string, std::vector<Figures>>>;

// The median of one figure over a build's runs of a condition; none without runs.
std::optional<double> medianOf(
    const Results& results, const std::string& condition, const std::string& build, double Figures::*field)
{
    const auto byCondition = results.find(condition);
    if (byCondition == results.end())
        return std::nullopt;
    const auto runs = byCondition->second.find(build);
    if (runs == byCondition->second.end() || runs->second.empty())
        return std::nullopt;
    std::vector<double> values;
    for (const auto& run : runs->second)
        values.push_back(run.*field);
    return median(std::move(values));
}

// The table of docs/performance.md: each build's medians, and the program's CPU of every other build as
// a ratio to the reference's in the same rounds; a popover's also to the same build's ambient cost.
void printRatios(const Settings& settings, const Results& results)
{
    const std::string& reference = *settings.reference;
    std::printf("\n| condition |");
    for (const auto& build : settings.builds)
        std::printf(" %s |", build.label.c_str());
    for (const auto& build : settings.builds) {
        if (build.label != reference)
            std::printf(" %s ÷ %s |", build.label.c_str(), reference.c_str());
    }
    std::printf("\n|---|");
    for (size_t i = 0; i < settings.builds.size() * 2 - 1; ++i)
        std::printf("---|");
    std::printf("\n");
    for (const auto& condition : settings.conditions) {
        std::printf("| %s |", condition.title);
        for (const auto& build : settings.builds) {
            const auto program = medianOf(results, condition.key, build.label, &Figures::program);
            if (!program) {
                std::printf(" — |");
                continue;
            }
            const auto runs = results.at(condition.key).at(build.label);
            double lowest = runs.front().program, highest = lowest;
            for (const auto& run : runs) {
                lowest = std::min(lowest, run.program);
                highest = std::max(highest, run.program);
            }
            std::printf(" %.2f %% (%.2f–%.2f) + X %.2f %%, %.1f fps, %.1f wake-ups/s, %.0f MB", *program,
                lowest, highest, *medianOf(results, condition.key, build.label, &Figures::server),
                *medianOf(results, condition.key, build.label, &Figures::frames),
                *medianOf(results, condition.key, build.label, &Figures::wakeUps),
                *medianOf(results, condition.key, build.label, &Figures::residentMB));
            const auto ambient = medianOf(results, "ambient2", build.label, &Figures::program);
            if (condition.action == Action::stage && ambient && *ambient > 0)
                std::printf(" (%.2f × ambient)", *program / *ambient);
            std::printf(" |");
        }
        const auto base = medianOf(results, condition.key, reference, &Figures::program);
        for (const auto& build : settings.builds) {
            if (build.label == reference)
                continue;
            const auto program = medianOf(results, condition.key, build.label, &Figures::program);
            if (program && base && *base > 0)
                std::printf(" %.2f |", *program / *base);
            else
                std::printf(" — |");
        }
        std::printf("\n");
    }
    std::fflush(stdout);
}

int runConditions(const Settings& settings, WindowWatch& watch, pid_t server)
{
    // results[condition][build] = the runs.
    Results results;
    std::printf("%d rounds of %.0f s per condition and build, builds alternating\n", settings.rounds,
        settings.seconds);
    printHeader();
    for (const auto& condition : settings.conditions) {
        for (int round = 0; round < settings.rounds; ++round) {
            // Every other round the other way round, so that neither build always goes first.
            std::vector<Build> order = settings.builds;
            if (round % 2)
                std::reverse(order.begin(), order.end());
            for (const auto& build : order) {
                const auto figures = measureOnce(settings, condition, build, watch, server);
                if (!figures)
                    continue;
                printRow(condition.title, build.label, *figures);
                results[condition.key][build.label].push_back(*figures);
            }
        }
    }

    std::printf("\nmedians (program CPU: lowest to highest run)\n");
    std::printf("%-28s %-10s %9s %15s %9s %9s %10s %9s %11s\n", "condition", "build", "program", "(range)",
        "X server", "frames/s", "wake-ups/s", "RSS MB", "load");
    for (const auto& condition : settings.conditions) {
        for (const auto& build : settings.builds) {
            const auto& runs = results[condition.key][build.label];
            if (runs.empty())
                continue;
            auto column = [&](double Figures::*field) {
                std::vector<double> values;
                for (const auto& run : runs)
                    values.push_back(run.*field);
                return values;
            };
            const auto programs = column(&Figures::program);
            const auto loads = column(&Figures::load);
            char range[40];
            std::snprintf(range, sizeof range, "(%.2f–%.2f)",
                *std::min_element(programs.begin(), programs.end()),
                *std::max_element(programs.begin(), programs.end()));
            char load[40];
            std::snprintf(load, sizeof load, "%.0f–%.0f", *std::min_element(loads.begin(), loads.end()),
                *std::max_element(loads.begin(), loads.end()));
            std::printf("%-28s %-10s %8.2f%% %15s %8.2f%% %9.1f %10.1f %9.1f %11s\n", condition.title,
                build.label.c_str(), median(programs), range, median(column(&Figures::server)),
                median(column(&Figures::frames)), median(column(&Figures::wakeUps)),
                median(column(&Figures::residentMB)), load);
        }
    }
    if (settings.reference)
        printRatios(settings, results);
    return 0;
}

// Least-squares slope of (minute, MB) pairs, in MB a minute.
double slope(const std::vector<std::pair<double, double>>& samples)
{
    if (samples.size() < 2)
        return 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (const auto& [x, y] : samples) {
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
    }
    const double n = static_cast<double>(samples.size());
    const double denominator = n * sxx - sx * sx;
    return denominator == 0 ? 0 : (n * sxy - sx * sy) / denominator;
}

// One build's run of the memory mode and what has been read of it.
struct MemoryRun {
    const Build* build { nullptr };
    std::optional<ShelfProcess> process;
    std::vector<std::pair<double, double>> samples;
    double peak { 0 };
    double nextReport { 0 };
    double lastReport { 0 };
};

// The median of the samples read from minute `from` on: one reading lands anywhere in the swing of the
// pictures a moment draws and lets go, some megabytes wide.
double medianSince(const std::vector<std::pair<double, double>>& samples, double from)
{
    std::vector<double> values;
    for (const auto& [minute, megabytes] : samples) {
        if (minute >= from)
            values.push_back(megabytes);
    }
    return median(std::move(values));
}

int runMemory(const Settings& settings, WindowWatch& watch)
{
    const double minutes = *settings.memoryMinutes;
    std::printf("resident memory at scale 2, VIDAR_TIMESCALE=%g, %.0f minutes, all builds at once\n",
        settings.timescale, minutes);
    parkPointer(watch);
    // All at once, so that an hour compares the builds under the same load and takes an hour.
    std::vector<MemoryRun> runs;
    for (const auto& build : settings.builds) {
        std::string error;
        auto process = ShelfProcess::launch(
            ShelfProcess::Options {
                .executable = build.executable,
                .timescale = settings.timescale,
                .seed = settings.seed,
            },
            error);
        if (!process) {
            std::fprintf(stderr, "%s: %s\n", build.label.c_str(), error.c_str());
            continue;
        }
        if (!watch.waitForWindow(process->pid(), 60)) {
            std::fprintf(stderr, "%s: no shelf window within a minute (log: %s)\n", build.label.c_str(),
                process->logFile().c_str());
            continue;
        }
        MemoryRun run;
        run.build = &build;
        run.process.emplace(std::move(*process));
        runs.push_back(std::move(run));
    }
    const auto start = std::chrono::steady_clock::now();
    while (true) {
        const double minute
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / 60;
        bool anyRunning = false;
        for (auto& run : runs) {
            if (!run.process->isRunning())
                continue;
            anyRunning = true;
            const double megabytes = ProcessProbe::residentBytes(run.process->pid()).value_or(0) / 1e6;
            run.samples.emplace_back(minute, megabytes);
            run.peak = std::max(run.peak, megabytes);
            if (minute >= run.nextReport) {
                std::printf(
                    "%-10s minute %5.1f  RSS %7.1f MB, median since the last line %7.1f MB  load %5.1f\n",
                    run.build->label.c_str(), minute, megabytes, medianSince(run.samples, run.lastReport),
                    ProcessProbe::loadAverage());
                std::fflush(stdout);
                run.lastReport = minute;
                run.nextReport += minutes >= 30 ? 5 : 1;
            }
        }
        if (!anyRunning || minute >= minutes)
            break;
        watch.nudgePointer();
        watch.countFrames(10);
    }
    for (auto& run : runs) {
        if (!run.process->isRunning())
            std::fprintf(stderr, "%s: the program ended during the run (log: %s)\n", run.build->label.c_str(),
                run.process->logFile().c_str());
        if (run.samples.empty())
            continue;
        std::vector<std::pair<double, double>> lastHalf;
        for (const auto& sample : run.samples) {
            if (sample.first >= run.samples.back().first / 2)
                lastHalf.push_back(sample);
        }
        const double end = run.samples.back().first;
        std::printf(
            "%-10s at the end %.1f MB, median of the last five minutes %.1f MB, peak %.1f MB, over the "
            "last half %+.3f MB a minute\n",
            run.build->label.c_str(), run.samples.back().second, medianSince(run.samples, end - 5), run.peak,
            slope(lastHalf));
    }
    return 0;
}

int usage()
{
    std::fprintf(stderr,
        "usage: bench_vidar_xvfb [--seconds S] [--settle S] [--rounds N] [--only a,b,...] [--seed N]\n"
        "                        [--cores N,M] [--reference [COMMIT]] [--reference-dir DIR]\n"
        "                        [--memory MINUTES [--timescale X]] [[label=]executable ...]\n"
        "conditions: ambient2 ambient1 hovered idle hidden compact profile history hub\n");
    return 2;
}

// Whether `text` reads as a commit's name: 7 to 40 hexadecimal digits.
bool looksLikeCommit(const std::string& text)
{
    return text.size() >= 7 && text.size() <= 40 && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isxdigit(static_cast<unsigned char>(c));
    });
}

// Comma-separated processor numbers; empty when one does not read.
std::vector<int> coresFrom(const std::string& text)
{
    std::vector<int> cores;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = std::min(text.find(',', start), text.size());
        const std::string item = text.substr(start, comma - start);
        char* end = nullptr;
        const long core = std::strtol(item.c_str(), &end, 10);
        if (item.empty() || *end || core < 0 || core >= CPU_SETSIZE)
            return {};
        cores.push_back(static_cast<int>(core));
        start = comma + 1;
    }
    return cores;
}

// Pins the X server to the bench's processors for as long as it lives, and gives it its own back after.
class ServerAffinity {
public:
    ServerAffinity(pid_t server, const std::vector<int>& cores)
        : m_server(server)
    {
        if (cores.empty() || sched_getaffinity(server, sizeof m_saved, &m_saved) != 0)
            return;
        cpu_set_t set;
        CPU_ZERO(&set);
        for (int core : cores)
            CPU_SET(core, &set);
        m_pinned = sched_setaffinity(server, sizeof set, &set) == 0;
        if (!m_pinned)
            std::fprintf(stderr, "cannot pin the X server to the processors given\n");
    }
    ~ServerAffinity()
    {
        if (m_pinned)
            sched_setaffinity(m_server, sizeof m_saved, &m_saved);
    }
    ServerAffinity(const ServerAffinity&) = delete;
    ServerAffinity& operator=(const ServerAffinity&) = delete;

private:
    pid_t m_server;
    cpu_set_t m_saved {};
    bool m_pinned { false };
};

} // namespace

int main(int argc, char** argv)
{
    Settings settings;
    settings.conditions = allConditions();
    std::optional<std::string> referenceCommit;
    std::string referenceDirectory;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (argument == "--seconds" || argument == "--settle" || argument == "--rounds"
            || argument == "--seed" || argument == "--memory" || argument == "--timescale"
            || argument == "--only" || argument == "--cores" || argument == "--reference-dir") {
            const char* text = value();
            if (!text)
                return usage();
            if (argument == "--seconds")
                settings.seconds = std::atof(text);
            else if (argument == "--settle")
                settings.settle = std::atof(text);
            else if (argument == "--rounds")
                settings.rounds = std::atoi(text);
            else if (argument == "--seed")
                settings.seed = std::strtoull(text, nullptr, 10);
            else if (argument == "--memory")
                settings.memoryMinutes = std::atof(text);
            else if (argument == "--timescale")
                settings.timescale = std::atof(text);
            else if (argument == "--reference-dir")
                referenceDirectory = text;
            else if (argument == "--cores") {
                settings.cores = coresFrom(text);
                if (settings.cores.empty())
                    return usage();
            } else {
                settings.conditions.clear();
                std::string keys = text;
                size_t start = 0;
                while (start <= keys.size()) {
                    const size_t comma = std::min(keys.find(',', start), keys.size());
                    const std::string key = keys.substr(start, comma - start);
                    const auto& all = allConditions();
                    const auto found = std::find_if(
                        all.begin(), all.end(), [&](const Condition& c) { return key == c.key; });
                    if (found == all.end())
                        return usage();
                    settings.conditions.push_back(*found);
                    start = comma + 1;
                }
            }
        } else if (argument == "--reference") {
            referenceCommit = "22a8bf7";
            if (i + 1 < argc && looksLikeCommit(argv[i + 1]))
                referenceCommit = argv[++i];
        } else if (argument.starts_with("--")) {
            return usage();
        } else {
            const size_t equals = argument.find('=');
            Build build;
            build.executable = equals == std::string::npos ? argument : argument.substr(equals + 1);
            build.label = equals == std::string::npos
                ? std::string(1, static_cast<char>('A' + settings.builds.size()))
                : argument.substr(0, equals);
            settings.builds.push_back(build);
        }
    }
    if (settings.builds.empty())
        settings.builds.push_back({ "head", VIDAR_EXECUTABLE });
    if (referenceCommit) {
        bench::ReferenceBuild reference { .commit = *referenceCommit,
            .repository = VIDAR_SOURCE_DIR,
            .directory = referenceDirectory.empty()
                ? std::filesystem::path(VIDAR_SOURCE_DIR) / "build" / ("reference-" + *referenceCommit)
                : std::filesystem::path(referenceDirectory) };
        std::string error;
        const auto executable = reference.prepare(error);
        if (!executable) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return 1;
        }
        settings.reference = *referenceCommit;
        settings.builds.insert(settings.builds.begin(), { *referenceCommit, executable->string() });
    }
    if (!(settings.seconds > 0) || settings.rounds < 1 || !(settings.settle >= 0)
        || (settings.memoryMinutes && !(*settings.memoryMinutes > 0)))
        return usage();

    const auto server = ProcessProbe::xServer();
    if (!server) {
        std::fprintf(stderr, "no X server lock file for DISPLAY; start Xvfb :N and set DISPLAY=:N\n");
        return 2;
    }
    const ServerAffinity pinned(*server, settings.cores);
    std::string error;
    auto watch = WindowWatch::open(error);
    if (!watch) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 2;
    }
    std::printf("X server %dx%d, builds:", watch->screenWidth(), watch->screenHeight());
    for (const auto& build : settings.builds)
        std::printf(" %s=%s", build.label.c_str(), build.executable.c_str());
    std::printf("\n");
    if (settings.memoryMinutes)
        return runMemory(settings, *watch);
    return runConditions(settings, *watch, *server);
}
