#pragma once

#include "kit/Image.h"
#include "kit/Layer.h"
#include "kit/LayerCompositor.h"
#include "kit/Snapshot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>

namespace test {

// How far a picture drawn from kept layer pictures lies from one drawn afresh. A difference of up to
// `kChannelTolerance` in every channel is rounding; beyond it, a pixel is an edge pixel that filtering
// moved when the reference itself changes that much within two pixels of it (a kept picture resampled
// at a new place, or stretched a little, moves an edge by a pixel or two).
struct PictureDifference {
    static constexpr int kChannelTolerance = 2;
    int pixels { 0 };
    // Pixels beyond the tolerance, and those of them that lie on no edge of the reference.
    int beyondTolerance { 0 };
    int offEdges { 0 };
    int largest { 0 };
};

inline int channel(uint32_t pixel, int index)
{
    return static_cast<int>((pixel >> (8 * index)) & 0xFF);
}

inline PictureDifference compare(const kit::Image& reference, const kit::Image& candidate)
{
    PictureDifference result;
    EXPECT_EQ(reference.width(), candidate.width());
    EXPECT_EQ(reference.height(), candidate.height());
    if (reference.width() != candidate.width() || reference.height() != candidate.height())
        return result;
    const int width = reference.width();
    const int height = reference.height();
    const uint32_t* want = reference.pixels();
    const uint32_t* got = candidate.pixels();
    result.pixels = width * height;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            uint32_t a = want[y * width + x];
            uint32_t b = got[y * width + x];
            if (a == b)
                continue;
            int difference = 0;
            for (int c = 0; c < 4; ++c)
                difference = std::max(difference, std::abs(channel(a, c) - channel(b, c)));
            if (difference <= PictureDifference::kChannelTolerance)
                continue;
            ++result.beyondTolerance;
            result.largest = std::max(result.largest, difference);
            int range = 0;
            for (int c = 0; c < 4; ++c) {
                int low = 255, high = 0;
                for (int j = std::max(0, y - 2); j <= std::min(height - 1, y + 2); ++j) {
                    for (int i = std::max(0, x - 2); i <= std::min(width - 1, x + 2); ++i) {
                        int v = channel(want[j * width + i], c);
                        low = std::min(low, v);
                        high = std::max(high, v);
                    }
                }
                range = std::max(range, high - low);
            }
            if (range + PictureDifference::kChannelTolerance < difference)
                ++result.offEdges;
        }
    }
    return result;
}

// Asserts that the compositor's picture matches renderToImage() of the same tree: within the channel
// tolerance everywhere but on a small share of edge pixels.
inline void expectSamePicture(const kit::Image& reference, const kit::Image& candidate,
    const std::string& what, double edgeShare = 0.02)
{
    auto difference = compare(reference, candidate);
    SCOPED_TRACE(what);
    if (difference.offEdges > difference.pixels / 10000
        || difference.beyondTolerance > difference.pixels * edgeShare) {
        // Both pictures go beside the test output, to be looked at.
        std::filesystem::path directory = VIDAR_TEST_OUTPUT;
        std::error_code error;
        std::filesystem::create_directories(directory, error);
        (void)kit::writePNG(reference, directory / "compositor-reference.png");
        (void)kit::writePNG(candidate, directory / "compositor-kept.png");
    }
    // A resampled picture of a turned or stretched layer may miss by a little more at a handful of
    // pixels; anything like a missed repaint shows as thousands.
    EXPECT_LE(difference.offEdges, difference.pixels / 10000)
        << difference.beyondTolerance << " pixels beyond the tolerance, largest " << difference.largest;
    EXPECT_LE(difference.beyondTolerance, difference.pixels * edgeShare)
        << "largest difference " << difference.largest;
}

inline kit::Image reference(const kit::Layer& root, kit::Size size, double scale)
{
    auto image = kit::renderToImage(root, size, scale);
    EXPECT_TRUE(image);
    return image ? std::move(*image) : kit::Image();
}

} // namespace test
