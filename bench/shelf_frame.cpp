#include "cards/TimeBadge.h"
#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/OwnerAppearance.h"
#include "shelf/ShelfSceneView.h"

#include <benchmark/benchmark.h>

namespace {

// One frame of the full five-card shelf at scale 2 (1984 x 840 pixels): the frame clock's tick of
// the scene, its cards and heads, the layer animations, and then nothing (0), a render of the whole
// window drawn afresh (1), or the window's back buffer brought up to date as the panel on screen does,
// keeping pictures and repainting only what changed (2).
void BM_ShelfFrame(benchmark::State& state)
{
    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);
    {
        auto scene = vidar::ShelfSceneView::create(
            5, { .owner = { .name = "Вика", .handle = "vika", .onboarded = true } });
        kit::HeadlessWindowHost host(scene->frame().size, 2);
        host.contentView().addSubview(scene);
        kit::Transaction::flush();
        const auto tickables = scene->tickables();
        const double dt = 1.0 / 60;
        const int64_t render = state.range(0);
        kit::LayerCompositor compositor;
        const auto& root = host.panel().rootLayer();
        const kit::Rect viewport(root->bounds().origin, host.window().frame().size);
        for (auto _ : state) {
            queue.advance(dt);
            for (const auto& tickable : tickables)
                tickable->advance(dt);
            kit::AnimationEngine::shared().evaluate(clock.now());
            if (render == 1) {
                auto image = host.render();
                benchmark::DoNotOptimize(image);
            } else if (render == 2) {
                host.window().layoutIfNeeded();
                const auto& damage = compositor.update(*root, viewport, 2);
                benchmark::DoNotOptimize(damage.data());
            }
        }
    }
    core::MainQueue::setMain(nullptr);
}
BENCHMARK(BM_ShelfFrame)->Arg(0)->Arg(1)->Arg(2)->ArgNames({ "render" })->Unit(benchmark::kMicrosecond);

} // namespace
