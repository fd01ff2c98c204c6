#include "kit/Blur.h"

#include <algorithm>
#include <array>
#include <cmath>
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

// One box pass over `count` samples spaced `step` apart: each output is the mean of the inputs within
// `radius` of it, with zeros outside.
void boxPass(const uint8_t* source, uint8_t* target, int count, int step, int radius)
{
    if (radius <= 0) {
        for (int i = 0; i < count; ++i)
            target[i * step] = source[i * step];
        return;
    }
    int width = 2 * radius + 1;
    int sum = 0;
    for (int i = 0; i < std::min(radius, count); ++i)
        sum += source[i * step];
    for (int i = 0; i < count; ++i) {
        int entering = i + radius;
        int leaving = i - radius - 1;
        if (entering < count)
            sum += source[entering * step];
        if (leaving >= 0)
            sum -= source[leaving * step];
        target[i * step] = static_cast<uint8_t>((sum + width / 2) / width);
    }
}

} // namespace

void blurAlpha(uint8_t* data, int width, int height, int stride, double sigma)
{
    if (!data || width <= 0 || height <= 0 || !(sigma > 0.2) || !std::isfinite(sigma))
        return;
    auto radii = boxRadii(sigma);
    int longest = std::max(width, height);
    std::vector<uint8_t> a(static_cast<size_t>(longest)), b(static_cast<size_t>(longest));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
        std::copy(row, row + width, a.begin());
        boxPass(a.data(), b.data(), width, 1, radii[0]);
        boxPass(b.data(), a.data(), width, 1, radii[1]);
        boxPass(a.data(), row, width, 1, radii[2]);
    }
    for (int x = 0; x < width; ++x) {
        uint8_t* column = data + x;
        for (int y = 0; y < height; ++y)
            a[static_cast<size_t>(y)] = column[static_cast<size_t>(y) * static_cast<size_t>(stride)];
        boxPass(a.data(), b.data(), height, 1, radii[0]);
        boxPass(b.data(), a.data(), height, 1, radii[1]);
        boxPass(a.data(), b.data(), height, 1, radii[2]);
        for (int y = 0; y < height; ++y)
            column[static_cast<size_t>(y) * static_cast<size_t>(stride)] = b[static_cast<size_t>(y)];
    }
}

} // namespace kit
