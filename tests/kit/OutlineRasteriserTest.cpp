/*
 * Compares our rasteriser, called directly and without the coverage maker, with cairo's fill of
 * the same outlines. Chosen shapes and then 400 random ones are rasterised over their whole box
 * and held to the shared limits per pixel and per row, and the random ones also to a limit on how
 * many pixels differ over the whole run. The last test settles which outlines setOutline accepts,
 * which is the precondition for rasterising at all.
 */
#include "kit/OutlineRasteriser.h"

#include "OutlineSupport.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace outline_rasteriser_test {

using kit::CornerCurve;
using kit::detail::OutlineCoverage;
using kit::detail::PaintCache;
using kit::detail::PixelBox;
using test::outline;

// The whole box rasterised by the rasteriser alone.
OutlineCoverage rasterised(const PaintCache::OutlineKey& key, PixelBox box)
{
    kit::detail::OutlineRasteriser rasteriser;
    OutlineCoverage coverage;
    EXPECT_TRUE(rasteriser.setOutline(key));
    coverage.box = box;
    // Starts from a value that is neither blank nor full, so a pixel the rasteriser fails to write
    // stays 77 and breaks the limit of 25 against both 0 and 255. Blank pixels must therefore be
    // written too.
    coverage.alpha.assign(static_cast<size_t>(box.area()), 77);
    rasteriser.rasterise(coverage.alpha.data(), box.width(), box.x0, box.width(), box.y0, box.y1);
    // The rows are only sized and their runs are not worked out; deviationOf reads nothing but the
    // box and the alpha.
    coverage.rows.resize(static_cast<size_t>(box.height()));
    return coverage;
}

constexpr CornerCurve kCircular = CornerCurve::circular;
constexpr CornerCurve kContinuous = CornerCurve::continuous;

TEST(OutlineRasteriser, RasterisesAnUprightRoundedRectangleAsCairoFillsIt)
{
    struct Case {
        std::string what;
        PaintCache::OutlineKey key;
    };
    const kit::Rect root { 0, 0, 82, 101.5 };
    // Every case is upright with a radius above zero, as setOutline must accept it. Shapes whose
    // corners meet belong here too, since the rasteriser has to draw them without any straight
    // rows between.
    const Case cases[] = {
        { "a rig root at scale 2", outline({ 2, 0, 0, 2, 40.6, 37.1 }, root, 18, kContinuous) },
        { "breathing, rescaled", outline({ 2.013, 0, 0, 1.987, 40.37, 36.82 }, root, 18, kContinuous) },
        { "at scale 1, whole pixels", outline({ 1, 0, 0, 1, 20, 18 }, root, 18, kContinuous) },
        { "at scale 1.5", outline({ 1.5, 0, 0, 1.5, 30.15, 26.55 }, root, 18, kCircular) },
        { "at scale 2.25", outline({ 2.25, 0, 0, 2.25, 44.1, 40.95 }, root, 18, kCircular) },
        { "small corners", outline({ 2, 0, 0, 2, 10.3, 12.71 }, root, 2.3, kCircular) },
        { "bounds off the origin",
            outline({ 2, 0, 0, 2, -3.4, 5.2 }, { 7.25, -3.5, 60, 90 }, 9, kContinuous) },
        { "mirrored", outline({ -2, 0, 0, -2, 200.3, 220.6 }, root, 18, kContinuous) },
        { "mirrored across", outline({ -2, 0, 0, 2, 200.3, 20.6 }, root, 18, kCircular) },
        { "a capsule standing", outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 30, 90 }, 15, kCircular) },
        { "a capsule lying", outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 90, 30 }, 15, kCircular) },
        { "a circle", outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 41, 41 }, 20.5, kCircular) },
        { "continuous corners that meet",
            outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 60, 61 }, 25, kContinuous) },
        { "a tiny box", outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 1.5, 2 }, 0.5, kCircular) },
        { "above and left of the target", outline({ 2, 0, 0, 2, -300.3, -200.8 }, root, 18, kContinuous) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelBox box = test::boxOf(c.key);
        test::expectCloseToCairo(rasterised(c.key, box), test::wholeFill(c.key, box));
    }
}

TEST(OutlineRasteriser, StaysCloseToCairoWhereverTheOutlineFalls)
{
    std::mt19937 random(17);
    std::uniform_real_distribution<double> unit(0, 1);
    int edgePixels = 0, beyondRounding = 0;
    for (int i = 0; i < 400; ++i) {
        const double scale = 0.75 + 2 * unit(random);
        const double width = 4 + 120 * unit(random);
        const double height = 4 + 160 * unit(random);
        // Runs from 0.2 up to half the shorter side and stays above zero because square corners
        // are refused. The shorter side is at least 4, so the range is not empty: for 4 it is 0.2
        // to 2.
        const double radius = 0.2 + (std::min(width, height) / 2 - 0.2) * unit(random);
        // Every fifth outline is mirrored across and every seventh upside down, so numbers 0, 35,
        // 70 and so on are both. The outline then extends left of or above its translation, which
        // boxOf allows for by ordering the two ends.
        const double flipX = i % 5 == 0 ? -1 : 1, flipY = i % 7 == 0 ? -1 : 1;
        const auto key = outline({ flipX * scale * (0.97 + 0.06 * unit(random)), 0, 0,
                                     flipY * scale * (0.97 + 0.06 * unit(random)), -20 + 400 * unit(random),
                                     -20 + 400 * unit(random) },
            { 10 * unit(random), 10 * unit(random), width, height }, radius, i % 2 ? kContinuous : kCircular);
        SCOPED_TRACE("outline " + std::to_string(i));
        const PixelBox box = test::boxOf(key);
        const OutlineCoverage cairo = test::wholeFill(key, box);
        const OutlineCoverage ours = rasterised(key, box);
        test::expectCloseToCairo(ours, cairo);
        // The check above limits each outline by itself; these counts are added up over all of
        // them for the check after the loop.
        const test::CoverageDeviation deviation = test::deviationOf(ours, cairo);
        edgePixels += deviation.edgePixels;
        beyondRounding += deviation.beyondRounding;
        if (HasFailure())
            break;
    }
    // Most of the edge's pixels are cairo's to rounding.
    EXPECT_LE(beyondRounding, edgePixels / 20);
}

TEST(OutlineRasteriser, TakesOnlyUprightRoundedRectanglesOnTheFixedPointsRange)
{
    struct Case {
        std::string what;
        PaintCache::OutlineKey key;
        bool taken;
    };
    const kit::Rect root { 0, 0, 82, 101.5 };
    // A refusal covers more than shape. The flattened outline has no height once placed, and the
    // last two have a translation that cannot be held as fixed point. NaN compares false with
    // every number, so a range check that only looks for values that are too large would let it
    // through.
    const Case cases[] = {
        { "upright", outline({ 2, 0, 0, 2, 40.6, 37.1 }, root, 18, kContinuous), true },
        { "square corners", outline({ 2, 0, 0, 2, 40.6, 37.1 }, root, 0, kContinuous), false },
        { "turned", outline({ 1.98, 0.2, -0.2, 1.98, 60.3, 20.2 }, root, 18, kContinuous), false },
        { "sheared", outline({ 2, 0, 0.1, 2, 40.6, 37.1 }, root, 18, kContinuous), false },
        { "flattened", outline({ 2, 0, 0, 0, 40.6, 37.1 }, root, 18, kContinuous), false },
        { "out of the fixed point's range", outline({ 2, 0, 0, 2, 1e7, 37.1 }, root, 18, kContinuous),
            false },
        { "not a number", outline({ 2, 0, 0, 2, std::nan(""), 37.1 }, root, 18, kContinuous), false },
    };
    // Shared by all cases with the accepted one first, so a refusal must come from the key at hand
    // and not from the outline set before it.
    kit::detail::OutlineRasteriser rasteriser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(rasteriser.setOutline(c.key), c.taken);
    }
}

} // namespace outline_rasteriser_test
