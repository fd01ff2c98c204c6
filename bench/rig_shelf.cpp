/*
 * Times how long the layer compositor takes to bring a shelf of six heads up to date after a
 * change. Two kinds of change are compared, one moving every head and one altering a single
 * outline, each with the compositor's caching on and off. All four benchmarks go through
 * runFrames, which builds a fresh shelf, runs a few untimed frames and then times change and
 * update together. Motion comes from a phase and a frame number, not from the clock, which stands
 * still.
 */
#include "core/MainQueue.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "rig/KawaiiRig.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace {

using kit::Color;
using kit::LayerCompositor;
using kit::Transform3D;
using vidar::KawaiiRig;

constexpr kit::Size kShelf { 1056, 420 };
constexpr double kScale = 2;

// Searches depth first, a layer before its sublayers, and returns the first match or nullptr. The
// tree keeps ownership of the result.
kit::Layer* findNamed(kit::Layer& layer, const std::string& name)
{
    if (layer.name() == name)
        return &layer;
    for (const auto& sublayer : layer.sublayers()) {
        if (auto* found = findNamed(*sublayer, name))
            return found;
    }
    return nullptr;
}

// A shelf as the program shows it: six heads in the three drawing styles, each on a card with a soft
// ambient shadow and a tight key shadow, the body of the card clipping the head. 2112 x 840 pixels.
struct Shelf {
    core::ManualMediaClock clock;
    // Declared after clock because its initialiser uses it.
    core::ManualMainQueue queue { clock };
    std::shared_ptr<kit::Layer> root;
    std::vector<std::shared_ptr<KawaiiRig>> rigs;
    // Borrowed from the rigs' layer trees. heads[i] and bodies[i] belong to rigs[i], which keeps
    // them alive.
    std::vector<kit::Layer*> heads;
    std::vector<kit::Layer*> bodies;
    double phase { 0 };

    Shelf()
    {
        core::MainQueue::setMain(&queue);
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        root = kit::Layer::create();
        root->setAnchorPoint({ 0, 0 });
        root->setBounds({ 0, 0, kShelf.width, kShelf.height });
        const KawaiiRig::Style styles[]
            = { KawaiiRig::Style::kawaii, KawaiiRig::Style::sticker, KawaiiRig::Style::hybrid };
        for (int i = 0; i < 6; ++i) {
            auto card = kit::Layer::create();
            // Cards are 18 apart. The sixth starts at 12 + 5 * 174 = 882 and ends at 1038, inside
            // the shelf's width of 1056.
            card->setFrame({ 12 + i * 174.0, 60, 156, 200 });
            auto roundedCard = kit::Path::roundedRect({ 0, 0, 156, 200 }, 24, kit::CornerCurve::continuous);
            // The wide shadow goes in first, then the tight one, and the body last, so it covers
            // both.
            for (auto [radius, opacity, offset] :
                { std::tuple { 18.0, 0.22, -8.0 }, std::tuple { 3.0, 0.3, -2.0 } }) {
                auto shadow = kit::ShapeLayer::create();
                shadow->setPath(roundedCard);
                shadow->setFillColor(Color::fromHex(0x2A2A36));
                shadow->setShadowColor(Color::black());
                shadow->setShadowOpacity(opacity);
                shadow->setShadowRadius(radius);
                shadow->setShadowOffset({ 0, offset });
                card->addSublayer(shadow);
            }
            auto body = kit::Layer::create();
            body->setFrame({ 0, 0, 156, 200 });
            body->setBackgroundColor(Color::fromHex(0x2E2E3C));
            body->setCornerRadius(24);
            body->setCornerCurve(kit::CornerCurve::continuous);
            // Clips the head to the rounded corners. The shadows are siblings of the body, not
            // children, so this does not cut them off.
            body->setMasksToBounds(true);
            card->addSublayer(body);

            // Looks repeat after five and styles after three, so the sixth head has the first
            // one's look but in hybrid instead of kawaii.
            auto rig = KawaiiRig::create(KawaiiRig::Preset::slot(i % 5), styles[i % 3]);
            rig->advance(0);
            rig->rootLayer()->setFrame({ 18, 30, 120, 150 });
            body->addSublayer(rig->rootLayer());
            heads.push_back(findNamed(*rig->rootLayer(), "head"));
            bodies.push_back(findNamed(*rig->rootLayer(), "body"));
            rigs.push_back(rig);
            root->addSublayer(card);
        }
        // The first eyelid half closed, so that changing its outline shows.
        if (auto* lid = findNamed(*rigs[0]->rootLayer(), "lidL"))
            lid->setTransform(Transform3D::makeScale(1, 0.6, 1));
    }
    // Runs before the members are destroyed, so the main queue is unset while queue still exists.
    ~Shelf() { core::MainQueue::setMain(nullptr); }

    // Every head breathes: its head and body groups move and scale a little.
    void breathe()
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        // One breath takes 3.6 * 24 = 86.4 calls.
        phase += 2 * std::numbers::pi / (3.6 * 24);
        for (size_t i = 0; i < heads.size(); ++i) {
            // Each head is one radian ahead of the one before, so they do not move in step.
            double breath = std::sin(phase + i);
            heads[i]->setTransform(Transform3D::makeTranslation(0, 1.3 * breath, 0));
            // The body widens as it flattens: at breath 1 it is scaled by 1.012 across and 0.982
            // down.
            bodies[i]->setTransform(Transform3D::makeScale(1 + 0.012 * breath, 1 - 0.018 * breath, 1));
        }
    }

    // One eyelid of one head changes its outline.
    void blink(int frame)
    {
        kit::Transaction transaction;
        kit::Transaction::setDisableActions(true);
        // The cast is unchecked and relies on the layer named lidL being a ShapeLayer.
        auto* lid = static_cast<kit::ShapeLayer*>(findNamed(*rigs[0]->rootLayer(), "lidL"));
        const auto& bounds = lid->bounds();
        // Even frames use the full width and odd ones take 0.8 off each side, so callers must pass
        // consecutive numbers for the outline to change every time.
        double inset = frame % 2 == 0 ? 0 : 0.8;
        lid->setPath(kit::Path::ellipse(bounds.insetBy(inset, 0)));
    }
};

void runFrames(benchmark::State& state, LayerCompositor::Caching caching, bool breathing)
{
    Shelf shelf;
    LayerCompositor compositor(caching);
    const kit::Rect viewport { {}, kShelf };
    // Let the compositor settle as it would on screen, with the same kind of change every frame.
    int frame = 0;
    // frame lives on after this loop: the last untimed blink is 5 and the first timed one 6, which
    // keeps the alternation unbroken.
    for (; frame < 6; ++frame) {
        breathing ? shelf.breathe() : shelf.blink(frame);
        compositor.update(*shelf.root, viewport, kScale);
    }
    for (auto _ : state) {
        // The change is timed too, so cached and uncached runs carry the same extra cost.
        breathing ? shelf.breathe() : shelf.blink(frame++);
        benchmark::DoNotOptimize(compositor.update(*shelf.root, viewport, kScale));
    }
}

void BM_ShelfBreathingUncached(benchmark::State& state)
{
    runFrames(state, LayerCompositor::Caching::off, true);
}
void BM_ShelfBreathingCached(benchmark::State& state)
{
    runFrames(state, LayerCompositor::Caching::on, true);
}
void BM_ShelfBlinkUncached(benchmark::State& state)
{
    runFrames(state, LayerCompositor::Caching::off, false);
}
void BM_ShelfBlinkCached(benchmark::State& state)
{
    runFrames(state, LayerCompositor::Caching::on, false);
}
BENCHMARK(BM_ShelfBreathingUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShelfBreathingCached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShelfBlinkUncached)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShelfBlinkCached)->Unit(benchmark::kMillisecond);

} // namespace
