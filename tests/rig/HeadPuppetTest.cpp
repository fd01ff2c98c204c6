/*
 * Checks what a head gets when it implements just the required methods of the puppet interface.
 * The fake below records the requests that reach it, and the tests drive it through a base-class
 * reference: a gesture must fall back to react(), and the optional requests must leave no trace.
 */
#include "rig/HeadPuppet.h"

#include "kit/Layer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using vidar::Animate;
using vidar::PingGesture;
using vidar::SceneFamily;

// A head that provides only what every puppet must, and records which of those were called.
class MinimalPuppet final : public vidar::HeadPuppet {
public:
    std::vector<std::string> calls;

    const std::shared_ptr<kit::Layer>& rootLayer() const override { return m_root; }
    std::optional<kit::Point> lookTarget() const override { return std::nullopt; }
    void setLookTarget(std::optional<kit::Point>) override { calls.push_back("setLookTarget"); }
    bool isGlancing() const override { return false; }
    void set(vidar::VitalMode) override { calls.push_back("setMode"); }
    void set(vidar::Mood) override { calls.push_back("setMood"); }
    void setHeadphones(bool) override { calls.push_back("setHeadphones"); }
    void setNow(std::optional<vidar::AppCategory>) override { calls.push_back("setNow"); }
    void nod() override { calls.push_back("nod"); }
    void react() override { calls.push_back("react"); }
    void glance(kit::Point, double) override { calls.push_back("glance"); }
    void advance(double) override { calls.push_back("advance"); }

private:
    // Made once with the puppet, since rootLayer() returns a reference that has to outlive the
    // call.
    std::shared_ptr<kit::Layer> m_root { kit::Layer::create() };
};

TEST(HeadPuppet, APuppetWithoutGesturesReactsToEveryGesture)
{
    for (PingGesture gesture : PingGesture::allCases()) {
        SCOPED_TRACE(gesture.rawValue());
        MinimalPuppet puppet;
        vidar::HeadPuppet& head = puppet;
        head.play(gesture);
        // Exactly one entry: the fallback may neither react twice nor reach another override.
        EXPECT_EQ(puppet.calls, std::vector<std::string> { "react" });
    }
}

TEST(HeadPuppet, OptionalRequirementsDoNothingByDefault)
{
    MinimalPuppet puppet;
    vidar::HeadPuppet& head = puppet;
    head.openEyes(2.0);
    head.setScene(SceneFamily::deskWork, Animate::yes);
    head.setScene(std::nullopt, Animate::no);
    head.setSceneMirrored(true);
    EXPECT_TRUE(puppet.calls.empty());
    // A default that drew something would not show up in the recorded calls, so the layer tree is
    // checked as well.
    EXPECT_TRUE(head.rootLayer()->sublayers().empty());
}

} // namespace
