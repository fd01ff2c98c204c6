#include "kit/PictureOver.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::detail {

namespace {

// x * a / 255, rounded, for 8-bit x and a: pixman's rounding, as the blending kernels round.
inline uint32_t multiplied(uint32_t x, uint32_t a)
{
    uint32_t t = x * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

// `count` pixels of `source` faded by `alpha`, laid OVER `out`.
void overPortable(const uint8_t* source, int count, uint32_t alpha, uint8_t* out)
{
    for (int i = 0; i < count; ++i, source += 4, out += 4) {
        uint32_t s[4];
        for (int k = 0; k < 4; ++k)
            s[k] = multiplied(source[k], alpha);
        if (s[3] == 0)
            continue;
        for (int k = 0; k < 4; ++k)
            out[k] = static_cast<uint8_t>(std::min<uint32_t>(255, s[k] + multiplied(out[k], 255 - s[3])));
    }
}

#if defined(__SSE2__)
inline __m128i multipliedBy(__m128i x, __m128i a)
{
    const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}

void overSse2(const uint8_t* source, int count, uint32_t alpha, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i max = _mm_set1_epi16(0xff);
    for (; count > 0; source += 16, out += 16, count -= 4) {
        const bool whole = count >= 4;
        uint32_t from[4] = {}, to[4] = {};
        if (!whole) {
            std::memcpy(from, source, static_cast<size_t>(count) * 4);
            std::memcpy(to, out, static_cast<size_t>(count) * 4);
        }
        __m128i s = _mm_loadu_si128(
            reinterpret_cast<const __m128i*>(whole ? source : reinterpret_cast<const uint8_t*>(from)));
        if (alpha != 255) {
            const __m128i a = _mm_set1_epi16(static_cast<short>(alpha));
            s = _mm_packus_epi16(
                multipliedBy(_mm_unpacklo_epi8(s, zero), a), multipliedBy(_mm_unpackhi_epi8(s, zero), a));
        }
        const __m128i sa = _mm_srli_epi32(s, 24);
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xffff)
            continue;
        __m128i result = s;
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, _mm_set1_epi32(255))) != 0xffff) {
            const __m128i d = _mm_loadu_si128(
                reinterpret_cast<const __m128i*>(whole ? out : reinterpret_cast<uint8_t*>(to)));
            const __m128i sLo = _mm_unpacklo_epi8(s, zero);
            const __m128i sHi = _mm_unpackhi_epi8(s, zero);
            const __m128i restLo
                = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xff), 0xff), max);
            const __m128i restHi
                = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xff), 0xff), max);
            const __m128i kept = _mm_packus_epi16(multipliedBy(_mm_unpacklo_epi8(d, zero), restLo),
                multipliedBy(_mm_unpackhi_epi8(d, zero), restHi));
            result = _mm_adds_epu8(s, kept);
        }
        if (whole) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), result);
        } else {
            // Fully transparent source pixels leave their target as it was, whatever the rest do.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to), result);
            std::memcpy(out, to, static_cast<size_t>(count) * 4);
        }
    }
}

__attribute__((target("avx2"))) inline __m256i multipliedBy(__m256i x, __m256i a)
{
    const __m256i t = _mm256_adds_epu16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(0x80));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x0101));
}

__attribute__((target("avx2"))) void overAvx2(const uint8_t* source, int count, uint32_t alpha, uint8_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i fade = _mm256_set1_epi16(static_cast<short>(alpha));
    const __m256i max = _mm256_set1_epi16(0xff);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (; count > 0; source += 32, out += 32, count -= 8) {
        // The last group of a row, when narrower than eight, touches only its own pixels.
        const bool whole = count >= 8;
        const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes);
        const int* from = reinterpret_cast<const int*>(source);
        int* dst = reinterpret_cast<int*>(out);
        __m256i s = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from))
                          : _mm256_maskload_epi32(from, mask);
        if (alpha != 255)
            s = _mm256_packus_epi16(multipliedBy(_mm256_unpacklo_epi8(s, zero), fade),
                multipliedBy(_mm256_unpackhi_epi8(s, zero), fade));
        const __m256i sa = _mm256_srli_epi32(s, 24);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1)
            continue;
        __m256i result = s;
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, _mm256_set1_epi32(255))) != -1) {
            const __m256i d = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst))
                                    : _mm256_maskload_epi32(dst, mask);
            const __m256i sLo = _mm256_unpacklo_epi8(s, zero);
            const __m256i sHi = _mm256_unpackhi_epi8(s, zero);
            const __m256i restLo
                = _mm256_xor_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLo, 0xff), 0xff), max);
            const __m256i restHi
                = _mm256_xor_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHi, 0xff), 0xff), max);
            const __m256i kept = _mm256_packus_epi16(multipliedBy(_mm256_unpacklo_epi8(d, zero), restLo),
                multipliedBy(_mm256_unpackhi_epi8(d, zero), restHi));
            result = _mm256_adds_epu8(s, kept);
        }
        if (whole)
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst), result);
        else
            _mm256_maskstore_epi32(dst, mask, result);
    }
}
#endif

} // namespace

void overWholePixels(const PicturePixels& picture, const TargetPixels& target, int x, int y, uint32_t alpha,
    std::span<const PixelBox> boxes, ResampleKernel kernel, PlacedCoverage placed)
{
    using Over = void (*)(const uint8_t*, int, uint32_t, uint8_t*);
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
    for (const PixelBox& given : boxes) {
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
            const int cy = row - placed.shiftY;
            if (cy < coverage->box.y0 || cy >= coverage->box.y1)
                continue;
            const size_t coverageRow = static_cast<size_t>(cy - coverage->box.y0);
            const CoverageRow& covered = coverage->rows[coverageRow];
            const int ink0 = std::max(box.x0, covered.ink0 + placed.shiftX);
            const int ink1 = std::min(box.x1, covered.ink1 + placed.shiftX);
            if (ink0 >= ink1)
                continue;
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
