#pragma once

namespace vidar {

// A uniform draw from [low, high) from the system's random source. Head rigs and their scenes use
// it for starting phases, so that heads created together do not move in step; nothing about it
// needs to be reproducible. Main thread only.
double rigRandom(double low, double high);

} // namespace vidar
