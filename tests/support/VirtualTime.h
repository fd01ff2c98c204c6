#pragma once

#include "core/MainQueue.h"

#include <gtest/gtest.h>

namespace test {

// Installs a manual main queue on virtual time for the life of a test.
class VirtualTime {
public:
    VirtualTime() { core::MainQueue::setMain(&queue); }
    ~VirtualTime() { core::MainQueue::setMain(nullptr); }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    void advance(double seconds) { queue.advance(seconds); }
    double now() const { return clock.now(); }

    core::ManualMediaClock clock;
    core::ManualMainQueue queue { clock };
};

// A fixture base for tests that need the main queue.
class VirtualTimeTest : public ::testing::Test {
protected:
    VirtualTime time;
};

} // namespace test
