#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "rig/KawaiiRig.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

using vidar::Animate;
using vidar::KawaiiRig;
using vidar::PingGesture;
using vidar::SceneFamily;
using vidar::VitalMode;

// A shelf's worth of heads as they live: five slot looks in the three styles, one at a desk, one
// dozing with headphones, one following the pointer, one waving whenever its wave has ended, one
// sad. Steps of 1/60 s, the onset profile's rate.
void BM_AdvanceFiveRigs(benchmark::State& state)
{
    core::ManualMediaClock clock;
    core::ManualMainQueue queue(clock);
    core::MainQueue::setMain(&queue);
    kit::AnimationEngine animationEngine(clock);
    kit::AnimationEngine::install(&animationEngine);
    const KawaiiRig::Style styles[]
        = { KawaiiRig::Style::kawaii, KawaiiRig::Style::sticker, KawaiiRig::Style::hybrid };
    std::vector<std::shared_ptr<KawaiiRig>> rigs;
    for (int i = 0; i < 5; ++i)
        rigs.push_back(KawaiiRig::create(KawaiiRig::Preset::slot(i), styles[i % 3]));
    rigs[0]->setScene(SceneFamily::deskWork, Animate::no);
    rigs[1]->set(VitalMode::dozing());
    rigs[1]->setHeadphones(true);
    rigs[2]->setLookTarget(kit::Point(70, 80));
    rigs[4]->set(vidar::Mood::down);

    double dt = 1.0 / 60;
    for (auto _ : state) {
        if (!rigs[3]->isGesturing())
            rigs[3]->play(PingGesture::wave);
        for (const auto& rig : rigs)
            rig->advance(dt);
        clock.advance(dt);
        kit::AnimationEngine::shared().evaluate(clock.now());
        queue.drain();
    }
    core::MainQueue::setMain(nullptr);
}
BENCHMARK(BM_AdvanceFiveRigs);

} // namespace
