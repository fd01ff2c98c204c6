#pragma once

#include "mock/RandomSource.h"

#include <gtest/gtest.h>

#include <deque>

namespace test {

// Draws given by the test, in order; running out is a test failure.
class ScriptedRandom final : public vidar::RandomSource {
public:
    double unit() override
    {
        if (draws.empty()) {
            ADD_FAILURE() << "unscripted random draw";
            return 0;
        }
        const double value = draws.front();
        draws.pop_front();
        return value;
    }
    std::deque<double> draws;
};

} // namespace test
