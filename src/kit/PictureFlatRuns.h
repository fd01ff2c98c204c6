#pragma once

#include <cstddef>
#include <cstdint>

namespace kit::detail {

// Where a row of premultiplied ARGB32 pixels keeps one colour: bit c - from of `bits` (64 columns a word,
// from the first word's lowest bit) is set when pixels c and c + 1 are the same, for c in [from, to - 1);
// the rest of the last word is cleared. Where two rows both keep one colour over a run of columns and agree
// at its start, a pixel resampled from a pair of those columns and rows is that colour exactly, whatever
// its weights, so the resampler lays such runs as one colour: a card's flat body, its fully transparent
// margins, a translucent veil. Reads pixels [from, to) of `row`; `avx2` when the processor runs it.
void findFlatNeighbours(const uint8_t* row, int from, int to, uint64_t* bits, bool avx2);

// The words findFlatNeighbours() writes for columns [from, to).
constexpr size_t flatPairWords(int from, int to)
{
    return to - from > 1 ? static_cast<size_t>(to - from - 1 + 63) / 64 : 0;
}

// The first run of set bits at or after bit `start` of the `count` bits: [first, end), or false when none
// is left.
bool nextFlatRun(const uint64_t* bits, int count, int start, int& first, int& end);

} // namespace kit::detail
