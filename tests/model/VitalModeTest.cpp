/*
 * Checks that two modes are equal only when kind and energy both match, with each pair compared in
 * both orders.
 */
#include "model/VitalMode.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

using vidar::VitalMode;

TEST(VitalMode, EqualityComparesEnergiesAsNumbers)
{
    // Energies compare as floating-point numbers, so a mode with this energy differs even from an
    // identical one. A bytewise comparison would call them equal.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        VitalMode a, b;
        bool equal;
    };
    // Energy 0 does not turn awake into night: the kind still tells them apart.
    const Case cases[] = {
        { "same energy", VitalMode::awake(0.5), VitalMode::awake(0.5), true },
        { "different energy", VitalMode::awake(0.5), VitalMode::awake(0.6), false },
        { "dozing and dozing", VitalMode::dozing(), VitalMode::dozing(), true },
        { "dozing and night", VitalMode::dozing(), VitalMode::night(), false },
        { "awake and night", VitalMode::awake(0), VitalMode::night(), false },
        { "not a number equals nothing", VitalMode::awake(nan), VitalMode::awake(nan), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
        EXPECT_EQ(c.b == c.a, c.equal);
    }
    EXPECT_EQ(VitalMode::awake(0.7).energy(), 0.7);
    EXPECT_EQ(VitalMode::night().kind(), VitalMode::Kind::night);
}

} // namespace
