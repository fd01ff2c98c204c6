#include "kit/Blur.h"

#include <gtest/gtest.h>

#include <cmath>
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
