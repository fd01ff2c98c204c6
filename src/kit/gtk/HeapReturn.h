#pragma once

#include <cstddef>
#include <cstdint>

namespace kit {

// Gives the C heap's free pages back to the system after a panel lets go of much picture memory at
// once (layers that left the screen, a panel ordered out). Kept pictures are mostly a few hundred
// kilobytes each, too small for malloc to map them apart, so their pages stay in the heap once freed:
// without this, the program's resident memory would stay at the most it ever kept.
//
// The heap's own thresholds are fixed here too (the same for every panel): left to glibc, they
// follow the largest block freed so far, and a heap that never frees a large block hands its top back
// and takes it again at every small frame, faulting its pages in each time.
//
// Owned by a panel; main thread only.
class HeapReturn {
public:
    static constexpr size_t kDefaultThreshold = size_t { 4 } << 20;

    explicit HeapReturn(size_t threshold = kDefaultThreshold);

    // Whether it is time to tell the bytes kept again: at most once a second, so that a trim waits for
    // the releases of one burst of frames to end. `now` is monotonic microseconds.
    bool isDue(int64_t now);
    // The bytes the panel keeps now. Returns whether free pages were given back: when the panel keeps
    // at least the threshold less than the most it kept since the last time.
    bool noteKept(size_t bytes);
    // How many times pages were given back.
    size_t returnCount() const { return m_returns; }

private:
    static constexpr int64_t kLookInterval = 1'000'000;

    size_t m_threshold;
    int64_t m_lastLook { 0 };
    bool m_looked { false };
    size_t m_peak { 0 };
    size_t m_returns { 0 };
};

} // namespace kit
