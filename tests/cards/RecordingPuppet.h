/*
 * Stands in for a real head in tests of views that host one. Some calls are appended, in order, to
 * public vectors; the other setters do nothing, so lookTarget stays empty and isGlancing stays
 * false whatever was asked.
 */
#pragma once

#include "kit/Layer.h"
#include "rig/HeadPuppet.h"

#include <memory>
#include <optional>
#include <vector>

namespace test {

// A head that draws nothing and records what its host asks of it.
class RecordingPuppet final : public vidar::HeadPuppet {
public:
    const std::shared_ptr<kit::Layer>& rootLayer() const override { return m_root; }
    std::optional<kit::Point> lookTarget() const override { return std::nullopt; }
    void setLookTarget(std::optional<kit::Point>) override { }
    bool isGlancing() const override { return false; }
    void set(vidar::VitalMode mode) override { modes.push_back(mode); }
    void set(vidar::Mood) override { }
    void setHeadphones(bool) override { }
    void setNow(std::optional<vidar::AppCategory>) override { }
    // Keeps each call, not just the last value, so a test can also see how often the host asked.
    void setSceneMirrored(bool mirrored) override { mirroredCalls.push_back(mirrored); }
    void nod() override { }
    void react() override { }
    void glance(kit::Point, double) override { }
    void play(vidar::PingGesture gesture) override { played.push_back(gesture); }
    void openEyes(double seconds) override { eyeHolds.push_back(seconds); }
    void advance(double seconds) override { steps.push_back(seconds); }

    std::vector<vidar::VitalMode> modes;
    std::vector<bool> mirroredCalls;
    std::vector<vidar::PingGesture> played;
    std::vector<double> eyeHolds;
    std::vector<double> steps;

private:
    // Made once per puppet, so rootLayer always returns the same layer. The size of 80 by 100
    // gives a card real bounds to place.
    std::shared_ptr<kit::Layer> m_root = [] {
        auto layer = kit::Layer::create();
        layer->setBounds({ 0, 0, 80, 100 });
        return layer;
    }();
};

} // namespace test
