#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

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

// A run of a row's columns that keeps one colour: the pairs [first, end), that is pixels first .. end.
struct FlatRun {
    int first { 0 };
    int end { 0 };
    uint32_t colour { 0 };
};

// The runs of `row`'s columns [from, to) that keep one colour over at least `least` pairs, left to right,
// appended to `runs`. `bits` holds flatPairWords(from, to) words to work in.
void findFlatRuns(
    const uint8_t* row, int from, int to, int least, uint64_t* bits, std::vector<FlatRun>& runs, bool avx2);

// Where each row of a picture keeps one colour over at least kLeastPairs pairs of columns. A kept picture
// does not change once drawn, and it is resampled at every frame its layer breathes: this is worked out
// once, when it is first laid, and kept with it.
struct PictureFlatRuns {
    // Shorter runs land on fewer target pixels than pay for laying them apart (see resampleOver()) at
    // any scale up to 2.
    static constexpr int kLeastPairs = 12;
    // What it was worked out for.
    const uint8_t* data { nullptr };
    int width { 0 }, height { 0 }, stride { 0 };
    // Row y's runs are runs[rowStart[y]] .. runs[rowStart[y + 1] - 1].
    std::vector<uint32_t> rowStart;
    std::vector<FlatRun> runs;
    // The most runs a row has.
    int mostInARow { 0 };

    std::span<const FlatRun> row(int y) const
    {
        return { runs.data() + rowStart[static_cast<size_t>(y)],
            runs.data() + rowStart[static_cast<size_t>(y) + 1] };
    }
};
PictureFlatRuns flatRunsOf(const uint8_t* data, int width, int height, int stride);

// The first run of set bits at or after bit `start` of the `count` bits: [first, end), or false when none
// is left.
bool nextFlatRun(const uint64_t* bits, int count, int start, int& first, int& end);

} // namespace kit::detail
