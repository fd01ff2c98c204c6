#pragma once

#include "kit/AnimationEngine.h"
#include "support/VirtualTime.h"

#include <gtest/gtest.h>

namespace test {

// Virtual time with an animation engine on its clock, installed for the life of a test: layers animate
// on the main queue's clock, and the test evaluates frames by hand (engine.evaluate()).
class AnimationTime : public VirtualTime {
public:
    AnimationTime() { kit::AnimationEngine::install(&engine); }

    kit::AnimationEngine engine { clock };
};

// A fixture base for tests whose layers animate.
class AnimationTimeTest : public ::testing::Test {
protected:
    AnimationTime time;
};

} // namespace test
