#pragma once

#include "kit/AnimationEngine.h"
#include "kit/Layer.h"
#include "kit/Transaction.h"
#include "support/AnimationTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace test {

// Virtual media time for animation tests: the main queue's clock is the media clock, and frames are
// evaluated by hand at chosen times.
class AnimationTest : public AnimationTimeTest {
protected:
    // Evaluates a frame `seconds` after the test's start, then runs what the main queue has due (the
    // completions of removed animations).
    void frameAt(double seconds)
    {
        time.clock.set(m_start + seconds);
        kit::AnimationEngine::shared().evaluate(time.now());
        time.queue.drain();
    }
    double start() const { return m_start; }

    // A layer that has been shown, so its changes animate implicitly.
    template <typename T = kit::Layer> std::shared_ptr<T> shownLayer()
    {
        auto layer = T::create();
        kit::Transaction::flush();
        return layer;
    }

private:
    double m_start { time.now() };
};

inline ::testing::AssertionResult near(double actual, double expected, double tolerance = 1e-6)
{
    if (std::abs(actual - expected) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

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

inline ::testing::AssertionResult near(
    const kit::Path& actual, const kit::Path& expected, double tolerance = 1e-9)
{
    const auto& a = actual.elements();
    const auto& b = expected.elements();
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << a.size() << " elements, expected " << b.size();
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind)
            return ::testing::AssertionFailure() << "element " << i << " is of another kind";
        for (int k = 0; k < a[i].pointCount(); ++k) {
            if (!(a[i].points[k].distance(b[i].points[k]) <= tolerance))
                return ::testing::AssertionFailure()
                    << "element " << i << " point " << k << " is (" << a[i].points[k].x << ", "
                    << a[i].points[k].y << "), expected (" << b[i].points[k].x << ", " << b[i].points[k].y
                    << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace test
