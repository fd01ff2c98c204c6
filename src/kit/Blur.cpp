#include "kit/Blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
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
// every n below 2^32 / width; a sum is at most 255 × width + width / 2, which holds that for boxes under
// 4096 samples. Wider boxes divide.
class BoxMean {
public:
    explicit BoxMean(int width)
        : m_width(width)
        , m_half(width / 2)
        , m_multiplier(width < kMaximumWidth
                  ? ((uint64_t { 1 } << 32) + static_cast<uint64_t>(width) - 1) / static_cast<uint64_t>(width)
                  : 0)
    {
    }
    uint8_t operator()(int sum) const
    {
        const auto n = static_cast<uint64_t>(sum + m_half);
        if (m_multiplier == 0)
            return static_cast<uint8_t>(n / static_cast<uint64_t>(m_width));
        return static_cast<uint8_t>((n * m_multiplier) >> 32);
    }

private:
    static constexpr int kMaximumWidth = 4096;
    int m_width;
    int m_half;
    uint64_t m_multiplier;
};

// One box pass along a row of `count` samples: each output is the mean of the inputs within `radius`
// of it, with zeros outside.
void boxPass(const uint8_t* source, uint8_t* target, int count, int radius)
{
    if (radius <= 0) {
        std::copy(source, source + count, target);
        return;
    }
    const BoxMean mean(2 * radius + 1);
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
    const BoxMean mean(2 * radius + 1);
    std::fill(sums.begin(), sums.begin() + width, 0);
    for (int y = 0; y < std::min(radius, height); ++y) {
        const uint8_t* row = source + static_cast<size_t>(y) * sourceStride;
        for (int x = 0; x < width; ++x)
            sums[static_cast<size_t>(x)] += row[x];
    }
    for (int y = 0; y < height; ++y) {
        const int entering = y + radius;
        const int leaving = y - radius - 1;
        if (entering < height) {
            const uint8_t* row = source + static_cast<size_t>(entering) * sourceStride;
            for (int x = 0; x < width; ++x)
                sums[static_cast<size_t>(x)] += row[x];
        }
        if (leaving >= 0) {
            const uint8_t* row = source + static_cast<size_t>(leaving) * sourceStride;
            for (int x = 0; x < width; ++x)
                sums[static_cast<size_t>(x)] -= row[x];
        }
        uint8_t* out = target + static_cast<size_t>(y) * targetStride;
        for (int x = 0; x < width; ++x)
            out[x] = mean(sums[static_cast<size_t>(x)]);
    }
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
    std::vector<uint8_t> first(plane), second(plane);
    std::vector<int> sums(static_cast<size_t>(width));
    const auto rowBytes = static_cast<size_t>(width);
    const auto dataStride = static_cast<size_t>(stride);
    boxPassDown(data, dataStride, first.data(), rowBytes, width, height, radii[0], sums);
    boxPassDown(first.data(), rowBytes, second.data(), rowBytes, width, height, radii[1], sums);
    boxPassDown(second.data(), rowBytes, data, dataStride, width, height, radii[2], sums);
}

} // namespace kit
