// The together card breathing with five heads against five friend cards breathing side by side, both
// stepped at 24 frames a second and drawn into a back buffer at scale 2 as the panel draws them: what a
// room of five adds to a shelf frame compared with the same five friends on their own cards. Counters:
// device pixels repainted and pictures drawn per frame.

#include "cards/CardView.h"
#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/Transaction.h"
#include "kit/View.h"
#include "kit/Window.h"
#include "kit/headless/HeadlessPanel.h"
#include "kit/headless/HeadlessWindowHost.h"
#include "model/Tokens.h"
#include "model/VitalMode.h"
#include "rig/KawaiiRig.h"
#include "together/TogetherCardView.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace vidar;

constexpr int kHeads = 5;
constexpr double kMargin = 32;
constexpr double kGap = 16;

// Steps a scene at 24 frames a second and composites it, reporting pixels and pictures per frame.
void run(benchmark::State& state, kit::Size size,
    const std::function<std::function<void(double)>(kit::View& content)>& build)
{
    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);
    {
        kit::HeadlessWindowHost host(size, 2);
        auto tick = build(host.contentView());
        kit::Transaction::flush();
        kit::LayerCompositor compositor(
            state.range(0) ? kit::LayerCompositor::Caching::on : kit::LayerCompositor::Caching::off);
        compositor.setBackdrop(kit::Color::fromRGB255(28, 28, 32));
        const auto& root = host.panel().rootLayer();
        const kit::Rect viewport(root->bounds().origin, host.window().frame().size);
        const double dt = 1.0 / 24;
        auto step = [&] {
            queue.advance(dt);
            tick(dt);
            kit::AnimationEngine::shared().evaluate(clock.now());
            host.window().layoutIfNeeded();
            const auto& damage = compositor.update(*root, viewport, 2);
            int64_t pixels = 0;
            for (const auto& rect : damage)
                pixels += int64_t(rect.width) * rect.height;
            return pixels;
        };
        // A few seconds first, so that the rise is over and what stays the same is kept.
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

void BM_FiveFriendCards24(benchmark::State& state)
{
    const kit::Size card = Tokens::Card::size;
    const kit::Size size { 2 * kMargin + kHeads * card.width + (kHeads - 1) * kGap,
        2 * kMargin + card.height };
    run(state, size, [card](kit::View& content) -> std::function<void(double)> {
        std::vector<std::shared_ptr<CardView>> cards;
        std::vector<std::shared_ptr<KawaiiRig>> rigs;
        for (int i = 0; i < kHeads; ++i) {
            auto view = CardView::create(i * 0.6);
            view->setFrameOrigin({ kMargin + i * (card.width + kGap), kMargin });
            auto rig = KawaiiRig::create(RigPreset::slot(i), RigStyle::kawaii);
            view->host(*rig);
            content.addSubview(view);
            cards.push_back(view);
            rigs.push_back(rig);
        }
        return [cards, rigs](double dt) {
            for (int i = 0; i < kHeads; ++i) {
                cards[static_cast<size_t>(i)]->advance(dt);
                rigs[static_cast<size_t>(i)]->advance(dt);
            }
        };
    });
}
BENCHMARK(BM_FiveFriendCards24)->Arg(0)->Arg(1)->ArgNames({ "cached" })->Unit(benchmark::kMicrosecond);

void BM_TogetherCardFive24(benchmark::State& state)
{
    const kit::Size size { 2 * kMargin + TogetherCardView::fullWidth(kHeads),
        2 * kMargin + TogetherCardView::height };
    run(state, size, [](kit::View& content) -> std::function<void(double)> {
        auto card = TogetherCardView::create(kHeads, [](int64_t index) -> std::shared_ptr<HeadPuppet> {
            return KawaiiRig::create(RigPreset::slot(index), RigStyle::kawaii);
        });
        card->setFrameOrigin({ kMargin, kMargin });
        content.addSubview(card);
        card->show({ 0, 1, 2, 3, 4 }, false, TogetherCardView::Occupancy { .count = 5, .cap = 5 },
            [](HeadPuppet& head, int64_t) { head.set(VitalMode::awake(1.0)); });
        // The card advances its own heads.
        return [card](double dt) { card->advance(dt); };
    });
}
BENCHMARK(BM_TogetherCardFive24)->Arg(0)->Arg(1)->ArgNames({ "cached" })->Unit(benchmark::kMicrosecond);

} // namespace
