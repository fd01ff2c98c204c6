#include "kit/Snapshot.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"

#include <benchmark/benchmark.h>

namespace {

using vidar::Animate;
using vidar::KawaiiRig;
using vidar::SceneFamily;

KawaiiRig::Style styleAt(int64_t index)
{
    return KawaiiRig::Style::allCases()[static_cast<size_t>(index)];
}

// A busy look: every accessory on, so a build makes the most layers.
KawaiiRig::Preset busyLook()
{
    KawaiiRig::Preset preset = KawaiiRig::Preset::slot(2);
    preset.earring = KawaiiRig::Preset::Earring::hoops;
    preset.blush = KawaiiRig::Preset::Blush::freckles;
    preset.tattoo = KawaiiRig::Preset::Tattoo::teardrop;
    preset.glassesIndex = 0;
    preset.chestIcon = KawaiiRig::Preset::ChestIcon::smile;
    preset.jaw = 2;
    return preset;
}

// Creating a head: every layer of the tree built from a look.
void BM_BuildRig(benchmark::State& state)
{
    KawaiiRig::Style style = styleAt(state.range(0));
    KawaiiRig::Preset preset = busyLook();
    for (auto _ : state) {
        auto rig = KawaiiRig::create(preset, style);
        benchmark::DoNotOptimize(rig->rootLayer().get());
    }
    state.SetLabel(std::string(style.rawValue()));
}
BENCHMARK(BM_BuildRig)->DenseRange(0, 2);

// Restyling a running head with another look.
void BM_ApplyLook(benchmark::State& state)
{
    auto rig = KawaiiRig::create(KawaiiRig::Preset::slot(0), KawaiiRig::Style::hybrid);
    rig->setScene(SceneFamily::deskWork, Animate::no);
    KawaiiRig::Preset looks[] = { busyLook(), KawaiiRig::Preset::slot(4) };
    int i = 0;
    for (auto _ : state) {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        rig->apply(looks[i++ % 2], Animate::no);
    }
}
BENCHMARK(BM_ApplyLook);

// One frame of a head with scene props: scene step and the frame's layer writes.
void BM_AdvanceRig(benchmark::State& state)
{
    auto rig = KawaiiRig::create(busyLook(), KawaiiRig::Style::sticker);
    rig->setScene(SceneFamily::deskWork, Animate::no);
    for (auto _ : state)
        rig->advance(1.0 / 60);
}
BENCHMARK(BM_AdvanceRig);

// Rendering one head at scale 2 (160 x 200 pixels), as a card on a Retina-like display.
void BM_RenderRigAtScale2(benchmark::State& state)
{
    auto rig = KawaiiRig::create(busyLook(), styleAt(state.range(0)));
    rig->setScene(SceneFamily::deskWork, Animate::no);
    rig->advance(0);
    for (auto _ : state) {
        auto image = kit::renderToImage(*rig->rootLayer(), { 80, 100 }, 2);
        benchmark::DoNotOptimize(image);
    }
    state.SetLabel(std::string(styleAt(state.range(0)).rawValue()));
}
BENCHMARK(BM_RenderRigAtScale2)->DenseRange(0, 2);

} // namespace
