#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kit::detail {

// A run of a row's columns that keeps one colour: the pairs [first, end), that is pixels first .. end.
struct FlatRun {
    int first { 0 };
    int end { 0 };
    uint32_t colour { 0 };
};

// Where each row of a premultiplied ARGB32 picture keeps one colour over at least kLeastPairs pairs of
// columns. Where two rows both keep one colour over a run of columns, and it is the same one, a pixel
// resampled from a pair of those columns and rows is that colour exactly, whatever its weights: the
// resampler lays such runs as one colour (a card's flat body, its fully transparent margins, a
// translucent veil) instead of blending them. A kept picture does not change once drawn, and it is
// resampled at every frame its layer breathes: this is worked out once, when it is first laid, and kept
// with it.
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
    // Where rows y and y + 1 both keep the same colour: pairs[pairStart[y]] .. pairs[pairStart[y + 1] - 1].
    std::vector<uint32_t> pairStart;
    std::vector<FlatRun> pairs;

    std::span<const FlatRun> row(int y) const { return spanOf(runs, rowStart, y); }
    std::span<const FlatRun> rowPair(int y) const { return spanOf(pairs, pairStart, y); }

private:
    static std::span<const FlatRun> spanOf(
        const std::vector<FlatRun>& all, const std::vector<uint32_t>& start, int y)
    {
        return { all.data() + start[static_cast<size_t>(y)], all.data() + start[static_cast<size_t>(y) + 1] };
    }
};
PictureFlatRuns flatRunsOf(const uint8_t* data, int width, int height, int stride);

} // namespace kit::detail
