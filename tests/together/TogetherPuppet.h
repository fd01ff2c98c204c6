/*
 * Records what calling code does to a head puppet, so that a test can drive that code and read the
 * result from public fields. Setters store their argument, react() counts its calls, and a few
 * overrides drop what they get. The vectors keep calls in order, while the optionals hold the
 * latest value alone.
 */
#pragma once

#include "kit/Layer.h"
#include "rig/HeadPuppet.h"

#include <memory>
#include <optional>
#include <vector>

namespace test {

// A head that draws nothing and records how the together card dresses, places and moves it.
class TogetherPuppet final : public vidar::HeadPuppet {
public:
    const std::shared_ptr<kit::Layer>& rootLayer() const override { return m_root; }
    std::optional<kit::Point> lookTarget() const override { return std::nullopt; }
    void setLookTarget(std::optional<kit::Point>) override { }
    bool isGlancing() const override { return false; }
    void set(vidar::VitalMode mode) override { modes.push_back(mode); }
    void set(vidar::Mood) override { }
    void setHeadphones(bool on) override { headphones = on; }
    void setNow(std::optional<vidar::AppCategory> category) override { now = category; }
    void setScene(std::optional<vidar::SceneFamily> family, vidar::Animate) override { scene = family; }
    void setSceneMirrored(bool value) override { mirrored = value; }
    void nod() override { }
    void react() override { ++reactions; }
    void glance(kit::Point, double) override { }
    void play(vidar::PingGesture gesture) override { played.push_back(gesture); }
    void openEyes(double seconds) override { eyeHolds.push_back(seconds); }
    void advance(double seconds) override { steps.push_back(seconds); }

    std::vector<vidar::VitalMode> modes;
    // Empty until the first call, so a test can tell a head that was told false from one that was
    // told nothing.
    std::optional<bool> headphones;
    std::optional<vidar::AppCategory> now;
    std::optional<vidar::SceneFamily> scene;
    std::optional<bool> mirrored;
    int reactions { 0 };
    std::vector<vidar::PingGesture> played;
    std::vector<double> eyeHolds;
    std::vector<double> steps;

private:
    // Built once per puppet with a fixed size of 80 by 100, so code that places or scales the head
    // has real bounds to work from.
    std::shared_ptr<kit::Layer> m_root = [] {
        auto layer = kit::Layer::create();
        layer->setBounds({ 0, 0, 80, 100 });
        return layer;
    }();
};

} // namespace test
