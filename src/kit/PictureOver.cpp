/*
 * Lays a picture OVER a target when each picture pixel falls on exactly one target pixel.
 * overWholePixels() picks one row routine for the kernel, cuts each box to the target and the
 * picture, and walks it row by row. Without coverage a row goes to that routine whole. With
 * coverage only its full stretch does, and the pixels either side go singly through overPortable()
 * at an alpha lowered by their coverage.
 */
#include "kit/PictureOver.h"

#include "kit/PixelOver.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::detail {

namespace {

// `count` pixels of `source` faded by `alpha`, laid OVER `out`.
void overPortable(const uint8_t* source, int count, uint32_t alpha, uint8_t* out)
{
    for (int i = 0; i < count; ++i, source += 4, out += 4) {
        uint32_t s[4];
        for (int k = 0; k < 4; ++k)
            s[k] = multiplied(source[k], alpha);
        overPixel(s, out);
    }
}

#if defined(__SSE2__)
void overSse2(const uint8_t* source, int count, uint32_t alpha, uint8_t* out)
{
    for (; count > 0; source += 16, out += 16, count -= 4) {
        if (count >= 4) {
            over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(source)), out, 4, alpha);
            continue;
        }
        // The last group of a row reads only its own pixels.
        uint32_t from[4] = {};
        // One to three pixels are left here; the rest of `from` stays zero, so the full register
        // load never reads past the row.
        std::memcpy(from, source, static_cast<size_t>(count) * 4);
        over4(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), out, count, alpha);
    }
}

// Compiled for AVX2 whatever the build's baseline, so it may run only where the processor has it.
__attribute__((target("avx2"))) void overAvx2(const uint8_t* source, int count, uint32_t alpha, uint8_t* out)
{
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (; count > 0; source += 32, out += 32, count -= 8) {
        // The last group of a row, when narrower than eight, reads only its own pixels.
        const int* from = reinterpret_cast<const int*>(source);
        // With 3 pixels left, the comparison sets lanes 0 to 2 alone; masked lanes load as zero
        // and their memory is not touched.
        const __m256i s = count >= 8
            ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from))
            : _mm256_maskload_epi32(from, _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes));
        over8(s, out, count, alpha);
    }
}
#endif

} // namespace

void overWholePixels(const PicturePixels& picture, const TargetPixels& target, int x, int y, uint32_t alpha,
    std::span<const PixelBox> boxes, ResampleKernel kernel, PlacedCoverage placed)
{
    using Over = void (*)(const uint8_t*, int, uint32_t, uint8_t*);
    // resampleOver() resolves the kernel before calling; `automatic` itself would end up here as
    // portable.
    Over over = overPortable;
#if defined(__SSE2__)
    if (kernel == ResampleKernel::sse2)
        over = overSse2;
    else if (kernel == ResampleKernel::avx2)
        over = overAvx2;
#endif
    if (alpha == 0)
        return;
    const OutlineCoverage* coverage = placed.coverage;
    const PixelBox surface { 0, 0, target.width, target.height };
    const PixelBox laid { x, y, x + picture.width, y + picture.height };
    // The boxes must not overlap, or translucent pixels would be laid twice.
    for (const PixelBox& given : boxes) {
        // Both cuts are needed: they keep `row - y` and `px - x` inside the picture and the writes
        // inside the target.
        const PixelBox box = given.intersection(surface).intersection(laid);
        if (box.isEmpty())
            continue;
        for (int row = box.y0; row < box.y1; ++row) {
            const uint8_t* line
                = picture.data + static_cast<size_t>(row - y) * static_cast<size_t>(picture.stride);
            // The picture's pixel under target pixel `px`.
            auto source = [&](int px) { return line + static_cast<size_t>(px - x) * 4; };
            uint8_t* out = target.data + static_cast<size_t>(row) * static_cast<size_t>(target.stride);
            if (!coverage) {
                over(source(box.x0), box.width(), alpha, out + box.x0 * 4);
                continue;
            }
            // Coverage has its own coordinates, and the shift takes them to the target's.
            const int cy = row - placed.shiftY;
            if (cy < coverage->box.y0 || cy >= coverage->box.y1)
                continue;
            const size_t coverageRow = static_cast<size_t>(cy - coverage->box.y0);
            const CoverageRow& covered = coverage->rows[coverageRow];
            const int ink0 = std::max(box.x0, covered.ink0 + placed.shiftX);
            const int ink1 = std::min(box.x1, covered.ink1 + placed.shiftX);
            if (ink0 >= ink1)
                continue;
            // The clamps keep ink0 <= full0 <= full1 <= ink1, so the three runs meet without
            // overlap. With ink 10 to 20 and full 12 to 18, pixels 10, 11, 18 and 19 are laid
            // partly; an empty full stretch leaves them all to layPartly().
            const int full0 = std::clamp(covered.full0 + placed.shiftX, ink0, ink1);
            const int full1 = std::clamp(covered.full1 + placed.shiftX, full0, ink1);
            if (full0 < full1)
                over(source(full0), full1 - full0, alpha, out + full0 * 4);
            const uint8_t* partial
                = coverage->alpha.data() + coverageRow * static_cast<size_t>(coverage->box.width());
            const int partialX0 = coverage->box.x0 + placed.shiftX;
            auto layPartly = [&](int x0, int x1) {
                for (int px = x0; px < x1; ++px) {
                    const uint32_t a = multiplied(alpha, partial[px - partialX0]);
                    if (a != 0)
                        overPortable(source(px), 1, a, out + px * 4);
                }
            };
            layPartly(ink0, full0);
            layPartly(full1, ink1);
        }
    }
}

} // namespace kit::detail
