#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kit {

// Gives the C heap's free pages back to the system. Kept pictures are mostly a few hundred kilobytes
// each, too small for malloc to map them apart, so their pages stay in the heap once freed, and so do
// those of anything else a burst of frames let go of (scratch pixels, a backdrop's blended copy, text
// layouts): without this, the program's resident memory would stay at the most it ever held.
//
// What it watches is the heap's resident slack: the program's resident anonymous memory less what the
// heap hands out. That slack never falls below what the heap cannot give back (stacks, partly used
// pages); when it has stood the threshold above the least seen for a few looks in a row, free pages are
// given back. A trim is not free (the kernel's TLB work, and faults as the next pictures take the pages
// again), and a burst of frames often frees a few megabytes that the next second's pictures take again:
// trimming at such a peak gives back pages only to fault them in at once. A slack that stays up is what
// the heap no longer needs.
//
// The heap's own thresholds are fixed here too (the same for every panel): left to glibc, they
// follow the largest block freed so far, and a heap that never frees a large block hands its top back
// and takes it again at every small frame, faulting its pages in each time.
//
// Owned by a panel; main thread only.
class HeapReturn {
public:
    static constexpr size_t kDefaultThreshold = size_t { 4 } << 20;

    // How the heap is read and trimmed; the default reads this process's heap.
    struct Heap {
        // Resident bytes the heap holds but does not hand out, with whatever else is resident and not
        // the heap's (a constant part the floor absorbs).
        std::function<size_t()> residentSlack;
        std::function<void()> giveBack;
    };
    static Heap processHeap();

    explicit HeapReturn(size_t threshold = kDefaultThreshold, Heap heap = processHeap());

    // How often the heap is looked at: at most once a second while frames are drawn (a trim waits for the
    // releases of one burst of frames to end), once every ten while nothing is (a hidden shelf, a still
    // compact strip: no picture is let go without frames, and a look costs system calls at every wake-up).
    enum class Pace { drawing, still };
    // Whether it is time to look at the heap again. `now` is monotonic microseconds.
    bool isDue(int64_t now, Pace pace = Pace::drawing);
    // Reads the slack; returns whether free pages were given back.
    bool look();
    // Gives free pages back now, as when a panel lets go of its pictures and stops drawing (no look
    // would follow).
    void giveBack();
    // How many times pages were given back.
    size_t returnCount() const { return m_returns; }

private:
    static constexpr int64_t kLookInterval = 1'000'000;
    static constexpr int64_t kStillLookInterval = 10'000'000;
    // Looks in a row that must find the slack up before it is given back: longer than a burst's peak.
    static constexpr int kStandingLooks = 3;

    size_t m_threshold;
    Heap m_heap;
    int64_t m_lastLook { 0 };
    bool m_looked { false };
    bool m_hasFloor { false };
    size_t m_floor { 0 };
    int m_looksUp { 0 };
    size_t m_returns { 0 };
};

} // namespace kit
