// The work of the real shelf per frame, apart from the X server and the main loop: the application
// itself (its delegate, the mock simulation, the scene, the frame clock) on headless parts, stepped in
// virtual time at 60 refreshes a second, and the window's back buffer brought up to date after each
// refresh as the panel on screen does (kept pictures, only what changed repainted, at the window's
// scale). Being deterministic (a fixed seed, virtual time) it gives the same instruction counts run
// after run, which makes it the tool to judge per-frame work under load:
//
//     valgrind --tool=callgrind bench_app_frames --frames 480
//
//     bench_app_frames [--frames N] [--warmup N] [--scale S] [--profile NAME] [--hover] [--compact]
//                      [--hidden] [--timescale X] [--seed N] [--report SECONDS] [--picture-cap MB]
//                      [--picture-idle SECONDS] [--picture-idle-frames N] [--cold MB]
//
// --frames counts refreshes (60 a second); the frame clock turns them into its profile's steps.
// --hover puts the pointer on a card before measuring, --hidden orders the shelf out, --compact starts
// in compact mode. --report prints the heap and the kept pictures every so many virtual seconds (for
// following memory over a long virtual run); --picture-cap, --picture-idle and --picture-idle-frames
// set the kept pictures' cap in MB and idle time in seconds and in frames instead of the compositor's
// own (to see what they cost in pictures drawn again). --cold writes that many megabytes between two
// refreshes (not counted in the time), so that each refresh finds the caches as the program finds them
// after the 40 ms of other work between its frames: the time a refresh takes then is several times the
// time it takes warm.

#include "app/AppDelegate.h"
#include "app/AppPlatform.h"
#include "core/MainQueue.h"
#include "core/MediaClock.h"
#include "kit/AnimationEngine.h"
#include "kit/CurrentInput.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/Window.h"
#include "kit/gtk/HeapReturn.h"
#include "kit/headless/HeadlessAlertPresenter.h"
#include "kit/headless/HeadlessDisplayLink.h"
#include "kit/headless/HeadlessInputState.h"
#include "kit/headless/HeadlessNotificationCenter.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessRelauncher.h"
#include "kit/headless/HeadlessScreens.h"
#include "kit/headless/HeadlessSignalEvents.h"
#include "kit/headless/HeadlessStatusItem.h"
#include "kit/headless/HeadlessUserDefaults.h"
#include "kit/services/DesktopActivity.h"
#include "panels/OnboardingPanel.h"
#include "shelf/ShelfPanel.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <unistd.h>

namespace {

const kit::Rect kScreen { 0, 0, 2560, 1440 };

class QuietActivity final : public kit::DesktopActivity {
public:
    double idleSeconds() const override { return 0; }
    std::optional<std::string> frontApplicationIdentifier() const override { return std::nullopt; }
};

// The desktop as headless parts at a fixed scale.
class BenchPlatform final : public vidar::AppPlatform {
public:
    BenchPlatform(core::MainQueue& queue, double scale)
        : m_scale(scale)
        , m_signals(queue)
        , m_notifications(queue)
    {
    }

    void setOpenURLHandler(std::function<void(const std::string&)>) override { }
    void becomeAccessory() override { }
    vidar::LaunchEnvironment::Environment environment() override { return env; }
    vidar::Date now() override { return date; }
    std::unique_ptr<vidar::ShelfPanel> makeShelfPanel(int64_t cardCount) override
    {
        auto shelf = vidar::ShelfPanel::create(
            cardCount,
            [this](const kit::Rect& frame) {
                auto panel = std::make_unique<kit::HeadlessPanel>(frame);
                panel->setBackingScaleFactor(m_scale);
                panel->setScreen(kit::Screen {
                    .name = "A", .frame = kScreen, .visibleFrame = kScreen, .displayUUID = std::nullopt });
                return panel;
            },
            &m_screens);
        panel = shelf.get();
        return shelf;
    }
    std::unique_ptr<vidar::OnboardingPanel> makeOnboardingPanel() override
    {
        return std::make_unique<vidar::OnboardingPanel>(
            [](const kit::Rect& frame) { return std::make_unique<kit::HeadlessPanel>(frame); }, &m_screens);
    }
    kit::UserDefaults& defaults() override { return m_defaults; }
    kit::ScreenService& screens() override { return m_screens; }
    std::unique_ptr<kit::DisplayLink> makeDisplayLink(vidar::ShelfPanel&) override
    {
        auto made = std::make_unique<kit::HeadlessDisplayLink>();
        link = made.get();
        return made;
    }
    void setAnimationFrameRate(double fps) override { animationFrameRate = fps; }
    kit::GlobalEventMonitor* globalEventMonitor() override { return nullptr; }
    std::unique_ptr<kit::StatusItem> makeStatusItem() override
    {
        return std::make_unique<kit::HeadlessStatusItem>();
    }
    kit::SignalEvents& signals() override { return m_signals; }
    kit::UserNotificationCenter* notificationCenter() override { return &m_notifications; }
    kit::DesktopActivity* desktopActivity() override { return &m_activity; }
    kit::AlertPresenter& alerts() override { return m_alerts; }
    std::expected<void, std::string> relaunch(const vidar::LaunchEnvironment::Environment& e) override
    {
        return m_relauncher.relaunch(e);
    }
    void terminate() override { }
    core::LogSink log() override
    {
        return [](const std::string&) {};
    }
    core::LogSink errors() override
    {
        return [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    }
    void later(std::string) override { }

    vidar::LaunchEnvironment::Environment env;
    vidar::Date date { 800'000'000 };
    vidar::ShelfPanel* panel { nullptr };
    kit::HeadlessDisplayLink* link { nullptr };
    double animationFrameRate { 0 };

private:
    double m_scale;
    kit::HeadlessScreens m_screens { { kit::Screen {
        .name = "A", .frame = kScreen, .visibleFrame = kScreen, .displayUUID = std::nullopt } } };
    kit::HeadlessUserDefaults m_defaults;
    kit::HeadlessSignalEvents m_signals;
    kit::HeadlessNotificationCenter m_notifications;
    QuietActivity m_activity;
    kit::HeadlessAlertPresenter m_alerts;
    kit::HeadlessRelauncher m_relauncher;
};

struct Options {
    long frames { 480 };
    long warmup { 120 };
    double scale { 2 };
    std::string profile;
    bool hover { false };
    bool compact { false };
    bool hidden { false };
    std::string timescale;
    std::string seed { "7" };
    double report { 0 };
    double pictureCap { 0 };
    double pictureIdle { 0 };
    long pictureIdleFrames { -1 };
    // Megabytes written between refreshes, so that each starts with the caches holding nothing of the
    // last, as in the program, whose frames are 40 ms of other work apart.
    double cold { 0 };
};

// One refresh of the measured stretch: under callgrind, --toggle-collect='*measuredRefresh*' counts
// these alone.
[[gnu::noinline]] void measuredRefresh(const std::function<void()>& step)
{
    step();
}

int usage()
{
    std::fprintf(stderr,
        "usage: bench_app_frames [--frames N] [--warmup N] [--scale S] [--profile NAME] [--hover]\n"
        "                        [--compact] [--hidden] [--timescale X] [--seed N] [--report SECONDS]\n"
        "                        [--picture-cap MB] [--picture-idle SECONDS] [--picture-idle-frames N]\n"
        "                        [--cold MB]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        auto value = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (argument == "--frames")
            options.frames = std::atol(value().c_str());
        else if (argument == "--warmup")
            options.warmup = std::atol(value().c_str());
        else if (argument == "--scale")
            options.scale = std::atof(value().c_str());
        else if (argument == "--profile")
            options.profile = value();
        else if (argument == "--timescale")
            options.timescale = value();
        else if (argument == "--seed")
            options.seed = value();
        else if (argument == "--report")
            options.report = std::atof(value().c_str());
        else if (argument == "--picture-cap")
            options.pictureCap = std::atof(value().c_str());
        else if (argument == "--picture-idle")
            options.pictureIdle = std::atof(value().c_str());
        else if (argument == "--cold")
            options.cold = std::atof(value().c_str());
        else if (argument == "--picture-idle-frames")
            options.pictureIdleFrames = std::atol(value().c_str());
        else if (argument == "--hover")
            options.hover = true;
        else if (argument == "--compact")
            options.compact = true;
        else if (argument == "--hidden")
            options.hidden = true;
        else
            return usage();
    }
    if (options.frames < 1 || !(options.scale > 0))
        return usage();

    const auto state
        = std::filesystem::temp_directory_path() / ("vidar-app-frames-" + std::to_string(getpid()));
    std::filesystem::create_directories(state);
    std::ofstream(state / "profile.json") << R"({"appearance":{},"onboarded":true,"settings":{"compact":)"
                                          << (options.compact ? "true" : "false") << "}}";

    // The heap's thresholds as the program's windows fix them: left to glibc, the first large block
    // freed (a buffer the size of the window) raises the threshold, and the next such buffer comes
    // from the heap, where it reads as 7 MB of growth that the program does not have.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kit::HeapReturn::kDefaultThreshold));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kit::HeapReturn::kDefaultThreshold));

    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine engine(clock);
    kit::AnimationEngine::install(&engine);
    kit::HeadlessInputState input;
    kit::CurrentInput::setSource(&input);
    {
        BenchPlatform platform(queue, options.scale);
        platform.env = { { "VIDAR_STATE_DIR", state.string() }, { "VIDAR_SEED", options.seed } };
        if (!options.profile.empty())
            platform.env["VIDAR_PROFILE"] = options.profile;
        if (!options.timescale.empty())
            platform.env["VIDAR_TIMESCALE"] = options.timescale;
        auto delegate = vidar::AppDelegate::create(platform);
        delegate->applicationDidFinishLaunching();
        kit::Window& window = platform.panel->window();
        auto& panel = static_cast<kit::HeadlessPanel&>(platform.panel->panel());
        kit::LayerCompositor compositor;
        compositor.setBackdrop(kit::Color::fromRGB255(28, 28, 32));
        // The budget's idle time passes in the run's virtual time, as it would on screen.
        compositor.pictureBudget().setClock([&clock] { return clock.now(); });
        auto limits = compositor.pictureBudget().limits();
        if (options.pictureCap > 0)
            limits.capBytes = static_cast<size_t>(options.pictureCap * 1e6);
        if (options.pictureIdle > 0)
            limits.idleSeconds = options.pictureIdle;
        if (options.pictureIdleFrames >= 0)
            limits.idleFrames = static_cast<uint64_t>(options.pictureIdleFrames);
        compositor.pictureBudget().setLimits(limits);

        const double refresh = 1.0 / 60;
        long drawn = 0;
        long long pixels = 0;
        long pictures = 0;
        uint64_t drawnVersion = 0;
        double nextAnimationFrame = 0;
        const std::function<void()> step = [&] {
            clock.advance(refresh);
            queue.advance(0);
            if (platform.link)
                platform.link->fire(clock.now());
            // Animations on the first refresh at or after each multiple of the period asked for, as
            // the desktop's display link paces them.
            const double rate = platform.animationFrameRate;
            if (!(rate > 0 && rate < 1 / refresh) || clock.now() >= nextAnimationFrame - 1e-9) {
                engine.evaluate(clock.now());
                if (rate > 0)
                    nextAnimationFrame = (std::floor(clock.now() * rate + 1e-6) + 1) / rate;
            }
            if (!panel.isVisible())
                return;
            if (panel.onWillDraw)
                panel.onWillDraw();
            const auto& root = panel.rootLayer();
            if (!root || root->treeVersion() == drawnVersion)
                return;
            drawnVersion = root->treeVersion();
            const kit::Rect viewport(root->bounds().origin, window.frame().size);
            const auto& damage = compositor.update(*root, viewport, panel.backingScaleFactor());
            if (damage.empty())
                return;
            ++drawn;
            pictures += static_cast<long>(compositor.picturesDrawnInLastUpdate());
            for (const auto& rect : damage)
                pixels += static_cast<long long>(rect.width) * rect.height;
        };

        for (long i = 0; i < options.warmup; ++i)
            step();
        if (options.hidden)
            panel.orderOut();
        if (options.hover) {
            // The middle of the third card, where bench_vidar_xvfb rests the pointer.
            const kit::Size size = window.frame().size;
            kit::MouseEvent move;
            move.type = kit::MouseEvent::Type::moved;
            move.locationInWindow = { size.width * 0.326, size.height * (1 - 0.52) };
            move.timestamp = clock.now();
            input.setPointerLocation(window.convertPointToScreen(move.locationInWindow));
            panel.deliver(move);
        }
        for (long i = 0; i < 60; ++i)
            step();
        drawn = 0;
        pixels = 0;
        pictures = 0;
        const auto start = std::chrono::steady_clock::now();
        double nextReport = options.report;
        std::vector<unsigned char> evict(static_cast<size_t>(options.cold * 1e6));
        std::chrono::steady_clock::duration evicting {};
        for (long i = 0; i < options.frames; ++i) {
            if (!evict.empty()) {
                const auto before = std::chrono::steady_clock::now();
                for (size_t at = 0; at < evict.size(); at += 64)
                    evict[at] = static_cast<unsigned char>(evict[at] + 1);
                evicting += std::chrono::steady_clock::now() - before;
            }
            measuredRefresh(step);
            const double seconds = static_cast<double>(i + 1) * refresh;
            if (options.report > 0 && seconds >= nextReport) {
                nextReport += options.report;
                const struct mallinfo2 heap = mallinfo2();
                std::printf("%8.0f s  heap %6.1f MB in use of %6.1f MB, mapped %6.1f MB; kept pictures %zu, "
                            "runs %zu, %.1f MB of pixels (budget %.1f MB), %ld pictures drawn so far\n",
                    seconds, static_cast<double>(heap.uordblks) / 1e6, static_cast<double>(heap.arena) / 1e6,
                    static_cast<double>(heap.hblkhd) / 1e6, compositor.keptPictureCount(),
                    compositor.keptSublayerRunCount(), static_cast<double>(compositor.keptBytes()) / 1e6,
                    static_cast<double>(compositor.pictureBudget().bytes()) / 1e6, pictures);
                std::fflush(stdout);
            }
        }
        const double wall
            = std::chrono::duration<double>(std::chrono::steady_clock::now() - start - evicting).count();
        std::printf("%ld refreshes (%.1f s virtual), %ld drawn, %.0f device pixels repainted a drawing, "
                    "%.3f ms a refresh of wall time, kept pictures %zu\n",
            options.frames, static_cast<double>(options.frames) * refresh, drawn,
            drawn ? static_cast<double>(pixels) / static_cast<double>(drawn) : 0.0,
            wall * 1000 / static_cast<double>(options.frames), compositor.keptPictureCount());
        delegate.reset();
    }
    kit::CurrentInput::setSource(nullptr);
    kit::AnimationEngine::install(nullptr);
    core::MainQueue::setMain(nullptr);
    std::error_code ignored;
    std::filesystem::remove_all(state, ignored);
    return 0;
}
