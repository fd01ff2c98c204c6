#pragma once

#include <cstddef>
#include <memory>

namespace vidar {

// Where the mock adapter's chances and delays come from. The running program uses the system's source;
// tests script the draws. Main thread only.
class RandomSource {
public:
    virtual ~RandomSource() = default;
    // One uniform draw in [0, 1).
    virtual double unit() = 0;

    // A uniform draw in [low, high].
    double uniform(double low, double high) { return low + (high - low) * unit(); }
    // One draw that succeeds with the given probability.
    bool chance(double probability) { return unit() < probability; }
    // A uniform index below `count` (which must be at least 1).
    size_t index(size_t count);

    // The system's source, seeded from the operating system.
    static std::unique_ptr<RandomSource> system();
};

} // namespace vidar
