#include "kit/PictureFlatRuns.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::detail {

namespace {

uint32_t pixelAt(const uint8_t* row, int c)
{
    uint32_t pixel;
    std::memcpy(&pixel, row + static_cast<size_t>(c) * 4, 4);
    return pixel;
}

} // namespace

#if defined(__SSE2__)
namespace {

__attribute__((target("avx2"))) int flatNeighboursAvx2(
    const uint8_t* row, int from, int count, uint64_t* bits)
{
    // Eight columns a step; the second load reads one pixel on, which stays within the row.
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint8_t* p = row + static_cast<size_t>(from + i) * 4;
        const __m256i same = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4)));
        const auto mask = static_cast<uint64_t>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
        bits[i / 64] |= mask << (i % 64);
    }
    return i;
}

int flatNeighboursSse2(const uint8_t* row, int from, int count, uint64_t* bits)
{
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        const uint8_t* p = row + static_cast<size_t>(from + i) * 4;
        const __m128i same = _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4)));
        const auto mask = static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(same)));
        bits[i / 64] |= mask << (i % 64);
    }
    return i;
}

} // namespace
#endif

void findFlatNeighbours(const uint8_t* row, int from, int to, uint64_t* bits, bool avx2)
{
    const int count = to - from - 1;
    if (count <= 0)
        return;
    std::memset(bits, 0, flatPairWords(from, to) * sizeof(uint64_t));
    int i = 0;
#if defined(__SSE2__)
    i = avx2 ? flatNeighboursAvx2(row, from, count, bits) : flatNeighboursSse2(row, from, count, bits);
#else
    (void)avx2;
#endif
    for (; i < count; ++i)
        if (pixelAt(row, from + i) == pixelAt(row, from + i + 1))
            bits[i / 64] |= uint64_t(1) << (i % 64);
}

bool nextFlatRun(const uint64_t* bits, int count, int start, int& first, int& end)
{
    // The first set bit at or after `start`.
    int i = start;
    while (i < count) {
        const uint64_t word = bits[i / 64] >> (i % 64);
        if (word != 0) {
            i += std::countr_zero(word);
            break;
        }
        i += 64 - i % 64;
    }
    if (i >= count)
        return false;
    first = i;
    // Then the first clear one after it.
    while (i < count) {
        const uint64_t word = ~bits[i / 64] >> (i % 64);
        if (word != 0) {
            i += std::countr_zero(word);
            break;
        }
        i += 64 - i % 64;
    }
    end = std::min(i, count);
    return true;
}

} // namespace kit::detail
