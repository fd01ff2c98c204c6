/*
 * Paints a single premultiplied ARGB32 colour straight onto target pixels. flatFillOf() decides
 * whether a layer comes down to one colour, and solidPixelOf() packs that colour. The fills clip
 * each box to the surface and lay the colour row by row, with a run function picked once per call
 * from the kernel. fillOver() also narrows each row to an outline's coverage, and fillOnto() feeds
 * it from a cairo context.
 */
#include "kit/FlatFill.h"

#include "kit/Layer.h"
#include "kit/LayerPainter.h"
#include "kit/PixelOver.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::detail {

namespace {

// A colour channel as cairo hands a solid source to pixman: premultiplied, rounded to 16 bits, of which
// pixman keeps the top 8.
uint32_t channelOf(double value)
{
    // Adding 0.5 before the cast rounds to nearest, while the shift truncates: 0.5 becomes 32768
    // and then 128, and 1.0 becomes 65535 and then 255.
    return static_cast<uint32_t>(static_cast<uint16_t>(std::clamp(value, 0.0, 1.0) * 65535 + 0.5)) >> 8;
}

void fillRunPortable(uint8_t* out, int count, uint32_t colour)
{
    const uint32_t s[4] = { colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff, colour >> 24 };
    for (int i = 0; i < count; ++i)
        overPixel(s, out + static_cast<size_t>(i) * 4);
}

#if defined(__SSE2__)
void fillRunSse2(uint8_t* out, int count, uint32_t colour)
{
    const __m128i s = _mm_set1_epi32(static_cast<int>(colour));
    // The last step passes only the pixels that remain, so a run of 10 is handed over as 4, 4 and
    // 2.
    for (int i = 0; i < count; i += 4)
        over4(s, out + static_cast<size_t>(i) * 4, std::min(count - i, 4), 255);
}

// The target attribute allows AVX2 in this function alone, so it may run only on a processor that
// has it; fillRunFor() returns it only when resolvedKernel() answers avx2.
__attribute__((target("avx2"))) void fillRunAvx2(uint8_t* out, int count, uint32_t colour)
{
    const __m256i s = _mm256_set1_epi32(static_cast<int>(colour));
    for (int i = 0; i < count; i += 8)
        over8(s, out + static_cast<size_t>(i) * 4, std::min(count - i, 8), 255);
}
#endif

} // namespace

std::optional<uint32_t> flatFillOf(const Layer& layer, double opacity)
{
    const auto background = layer.presentedBackgroundColor();
    const auto& contents = layer.contents();
    if (layer.kind() != Layer::Kind::plain || !background || !layer.sublayers().empty() || layer.mask()
        || (contents && !contents->isEmpty()) || hasShadow(layer))
        return std::nullopt;
    // A border rules out the flat fill only if it would show: a width of 0, a width that is not
    // finite or an invisible colour still leaves one colour.
    if (layer.presentedBorderWidth() > 0 && std::isfinite(layer.presentedBorderWidth())
        && isVisibleAlpha(layer.presentedBorderColor().alpha))
        return std::nullopt;
    return solidPixelOf(*background, opacity);
}

uint32_t solidPixelOf(const Color& colour, double opacity)
{
    const Color c = colour.clamped();
    // Opacity goes into alpha before the channels are multiplied by it, so the word stays
    // premultiplied: opaque red at opacity 0.5 gives 0x80800000.
    const double alpha = c.alpha * std::clamp(opacity, 0.0, 1.0);
    return (channelOf(alpha) << 24) | (channelOf(c.red * alpha) << 16) | (channelOf(c.green * alpha) << 8)
        | channelOf(c.blue * alpha);
}

namespace {

using FillRun = void (*)(uint8_t*, int, uint32_t);

FillRun fillRunFor(ResampleKernel kernel)
{
    // The request is resolved before it is compared; whatever is neither sse2 nor avx2 then gets
    // the portable loop.
    kernel = resolvedKernel(kernel);
#if defined(__SSE2__)
    if (kernel == ResampleKernel::sse2)
        return fillRunSse2;
    if (kernel == ResampleKernel::avx2)
        return fillRunAvx2;
#endif
    return fillRunPortable;
}

} // namespace

void fillOverBoxes(
    const TargetPixels& target, uint32_t colour, std::span<const PixelBox> boxes, ResampleKernel kernel)
{
    if ((colour >> 24) == 0)
        return;
    const FillRun fillRun = fillRunFor(kernel);
    const PixelBox surface { 0, 0, target.width, target.height };
    for (const PixelBox& given : boxes) {
        // Clipping comes first because the casts to size_t below need coordinates that are not
        // negative. Boxes are laid one after another, so a translucent colour is laid twice where
        // two of them overlap.
        const PixelBox box = given.intersection(surface);
        for (int y = box.y0; y < box.y1; ++y)
            fillRun(target.data + static_cast<size_t>(y) * target.stride + static_cast<size_t>(box.x0) * 4,
                box.width(), colour);
    }
}

void fillOver(const TargetPixels& target, uint32_t colour, std::span<const PixelBox> boxes,
    PlacedCoverage coverage, ResampleKernel kernel)
{
    if ((colour >> 24) == 0 || !coverage.coverage)
        return;
    const FillRun fillRun = fillRunFor(kernel);
    const OutlineCoverage& covered = *coverage.coverage;
    // The coverage's box moved into target pixels: columns 10 to 20 with a shiftX of 5 reach 15 to
    // 25.
    const PixelBox reach { covered.box.x0 + coverage.shiftX, covered.box.y0 + coverage.shiftY,
        covered.box.x1 + coverage.shiftX, covered.box.y1 + coverage.shiftY };
    const PixelBox surface { 0, 0, target.width, target.height };
    const uint32_t s[4] = { colour & 0xff, (colour >> 8) & 0xff, (colour >> 16) & 0xff, colour >> 24 };
    for (const PixelBox& given : boxes) {
        const PixelBox box = given.intersection(surface).intersection(reach);
        for (int y = box.y0; y < box.y1; ++y) {
            // Coverage rows count from the top of the outline's own box. Intersecting with reach
            // above keeps this index from going negative or past the last row.
            const size_t line = static_cast<size_t>(y - reach.y0);
            const CoverageRow& row = covered.rows[line];
            const int ink0 = std::max(box.x0, row.ink0 + coverage.shiftX);
            const int ink1 = std::min(box.x1, row.ink1 + coverage.shiftX);
            if (ink0 >= ink1)
                continue;
            // The clamps keep ink0 <= full0 <= full1 <= ink1, so the three spans laid below never
            // overlap and no pixel is blended twice. With ink 10 to 20, full 12 to 18 and a box
            // starting at 14, the left edge is empty, 14 to 18 is filled whole and 18 to 20 goes
            // through the coverage.
            const int full0 = std::clamp(row.full0 + coverage.shiftX, ink0, ink1);
            const int full1 = std::clamp(row.full1 + coverage.shiftX, full0, ink1);
            uint8_t* out = target.data + static_cast<size_t>(y) * target.stride;
            if (full0 < full1)
                fillRun(out + static_cast<size_t>(full0) * 4, full1 - full0, colour);
            // The outline's edge: the colour IN the pixel's coverage, OVER it, as pixman lays a solid
            // source through an A8 mask.
            const uint8_t* partial = covered.alpha.data() + line * static_cast<size_t>(covered.box.width());
            auto layPartly = [&](int x0, int x1) {
                for (int x = x0; x < x1; ++x) {
                    const uint32_t m = partial[x - reach.x0];
                    if (m == 0)
                        continue;
                    // Alpha fades along with the colours, which keeps the source premultiplied as
                    // overPixel() is given it elsewhere.
                    const uint32_t faded[4] = { multiplied(s[0], m), multiplied(s[1], m), multiplied(s[2], m),
                        multiplied(s[3], m) };
                    overPixel(faded, out + static_cast<size_t>(x) * 4);
                }
            };
            layPartly(ink0, full0);
            layPartly(full1, ink1);
        }
    }
}

bool fillOnto(cairo_t* cr, uint32_t colour, const OutlineCoverage& coverage)
{
    ContextPixels target;
    if (!contextPixels(cr, target))
        return false;
    // The coverage lies in user space; the target's pixels may start elsewhere.
    PlacedCoverage placed { .coverage = &coverage };
    // The coverage is stored per pixel, so it can only be moved by whole pixels; a fractional
    // shift is refused before anything is drawn.
    if (!isWholePixel(target.shiftX, placed.shiftX) || !isWholePixel(target.shiftY, placed.shiftY))
        return false;
    fillOver(target.pixels, colour, target.boxes, placed);
    markDrawn(target);
    return true;
}

} // namespace kit::detail
