/*
 * Holds the coverage made for an outline, which is a byte of alpha per pixel plus each row's ink
 * and full runs, against independent references. An outline key is boxed, turned into coverage by
 * the maker, and compared either with one pass of our own rasteriser over the whole box or with
 * cairo's fill, depending on whether the rasteriser takes the key. The other tests compare the row
 * scan with a plain loop, and a picture laid through a coverage with cairo painting the same
 * picture under a clip.
 */
#include "kit/OutlineCoverageMaker.h"

#include "OutlineSupport.h"
#include "kit/CairoHandles.h"
#include "kit/Path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

using kit::AffineTransform;
using kit::CornerCurve;
using kit::Path;
using kit::Rect;
using kit::cairo::ContextHandle;
using kit::cairo::SurfaceHandle;
using kit::detail::CoverageRow;
using kit::detail::OutlineBands;
using kit::detail::OutlineCoverage;
using kit::detail::PaintCache;
using kit::detail::PixelBox;

// The callback draws the outline with cairo for keys the maker does not rasterise itself.
// appendOutline replaces the context's matrix, so a surface that starts at the box's corner has to
// be shifted by its device offset; a translation set on the context would be lost.
OutlineCoverage made(
    kit::detail::OutlineCoverageMaker& maker, const PaintCache::OutlineKey& key, PixelBox box)
{
    OutlineCoverage coverage;
    EXPECT_TRUE(maker.make(coverage, key, box, [&](cairo_t* cr) {
        test::appendOutline(cr, key);
        cairo_fill(cr);
    }));
    return coverage;
}

// Where two coverages first differ, or empty when they are the same.
std::string firstDifference(const OutlineCoverage& one, const OutlineCoverage& other)
{
    // Boxes and sizes come first because the loop below indexes both coverages with one width and
    // one row count.
    if (!(one.box == other.box))
        return "boxes differ";
    if (one.rows.size() != other.rows.size() || one.alpha.size() != other.alpha.size())
        return "sizes differ";
    const int width = one.box.width();
    for (size_t y = 0; y < one.rows.size(); ++y) {
        const CoverageRow& a = one.rows[y];
        const CoverageRow& b = other.rows[y];
        if (a.ink0 != b.ink0 || a.full0 != b.full0 || a.full1 != b.full1 || a.ink1 != b.ink1)
            return "row " + std::to_string(y) + "'s runs differ";
        for (int x = 0; x < width; ++x) {
            // Rows are packed with no padding, so in a box 167 wide pixel (3, 2) is byte 2 * 167 +
            // 3 = 337.
            const size_t i = y * static_cast<size_t>(width) + static_cast<size_t>(x);
            // The message reads the first argument as what was found and the second as what was
            // wanted, so callers pass the reference last.
            if (one.alpha[i] != other.alpha[i])
                return "pixel " + std::to_string(x) + ", " + std::to_string(y) + ": "
                    + std::to_string(one.alpha[i]) + " instead of " + std::to_string(other.alpha[i]);
        }
    }
    return {};
}

// The whole box rasterised by our own rasteriser, with its rows' runs.
OutlineCoverage rasterised(const PaintCache::OutlineKey& key, PixelBox box)
{
    kit::detail::OutlineRasteriser rasteriser;
    EXPECT_TRUE(rasteriser.setOutline(key));
    std::vector<uint8_t> alpha(static_cast<size_t>(box.area()));
    // The outline must be set before this call. All rows from y0 to y1 are rasterised in one go,
    // with no bands to join, which is what makes the result a reference for seams.
    rasteriser.rasterise(alpha.data(), box.width(), box.x0, box.width(), box.y0, box.y1);
    return kit::detail::coverageOf(alpha.data(), box.width(), box);
}

// An upright rounded rectangle is rasterised by our rasteriser (its bands, or every row where it has
// none), within its tolerance of cairo's fill, and the rows between the bands are its rows exactly, so
// no seam shows where the bands end; any other outline is cairo's fill byte for byte.
void expectMadeAsItShouldBe(const OutlineCoverage& coverage, const PaintCache::OutlineKey& key, PixelBox box)
{
    // setOutline's answer picks the reference: it refuses square corners and turned or sheared
    // outlines, and those go to the exact comparison with cairo.
    if (kit::detail::OutlineRasteriser().setOutline(key)) {
        // Both checks are needed. Matching our rasteriser exactly would not show a mistake the
        // rasteriser itself makes, and closeness to cairo alone would let a faint seam through.
        test::expectCloseToCairo(coverage, test::wholeFill(key, box));
        EXPECT_EQ(firstDifference(coverage, rasterised(key, box)), "");
    } else {
        EXPECT_EQ(firstDifference(coverage, test::wholeFill(key, box)), "");
    }
}

constexpr CornerCurve kCircular = CornerCurve::circular;
constexpr CornerCurve kContinuous = CornerCurve::continuous;

} // namespace

TEST(OutlineCoverageMaker, RasterisesOnlyTheCornersOfAnUprightOutline)
{
    struct Case {
        std::string what;
        PaintCache::OutlineKey key;
        // Whether the rows between the corners are copied rather than rasterised.
        bool banded;
    };
    const Rect root { 0, 0, 82, 101.5 };
    // Banding depends on what the corners leave of the height. The standing capsule is 180 device
    // pixels tall and its corners take 30 at each end, leaving 120 rows alike; the lying one is 60
    // tall and its corners take all of it. Corners that nearly meet leave only 4 of 84 pixels, and
    // that is expected not to be banded. In the case of rows on the corners' ends, the corners
    // stop at exactly y = 30 and start again at y = 70.
    const Case cases[] = {
        { "a rig root at scale 2", test::outline({ 2, 0, 0, 2, 40.6, 37.1 }, root, 18, kContinuous), true },
        { "breathing, rescaled", test::outline({ 2.013, 0, 0, 1.987, 40.37, 36.82 }, root, 18, kContinuous),
            true },
        { "at scale 1, whole pixels", test::outline({ 1, 0, 0, 1, 20, 18 }, root, 18, kContinuous), true },
        { "at scale 1.5", test::outline({ 1.5, 0, 0, 1.5, 30.15, 26.55 }, root, 18, kCircular), true },
        { "at scale 2.25", test::outline({ 2.25, 0, 0, 2.25, 44.1, 40.95 }, root, 18, kCircular), true },
        { "rows on the corners' ends", test::outline({ 1, 0, 0, 1, 10, 10 }, { 0, 0, 60, 80 }, 20, kCircular),
            true },
        { "no corners", test::outline({ 2, 0, 0, 2, 10.3, 12.7 }, root, 0, kContinuous), true },
        { "no corners on whole pixels", test::outline({ 1, 0, 0, 1, 10, 12 }, root, 0, kCircular), true },
        { "small corners", test::outline({ 2, 0, 0, 2, 10.3, 12.71 }, root, 2.3, kCircular), true },
        { "bounds off the origin",
            test::outline({ 2, 0, 0, 2, -3.4, 5.2 }, { 7.25, -3.5, 60, 90 }, 9, kContinuous), true },
        { "mirrored", test::outline({ -2, 0, 0, -2, 200.3, 220.6 }, root, 18, kContinuous), true },
        { "a capsule standing", test::outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 30, 90 }, 15, kCircular),
            true },
        { "a continuous capsule",
            test::outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 30, 90 }, 15, kContinuous), true },
        { "a capsule lying", test::outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 90, 30 }, 15, kCircular),
            false },
        { "a circle", test::outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 41, 41 }, 20.5, kCircular), false },
        { "corners that nearly meet",
            test::outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 40, 42 }, 20, kCircular), false },
        { "continuous corners that meet",
            test::outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 60, 61 }, 25, kContinuous), false },
        { "a tiny box", test::outline({ 2, 0, 0, 2, 10.6, 10.2 }, { 0, 0, 1.5, 2 }, 0.5, kCircular), false },
        { "turned", test::outline({ 1.98, 0.2, -0.2, 1.98, 60.3, 20.2 }, root, 18, kContinuous), false },
        { "sheared", test::outline({ 2, 0, 0.1, 2, 40.6, 37.1 }, root, 18, kContinuous), false },
    };
    // One maker serves all the cases, so anything it keeps from one outline must not show in the
    // next.
    kit::detail::OutlineCoverageMaker maker;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The box is worked out from scale and translation alone, so the turned and sheared cases
        // are compared within that box, which both fills share.
        const PixelBox box = test::boxOf(c.key);
        const OutlineBands bands = kit::detail::outlineBands(c.key, box);
        // Bands exist only when the top one ends before the bottom one starts; the rows from
        // topEnd to bottomStart are the ones that can be copied.
        EXPECT_EQ(bands.topEnd < bands.bottomStart, c.banded);
        expectMadeAsItShouldBe(made(maker, c.key, box), c.key, box);
    }
}

TEST(OutlineCoverageMaker, MakesTheWholeBoxsCoverageWhereverTheOutlineFalls)
{
    // Breathing roots and parts at every fraction of a pixel, scale and corner: the corners' rows are
    // rasterised on their own, by our rasteriser or into cairo's buffer whose origin differs from the
    // whole box's by whole rows.
    std::mt19937 random(51);
    // The fixed seed repeats the same run of outlines, so the number in a failure's trace leads
    // back to the same outline.
    std::uniform_real_distribution<double> unit(0, 1);
    kit::detail::OutlineCoverageMaker maker;
    int banded = 0;
    for (int i = 0; i < 400; ++i) {
        const double scale = 0.75 + 2 * unit(random);
        const double width = 4 + 120 * unit(random);
        const double height = 4 + 160 * unit(random);
        // About one outline in ten has square corners, which our rasteriser refuses, so the
        // comparison with cairo's own fill is exercised here too.
        const double radius = unit(random) < 0.1 ? 0 : std::min(width, height) / 2 * unit(random);
        // Each axis gets its own factor between 0.97 and 1.03, so the two scales differ slightly.
        // The translation runs from -20 to 40, which puts some boxes at negative coordinates.
        const auto key = test::outline(
            { scale * (0.97 + 0.06 * unit(random)), 0, 0, scale * (0.97 + 0.06 * unit(random)),
                -20 + 60 * unit(random), -20 + 60 * unit(random) },
            { 10 * unit(random), 10 * unit(random), width, height }, radius, i % 2 ? kContinuous : kCircular);
        const PixelBox box = test::boxOf(key);
        SCOPED_TRACE("outline " + std::to_string(i));
        const OutlineBands bands = kit::detail::outlineBands(key, box);
        banded += bands.topEnd < bands.bottomStart;
        expectMadeAsItShouldBe(made(maker, key, box), key, box);
        // Stops at the first outline that fails, so the log is not filled by hundreds more.
        if (HasFailure())
            break;
    }
    // More than half of the 400 outlines must have rows to copy; otherwise the sweep could pass
    // while hardly touching the banded path.
    EXPECT_GT(banded, 200);
}

TEST(OutlineCoverageMaker, ReusesTheCoveragesStorageForALargerOrSmallerOutline)
{
    kit::detail::OutlineCoverageMaker maker;
    // Kept across all four keys on purpose. The box goes from about 165 by 203 pixels to 62 by 42,
    // then 2002 by 302, and back to about the first size, so rows or alpha left over from an
    // earlier outline would show up as a difference in size or in a pixel.
    OutlineCoverage coverage;
    const auto keys = { test::outline({ 2, 0, 0, 2, 10.3, 10.6 }, { 0, 0, 82, 101 }, 18, kContinuous),
        test::outline({ 2, 0, 0, 2, 10.3, 10.6 }, { 0, 0, 30, 20 }, 4, kCircular),
        test::outline({ 1, 0, 0, 1, 0.5, 0.5 }, { 0, 0, 2000, 300 }, 60, kCircular),
        test::outline({ 2.01, 0, 0, 1.99, 10.7, 10.1 }, { 0, 0, 82, 101 }, 18, kContinuous) };
    for (const auto& key : keys) {
        SCOPED_TRACE(key.width);
        const PixelBox box = test::boxOf(key);
        ASSERT_TRUE(maker.make(coverage, key, box, [&](cairo_t* cr) {
            test::appendOutline(cr, key);
            cairo_fill(cr);
        }));
        expectMadeAsItShouldBe(coverage, key, box);
    }
}

TEST(OutlineCoverageMaker, FindsARowsRunsAsAPlainScanDoes)
{
    // Runs of every length about the eight-pixel steps, gaps in the whole run and rows with no ink.
    auto plain = [](const std::vector<uint8_t>& line, int x0) {
        const int width = static_cast<int>(line.size());
        int ink0 = 0;
        // A row with no ink runs ink0 to the end and leaves all four marks there: eight blank
        // pixels starting at -5 give 3 for each.
        while (ink0 < width && line[ink0] == 0)
            ++ink0;
        int ink1 = width;
        while (ink1 > ink0 && line[ink1 - 1] == 0)
            --ink1;
        int full0 = ink0;
        // Without a fully covered pixel, full0 stops at ink1 and the full run is empty there.
        while (full0 < ink1 && line[full0] != 255)
            ++full0;
        int full1 = full0;
        // Only the first unbroken run of 255 counts. The row 10, 255, 255, 40, 255 starting at 0
        // gives ink0 0, full0 1, full1 3 and ink1 5, so the last full pixel is ink but not part of
        // the full run.
        while (full1 < ink1 && line[full1] == 255)
            ++full1;
        return CoverageRow { .ink0 = x0 + ink0, .full0 = x0 + full0, .full1 = x0 + full1, .ink1 = x0 + ink1 };
    };
    std::mt19937 random(7);
    // The widths fall on, just below and just above multiples of eight, where a scan in steps of
    // eight changes over to single pixels. Width 0 is an empty row.
    for (int width : { 0, 1, 7, 8, 9, 15, 16, 17, 31, 64, 167 }) {
        for (int i = 0; i < 200; ++i) {
            std::vector<uint8_t> line(static_cast<size_t>(width), 0);
            const int a = width ? static_cast<int>(random() % (width + 1)) : 0;
            const int b = width ? static_cast<int>(random() % (width + 1)) : 0;
            // Both ends may be anything from 0 to the width, so the run can be empty or touch
            // either side of the row.
            const int from = std::min(a, b), to = std::max(a, b);
            for (int x = from; x < to; ++x)
                line[static_cast<size_t>(x)] = 255;
            // Partly covered edges, and now and then a dent or a stray inked pixel.
            if (from > 0)
                line[static_cast<size_t>(from - 1)] = static_cast<uint8_t>(1 + random() % 254);
            // 1 + random() % 254 gives 1 to 254, so an edge pixel is inked but not full.
            if (to < width)
                line[static_cast<size_t>(to)] = static_cast<uint8_t>(1 + random() % 254);
            // The width is tested first because a remainder by zero is undefined. The new value
            // may be 0 or 255 as well, so it can split a run or lengthen it.
            if (width && i % 3 == 0)
                line[random() % static_cast<size_t>(width)] = static_cast<uint8_t>(random() % 256);
            // A negative start shows that the marks are device positions and not indexes into the
            // row.
            const CoverageRow expected = plain(line, -5);
            const CoverageRow found = kit::detail::coverageRowOf(line.data(), width, -5);
            SCOPED_TRACE("width " + std::to_string(width) + ", row " + std::to_string(i));
            EXPECT_EQ(found.ink0, expected.ink0);
            EXPECT_EQ(found.full0, expected.full0);
            EXPECT_EQ(found.full1, expected.full1);
            EXPECT_EQ(found.ink1, expected.ink1);
        }
    }
}

TEST(OutlineCoverageMaker, PartsLaidThroughItLandAsCairosClippedPaintDoes)
{
    // A part's picture (premultiplied noise of every alpha) resampled through a root's outline, the
    // root partly off the target at its top left, bottom right, or not at all; the target is a group
    // drawn off screen or the window's image.
    struct Case {
        std::string what;
        PaintCache::OutlineKey key;
        // Moves the picture from its place at the box's corner; the outline itself stays where the
        // key puts it.
        AffineTransform relative;
        // The target's device offset, which is zero except for the offset group.
        int offsetX { 0 }, offsetY { 0 };
    };
    const Rect root { 0, 0, 80, 100 };
    const Case cases[] = {
        { "inside", test::outline({ 2.01, 0, 0, 1.99, 20.3, 14.6 }, root, 18, kContinuous),
            { 1.01, 0, 0, 0.99, 0.3, 0.6 } },
        { "off the top left", test::outline({ 2, 0, 0, 2, -30.4, -52.7 }, root, 18, kContinuous),
            { 1, 0, 0, 1, -0.4, 0.2 } },
        { "off the bottom right", test::outline({ 1.98, 0, 0, 2.02, 120.2, 90.9 }, root, 18, kCircular),
            { 1, 0, 0, 1, 0.45, -0.3 } },
        { "onto an offset group", test::outline({ 2, 0, 0, 2, 20.3, 14.6 }, root, 9, kContinuous),
            { 1, 0, 0, 1, 2, -3 }, -17, 9 },
    };
    constexpr int kWidth = 220, kHeight = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const PixelBox box = test::boxOf(c.key);
        kit::detail::OutlineCoverageMaker maker;
        const OutlineCoverage coverage = made(maker, c.key, box);

        SurfaceHandle picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width(), box.height()));
        std::mt19937 random(3);
        // cairo needs a flush before its pixels are written directly and a mark_dirty afterwards,
        // or it may work from stale contents.
        cairo_surface_flush(picture.get());
        for (int y = 0; y < box.height(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(picture.get())
                + y * cairo_image_surface_get_stride(picture.get()));
            for (int x = 0; x < box.width(); ++x) {
                // Premultiplied colours may not exceed their alpha, so each channel is drawn from
                // 0 to a; with an alpha of 100 the colours lie between 0 and 100.
                const uint32_t a = random() % 256;
                row[x] = (a << 24) | ((random() % (a + 1)) << 16) | ((random() % (a + 1)) << 8)
                    | (random() % (a + 1));
            }
        }
        cairo_surface_mark_dirty(picture.get());

        std::vector<uint8_t> laid[2];
        // Pass 0 is cairo's reference and pass 1 is resampleOnto. Background, box clip, picture,
        // transform and opacity are the same in both, so a difference comes from the laying alone.
        for (int ours = 0; ours < 2; ++ours) {
            SurfaceHandle target(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight));
            // Device x lands in buffer column x + offsetX: with an offset of -17, device column 20
            // is buffer column 3.
            cairo_surface_set_device_offset(target.get(), c.offsetX, c.offsetY);
            {
                // The context has its own scope so that it is released before the target's pixels
                // are read.
                ContextHandle cr(cairo_create(target.get()));
                // The background is translucent, so blending with the target's alpha is tested as
                // well as its colour.
                cairo_set_source_rgba(cr.get(), 0.2, 0.5, 0.7, 0.6);
                cairo_paint(cr.get());
                cairo_rectangle(cr.get(), box.x0, box.y0, box.width(), box.height());
                cairo_clip(cr.get());
                if (ours) {
                    ASSERT_TRUE(kit::detail::resampleOnto(
                        cr.get(), picture.get(), box.x0, box.y0, c.relative, 0.9, &coverage));
                } else {
                    // appendOutline leaves the matrix at identity, and a clip stays put when the
                    // matrix changes later, so the transform below moves the picture and not the
                    // outline.
                    test::appendOutline(cr.get(), c.key);
                    cairo_clip(cr.get());
                    cairo_matrix_t m;
                    cairo_matrix_init(&m, c.relative.a, c.relative.b, c.relative.c, c.relative.d,
                        c.relative.tx, c.relative.ty);
                    // This has to come before the source is set, because cairo ties a source to
                    // the user space in force at that moment.
                    cairo_transform(cr.get(), &m);
                    cairo_set_source_surface(cr.get(), picture.get(), box.x0, box.y0);
                    cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
                    cairo_paint_with_alpha(cr.get(), 0.9);
                }
            }
            cairo_surface_flush(target.get());
            const uint8_t* data = cairo_image_surface_get_data(target.get());
            laid[ours].assign(
                data, data + static_cast<size_t>(cairo_image_surface_get_stride(target.get())) * kHeight);
        }
        // Within the compositor's rounding wherever the outline covers a pixel wholly or not at all;
        // on its edge, within what the coverage itself may differ from cairo's.
        const OutlineCoverage cairo = test::wholeFill(c.key, box);
        // Takes device coordinates. Pixels outside the box are not edge, so they fall under the
        // tighter limit and must still hold the background. A pixel partly covered in either
        // coverage counts as edge, since the two may disagree about where the edge begins.
        auto onEdge = [&](int x, int y) {
            if (x < box.x0 || x >= box.x1 || y < box.y0 || y >= box.y1)
                return false;
            const size_t i = static_cast<size_t>(y - box.y0) * static_cast<size_t>(box.width())
                + static_cast<size_t>(x - box.x0);
            return (coverage.alpha[i] != 0 && coverage.alpha[i] != 255)
                || (cairo.alpha[i] != 0 && cairo.alpha[i] != 255);
        };
        int worstWithin = 0, worstOnEdge = 0;
        for (size_t i = 0; i < laid[0].size(); ++i) {
            const int difference = std::abs(int(laid[0][i]) - int(laid[1][i]));
            // An ARGB32 row of 220 pixels is 880 bytes with no padding, so dividing by four gives
            // the pixel: byte 1764 is pixel 441, column 1 of row 2.
            const int pixel = static_cast<int>(i / 4);
            // Subtracting the offset turns buffer positions back into the device coordinates the
            // box uses.
            const bool edge = onEdge(pixel % kWidth - c.offsetX, pixel / kWidth - c.offsetY);
            (edge ? worstOnEdge : worstWithin) = std::max(edge ? worstOnEdge : worstWithin, difference);
        }
        EXPECT_LE(worstWithin, 2);
        EXPECT_LE(worstOnEdge, test::kLargestPixelDeviation);
        EXPECT_FALSE(laid[0] == std::vector<uint8_t>(laid[0].size(), laid[0][0])) << "nothing was laid";
    }
}
