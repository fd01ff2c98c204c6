#include "kit/PictureFlatRuns.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <vector>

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

#if defined(__SSE2__)

__attribute__((target("avx2"))) inline uint64_t flatNeighbours8(const uint8_t* p)
{
    // The second load reads one pixel on, which stays within the row.
    const __m256i same = _mm256_cmpeq_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4)));
    return static_cast<uint64_t>(_mm256_movemask_ps(_mm256_castsi256_ps(same)));
}

__attribute__((target("avx2"))) int flatNeighboursAvx2(
    const uint8_t* row, int from, int count, uint64_t* bits)
{
    // A word of 64 columns at a time, then eight at a time.
    const uint8_t* p = row + static_cast<size_t>(from) * 4;
    int i = 0;
    for (; i + 64 <= count; i += 64, p += 256) {
        uint64_t word = 0;
        for (int k = 0; k < 8; ++k)
            word |= flatNeighbours8(p + k * 32) << (k * 8);
        bits[i / 64] = word;
    }
    for (; i + 8 <= count; i += 8, p += 32)
        bits[i / 64] |= flatNeighbours8(p) << (i % 64);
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
#endif

// The words findFlatNeighbours() writes for columns [from, to).
constexpr size_t flatPairWords(int from, int to)
{
    return to - from > 1 ? static_cast<size_t>(to - from - 1 + 63) / 64 : 0;
}

// Where a row keeps one colour: bit c - from of `bits` (64 columns a word, from the first word's lowest
// bit) is set when pixels c and c + 1 are the same, for c in [from, to - 1); the rest of the last word is
// cleared. Reads pixels [from, to) of `row`; `avx2` when the processor runs it.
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

// The first run of set bits at or after bit `start` of the `count` bits: [first, end), or false when none
// is left.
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

// The runs of `row`'s columns [from, to) that keep one colour over at least `least` pairs, left to right,
// appended to `runs`. `bits` holds flatPairWords(from, to) words to work in.
void findFlatRuns(
    const uint8_t* row, int from, int to, int least, uint64_t* bits, std::vector<FlatRun>& runs, bool avx2)
{
    const int count = to - from - 1;
    if (count < least || least < 1)
        return;
    findFlatNeighbours(row, from, to, bits, avx2);
    // Keep bit i only where bits i .. i + least - 1 are all set: each run left then starts where a long
    // enough one does and is least - 1 shorter. Antialiased edges have many short runs, and finding each
    // one costs more than this.
    const size_t words = flatPairWords(from, to);
    for (int covered = 1; covered < least;) {
        const int shift = std::min({ covered, least - covered, 63 });
        for (size_t w = 0; w < words; ++w) {
            const uint64_t next = w + 1 < words ? bits[w + 1] : 0;
            bits[w] &= (bits[w] >> shift) | (next << (64 - shift));
        }
        covered += shift;
    }
    int first = 0, end = 0;
    for (int bit = 0; nextFlatRun(bits, count, bit, first, end); bit = end)
        runs.push_back(
            { .first = from + first, .end = from + end + least - 1, .colour = pixelAt(row, from + first) });
}

} // namespace

PictureFlatRuns flatRunsOf(const uint8_t* data, int width, int height, int stride)
{
    PictureFlatRuns found;
    found.data = data;
    found.width = width;
    found.height = height;
    found.stride = stride;
    const int rows = std::max(height, 0);
    found.rowStart.reserve(static_cast<size_t>(rows) + 1);
    found.rowStart.push_back(0);
#if defined(__SSE2__)
    const bool avx2 = __builtin_cpu_supports("avx2");
#else
    const bool avx2 = false;
#endif
    std::vector<uint64_t> bits(flatPairWords(0, width));
    for (int y = 0; y < rows; ++y) {
        findFlatRuns(data + static_cast<size_t>(y) * static_cast<size_t>(stride), 0, width,
            PictureFlatRuns::kLeastPairs, bits.data(), found.runs, avx2);
        found.rowStart.push_back(static_cast<uint32_t>(found.runs.size()));
    }
    // Where both rows of a pair keep one colour, and it is the same: what a target row blended from them
    // lays as that colour.
    found.pairStart.reserve(static_cast<size_t>(rows));
    found.pairStart.push_back(0);
    for (int y = 0; y + 1 < rows; ++y) {
        const std::span<const FlatRun> upper = found.row(y);
        const std::span<const FlatRun> lower = found.row(y + 1);
        for (size_t i = 0, j = 0; i < upper.size() && j < lower.size();) {
            const int first = std::max(upper[i].first, lower[j].first);
            const int end = std::min(upper[i].end, lower[j].end);
            if (end - first >= PictureFlatRuns::kLeastPairs && upper[i].colour == lower[j].colour)
                found.pairs.push_back({ .first = first, .end = end, .colour = upper[i].colour });
            (upper[i].end < lower[j].end ? i : j) += 1;
        }
        found.pairStart.push_back(static_cast<uint32_t>(found.pairs.size()));
    }
    return found;
}

} // namespace kit::detail
