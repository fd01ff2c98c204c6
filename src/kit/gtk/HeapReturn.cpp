#include "kit/gtk/HeapReturn.h"

#include <algorithm>
#include <malloc.h>

namespace kit {

HeapReturn::HeapReturn(size_t threshold)
    : m_threshold(threshold)
{
    // Pictures up to a few megabytes come from the heap, which keeps up to that much free at its top;
    // what a panel lets go of beyond that goes back through noteKept().
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kDefaultThreshold));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(kDefaultThreshold));
}

bool HeapReturn::isDue(int64_t now)
{
    if (m_looked && now - m_lastLook < kLookInterval)
        return false;
    m_looked = true;
    m_lastLook = now;
    return true;
}

bool HeapReturn::noteKept(size_t bytes)
{
    m_peak = std::max(m_peak, bytes);
    if (m_peak - bytes < m_threshold)
        return false;
    m_peak = bytes;
    ++m_returns;
    // Releases free pages anywhere in the heap, not only at its top.
    malloc_trim(0);
    return true;
}

} // namespace kit
