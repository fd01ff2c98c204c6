#include "kit/Blur.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

struct Plane {
    int width, height;
    std::vector<uint8_t> data;
    Plane(int w, int h)
        : width(w)
        , height(h)
        , data(static_cast<size_t>(w * h), 0)
    {
    }
    uint8_t& at(int x, int y) { return data[static_cast<size_t>(y * width + x)]; }
    long sum() const
    {
        long total = 0;
        for (auto v : data)
            total += v;
        return total;
    }
};

TEST(Blur, SpreadsLikeAGaussianOfTheGivenSigma)
{
    for (double sigma : { 2.0, 4.5, 8.0 }) {
        SCOPED_TRACE(sigma);
        Plane plane(121, 121);
        // A 9 × 9 opaque block keeps rounding small against the spread.
        for (int y = 56; y <= 64; ++y)
            for (int x = 56; x <= 64; ++x)
                plane.at(x, y) = 255;
        long before = plane.sum();
        kit::blurAlpha(plane.data.data(), plane.width, plane.height, plane.width, sigma);
        // Nothing reaches the edges, so the total is kept (up to per-pass rounding).
        EXPECT_NEAR(static_cast<double>(plane.sum()), static_cast<double>(before), before * 0.03);
        // The spread along a row through the centre: the block's own variance (81 − 1) / 12 plus sigma².
        double total = 0, second = 0;
        for (int x = 0; x < plane.width; ++x) {
            double v = plane.at(x, 60);
            total += v;
            second += v * (x - 60) * (x - 60);
        }
        double variance = second / total;
        EXPECT_NEAR(std::sqrt(variance), std::sqrt(80.0 / 12 + sigma * sigma), 0.35);
        // Symmetric about the centre, peak at the centre.
        EXPECT_EQ(plane.at(60 - 7, 60), plane.at(60 + 7, 60));
        EXPECT_EQ(plane.at(60, 60 - 7), plane.at(60, 60 + 7));
        if (sigma > 4) {
            EXPECT_LT(plane.at(60, 60), 255);
        }
        EXPECT_GE(plane.at(60, 60), plane.at(66, 60));
    }
}

TEST(Blur, RespectsTheStrideAndLeavesPaddingAlone)
{
    const int width = 10, height = 10, stride = 16;
    std::vector<uint8_t> data(static_cast<size_t>(stride * height), 0);
    for (int y = 0; y < height; ++y)
        for (int x = width; x < stride; ++x)
            data[static_cast<size_t>(y * stride + x)] = 77;
    data[static_cast<size_t>(5 * stride + 5)] = 255;
    kit::blurAlpha(data.data(), width, height, stride, 1.5);
    for (int y = 0; y < height; ++y)
        for (int x = width; x < stride; ++x)
            EXPECT_EQ(data[static_cast<size_t>(y * stride + x)], 77);
    EXPECT_GT(data[static_cast<size_t>(5 * stride + 6)], 0);
}

// One box pass with zeros outside, every mean divided and rounded to nearest; the sum over any window
// comes from running totals, for boxes may be far wider than the plane.
std::vector<int> referencePass(const std::vector<int>& in, int radius)
{
    const int count = static_cast<int>(in.size());
    std::vector<long> before(in.size() + 1, 0);
    for (size_t i = 0; i < in.size(); ++i)
        before[i + 1] = before[i] + in[i];
    std::vector<int> out(in.size());
    for (int i = 0; i < count; ++i) {
        const int from = std::max(i - radius, 0);
        const int to = std::min(i + radius + 1, count);
        const long sum = before[static_cast<size_t>(to)] - before[static_cast<size_t>(from)];
        const long w = 2L * radius + 1;
        out[static_cast<size_t>(i)] = static_cast<int>((sum + w / 2) / w);
    }
    return out;
}

// The blur as three box passes along each row and then down each column, every mean divided and
// rounded to nearest: what the fast passes must reproduce bit for bit. `onlyAlong` true runs only the
// passes along the rows, false only those down the columns.
std::vector<uint8_t> referenceBlur(std::vector<uint8_t> data, int width, int height, int stride, double sigma,
    std::optional<bool> onlyAlong = {})
{
    const double ideal = std::sqrt(12 * sigma * sigma / 3 + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    const int upper = lower + 2;
    const int m = static_cast<int>(
        std::lround((12 * sigma * sigma - 3 * lower * lower - 12 * lower - 9) / (-4.0 * lower - 4)));
    int radii[3];
    for (int i = 0; i < 3; ++i)
        radii[i] = ((i < m ? lower : upper) - 1) / 2;
    auto at = [&](int x, int y) -> uint8_t& { return data[static_cast<size_t>(y) * stride + x]; };
    for (int y = 0; y < height && onlyAlong.value_or(true); ++y) {
        std::vector<int> row(static_cast<size_t>(width));
        for (int x = 0; x < width; ++x)
            row[static_cast<size_t>(x)] = at(x, y);
        for (int radius : radii)
            row = referencePass(row, radius);
        for (int x = 0; x < width; ++x)
            at(x, y) = static_cast<uint8_t>(row[static_cast<size_t>(x)]);
    }
    for (int x = 0; x < width && !onlyAlong.value_or(false); ++x) {
        std::vector<int> column(static_cast<size_t>(height));
        for (int y = 0; y < height; ++y)
            column[static_cast<size_t>(y)] = at(x, y);
        for (int radius : radii)
            column = referencePass(column, radius);
        for (int y = 0; y < height; ++y)
            at(x, y) = static_cast<uint8_t>(column[static_cast<size_t>(y)]);
    }
    return data;
}

TEST(Blur, EqualsTheDividedBoxPassesBitForBit)
{
    struct Case {
        int width, height, stride;
        double sigma;
    };
    const Case cases[] = {
        { 37, 23, 37, 1.5 },
        { 64, 48, 72, 3.2 },
        { 90, 70, 96, 7.75 },
        // Boxes wider than the plane, and planes one sample wide or high.
        { 12, 9, 16, 11 },
        { 1, 40, 4, 4 },
        { 40, 1, 40, 4 },
        { 150, 120, 152, 24 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.width) + "x" + std::to_string(c.height) + " sigma " + std::to_string(c.sigma));
        // Opaque blocks, empty space and noise: sums of every size.
        std::vector<uint8_t> data(static_cast<size_t>(c.stride) * static_cast<size_t>(c.height));
        uint32_t seed = 12345;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.stride; ++x) {
                seed = seed * 1664525u + 1013904223u;
                const bool block = (x / 7 + y / 5) % 3 == 0;
                data[static_cast<size_t>(y) * c.stride + x] = x >= c.width ? 77
                    : block                                                ? 255
                            : static_cast<uint8_t>((seed >> 24) & (y % 4 == 0 ? 0xFF : 0x00));
            }
        const auto expected = referenceBlur(data, c.width, c.height, c.stride, c.sigma);
        kit::blurAlpha(data.data(), c.width, c.height, c.stride, c.sigma);
        size_t differing = 0;
        for (size_t i = 0; i < data.size(); ++i)
            differing += data[i] != expected[i];
        EXPECT_EQ(differing, 0u);
    }
}

// Boxes of thousands of samples (a huge sigma) divide their means. An opaque plane about as wide keeps
// the sums large enough for the rounding to show; every row is the same, and so is every column of one
// value, so the expected plane comes from the passes along one row and down one column of each value.
TEST(Blur, BoxesOfThousandsOfSamplesRoundTheirMeansAsWell)
{
    constexpr int kSide = 2200;
    constexpr double kSigma = 2200;
    std::vector<uint8_t> data(static_cast<size_t>(kSide) * kSide, 255);
    kit::blurAlpha(data.data(), kSide, kSide, kSide, kSigma);

    const auto expectedRow = referenceBlur(std::vector<uint8_t>(kSide, 255), kSide, 1, kSide, kSigma, true);
    std::map<uint8_t, std::vector<uint8_t>> columns;
    for (uint8_t value : expectedRow) {
        if (!columns.contains(value))
            columns[value] = referenceBlur(std::vector<uint8_t>(kSide, value), 1, kSide, 1, kSigma, false);
    }
    size_t differing = 0;
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            differing += data[static_cast<size_t>(y) * kSide + x]
                != columns[expectedRow[static_cast<size_t>(x)]][static_cast<size_t>(y)];
    EXPECT_EQ(differing, 0u);
    // Not all rounded away: the test sees the rounding of each mean.
    EXPECT_GT(data[static_cast<size_t>(kSide / 2) * kSide + kSide / 2], 0);
}

TEST(Blur, TinyOrInvalidSigmaChangesNothing)
{
    Plane plane(5, 5);
    plane.at(2, 2) = 200;
    auto before = plane.data;
    kit::blurAlpha(plane.data.data(), 5, 5, 5, 0.1);
    kit::blurAlpha(plane.data.data(), 5, 5, 5, NAN);
    kit::blurAlpha(plane.data.data(), 5, 5, 5, -3);
    EXPECT_EQ(plane.data, before);
}

} // namespace
