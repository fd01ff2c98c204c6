/*
 * Lays the same picture onto two equal backgrounds, once with cairo's bilinear filter and once
 * with the kit's resampler, and expects the channels to differ by no more than a small tolerance.
 * Tables of placements drive the comparisons: a row gives the picture's size, origin, transform,
 * opacity and clip or outline, the helpers build the pixels and draw both ways, and the worst
 * difference is judged. Other tests call the resampler's kernels directly on raw pixel memory and
 * expect identical bytes from them. Everything depends on the picture makers giving the same
 * pixels for the same size and seed, because backgrounds are rebuilt for a comparison rather than
 * copied.
 */
#include "kit/PictureResample.h"

#include "PixelSupport.h"
#include "kit/CairoHandles.h"
#include "kit/PictureResampleAffine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace picture_resample_test {

using kit::AffineTransform;
using kit::cairo::ContextHandle;
using kit::cairo::SurfaceHandle;
using kit::detail::PixelBox;
using test::maxChannelDifference;
using test::roundedRectangle;

// Premultiplied pixels that change sharply from one to the next (where a misplaced sample shows most):
// noise of every alpha, an opaque block, a transparent hole and a hard bright edge.
SurfaceHandle testPicture(int width, int height, uint32_t seed)
{
    // The seed alone decides the noise. Callers make the two targets of a comparison in separate
    // calls with seed 99, so anything random from outside the seed would show up as a difference
    // between the two ways of drawing.
    test::RandomBytes random(seed);
    return test::pixelsMadeBy(width, height, [&](int x, int y) {
        // Alpha is drawn before the position is looked at, so a forced alpha still uses up its
        // random value. The first region that matches wins: in a 60 by 50 picture the opaque block
        // is x 15 to 29 and y 12 to 24, the hole is x 30 to 44 and y 25 to 36, and only then do
        // the last column and the top row become opaque.
        uint32_t a = random.next();
        if (x >= width / 4 && x < width / 2 && y >= height / 4 && y < height / 2)
            a = 255;
        else if (x >= width / 2 && x < 3 * width / 4 && y >= height / 2 && y < 3 * height / 4)
            a = 0;
        else if (x == width - 1 || y == 0)
            a = 255;
        // Scaling by a / 255 keeps a colour channel at or below its alpha, which premultiplied
        // ARGB32 requires. In the last column blue takes the full alpha and no random value is
        // drawn for it, which gives the hard bright edge.
        const uint32_t r = random.next() * a / 255, g = random.next() * a / 255,
                       b = (x == width - 1) ? a : random.next() * a / 255;
        return (a << 24) | (r << 16) | (g << 8) | b;
    });
}

// A picture as the shelf keeps them: transparent margins, a soft edge whose alpha changes from pixel to
// pixel, a flat opaque body, a translucent flat block within it and specks that break the body's runs at
// odd places (a lone pixel, a short run, a column).
SurfaceHandle cardPicture(int width, int height)
{
    SurfaceHandle picture(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    // Cairo wants a flush before its pixels are touched directly, and the matching mark_dirty once
    // they have been written. Rows are stepped by the surface's own stride, not by width times 4.
    cairo_surface_flush(picture.get());
    unsigned char* data = cairo_image_surface_get_data(picture.get());
    const int stride = cairo_image_surface_get_stride(picture.get());
    constexpr int kMargin = 3, kEdge = 6;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Distance to the nearest side, less the margin: negative in the transparent margin, 0
            // to 5 in the soft edge, 6 and more in the body. In a 90 by 80 card the pixel (5, 40)
            // is 5 from the left side, so its inset is 2 and it belongs to the edge.
            const int inset = std::min({ x, y, width - 1 - x, height - 1 - y }) - kMargin;
            uint32_t pixel = 0;
            if (inset >= kEdge) {
                pixel = 0xffe0d0c0;
                // The translucent block fills the lower right quarter but starts two pixels
                // further in than the body, so a strip of opaque body remains between it and the
                // soft edge.
                if (x >= width / 2 && y >= height / 2 && inset >= kEdge + 2)
                    pixel = 0x80402010;
                // Tested last, so specks win over the flat colours. In a 90 by 80 card they lie on
                // row 26 at x 17, 34, 51 and 68 and at 30 to 32, and down column 31. Adding x % 5
                // makes the three pixels of the short run differ from one another, so they do not
                // form a flat run themselves.
                if ((y == height / 3 && (x % 17 == 0 || (x >= 30 && x < 33))) || x == width / 3 + 1)
                    pixel = 0xff102030 + static_cast<uint32_t>(x % 5);
            } else if (inset >= 0) {
                // Ranges from 20 to 20 + 175 + 12 = 207, so the edge is neither transparent nor
                // opaque. Along a row of equal inset the last term moves by 7 modulo 13, so
                // neighbours differ in alpha. The pixel (5, 40) of a 90 by 80 card gets 20 + 70 +
                // 155 % 13 = 102. The colours are fractions of this alpha and so stay validly
                // premultiplied.
                const uint32_t a = static_cast<uint32_t>(20 + inset * 35 + (x * 7 + y * 3) % 13);
                pixel = (a << 24) | ((a / 2) << 16) | ((a / 3) << 8) | (a / 4);
            }
            std::memcpy(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * 4, &pixel, 4);
        }
    }
    cairo_surface_mark_dirty(picture.get());
    return picture;
}

// Cairo's own bilinear paint of a picture at `origin`, moved by `r`.
void paintBilinear(
    cairo_t* cr, cairo_surface_t* picture, int originX, int originY, const AffineTransform& r, double opacity)
{
    // Cairo takes the matrix as xx, yx, xy, yy, x0, y0, so b feeds y from x and c feeds x from y.
    // An origin of (20, 30) under { 0.96, 0, 0, 0.95, 3.41, -2.2 } lands at (22.61, 26.3).
    cairo_matrix_t m;
    cairo_matrix_init(&m, r.a, r.b, r.c, r.d, r.tx, r.ty);
    cairo_transform(cr, &m);
    // The source is fixed to the transform in force when it is set, so this has to come after
    // cairo_transform; the filter belongs to the source and has to come after this. The context
    // keeps the changed transform on return, so callers that draw more must save and restore it.
    cairo_set_source_surface(cr, picture, originX, originY);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(cr, opacity);
}

// One placement to compare. The tables fill it by position, so the order of the fields matters.
// Origin, transform and clip are in coordinates before the device offset: with an offset of (-12,
// 7), the point (20, 30) is stored at pixel (8, 37) of the target.
struct Case {
    std::string what;
    int pictureWidth { 0 }, pictureHeight { 0 };
    // The picture's top-left device pixel before `relative` moves it.
    int originX { 0 }, originY { 0 };
    AffineTransform relative;
    double opacity { 1 };
    // Whole-pixel boxes whose union is the clip. An empty list would clip everything away, so a
    // case that wants no restriction passes one box larger than the target.
    std::vector<PixelBox> clip;
    // The target's device offset (a picture or group drawn off screen).
    int offsetX { 0 }, offsetY { 0 };
    // A card's picture (flat runs, transparent margins) instead of noise.
    bool card { false };
};

// The target after laying the picture with cairo's own bilinear paint, and after resampleOnto().
struct Laid {
    SurfaceHandle cairo;
    SurfaceHandle ours;
    // What resampleOnto() returned: false means that it left the drawing to cairo. Check it before
    // comparing, because `ours` is only meaningful when the picture was taken.
    bool taken { false };
};

// Draws the case on two separately built but equal targets, the only difference between the passes
// being the call that lays the picture. Differences between the two surfaces can therefore be put
// down to that call.
Laid layBothWays(const Case& c)
{
    constexpr int kWidth = 160, kHeight = 120;
    SurfaceHandle picture = c.card ? cardPicture(c.pictureWidth, c.pictureHeight)
                                   : testPicture(c.pictureWidth, c.pictureHeight, 7);
    Laid laid;
    for (bool ours : { false, true }) {
        // A background of every alpha, so that OVER's destination term shows.
        SurfaceHandle target = testPicture(kWidth, kHeight, 99);
        // Set before the clip and the picture are drawn so that both pass through it. It is put
        // back to zero before the surface is handed over, so that readers find the pixels at their
        // plain positions.
        cairo_surface_set_device_offset(target.get(), c.offsetX, c.offsetY);
        ContextHandle cr(cairo_create(target.get()));
        for (const PixelBox& box : c.clip)
            cairo_rectangle(cr.get(), box.x0, box.y0, box.width(), box.height());
        // The boxes were gathered into one path, so this clips to their union. Clipping after each
        // box would intersect them instead, and two boxes standing apart would leave nothing.
        cairo_clip(cr.get());
        if (ours) {
            laid.taken = kit::detail::resampleOnto(
                cr.get(), picture.get(), c.originX, c.originY, c.relative, c.opacity);
        } else {
            paintBilinear(cr.get(), picture.get(), c.originX, c.originY, c.relative, c.opacity);
        }
        // Ends the context, with its clip and its reference to the target, before the target's
        // offset is changed and the surface moved into the result.
        cr.reset();
        cairo_surface_set_device_offset(target.get(), 0, 0);
        (ours ? laid.ours : laid.cairo) = std::move(target);
    }
    return laid;
}

// The worst channel difference from cairo's own bilinear paint over all of the cases below.
constexpr int kTolerance = 2;

// Lays each case both ways, expects our pixels within kTolerance of cairo's, and records the worst.
void expectLaidAsCairoLaysThem(std::span<const Case> cases)
{
    int worst = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Laid laid = layBothWays(c);
        // A failure here returns from this helper at once: the remaining cases are not laid and
        // the worst difference is not recorded. The trace above names the case that stopped it.
        ASSERT_TRUE(laid.taken);
        const int difference = maxChannelDifference(laid.cairo.get(), laid.ours.get());
        EXPECT_LE(difference, kTolerance);
        worst = std::max(worst, difference);
    }
    // Written to the test's report even when the cases pass, so that a rise from 1 to 2 can be
    // noticed while it is still within the tolerance.
    testing::Test::RecordProperty("worstChannelDifference", worst);
}

// Upright placements only: b and c are 0 in these cases. Pixels outside the picture count as
// transparent, so its borders fade. "one pixel", moved by (0.5, 0.25), spreads over four target
// pixels with weights 0.5 * 0.75 = 0.375 for the upper two and 0.5 * 0.25 = 0.125 for the lower
// two, which add up to 1.
TEST(PictureResample, MatchesCairosBilinearPaint)
{
    const PixelBox whole { -1000, -1000, 1000, 1000 };
    // The extreme opacities lie within one step of the ends of a byte: 0.999 * 255 is 254.7 and
    // 0.003 * 255 is 0.77. In "clip at the picture's edges" the picture spans x 20.2 to 78.4 and
    // ends at y 80.9, so the boxes straddle its left, right and bottom borders, where samples mix
    // with transparency.
    const Case cases[] = {
        { "a fraction of a pixel", 60, 50, 20, 30, { 1, 0, 0, 1, 0.3, 0.7 }, 1, { whole } },
        { "scaled down", 60, 50, 20, 30, { 0.96, 0, 0, 0.95, 3.41, -2.2 }, 1, { whole } },
        { "scaled up", 60, 50, 20, 30, { 1.05, 0, 0, 1.04, -1.37, 0.52 }, 1, { whole } },
        { "scaled about a far corner", 80, 70, 60, 40, { 1.012, 0, 0, 1.012, -0.9, -0.49 }, 1, { whole } },
        { "faded", 60, 50, 20, 30, { 1.02, 0, 0, 0.98, 0.25, 0.5 }, 0.37, { whole } },
        { "nearly opaque", 60, 50, 20, 30, { 1.02, 0, 0, 0.98, 0.25, 0.5 }, 0.999, { whole } },
        { "nearly invisible", 60, 50, 20, 30, { 1.02, 0, 0, 0.98, 0.25, 0.5 }, 0.003, { whole } },
        { "partly outside the target", 70, 60, -30, 80, { 1.01, 0, 0, 1.01, 0.6, 0.6 }, 1, { whole } },
        { "past the far edges", 70, 60, 120, 90, { 0.99, 0, 0, 1.03, 0.45, 0.15 }, 1, { whole } },
        { "clipped across the middle", 60, 50, 20, 30, { 1.03, 0, 0, 1.03, 0.5, 0.5 }, 1,
            { { 30, 40, 55, 62 }, { 60, 45, 90, 50 } } },
        { "clip at the picture's edges", 60, 50, 20, 30, { 0.97, 0, 0, 1.01, 0.8, 0.1 }, 1,
            { { 19, 29, 22, 90 }, { 75, 25, 80, 90 }, { 10, 78, 90, 82 } } },
        { "one pixel", 1, 1, 40, 40, { 1, 0, 0, 1, 0.5, 0.25 }, 1, { whole } },
        { "one pixel scaled", 1, 1, 40, 40, { 1.04, 0, 0, 0.96, 0.1, 0.9 }, 0.6, { whole } },
        { "a row", 37, 1, 40, 40, { 1.02, 0, 0, 1, 0.3, 0.5 }, 1, { whole } },
        { "a column", 1, 41, 40, 20, { 1, 0, 0, 0.97, 0.7, 0.2 }, 1, { whole } },
        { "three wide", 3, 9, 40, 20, { 1.05, 0, 0, 1.05, 0.7, 0.2 }, 1, { whole } },
        { "onto an offset target", 60, 50, 20, 30, { 1.01, 0, 0, 0.99, 0.2, 0.9 }, 0.8, { whole }, -12, 7 },
        { "the clip keeps a corner", 60, 50, 20, 30, { 1.01, 0, 0, 1.01, 0.4, 0.4 }, 1,
            { { 76, 76, 84, 84 } } },
        { "a card", 90, 80, 20, 15, { 1.013, 0, 0, 1.013, 0.37, 0.37 }, 1, { whole }, 0, 0, true },
        { "a card faded", 90, 80, 20, 15, { 0.98, 0, 0, 0.99, 0.6, 0.2 }, 0.55, { whole }, 0, 0, true },
        { "a card moved by whole rows", 90, 80, 20, 15, { 1, 0, 0, 1, 0.45, 3 }, 1, { whole }, 0, 0, true },
        { "a card not moved", 90, 80, 20, 15, { 1, 0, 0, 1, 0, 0 }, 1, { whole }, 0, 0, true },
        { "a card nearly halved", 90, 80, 20, 15, { 0.51, 0, 0, 0.52, 0.3, 0.8 }, 1, { whole }, 0, 0, true },
        { "a card nearly doubled", 60, 50, 10, 5, { 1.95, 0, 0, 1.9, 0.3, 0.8 }, 1, { whole }, 0, 0, true },
        { "a card clipped in parts", 90, 80, 20, 15, { 1.01, 0, 0, 1.01, 0.5, 0.5 }, 1,
            { { 20, 15, 112, 40 }, { 25, 41, 60, 97 }, { 61, 50, 100, 60 } }, 0, 0, true },
    };
    expectLaidAsCairoLaysThem(cases);
}

// A placement that turns a picture by `angle` (radians) about (cx, cy) and scales it there, then moves it
// by (dx, dy).
AffineTransform turnedAbout(
    double cx, double cy, double angle, double scaleX, double scaleY, double dx, double dy)
{
    const double cosine = std::cos(angle), sine = std::sin(angle);
    // Scales along the picture's own axes first and turns the result afterwards, so unequal scales
    // do not shear it. A positive angle turns x towards y, which is clockwise with y pointing
    // down.
    const AffineTransform turn { scaleX * cosine, scaleX * sine, -scaleY * sine, scaleY * cosine, 0, 0 };
    const kit::Point moved = turn.apply(kit::Point { cx, cy });
    // The translation brings the fixed point back to where it was and then adds (dx, dy). For a
    // quarter turn about (70, 55) with a move of (0.5, 0.5), `moved` is (-55, 70), the translation
    // is (125.5, -14.5), and (70, 55) lands on (70.5, 55.5).
    return { turn.a, turn.b, turn.c, turn.d, cx - moved.x + dx, cy - moved.y + dy };
}

TEST(PictureResample, MatchesCairosBilinearPaintWhenTurned)
{
    const PixelBox whole { -1000, -1000, 1000, 1000 };
    // The cosine of this double is about 6e-17 rather than 0, so the quarter turn reaches the
    // resampler with tiny but nonzero a and d.
    const double quarter = 1.5707963267948966;
    // Mirrored rows need a translation that brings the picture back onto the target: under { -1,
    // 0, 0, 1, 140.3, 0.6 } the columns 40 to 100 land on 40.3 to 100.3. They also make the
    // determinant negative, which the turned rows never do.
    const Case cases[] = {
        { "a head's sway", 60, 50, 40, 30, turnedAbout(70, 80, 0.02, 1, 1, 0.3, 0.2), 1, { whole } },
        { "swayed the other way", 60, 50, 40, 30, turnedAbout(70, 80, -0.035, 1.01, 1.01, -0.4, 0.7), 1,
            { whole } },
        { "a sway of a thousandth", 60, 50, 40, 30, turnedAbout(70, 55, 0.001, 1, 1, 0, 0), 1, { whole } },
        { "turned far", 60, 50, 40, 30, turnedAbout(70, 55, 2.5, 1, 1, 0.25, 0.75), 1, { whole } },
        { "a quarter turn", 60, 50, 40, 30, turnedAbout(70, 55, quarter, 1, 1, 0.5, 0.5), 1, { whole } },
        { "turned and halved", 80, 70, 30, 20, turnedAbout(70, 55, 0.4, 0.55, 0.5, 0.3, 0.1), 1, { whole } },
        { "turned and doubled", 30, 25, 60, 50, turnedAbout(75, 62, -0.3, 1.9, 2, 0.6, 0.2), 1, { whole } },
        { "sheared", 60, 50, 40, 30, { 1, 0, 0.15, 1, -3.3, 0.4 }, 1, { whole } },
        { "sheared down", 60, 50, 40, 30, { 1.02, -0.08, 0, 0.99, 0.7, 6.1 }, 1, { whole } },
        { "mirrored", 60, 50, 40, 30, { -1, 0, 0, 1, 140.3, 0.6 }, 1, { whole } },
        { "mirrored upside down", 60, 50, 40, 30, { 1.01, 0, 0, -1, 0.2, 110.5 }, 1, { whole } },
        { "mirrored and turned", 60, 50, 40, 30, { -0.998, 0.05, 0.05, 0.998, 137.1, -2.7 }, 1, { whole } },
        { "faded", 60, 50, 40, 30, turnedAbout(70, 80, 0.05, 1, 1, 0.3, 0.2), 0.37, { whole } },
        { "nearly opaque", 60, 50, 40, 30, turnedAbout(70, 80, 0.05, 1, 1, 0.3, 0.2), 0.999, { whole } },
        { "nearly invisible", 60, 50, 40, 30, turnedAbout(70, 80, 0.05, 1, 1, 0.3, 0.2), 0.003, { whole } },
        { "partly outside the target", 70, 60, -30, 80, turnedAbout(5, 110, 0.2, 1, 1, 0.6, 0.6), 1,
            { whole } },
        { "past the far edges", 70, 60, 120, 90, turnedAbout(155, 120, -0.15, 1, 1, 0.45, 0.15), 1,
            { whole } },
        { "clipped across the middle", 60, 50, 40, 30, turnedAbout(70, 55, 0.1, 1.03, 1.03, 0.5, 0.5), 1,
            { { 50, 40, 75, 62 }, { 80, 45, 110, 50 } } },
        { "clip at the picture's edges", 60, 50, 40, 30, turnedAbout(70, 55, -0.07, 1, 1, 0.8, 0.1), 1,
            { { 36, 25, 43, 90 }, { 95, 25, 103, 90 }, { 30, 76, 110, 85 } } },
        { "the clip keeps a corner", 60, 50, 40, 30, turnedAbout(70, 55, 0.08, 1, 1, 0.4, 0.4), 1,
            { { 94, 74, 103, 84 } } },
        { "one pixel", 1, 1, 40, 40, turnedAbout(40.5, 40.5, 0.3, 1, 1, 0.2, 0.1), 1, { whole } },
        { "a row", 37, 1, 40, 40, turnedAbout(58, 40.5, 0.05, 1, 1, 0.3, 0.5), 1, { whole } },
        { "a column", 1, 41, 40, 20, turnedAbout(40.5, 40, -0.05, 1, 1, 0.7, 0.2), 1, { whole } },
        { "onto an offset target", 60, 50, 40, 30, turnedAbout(70, 55, 0.03, 1, 1, 0.2, 0.9), 0.8, { whole },
            -12, 7 },
        { "a card swaying", 90, 80, 30, 15, turnedAbout(75, 95, 0.025, 1.01, 1.01, 0.37, 0.2), 1, { whole },
            0, 0, true },
        { "a card turned and faded", 90, 80, 30, 15, turnedAbout(75, 55, -0.2, 1, 1, 0.6, 0.2), 0.55,
            { whole }, 0, 0, true },
        { "a card clipped in parts", 90, 80, 30, 15, turnedAbout(75, 55, 0.04, 1, 1, 0.5, 0.5), 1,
            { { 20, 15, 112, 40 }, { 25, 41, 60, 97 }, { 61, 50, 100, 60 } }, 0, 0, true },
    };
    expectLaidAsCairoLaysThem(cases);
}

TEST(PictureResample, LeavesWhatTheClipExcludes)
{
    // A clip that keeps a sliver of the picture: everything else stays as it was, and the sliver is
    // what cairo lays there.
    const Case c { "sliver", 60, 50, 20, 30, { 1.02, 0, 0, 1.02, 0.3, 0.3 }, 1, { { 40, 50, 43, 53 } } };
    Laid laid = layBothWays(c);
    ASSERT_TRUE(laid.taken);
    EXPECT_LE(maxChannelDifference(laid.cairo.get(), laid.ours.get()), kTolerance);
    // A third copy of the background, rebuilt from the same seed, stands for the target as it was
    // before anything was laid on it.
    SurfaceHandle untouched = testPicture(160, 120, 99);
    cairo_surface_flush(laid.ours.get());
    const unsigned char* before = cairo_image_surface_get_data(untouched.get());
    const unsigned char* after = cairo_image_surface_get_data(laid.ours.get());
    const int stride = cairo_image_surface_get_stride(untouched.get());
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            const bool changed = std::memcmp(before + y * stride + x * 4, after + y * stride + x * 4, 4) != 0;
            const bool inside = x >= 40 && x < 43 && y >= 50 && y < 53;
            (inside ? changedInside : changedOutside) += changed ? 1 : 0;
        }
    }
    // Exact, with no tolerance: a single changed byte outside the clip fails. The check after it
    // keeps this one from passing when nothing was drawn. The picture spans x 20.7 to 81.9 and y
    // 30.9 to 81.9, so all 9 pixels of the sliver lie well within it.
    EXPECT_EQ(changedOutside, 0);
    EXPECT_GT(changedInside, 0);
}

TEST(PictureResample, LeavesToCairoWhatItCannotDo)
{
    const PixelBox whole { 0, 0, 160, 120 };
    SurfaceHandle picture = testPicture(20, 20, 3);
    // Only the answer is examined, not the pixels. Calls may therefore share one target and draw
    // over each other, while a fresh context for each keeps one clip or scale from reaching the
    // next.
    auto taken = [&](cairo_surface_t* target, const AffineTransform& relative, auto&& clip) {
        ContextHandle cr(cairo_create(target));
        clip(cr.get());
        return kit::detail::resampleOnto(cr.get(), picture.get(), 10, 10, relative, 1);
    };
    SurfaceHandle image(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 120));
    auto boxClip = [&](cairo_t* cr) {
        cairo_rectangle(cr, whole.x0, whole.y0, whole.width(), whole.height());
        cairo_clip(cr);
    };
    // The control: this transform, clip and format are accepted. The refusals further down for
    // clip, context and surface reuse the same transform, so what they change is what causes the
    // refusal.
    EXPECT_TRUE(taken(image.get(), { 1.01, 0, 0, 1.01, 0.5, 0.5 }, boxClip));
    EXPECT_TRUE(taken(image.get(), AffineTransform::makeRotation(0.05), boxClip)) << "turned";
    EXPECT_TRUE(taken(image.get(), { -1, 0, 0, 1, 40, 0 }, boxClip)) << "mirrored";
    // The determinant is 1 * 1 - 2 * 0.5 = 0, so the transform has no inverse and target pixels
    // cannot be traced back to the picture.
    EXPECT_FALSE(taken(image.get(), { 1, 2, 0.5, 1, 0, 0 }, boxClip)) << "collapsed onto a line";
    EXPECT_FALSE(taken(image.get(), { 70, 0.1, 0, 1, 0, 0 }, boxClip)) << "stretched past 64";
    // Here it is the inverse that is too large: one target pixel to the right steps 1 / 0.01 = 100
    // pixels through the picture.
    EXPECT_FALSE(taken(image.get(), { 0.01, 0.001, 0, 1, 0, 0 }, boxClip)) << "squeezed past 64";
    EXPECT_FALSE(taken(image.get(), { 1.01, 0, 0, 1.01, 0.5, 0.5 }, [](cairo_t* cr) {
        cairo_arc(cr, 30, 30, 20, 0, 6.3);
        cairo_clip(cr);
    })) << "a round clip";
    // The box runs from x 10.5 to 40.5, so columns 10 and 40 are only half covered and the clip is
    // not a set of whole pixels.
    EXPECT_FALSE(taken(image.get(), { 1.01, 0, 0, 1.01, 0.5, 0.5 }, [](cairo_t* cr) {
        cairo_rectangle(cr, 10.5, 10, 30, 30);
        cairo_clip(cr);
    })) << "a clip off the pixel grid";
    // The clip itself is acceptable, since it covers 0 to 60 in whole device pixels. It is the
    // scale still set on the context that gets the picture refused.
    EXPECT_FALSE(taken(image.get(), { 1.01, 0, 0, 1.01, 0.5, 0.5 }, [](cairo_t* cr) {
        cairo_scale(cr, 2, 2);
        cairo_rectangle(cr, 0, 0, 30, 30);
        cairo_clip(cr);
    })) << "a scaled context";
    SurfaceHandle rgb(cairo_image_surface_create(CAIRO_FORMAT_RGB24, 160, 120));
    EXPECT_FALSE(taken(rgb.get(), { 1.01, 0, 0, 1.01, 0.5, 0.5 }, boxClip)) << "not ARGB32";
    SurfaceHandle recording(cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA, nullptr));
    EXPECT_FALSE(taken(recording.get(), { 1.01, 0, 0, 1.01, 0.5, 0.5 }, boxClip)) << "not an image";
}

TEST(PictureResample, DrawsIntoAGroup)
{
    // A group's surface is offset to the clip it was pushed in; the picture lands where cairo lays it.
    const Case c { "group", 60, 50, 20, 30, { 1.01, 0, 0, 0.99, 0.3, 0.6 }, 1, { { 25, 35, 70, 75 } } };
    SurfaceHandle picture = testPicture(c.pictureWidth, c.pictureHeight, 7);
    SurfaceHandle results[2];
    for (int ours = 0; ours < 2; ++ours) {
        results[ours] = testPicture(160, 120, 99);
        ContextHandle cr(cairo_create(results[ours].get()));
        // The box of the case's clip again, given as a size: 70 - 25 = 45 by 75 - 35 = 40. It is
        // set before the group is pushed, because the clip decides the group's extent and offset.
        cairo_rectangle(cr.get(), 25, 35, 45, 40);
        cairo_clip(cr.get());
        cairo_push_group(cr.get());
        if (ours) {
            ASSERT_TRUE(kit::detail::resampleOnto(
                cr.get(), picture.get(), c.originX, c.originY, c.relative, c.opacity));
        } else {
            cairo_matrix_t m;
            cairo_matrix_init(&m, c.relative.a, 0, 0, c.relative.d, c.relative.tx, c.relative.ty);
            cairo_save(cr.get());
            cairo_transform(cr.get(), &m);
            cairo_set_source_surface(cr.get(), picture.get(), c.originX, c.originY);
            cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
            cairo_paint(cr.get());
            cairo_restore(cr.get());
        }
        // The group starts out transparent, so it holds the laid picture alone with its own alpha.
        // Painting it at 0.7 over the noise shows errors in that alpha as well as in the colours
        // and the position.
        cairo_pop_group_to_source(cr.get());
        cairo_paint_with_alpha(cr.get(), 0.7);
    }
    EXPECT_LE(maxChannelDifference(results[0].get(), results[1].get()), kTolerance);
}

// Lays `picture` onto the same target with every kernel the processor runs (`lay` lays it with one) and
// expects the same pixels from each.
void expectEveryKernelLaysTheSame(cairo_surface_t* picture,
    const std::function<void(const kit::detail::PicturePixels&, const kit::detail::TargetPixels&,
        kit::detail::ResampleKernel)>& lay)
{
    using kit::detail::ResampleKernel;
    const kit::detail::PicturePixels pixels { .data = cairo_image_surface_get_data(picture),
        .width = cairo_image_surface_get_width(picture),
        .height = cairo_image_surface_get_height(picture),
        .stride = cairo_image_surface_get_stride(picture) };
    std::vector<std::vector<uint8_t>> laid;
    // The portable kernel comes first so that its result is laid[0], the one the others are held
    // against. Kernels that the processor cannot run are skipped, so the number in a failure
    // message counts the kernels that ran.
    for (ResampleKernel kernel : { ResampleKernel::portable, ResampleKernel::sse2, ResampleKernel::avx2 }) {
        if (!kit::detail::isResampleKernelAvailable(kernel))
            continue;
        SurfaceHandle target = testPicture(160, 120, 99);
        const kit::detail::TargetPixels out { .data = cairo_image_surface_get_data(target.get()),
            .width = 160,
            .height = 120,
            .stride = cairo_image_surface_get_stride(target.get()) };
        lay(pixels, out, kernel);
        laid.emplace_back(out.data, out.data + static_cast<size_t>(out.stride) * out.height);
    }
    // At least one other kernel must have run beside the first. With a single result the loop
    // below would compare nothing and the test would pass without having checked anything.
    ASSERT_GE(laid.size(), 2u);
    for (size_t i = 1; i < laid.size(); ++i)
        EXPECT_TRUE(laid[i] == laid[0]) << "kernel " << i << " differs from the portable one";
}

TEST(PictureResample, EveryKernelLaysTheSamePixels)
{
    using kit::detail::ResampleKernel;
    struct Placement {
        kit::detail::UprightPlacement place;
        double opacity;
        std::vector<PixelBox> boxes;
    };
    // Boxes of every width modulo the kernels' groups, so that each one's tail is laid.
    const PixelBox all { 0, 0, 160, 120 };
    // Scales first, then where the picture's top-left corner lands; unlike in the cases for
    // resampleOnto(), there is no separate origin. The unscaled rows take the special positions in
    // turn: a fraction across only, whole pixels both ways, and a fraction down only. Boxes within
    // a placement do not overlap, so no pixel is blended twice.
    const Placement placements[] = {
        { { 1.013, 0.987, 20.3, 11.6 }, 1, { all } },
        { { 0.951, 1.049, -7.77, 90.1 }, 0.55, { all } },
        { { 1.02, 1.0, 30.5, 30.5 }, 1,
            { { 29, 30, 30, 70 }, { 31, 31, 34, 40 }, { 35, 41, 42, 50 }, { 43, 51, 52, 60 },
                { 53, 61, 62, 70 }, { 64, 30, 89, 33 } } },
        { { 1.013, 1.013, 20.37, 11.37 }, 1, { all } },
        { { 1, 1, 20.45, 11 }, 0.7, { all } },
        { { 1, 1, 20, 11 }, 1, { all } },
        { { 1, 1, 20, 11.6 }, 1, { all } },
        { { 0.51, 0.53, 3.3, 2.8 }, 1, { all } },
        { { 1.97, 1.9, -30.3, -20.8 }, 1, { all } },
        { { 0.99, 1.01, 10.2, 5.9 }, 1, { { 0, 0, 60, 120 }, { 61, 10, 160, 50 }, { 70, 60, 71, 120 } } },
    };
    // Noise (no flat runs) and a card (flat runs everywhere but at its edge).
    for (int card = 0; card < 2; ++card) {
        for (const Placement& p : placements) {
            SCOPED_TRACE(testing::Message() << (card ? "card " : "noise ") << p.place.scaleX << " "
                                            << p.place.x << " " << p.place.y << " " << p.opacity);
            SurfaceHandle picture = card ? cardPicture(97, 83) : testPicture(53, 37, 5);
            expectEveryKernelLaysTheSame(
                picture.get(), [&](const auto& pixels, const auto& out, auto kernel) {
                    kit::detail::resampleOver(pixels, out, p.place, p.opacity, p.boxes, kernel);
                });
        }
    }
}

TEST(PictureResample, EveryKernelLaysTheSamePixelsWhenTurned)
{
    using kit::detail::ResampleKernel;
    struct Placement {
        AffineTransform place;
        double opacity;
        std::vector<PixelBox> boxes;
    };
    // Boxes of every width modulo the kernels' groups, so that each one's tail is laid.
    const PixelBox all { 0, 0, 160, 120 };
    // These transforms act on the picture's own coordinates, with its top-left corner at (0, 0).
    // In the mirrored row that corner lands at (150.2, 10.7) and the card's right side, 97 pixels
    // along, at x 53.2, so the picture runs leftwards across the target.
    const Placement placements[] = {
        { turnedAbout(70, 60, 0.02, 1, 1, 20.3, -8.4), 1, { all } },
        { turnedAbout(70, 60, -0.4, 0.95, 1.05, 0.3, 0.6), 0.55, { all } },
        { turnedAbout(70, 60, 0.1, 1.02, 1, 0.5, 0.5), 1,
            { { 29, 30, 30, 70 }, { 31, 31, 34, 40 }, { 35, 41, 42, 50 }, { 43, 51, 52, 60 },
                { 53, 61, 62, 70 }, { 64, 30, 89, 33 } } },
        { turnedAbout(70, 60, 2.8, 0.51, 0.53, 3.3, 2.8), 1, { all } },
        { turnedAbout(70, 60, -1.1, 1.97, 1.9, -3.3, -2.8), 1, { all } },
        { { -1, 0, 0.1, 1, 150.2, 10.7 }, 1,
            { { 0, 0, 60, 120 }, { 61, 10, 160, 50 }, { 70, 60, 71, 120 } } },
    };
    // Noise (no flat runs) and a card (flat runs everywhere but at its edge).
    for (int card = 0; card < 2; ++card) {
        for (const Placement& p : placements) {
            SCOPED_TRACE(testing::Message() << (card ? "card " : "noise ") << p.place.a << " " << p.place.b
                                            << " " << p.place.tx << " " << p.opacity);
            SurfaceHandle picture = card ? cardPicture(97, 83) : testPicture(53, 37, 5);
            expectEveryKernelLaysTheSame(
                picture.get(), [&](const auto& pixels, const auto& out, auto kernel) {
                    kit::detail::resampleTurnedOver(pixels, out, p.place, p.opacity, p.boxes, kernel);
                });
        }
    }
}

TEST(PictureResample, LaysOnePictureAtEveryFrameOfABreath)
{
    // A breathing card: the same picture laid at a new scale and place at every frame, each call on its
    // own working memory.
    SurfaceHandle picture = cardPicture(90, 80);
    // Enlarged, then shrunk, then unscaled with half a pixel across and two whole rows down.
    // Successive calls thus need different sample positions and weights, and anything carried over
    // from the frame before would show.
    const AffineTransform frames[]
        = { { 1.01, 0, 0, 1.01, 0.3, 0.2 }, { 0.985, 0, 0, 0.99, 1.6, -0.7 }, { 1, 0, 0, 1, 0.5, 2 } };
    for (const AffineTransform& relative : frames) {
        SCOPED_TRACE(relative.a);
        SurfaceHandle results[2];
        for (int ours = 0; ours < 2; ++ours) {
            results[ours] = testPicture(160, 120, 99);
            ContextHandle cr(cairo_create(results[ours].get()));
            cairo_rectangle(cr.get(), 0, 0, 160, 120);
            cairo_clip(cr.get());
            if (ours)
                ASSERT_TRUE(kit::detail::resampleOnto(cr.get(), picture.get(), 30, 20, relative, 1));
            else
                paintBilinear(cr.get(), picture.get(), 30, 20, relative, 1);
        }
        EXPECT_LE(maxChannelDifference(results[0].get(), results[1].get()), kTolerance);
    }
}

TEST(PictureResample, LaysAPictureWiderThanItsScratchOnTheStack)
{
    // A picture as wide as the shelf's backdrop: the call's working memory outgrows what it keeps on the
    // stack.
    using kit::detail::ResampleKernel;
    constexpr int kWidth = 1500, kHeight = 40;
    SurfaceHandle picture = cardPicture(1400, 30);
    const kit::detail::PicturePixels pixels { .data = cairo_image_surface_get_data(picture.get()),
        .width = 1400,
        .height = 30,
        .stride = cairo_image_surface_get_stride(picture.get()) };
    // At this place the picture covers x 20.4 to 1448.4 and y 3.3 to 32.7, so all of it fits on
    // the 1500 by 40 target and full-length rows are laid.
    const kit::detail::UprightPlacement place { .scaleX = 1.02, .scaleY = 0.98, .x = 20.4, .y = 3.3 };
    const PixelBox all { 0, 0, kWidth, kHeight };
    SurfaceHandle byCairo = testPicture(kWidth, kHeight, 99);
    {
        ContextHandle cr(cairo_create(byCairo.get()));
        // Translating before scaling leaves the offset unscaled, as the placement means it. The
        // other way round, x would become 1.02 * 20.4 = 20.8 and the reference would be shifted.
        cairo_translate(cr.get(), place.x, place.y);
        cairo_scale(cr.get(), place.scaleX, place.scaleY);
        cairo_set_source_surface(cr.get(), picture.get(), 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr.get()), CAIRO_FILTER_BILINEAR);
        cairo_paint(cr.get());
    }
    for (ResampleKernel kernel : { ResampleKernel::portable, ResampleKernel::sse2, ResampleKernel::avx2 }) {
        if (!kit::detail::isResampleKernelAvailable(kernel))
            continue;
        SCOPED_TRACE(static_cast<int>(kernel));
        SurfaceHandle target = testPicture(kWidth, kHeight, 99);
        cairo_surface_flush(target.get());
        // Called directly rather than through a cairo context, so that the kernel can be chosen.
        // It writes to the surface's memory behind cairo's back, hence the flush before it and the
        // mark_dirty after it.
        kit::detail::resampleOver(pixels,
            { .data = cairo_image_surface_get_data(target.get()),
                .width = kWidth,
                .height = kHeight,
                .stride = cairo_image_surface_get_stride(target.get()) },
            place, 1, { &all, 1 }, kernel);
        cairo_surface_mark_dirty(target.get());
        EXPECT_LE(maxChannelDifference(byCairo.get(), target.get()), kTolerance);
    }
}

// Like Case, with a rounded rectangle in place of the clip boxes. The outline stays where it is:
// `relative` moves only the picture beneath it. The device offset shifts both.
struct OutlineCase {
    std::string what;
    int pictureWidth { 0 }, pictureHeight { 0 };
    int originX { 0 }, originY { 0 };
    AffineTransform relative;
    double opacity { 1 };
    // The outline in device pixels.
    double x { 0 }, y { 0 }, width { 0 }, height { 0 }, radius { 0 };
    int offsetX { 0 }, offsetY { 0 };
    bool card { false };
};

TEST(PictureResample, LaysThroughAnOutlinesCoverageAsCairoDoesThroughItsClip)
{
    // Most rows share an outline from (20.3, 15.6) to (100.7, 85.8), whose straight sides also cut
    // through pixels. "a round outline" has a radius of half its size and so is a circle, without
    // straight sides.
    const OutlineCase cases[] = {
        { "every corner crossed", 100, 90, 10, 8, { 1, 0, 0, 1, 0.3, 0.6 }, 1, 20.3, 15.6, 80.4, 70.2, 18 },
        { "a whole-pixel move", 100, 90, 10, 8, { 1, 0, 0, 1, 3, -2 }, 1, 20.3, 15.6, 80.4, 70.2, 18 },
        { "no move at all", 100, 90, 10, 8, {}, 1, 20.5, 15.5, 80, 70, 12 },
        { "rescaled", 100, 90, 10, 8, { 1.03, 0, 0, 0.97, -1.4, 2.2 }, 1, 20.3, 15.6, 80.4, 70.2, 18 },
        { "faded", 100, 90, 10, 8, { 1.01, 0, 0, 1.01, 0.4, 0.1 }, 0.55, 20.3, 15.6, 80.4, 70.2, 18 },
        { "an outline on whole pixels", 100, 90, 10, 8, { 1, 0, 0, 1, 0.5, 0.5 }, 1, 20, 16, 80, 70, 24 },
        { "a round outline", 100, 90, 10, 8, { 1, 0, 0, 1, 0.2, 0.7 }, 1, 40.25, 30.75, 41, 41, 20.5 },
        { "a picture over one corner", 30, 30, 5, 5, { 1.02, 0, 0, 1.02, 0.3, 0.3 }, 1, 20.3, 15.6, 80.4,
            70.2, 18 },
        { "a picture wholly inside", 20, 20, 50, 40, { 1, 0, 0, 1, 0.5, 0.5 }, 1, 20.3, 15.6, 80.4, 70.2,
            18 },
        { "onto an offset target", 100, 90, 10, 8, { 1, 0, 0, 1, 0.3, 0.6 }, 0.8, 20.3, 15.6, 80.4, 70.2, 18,
            -12, 7 },
        { "a card", 100, 90, 10, 8, { 1.012, 0, 0, 1.012, 0.3, 0.6 }, 1, 20.3, 15.6, 80.4, 70.2, 18, 0, 0,
            true },
        { "a card moved by whole pixels", 100, 90, 10, 8, { 1, 0, 0, 1, 2, 1 }, 1, 20.3, 15.6, 80.4, 70.2, 18,
            0, 0, true },
        { "a card faded", 100, 90, 10, 8, { 0.99, 0, 0, 0.99, 0.5, 0.5 }, 0.6, 20.3, 15.6, 80.4, 70.2, 18, 0,
            0, true },
        { "turned", 100, 90, 10, 8, turnedAbout(60, 53, 0.03, 1, 1, 0.3, 0.6), 1, 20.3, 15.6, 80.4, 70.2,
            18 },
        { "turned and faded", 100, 90, 10, 8, turnedAbout(60, 53, -0.12, 1.01, 1.01, 0.3, 0.6), 0.6, 20.3,
            15.6, 80.4, 70.2, 18 },
        { "turned onto an offset target", 100, 90, 10, 8, turnedAbout(60, 53, 0.05, 1, 1, 0.3, 0.6), 0.8,
            20.3, 15.6, 80.4, 70.2, 18, -12, 7 },
        { "a card turned", 100, 90, 10, 8, turnedAbout(60, 53, 0.02, 1.012, 1.012, 0.3, 0.6), 1, 20.3, 15.6,
            80.4, 70.2, 18, 0, 0, true },
        { "a card mirrored", 100, 90, 10, 8, { -1, 0, 0, 1, 120.4, 0.3 }, 1, 20.3, 15.6, 80.4, 70.2, 18, 0, 0,
            true },
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The coverage of the painter's box around the outline, a pixel wider, filled as it is.
        const PixelBox box { static_cast<int>(std::floor(c.x)) - 1, static_cast<int>(std::floor(c.y)) - 1,
            static_cast<int>(std::ceil(c.x + c.width)) + 1, static_cast<int>(std::ceil(c.y + c.height)) + 1 };
        SurfaceHandle alpha(cairo_image_surface_create(CAIRO_FORMAT_A8, box.width(), box.height()));
        // Lets the outline be drawn in the target's coordinates. For the outline at (20.3, 15.6)
        // sized 80.4 by 70.2 the box is (19, 14) to (102, 87), so target pixel (19, 14) becomes
        // the first byte of this 83 by 73 surface.
        cairo_surface_set_device_offset(alpha.get(), -box.x0, -box.y0);
        {
            ContextHandle cr(cairo_create(alpha.get()));
            roundedRectangle(cr.get(), c.x, c.y, c.width, c.height, c.radius);
            cairo_fill(cr.get());
        }
        cairo_surface_flush(alpha.get());
        // Built from the surface's own memory, so the fill has to be finished and flushed first.
        // `alpha` is declared before it and lives to the end of the case, past the last use of the
        // coverage.
        const kit::detail::OutlineCoverage coverage = kit::detail::coverageOf(
            cairo_image_surface_get_data(alpha.get()), cairo_image_surface_get_stride(alpha.get()), box);

        SurfaceHandle picture = c.card ? cardPicture(c.pictureWidth, c.pictureHeight)
                                       : testPicture(c.pictureWidth, c.pictureHeight, 11);
        SurfaceHandle results[2];
        for (int ours = 0; ours < 2; ++ours) {
            results[ours] = testPicture(160, 120, 99);
            cairo_surface_set_device_offset(results[ours].get(), c.offsetX, c.offsetY);
            ContextHandle cr(cairo_create(results[ours].get()));
            // Both ways start from this whole-pixel box, the kind of clip resampleOnto() accepts.
            // Ours then gets the round edge from the coverage, while cairo's way narrows the clip
            // further with the outline itself. The box reaches at least a pixel past the outline,
            // so it cuts off nothing that the outline covers.
            cairo_rectangle(cr.get(), box.x0, box.y0, box.width(), box.height());
            cairo_clip(cr.get());
            if (ours) {
                ASSERT_TRUE(kit::detail::resampleOnto(
                    cr.get(), picture.get(), c.originX, c.originY, c.relative, c.opacity, &coverage));
            } else {
                // Drawn before paintBilinear() changes the transform, so the outline is not moved
                // along with the picture.
                roundedRectangle(cr.get(), c.x, c.y, c.width, c.height, c.radius);
                cairo_clip(cr.get());
                paintBilinear(cr.get(), picture.get(), c.originX, c.originY, c.relative, c.opacity);
            }
            cr.reset();
            cairo_surface_set_device_offset(results[ours].get(), 0, 0);
        }
        EXPECT_LE(maxChannelDifference(results[0].get(), results[1].get()), kTolerance);
    }
}

} // namespace picture_resample_test
