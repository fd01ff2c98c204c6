#pragma once

#include "kit/MainQueue.h"

#include <gtest/gtest.h>

namespace test {

// Installs a manual main queue on virtual time for the life of a test.
class VirtualTime {
public:
    VirtualTime() { kit::MainQueue::setMain(&queue); }
    ~VirtualTime() { kit::MainQueue::setMain(nullptr); }
    VirtualTime(const VirtualTime&) = delete;
    VirtualTime& operator=(const VirtualTime&) = delete;

    void advance(double seconds) { queue.advance(seconds); }
    double now() const { return clock.now(); }

    kit::ManualMediaClock clock;
    kit::ManualMainQueue queue { clock };
};

// A fixture base for tests that need the main queue.
class VirtualTimeTest : public ::testing::Test {
protected:
    VirtualTime time;
};

} // namespace test
