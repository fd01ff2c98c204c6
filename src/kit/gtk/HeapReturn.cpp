#include "kit/gtk/HeapReturn.h"

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <unistd.h>
#include <utility>

namespace kit {

namespace {

// Resident pages that are neither file-backed nor shared memory, from the kernel's one-line summary
// (cheap enough once a second, unlike the per-mapping table).
size_t residentAnonymousBytes()
{
    FILE* file = std::fopen("/proc/self/statm", "r");
    if (!file)
        return 0;
    unsigned long size = 0, resident = 0, shared = 0;
    const int read = std::fscanf(file, "%lu %lu %lu", &size, &resident, &shared);
    std::fclose(file);
    if (read != 3 || shared > resident)
        return 0;
    return static_cast<size_t>(resident - shared) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

} // namespace

HeapReturn::Heap HeapReturn::processHeap()
{
    return Heap {
        .residentSlack =
            [] {
                const struct mallinfo2 info = mallinfo2();
                const size_t handedOut = info.uordblks + info.hblkhd;
                const size_t resident = residentAnonymousBytes();
                return resident > handedOut ? resident - handedOut : 0;
            },
        // Releases free pages anywhere in the heap, not only at its top.
        .giveBack = [] { malloc_trim(0); },
    };
}

HeapReturn::HeapReturn(size_t threshold, Heap heap)
    : m_threshold(threshold)
    , m_heap(std::move(heap))
{
    // Pictures up to a few megabytes come from the heap, which keeps up to that much free at its top;
    // what lies free below it goes back through look().
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kDefaultThreshold));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kDefaultThreshold));
}

bool HeapReturn::isDue(int64_t now, Pace pace)
{
    if (m_looked && now - m_lastLook < (pace == Pace::drawing ? kLookInterval : kStillLookInterval))
        return false;
    m_looked = true;
    m_lastLook = now;
    return true;
}

bool HeapReturn::look()
{
    const size_t slack = m_heap.residentSlack();
    if (m_hasFloor && slack < m_floor + m_threshold) {
        m_floor = std::min(m_floor, slack);
        m_looksUp = 0;
        return false;
    }
    // The first look trims at once, to set the floor.
    if (m_hasFloor && ++m_looksUp < kStandingLooks)
        return false;
    giveBack();
    return true;
}

void HeapReturn::giveBack()
{
    m_heap.giveBack();
    ++m_returns;
    m_looksUp = 0;
    // What is left right after a trim is what the heap cannot give back now; taken afresh each time, so
    // that memory that is not the heap's and grows (a new thread's stack) does not make every later look
    // trim.
    m_floor = m_heap.residentSlack();
    m_hasFloor = true;
}

} // namespace kit
