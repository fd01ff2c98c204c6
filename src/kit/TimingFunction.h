#pragma once

namespace kit {

// The pace of an animation: a cubic Bézier from (0, 0) to (1, 1) with two control points, mapping
// elapsed time (0...1) to progress.
struct TimingFunction {
    double x1 { 0 };
    double y1 { 0 };
    double x2 { 1 };
    double y2 { 1 };

    bool operator==(const TimingFunction&) const = default;

    static TimingFunction linear() { return { 0, 0, 1, 1 }; }
    static TimingFunction easeIn() { return { 0.42, 0, 1, 1 }; }
    static TimingFunction easeOut() { return { 0, 0, 0.58, 1 }; }
    static TimingFunction easeInEaseOut() { return { 0.42, 0, 0.58, 1 }; }
    // The curve implicit animations use when nothing else is asked for.
    static TimingFunction standard() { return { 0.25, 0.1, 0.25, 1 }; }

    // Progress at time `t`, clamped to 0...1.
    double evaluate(double t) const;
};

} // namespace kit
