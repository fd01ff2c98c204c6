#pragma once

// The arithmetic every picture kernel lays pixels with: premultiplied ARGB32 OVER, a source first faded
// by an 8-bit alpha, rounded as pixman rounds, so that pictures laid by our kernels and by cairo agree.
// One pixel at a time, four (SSE2) or eight (AVX2, for callers compiled for it).

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::detail {

// x * a / 255, rounded, for 8-bit x and a.
inline uint32_t multiplied(uint32_t x, uint32_t a)
{
    uint32_t t = x * a + 0x80;
    return (t + (t >> 8)) >> 8;
}

// The 8-bit alpha a paint at `opacity` fades its source by: pixman takes the opacity as a 16-bit colour's
// alpha and keeps its top 8 bits.
inline uint32_t fadeOf(double opacity)
{
    return static_cast<uint32_t>(static_cast<uint16_t>(std::clamp(opacity, 0.0, 1.0) * 65535 + 0.5) >> 8);
}

// The four channels `s` (already faded) laid OVER the pixel at `out`.
inline void overPixel(const uint32_t s[4], uint8_t* out)
{
    if (s[3] == 0)
        return;
    for (int k = 0; k < 4; ++k)
        out[k] = static_cast<uint8_t>(std::min<uint32_t>(255, s[k] + multiplied(out[k], 255 - s[3])));
}

#if defined(__SSE2__)
// x * a / 255, rounded, for 16-bit lanes holding 8-bit values.
inline __m128i multipliedBy(__m128i x, __m128i a)
{
    const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}

// 255 less each pixel's alpha, in all four 16-bit lanes of that pixel, for two pixels widened to 16 bits.
inline __m128i remainingAlpha(__m128i wide)
{
    return _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(wide, 0xff), 0xff), _mm_set1_epi16(0xff));
}

// Lays four pixels `s` (the first `count` of them) OVER `dst`, `s` first faded by `alpha`; fully
// transparent groups leave the target unread.
inline void over4(__m128i s, uint8_t* dst, int count, uint32_t alpha)
{
    const __m128i zero = _mm_setzero_si128();
    if (alpha != 255) {
        const __m128i a = _mm_set1_epi16(static_cast<short>(alpha));
        s = _mm_packus_epi16(
            multipliedBy(_mm_unpacklo_epi8(s, zero), a), multipliedBy(_mm_unpackhi_epi8(s, zero), a));
    }
    const __m128i sa = _mm_srli_epi32(s, 24);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero)) == 0xffff)
        return;
    __m128i d;
    uint32_t buffer[4] = {};
    if (count == 4) {
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(sa, _mm_set1_epi32(255))) == 0xffff) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), s);
            return;
        }
        d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
    } else {
        std::memcpy(buffer, dst, static_cast<size_t>(count) * 4);
        d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer));
    }
    const __m128i sLo = _mm_unpacklo_epi8(s, zero);
    const __m128i sHi = _mm_unpackhi_epi8(s, zero);
    const __m128i kept = _mm_packus_epi16(multipliedBy(_mm_unpacklo_epi8(d, zero), remainingAlpha(sLo)),
        multipliedBy(_mm_unpackhi_epi8(d, zero), remainingAlpha(sHi)));
    const __m128i result = _mm_adds_epu8(s, kept);
    if (count == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), result);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer), result);
        std::memcpy(dst, buffer, static_cast<size_t>(count) * 4);
    }
}

__attribute__((target("avx2"))) inline __m256i multipliedBy(__m256i x, __m256i a)
{
    const __m256i t = _mm256_adds_epu16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(0x80));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x0101));
}

__attribute__((target("avx2"))) inline __m256i remainingAlpha(__m256i wide)
{
    return _mm256_xor_si256(
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(wide, 0xff), 0xff), _mm256_set1_epi16(0xff));
}

// Lays eight pixels `s` (the first `count` of them, when fewer than eight: only their own pixels are
// touched) OVER `dst`, `s` first faded by `alpha`; fully transparent groups leave the target unread.
__attribute__((target("avx2"))) inline void over8(__m256i s, uint8_t* dst, int count, uint32_t alpha)
{
    const __m256i zero = _mm256_setzero_si256();
    if (alpha != 255) {
        const __m256i fade = _mm256_set1_epi16(static_cast<short>(alpha));
        s = _mm256_packus_epi16(multipliedBy(_mm256_unpacklo_epi8(s, zero), fade),
            multipliedBy(_mm256_unpackhi_epi8(s, zero), fade));
    }
    const __m256i sa = _mm256_srli_epi32(s, 24);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, zero)) == -1)
        return;
    int* out = reinterpret_cast<int*>(dst);
    const bool whole = count >= 8;
    const __m256i mask
        = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    __m256i result = s;
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi32(sa, _mm256_set1_epi32(255))) != -1) {
        const __m256i d = whole ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out))
                                : _mm256_maskload_epi32(out, mask);
        const __m256i kept = _mm256_packus_epi16(
            multipliedBy(_mm256_unpacklo_epi8(d, zero), remainingAlpha(_mm256_unpacklo_epi8(s, zero))),
            multipliedBy(_mm256_unpackhi_epi8(d, zero), remainingAlpha(_mm256_unpackhi_epi8(s, zero))));
        result = _mm256_adds_epu8(s, kept);
    }
    if (whole)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), result);
    else
        _mm256_maskstore_epi32(out, mask, result);
}
#endif

} // namespace kit::detail
