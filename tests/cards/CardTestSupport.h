#pragma once

#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "kit/Transform3D.h"
#include "rig/HeadPuppet.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace test {

// Virtual time for card tests: the main queue's clock is the media clock, so long presses, delayed
// removals and layer animations all run on it.
class CardTest : public AnimationTimeTest {
protected:
    // Moves virtual time on by `seconds`, running due work, then evaluates a frame of animations.
    void pass(double seconds)
    {
        time.advance(seconds);
        kit::AnimationEngine::shared().evaluate(time.now());
        time.queue.drain();
    }
};

// The breath factor of a card whose own clock reads `t`.
inline double breathAt(double t)
{
    return 1 + std::sin(2 * std::numbers::pi * 0.25 * t) * 0.012;
}

// A head that records what its host asks of it.
class FakePuppet final : public vidar::HeadPuppet {
public:
    FakePuppet()
        : m_root(kit::Layer::create())
    {
        m_root->setName("fake.head");
        m_root->setBounds({ 0, 0, 80, 100 });
    }
    const std::shared_ptr<kit::Layer>& rootLayer() const override { return m_root; }
    std::optional<kit::Point> lookTarget() const override { return std::nullopt; }
    void setLookTarget(std::optional<kit::Point>) override { }
    bool isGlancing() const override { return false; }
    void set(vidar::VitalMode) override { }
    void set(vidar::Mood) override { }
    void setHeadphones(bool) override { }
    void setNow(std::optional<vidar::AppCategory>) override { }
    void setSceneMirrored(bool mirrored) override { mirroredCalls.push_back(mirrored); }
    void nod() override { }
    void react() override { }
    void glance(kit::Point, double) override { }
    void advance(double) override { }

    std::vector<bool> mirroredCalls;

private:
    std::shared_ptr<kit::Layer> m_root;
};

inline ::testing::AssertionResult near(
    const kit::Transform3D& actual, const kit::Transform3D& expected, double tolerance = 1e-9)
{
    const double* a = &actual.m11;
    const double* b = &expected.m11;
    for (int i = 0; i < 16; ++i) {
        if (!(std::abs(a[i] - b[i]) <= tolerance))
            return ::testing::AssertionFailure()
                << "element " << i << ": " << a[i] << " is not within " << tolerance << " of " << b[i];
    }
    return ::testing::AssertionSuccess();
}

// The names of a layer's sublayers, bottom to top.
inline std::vector<std::string> sublayerNames(const kit::Layer& layer)
{
    std::vector<std::string> names;
    for (const auto& sublayer : layer.sublayers())
        names.push_back(sublayer->name());
    return names;
}

inline size_t indexOf(const kit::Layer& parent, const kit::Layer* child)
{
    const auto& sublayers = parent.sublayers();
    for (size_t i = 0; i < sublayers.size(); ++i) {
        if (sublayers[i].get() == child)
            return i;
    }
    return sublayers.size();
}

} // namespace test
