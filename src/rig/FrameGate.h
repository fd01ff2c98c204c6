#pragma once

#include <optional>

namespace vidar {

// Turns irregular display refreshes into whole steps of 1 / targetFPS seconds: time is
// accumulated until a step is due, at most one step leaves per refresh, and a stall of three steps
// or more is delivered as one large step instead of a burst of small ones. A plain value.
struct FrameGate {
    explicit FrameGate(double targetFPS = 0)
        : targetFPS(targetFPS)
    {
    }

    // Feeds the time since the previous refresh; returns the step to advance by, if one is due.
    // A target of 0 (or less) gives no step at all and empties the gate.
    std::optional<double> consume(double delta);

    bool operator==(const FrameGate&) const = default;

    // Steps per second wanted; 0 means none.
    double targetFPS { 0 };
    // Seconds received but not yet handed out as steps.
    double accumulated { 0 };
};

} // namespace vidar
