#include "cards/TimeBadge.h"
#include "core/MainQueue.h"
#include "core/Uuid.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/ScrollView.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/HistoryLog.h"
#include "model/OwnerAppearance.h"
#include "panels/HistoryPanelView.h"
#include "shelf/ShelfSceneView.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using vidar::HistoryEntry;
using Kind = vidar::HistoryEntry::Kind;

// The full five-card shelf at scale 2 in a headless window, its frames brought to the window's back
// buffer as the panel on screen does (the tick of the scene, its cards and heads, the layer
// animations, then the compositor keeping pictures and repainting only what changed), with a history
// of 80 read entries of the five friends over the last two days.
class Stage {
public:
    Stage()
    {
        core::MainQueue::setMain(&m_queue);
        kit::AnimationEngine::install(&m_engine);
        const vidar::Date now = vidar::systemDate();
        auto history = vidar::HistoryLog::create(std::nullopt, now);
        const std::string names[] = { "Аня", "Крис", "Мия", "Лев", "Тэо" };
        for (int i = 0; i < 80; ++i) {
            history->append(HistoryEntry {
                .id = core::randomUuid(),
                .ts = now - 1800.0 * i,
                .friendIndex = i % 5,
                .name = names[i % 5],
                .mine = i % 3 == 0,
                .readAt = now,
                .kind = i % 2 ? Kind::bubble("как дела? 🙂") : Kind::gesture("👋", "привет"),
            });
        }
        scene = vidar::ShelfSceneView::create(
            5, { .history = history, .owner = { .name = "Вика", .handle = "vika", .onboarded = true } });
        host = std::make_unique<kit::HeadlessWindowHost>(scene->frame().size, 2);
        host->contentView().addSubview(scene);
        kit::Transaction::flush();
        m_tickables = scene->tickables();
    }
    ~Stage()
    {
        host.reset();
        scene.reset();
        core::MainQueue::setMain(nullptr);
    }

    // One frame: the clock's step, then the window's back buffer brought up to date.
    void frame()
    {
        const double dt = 1.0 / 60;
        m_queue.advance(dt);
        for (const auto& tickable : m_tickables)
            tickable->advance(dt);
        kit::AnimationEngine::shared().evaluate(m_clock.now());
        host->window().layoutIfNeeded();
        const auto& root = *host->panel().rootLayer();
        const auto& damage
            = compositor.update(root, { root.bounds().origin, host->window().frame().size }, 2);
        benchmark::DoNotOptimize(damage.data());
    }
    void frames(int count)
    {
        for (int i = 0; i < count; ++i)
            frame();
    }

    std::shared_ptr<vidar::ShelfSceneView> scene;
    std::unique_ptr<kit::HeadlessWindowHost> host;
    kit::LayerCompositor compositor;

private:
    core::ManualMediaClock m_clock;
    core::ManualMainQueue m_queue { m_clock };
    kit::AnimationEngine m_engine { m_clock };
    std::vector<std::shared_ptr<vidar::Tickable>> m_tickables;
};

// A shelf frame with no popover open: what the two below are measured beside.
void BM_ShelfFrameWithoutPanel(benchmark::State& state)
{
    Stage stage;
    stage.frames(30);
    for (auto _ : state)
        stage.frame();
}
BENCHMARK(BM_ShelfFrameWithoutPanel)->Unit(benchmark::kMicrosecond);

// Opening the history with its 80 rows, until its first frame is in the back buffer: the console's
// click (the rows built, the panel shown) and that frame.
void BM_HistoryOpenToFirstFrame(benchmark::State& state)
{
    Stage stage;
    stage.frames(30);
    for (auto _ : state) {
        stage.scene->openHistory();
        stage.frame();
        state.PauseTiming();
        stage.scene->closeHistory();
        stage.frames(20);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_HistoryOpenToFirstFrame)->Unit(benchmark::kMillisecond);

// A shelf frame while the open history does not change: the panel should add nothing.
void BM_ShelfFrameWithOpenHistory(benchmark::State& state)
{
    Stage stage;
    stage.scene->openHistory();
    stage.frames(120);
    for (auto _ : state)
        stage.frame();
}
BENCHMARK(BM_ShelfFrameWithOpenHistory)->Unit(benchmark::kMicrosecond);

// One frame of the open history scrolled by a wheel notch, down and up in turn.
void BM_HistoryScrolledFrame(benchmark::State& state)
{
    Stage stage;
    stage.scene->openHistory();
    stage.frames(120);
    auto& scroll = *stage.scene->panels().historyPanel->scroll();
    const kit::Point centre = scroll.convertPointToView(scroll.bounds().center(), nullptr);
    double notch = -1;
    for (auto _ : state) {
        stage.host->scrollWheel(centre, notch);
        stage.frame();
        notch = -notch;
    }
}
BENCHMARK(BM_HistoryScrolledFrame)->Unit(benchmark::kMicrosecond);

} // namespace
