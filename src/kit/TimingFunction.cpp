#include "kit/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace kit {

namespace {

double bezier(double a, double b, double t)
{
    // One coordinate of the cubic with end points 0 and 1 and control coordinates a and b.
    double u = 1 - t;
    return 3 * u * u * t * a + 3 * u * t * t * b + t * t * t;
}

double bezierSlope(double a, double b, double t)
{
    double u = 1 - t;
    return 3 * u * u * a + 6 * u * t * (b - a) + 3 * t * t * (1 - b);
}

} // namespace

double TimingFunction::evaluate(double t) const
{
    t = std::clamp(t, 0.0, 1.0);
    if (t == 0 || t == 1)
        return t;
    // Find the curve parameter whose x is t: Newton steps, then bisection when they stall.
    double s = t;
    for (int i = 0; i < 8; ++i) {
        double error = bezier(x1, x2, s) - t;
        if (std::abs(error) < 1e-7)
            return bezier(y1, y2, s);
        double slope = bezierSlope(x1, x2, s);
        if (std::abs(slope) < 1e-6)
            break;
        s = std::clamp(s - error / slope, 0.0, 1.0);
    }
    double lo = 0, hi = 1;
    s = t;
    for (int i = 0; i < 60; ++i) {
        double x = bezier(x1, x2, s);
        if (std::abs(x - t) < 1e-9)
            break;
        if (x < t)
            lo = s;
        else
            hi = s;
        s = (lo + hi) / 2;
    }
    return bezier(y1, y2, s);
}

} // namespace kit
