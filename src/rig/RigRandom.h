#pragma once

#include <functional>

namespace vidar {

// Where a head rig and its scene take their random draws from (starting phases, blink intervals,
// eye movements): a uniform draw from [low, high). Rigs use the system's source unless their host
// gives them another; tests give a fixed one so that a rig's life can be replayed exactly.
using RigRandom = std::function<double(double low, double high)>;

// Draws from one generator seeded from the system's random device; nothing about it is
// reproducible. Main thread only.
RigRandom systemRigRandom();

} // namespace vidar
