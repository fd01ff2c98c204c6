#include "kit/Blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <numbers>
#include <vector>

namespace kit {

namespace {

// Radii of three box filters whose succession has the variance of a Gaussian of `sigma`: boxes of
// widths wl and wl + 2 mixed so that the variances add up to sigma².
std::array<int, 3> boxRadii(double sigma)
{
    constexpr int passes = 3;
    double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0)
        --lower;
    int upper = lower + 2;
    double mIdeal = (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes)
        / (-4.0 * lower - 4);
    int m = static_cast<int>(std::lround(mIdeal));
    std::array<int, 3> radii {};
    for (int i = 0; i < passes; ++i)
        radii[i] = ((i < m ? lower : upper) - 1) / 2;
    return radii;
}

// The mean of a box of `width` samples, rounded to nearest, as (sum + width / 2) / width computes it:
// by a multiply and a shift instead of a division per sample. With m = ceil(2^32 / width) the product
// overshoots n / width by less than n / 2^32, which stays under 1 / width (so the quotient is exact) for
// every n below 2^32 / width; a sum is at most 255 × width + width / 2, which holds that for boxes of 3
// to 4095 samples (m then fits 32 bits, so a row of means is a row of 32 × 32-bit multiplies).
struct MultipliedMean {
    static constexpr int kMaximumWidth = 4095;
    uint32_t half;
    uint32_t multiplier;
    explicit MultipliedMean(int width)
        : half(static_cast<uint32_t>(width / 2))
        , multiplier(static_cast<uint32_t>(
              ((uint64_t { 1 } << 32) + static_cast<uint64_t>(width) - 1) / static_cast<uint64_t>(width)))
    {
    }
    uint8_t operator()(int sum) const
    {
        return static_cast<uint8_t>(
            (static_cast<uint64_t>(static_cast<uint32_t>(sum) + half) * multiplier) >> 32);
    }
};

// Boxes wider than that divide.
struct DividedMean {
    int half;
    int width;
    explicit DividedMean(int width)
        : half(width / 2)
        , width(width)
    {
    }
    uint8_t operator()(int sum) const { return static_cast<uint8_t>((sum + half) / width); }
};

// Calls `pass` with the mean of boxes of `width` samples.
template <typename Pass> void withMean(int width, Pass&& pass)
{
    if (width <= MultipliedMean::kMaximumWidth)
        pass(MultipliedMean(width));
    else
        pass(DividedMean(width));
}

// One box pass along a row of `count` samples: each output is the mean of the inputs within `radius`
// of it, with zeros outside.
void boxPass(const uint8_t* source, uint8_t* target, int count, int radius)
{
    if (radius <= 0) {
        std::copy(source, source + count, target);
        return;
    }
    withMean(2 * radius + 1, [&](const auto& mean) {
        int sum = 0;
        for (int i = 0; i < std::min(radius, count); ++i)
            sum += source[i];
        for (int i = 0; i < count; ++i) {
            int entering = i + radius;
            int leaving = i - radius - 1;
            if (entering < count)
                sum += source[entering];
            if (leaving >= 0)
                sum -= source[leaving];
            target[i] = mean(sum);
        }
    });
}

// The same pass down every column of a plane at once, a row at a time (a column at a time strides
// through memory): `sums` holds each column's running sum.
void boxPassDown(const uint8_t* source, size_t sourceStride, uint8_t* target, size_t targetStride, int width,
    int height, int radius, std::vector<int>& sums)
{
    if (radius <= 0) {
        for (int y = 0; y < height; ++y)
            std::copy(
                source + y * sourceStride, source + y * sourceStride + width, target + y * targetStride);
        return;
    }
    int* const sum = sums.data();
    std::fill(sum, sum + width, 0);
    for (int y = 0; y < std::min(radius, height); ++y) {
        const uint8_t* row = source + static_cast<size_t>(y) * sourceStride;
        for (int x = 0; x < width; ++x)
            sum[x] += row[x];
    }
    withMean(2 * radius + 1, [&](const auto& mean) {
        for (int y = 0; y < height; ++y) {
            const int entering = y + radius;
            const int leaving = y - radius - 1;
            if (entering < height) {
                const uint8_t* row = source + static_cast<size_t>(entering) * sourceStride;
                for (int x = 0; x < width; ++x)
                    sum[x] += row[x];
            }
            if (leaving >= 0) {
                const uint8_t* row = source + static_cast<size_t>(leaving) * sourceStride;
                for (int x = 0; x < width; ++x)
                    sum[x] -= row[x];
            }
            uint8_t* out = target + static_cast<size_t>(y) * targetStride;
            for (int x = 0; x < width; ++x)
                out[x] = mean(sum[x]);
        }
    });
}

} // namespace

void blurAlpha(uint8_t* data, int width, int height, int stride, double sigma)
{
    if (!data || width <= 0 || height <= 0 || !(sigma > 0.2) || !std::isfinite(sigma))
        return;
    auto radii = boxRadii(sigma);
    std::vector<uint8_t> a(static_cast<size_t>(width)), b(static_cast<size_t>(width));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
        std::copy(row, row + width, a.begin());
        boxPass(a.data(), b.data(), width, radii[0]);
        boxPass(b.data(), a.data(), width, radii[1]);
        boxPass(a.data(), row, width, radii[2]);
    }
    // Down the columns through two planes of the mask's size, and back into it.
    const auto plane = static_cast<size_t>(width) * static_cast<size_t>(height);
    // Every byte of both is written before it is read: left uncleared.
    std::unique_ptr<uint8_t[]> first(new uint8_t[plane]), second(new uint8_t[plane]);
    std::vector<int> sums(static_cast<size_t>(width));
    const auto rowBytes = static_cast<size_t>(width);
    const auto dataStride = static_cast<size_t>(stride);
    boxPassDown(data, dataStride, first.get(), rowBytes, width, height, radii[0], sums);
    boxPassDown(first.get(), rowBytes, second.get(), rowBytes, width, height, radii[1], sums);
    boxPassDown(second.get(), rowBytes, data, dataStride, width, height, radii[2], sums);
}

double blurInkReach(double sigma, double alpha)
{
    alpha = std::clamp(alpha, 0.0, 1.0);
    // The share of the source's coverage below which a pixel rounds back to what lay under it.
    const double unseen = 0.5 / (255 * alpha);
    if (!(sigma > 0) || !std::isfinite(sigma) || !(unseen < 0.5))
        return 0;
    // The Gaussian's tail, erfc(x / √2) / 2, falls with x: halved until it meets `unseen`.
    double lower = 0, upper = 8;
    for (int i = 0; i < 32; ++i) {
        const double middle = (lower + upper) / 2;
        (std::erfc(middle / std::numbers::sqrt2) / 2 > unseen ? lower : upper) = middle;
    }
    // Nearer in (a faint shadow's), three equal boxes reach a little past the Gaussian: their tail
    // is (3 - x)³ / 48 from one deviation out to three.
    const double boxes = 3 - std::cbrt(48 * unseen);
    return std::max(upper, boxes) * sigma;
}

} // namespace kit
