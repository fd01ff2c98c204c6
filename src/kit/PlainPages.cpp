#include "kit/PlainPages.h"

#include <algorithm>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

namespace kit {

namespace {

// Whether the `bytes` (a multiple of 64) at `data` all repeat `pattern`; stops at the first 64 bytes
// that do not.
bool holdsOnly(const unsigned char* data, size_t bytes, uint64_t pattern)
{
    for (size_t at = 0; at < bytes; at += 64) {
        uint64_t words[8];
        std::memcpy(words, data + at, sizeof words);
        uint64_t differs = 0;
        for (const uint64_t word : words)
            differs |= word ^ pattern;
        if (differs != 0)
            return false;
    }
    return true;
}

} // namespace

void PlainPages::reset(unsigned char* data, int stride, int height, Release release)
{
    m_data = data;
    m_stride = static_cast<size_t>(std::max(stride, 0));
    m_height = std::max(height, 0);
    m_release = std::move(release);
    m_pageSize = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    m_firstPage = 0;
    m_pageCount = 0;
    if (m_data && m_pageSize >= 64 && m_pageSize % 64 == 0) {
        const auto address = reinterpret_cast<uintptr_t>(m_data);
        m_firstPage = (m_pageSize - address % m_pageSize) % m_pageSize;
        const size_t bytes = m_stride * static_cast<size_t>(m_height);
        m_pageCount = bytes > m_firstPage ? (bytes - m_firstPage) / m_pageSize : 0;
    }
    m_given.assign(m_pageCount, false);
    // Nothing was drawn through this buffer yet: every page is as idle as can be.
    m_idleLooks.assign(m_pageCount, static_cast<uint8_t>(kIdleLooks));
    m_givenCount = 0;
    m_resident.clear();
}

size_t PlainPages::giveBack(uint32_t pixel)
{
    if (!m_release || m_pageCount == 0)
        return 0;
    // The pages given back hold the pixel they were given back with.
    if (pixel != m_pixel)
        restoreAll();
    m_pixel = pixel;
    unsigned char* first = m_data + m_firstPage;
    m_resident.resize(m_pageCount);
    if (mincore(first, m_pageCount * m_pageSize, m_resident.data()) != 0)
        return 0;
    const uint64_t pattern = uint64_t { pixel } << 32 | pixel;
    size_t given = 0;
    size_t runStart = 0;
    size_t runLength = 0;
    auto giveRun = [&] {
        if (runLength < kLeastRun || !m_release) {
            runLength = 0;
            return;
        }
        if (m_release(first + runStart * m_pageSize, runLength * m_pageSize)) {
            for (size_t page = runStart; page < runStart + runLength; ++page)
                m_given[page] = true;
            m_givenCount += runLength;
            given += runLength * m_pageSize;
        } else {
            // Memory that cannot be freed so now will not be later.
            m_release = nullptr;
        }
        runLength = 0;
    };
    for (size_t page = 0; page < m_pageCount; ++page) {
        // One not in memory (given back before, never written, or swapped out) is left alone, and so
        // is one drawn on or read in the last few looks: it is in use (beside a breathing card, under a
        // bubble), and would only be taken again soon.
        if (m_idleLooks[page] < kIdleLooks)
            ++m_idleLooks[page];
        if (!m_given[page] && m_idleLooks[page] >= kIdleLooks && (m_resident[page] & 1)
            && holdsOnly(first + page * m_pageSize, m_pageSize, pattern)) {
            if (runLength == 0)
                runStart = page;
            ++runLength;
        } else {
            giveRun();
        }
    }
    giveRun();
    return given;
}

void PlainPages::restorePage(size_t page)
{
    if (page >= m_pageCount || !m_given[page])
        return;
    // A freed page reads as zero: one given back as transparent holds its pixels already, and writing
    // them would only take its memory again.
    if (m_pixel != 0) {
        auto* words = reinterpret_cast<uint32_t*>(m_data + m_firstPage + page * m_pageSize);
        std::fill(words, words + m_pageSize / 4, m_pixel);
    }
    m_given[page] = false;
    --m_givenCount;
}

void PlainPages::restore(const DeviceRect& rect)
{
    // A buffer smaller than a page has nothing to give back.
    if (m_pageCount == 0 || (!m_release && m_givenCount == 0) || rect.isEmpty())
        return;
    const size_t width = m_stride / 4;
    const size_t x0 = static_cast<size_t>(std::clamp(rect.x, 0, static_cast<int>(width)));
    const size_t x1 = static_cast<size_t>(std::clamp(rect.x + rect.width, 0, static_cast<int>(width)));
    const int y0 = std::clamp(rect.y, 0, m_height);
    const int y1 = std::clamp(rect.y + rect.height, 0, m_height);
    if (x0 >= x1)
        return;
    for (int y = y0; y < y1; ++y) {
        const size_t row = static_cast<size_t>(y) * m_stride;
        const size_t first = row + x0 * 4;
        const size_t last = row + x1 * 4 - 1;
        // Bytes before the first whole page, or past the last, are never given back.
        if (last < m_firstPage)
            continue;
        const size_t from = first < m_firstPage ? 0 : (first - m_firstPage) / m_pageSize;
        const size_t to = std::min((last - m_firstPage) / m_pageSize, m_pageCount - 1);
        for (size_t page = from; page <= to; ++page) {
            m_idleLooks[page] = 0;
            restorePage(page);
        }
    }
}

void PlainPages::restoreAll()
{
    for (size_t page = 0; page < m_pageCount && m_givenCount > 0; ++page)
        restorePage(page);
}

} // namespace kit
