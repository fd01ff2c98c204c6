// The shelf that bench_shelf_xvfb puts on screen (six heads in the three styles on friend cards with
// their two shadows, at scale 2), stepped at 24 frames a second and drawn into a back buffer as the
// panel draws it, without a display: what one frame costs the program before anything reaches the X
// server. Counters: device pixels repainted and pictures drawn per frame.

#include "CardRow.h"
#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/Transaction.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using bench::CardRow;
constexpr int kCards = CardRow::count;

void BM_CardShelf24(benchmark::State& state)
{
    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);
    {
        kit::HeadlessWindowHost host(CardRow::size(), 2);
        auto [cards, rigs] = CardRow::build(host.contentView());
        kit::Transaction::flush();
        kit::LayerCompositor compositor(
            state.range(0) ? kit::LayerCompositor::Caching::on : kit::LayerCompositor::Caching::off);
        compositor.setBackdrop(kit::Color::fromRGB255(28, 28, 32));
        const auto& root = host.panel().rootLayer();
        const kit::Rect viewport(root->bounds().origin, host.window().frame().size);
        const double dt = 1.0 / 24;
        auto step = [&] {
            queue.advance(dt);
            for (int i = 0; i < kCards; ++i) {
                cards[i]->advance(dt);
                rigs[i]->advance(dt);
            }
            kit::AnimationEngine::shared().evaluate(clock.now());
            host.window().layoutIfNeeded();
            const auto& damage = compositor.update(*root, viewport, 2);
            int64_t pixels = 0;
            for (const auto& rect : damage)
                pixels += int64_t(rect.width) * rect.height;
            return pixels;
        };
        // A few seconds first, so that what stays the same is kept.
        for (int i = 0; i < 48; ++i)
            step();
        int64_t pixels = 0;
        int64_t pictures = 0;
        for (auto _ : state) {
            pixels += step();
            pictures += static_cast<int64_t>(compositor.picturesDrawnInLastUpdate());
        }
        state.counters["px/frame"]
            = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kAvgIterations);
        state.counters["pictures/frame"]
            = benchmark::Counter(static_cast<double>(pictures), benchmark::Counter::kAvgIterations);
    }
    kit::AnimationEngine::install(nullptr);
    core::MainQueue::setMain(nullptr);
}
BENCHMARK(BM_CardShelf24)->Arg(0)->Arg(1)->ArgNames({ "cached" })->Unit(benchmark::kMicrosecond);

} // namespace
