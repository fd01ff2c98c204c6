#include "core/MainQueue.h"
#include "kit/Animation.h"
#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// 500 layers in 25 groups of 20 under one root, as a full shelf of heads is built.
struct Scene {
    std::shared_ptr<kit::Layer> root = kit::Layer::create();
    std::vector<std::shared_ptr<kit::Layer>> layers;

    Scene()
    {
        for (int g = 0; g < 25; ++g) {
            auto group = kit::Layer::create();
            group->setBounds({ 0, 0, 80, 100 });
            group->setPosition({ 80.0 + (g % 5) * 150, 80.0 + (g / 5) * 110 });
            root->addSublayer(group);
            for (int i = 0; i < 20; ++i) {
                auto layer = kit::Layer::create();
                layer->setBounds({ 0, 0, 20, 20 });
                layer->setPosition({ 10.0 + (i % 5) * 14, 10.0 + (i / 5) * 22 });
                layer->setTransform(kit::Transform3D::makeRotation(0.1 * (i % 7), 0, 0, 1));
                group->addSublayer(layer);
                layers.push_back(layer);
            }
        }
    }
};

// One frame of the engine with 500 layers each running three animations that stay active: a basic
// opacity fade, a keyframe bounce of "position.y" and a spring of "transform.scale" (composed with the
// layer's own turn), evaluated at a new time every frame as a 60 Hz display link would.
void BM_Evaluate500LayersThreeAnimationsEach(benchmark::State& state)
{
    core::ManualMediaClock clock;
    core::ManualMainQueue queue(clock);
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);
    Scene scene;
    // Long enough that no run ends while the benchmark cycles through it.
    const double runLength = 10;
    for (size_t n = 0; n < scene.layers.size(); ++n) {
        auto& layer = *scene.layers[n];
        kit::BasicAnimation fade("opacity", 0.0, 1.0, runLength);
        fade.timingFunction = kit::TimingFunction::easeInEaseOut();
        layer.addAnimation(fade, "fade");
        kit::KeyframeAnimation bounce("position.y", { 10.0, 40.0, 10.0 }, { 0, 0.5, 1 }, runLength);
        bounce.timingFunctions = { kit::TimingFunction::easeOut(), kit::TimingFunction::easeIn() };
        layer.addAnimation(bounce, "bounce");
        // Hardly damped, so it is still swinging whenever the frame is taken.
        kit::SpringAnimation pop("transform.scale", 0.5, 1.0, 1e-4, 300);
        pop.duration = runLength;
        layer.addAnimation(pop, "pop");
    }
    double start = clock.now();
    int64_t frame = 0;
    for (auto _ : state) {
        clock.set(start + std::fmod(static_cast<double>(++frame) / 60.0, runLength - 0.5));
        kit::AnimationEngine::shared().evaluate(clock.now());
        benchmark::DoNotOptimize(scene.layers.front()->presentedOpacity());
    }
    if (kit::AnimationEngine::shared().animatingLayerCount() != scene.layers.size())
        state.SkipWithError("layers left the engine early");
    state.counters["layers"] = static_cast<double>(scene.layers.size());
    for (auto& layer : scene.layers)
        layer->removeAllAnimations();
    kit::AnimationEngine::shared().evaluate(clock.now());
    queue.drain();
    core::MainQueue::setMain(nullptr);
}
BENCHMARK(BM_Evaluate500LayersThreeAnimationsEach)->Unit(benchmark::kMicrosecond);

// What a rig's per-frame writes cost now that every setter asks whether to animate: 500 position and
// transform changes inside one transaction with actions disabled.
void BM_500ChangesWithActionsDisabled(benchmark::State& state)
{
    core::ManualMediaClock clock;
    core::ManualMainQueue queue(clock);
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);
    Scene scene;
    kit::Transaction::flush();
    double phase = 0;
    for (auto _ : state) {
        phase += 0.01;
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        for (size_t n = 0; n < scene.layers.size(); ++n) {
            auto& layer = *scene.layers[n];
            layer.setPosition({ 10.0 + std::sin(phase + n), 10.0 });
            layer.setTransform(kit::Transform3D::makeRotation(phase, 0, 0, 1));
        }
    }
    if (scene.layers.front()->hasAnimations())
        state.SkipWithError("a change animated");
    core::MainQueue::setMain(nullptr);
}
BENCHMARK(BM_500ChangesWithActionsDisabled)->Unit(benchmark::kMicrosecond);

} // namespace
