#include "kit/PictureResampleAffine.h"

#include "kit/PixelOver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::detail {

namespace {

// Pixman's bilinear weights: the top 7 bits of a 16.16 coordinate's fraction.
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;
constexpr int kFractionBits = 16;
constexpr double kFixedOne = 1 << kFractionBits;
// Past these a step (64 pixels at most) or a coordinate of the picture would overflow 16.16 fixed point.
constexpr double kMostStretch = 64;
constexpr int kLargestSide = 16384;

struct Source {
    const uint8_t* data { nullptr };
    int width { 0 };
    int height { 0 };
    int stride { 0 };
};

// Where a run of target pixels samples the picture: the first at (u, v) in 16.16 fixed point (in the
// picture's pixels, pixel i's centre at i), each next one (du, dv) further.
struct Run {
    int32_t u { 0 }, v { 0 }, du { 0 }, dv { 0 };
};

// One bilinear sample as pixman's bilinear_interpolation() makes it: the four pixels around (u, v) (those
// outside the picture transparent), weighted by products of the 7-bit fractions, the sum truncated.
void sampleAt(const Source& s, int32_t u, int32_t v, uint32_t out[4])
{
    const int x = u >> kFractionBits;
    const int y = v >> kFractionBits;
    const auto wx = static_cast<uint32_t>(u >> (kFractionBits - kWeightBits)) & (kWeightOne - 1);
    const auto wy = static_cast<uint32_t>(v >> (kFractionBits - kWeightBits)) & (kWeightOne - 1);
    static constexpr uint8_t kNothing[4] = {};
    auto tap = [&](int px, int py) {
        if (px < 0 || py < 0 || px >= s.width || py >= s.height)
            return kNothing;
        return s.data + static_cast<size_t>(py) * static_cast<size_t>(s.stride) + static_cast<size_t>(px) * 4;
    };
    const uint8_t* tl = tap(x, y);
    const uint8_t* tr = tap(x + 1, y);
    const uint8_t* bl = tap(x, y + 1);
    const uint8_t* br = tap(x + 1, y + 1);
    for (int k = 0; k < 4; ++k) {
        const uint32_t top = (kWeightOne - wx) * tl[k] + wx * tr[k];
        const uint32_t bottom = (kWeightOne - wx) * bl[k] + wx * br[k];
        out[k] = ((kWeightOne - wy) * top + wy * bottom) >> (2 * kWeightBits);
    }
}

void layPortable(const Source& s, Run run, int count, uint32_t alpha, uint8_t* out)
{
    for (int i = 0; i < count; ++i, run.u += run.du, run.v += run.dv, out += 4) {
        uint32_t pixel[4];
        sampleAt(s, run.u, run.v, pixel);
        for (uint32_t& channel : pixel)
            channel = multiplied(channel, alpha);
        overPixel(pixel, out);
    }
}

#if defined(__SSE2__)
// Two pixels' channels (widened to 16 bits, in each half) blended across: left * wl + right * wr, at most
// 255 * 128.
__attribute__((target("avx2"))) inline __m256i across(__m256i left, __m256i right, __m256i wl, __m256i wr)
{
    return _mm256_add_epi16(_mm256_mullo_epi16(left, wl), _mm256_mullo_epi16(right, wr));
}

// One pixel's (top, bottom) channel pairs blended down by its (1 - wy, wy) pair, back to 8-bit values.
__attribute__((target("avx2"))) inline __m256i down(__m256i pairs, __m256i weights)
{
    return _mm256_srli_epi32(_mm256_madd_epi16(pairs, weights), 2 * kWeightBits);
}

// Eight target pixels at a time: the four pixels around each sample gathered (those outside the picture
// left transparent), blended along the row in 16 bits and down the column in 32 (exactly as the portable
// kernel, so both lay the same pixels).
__attribute__((target("avx2"))) void layAvx2(
    const Source& s, Run run, int count, uint32_t alpha, uint8_t* out)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i u
        = _mm256_add_epi32(_mm256_set1_epi32(run.u), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(run.du)));
    __m256i v
        = _mm256_add_epi32(_mm256_set1_epi32(run.v), _mm256_mullo_epi32(lanes, _mm256_set1_epi32(run.dv)));
    const __m256i du = _mm256_set1_epi32(run.du * 8);
    const __m256i dv = _mm256_set1_epi32(run.dv * 8);
    const __m256i minusOne = _mm256_set1_epi32(-1);
    const __m256i minusTwo = _mm256_set1_epi32(-2);
    const __m256i width = _mm256_set1_epi32(s.width);
    const __m256i height = _mm256_set1_epi32(s.height);
    const __m256i lastColumn = _mm256_set1_epi32(s.width - 1);
    const __m256i lastRow = _mm256_set1_epi32(s.height - 1);
    const int rowWords = s.stride / 4;
    const __m256i stride = _mm256_set1_epi32(rowWords);
    const __m256i fraction = _mm256_set1_epi32(kWeightOne - 1);
    const __m256i one = _mm256_set1_epi32(kWeightOne | kWeightOne << 16);
    const auto* base = reinterpret_cast<const int*>(s.data);
    for (; count > 0; count -= 8, out += 32, u = _mm256_add_epi32(u, du), v = _mm256_add_epi32(v, dv)) {
        const __m256i x = _mm256_srai_epi32(u, kFractionBits);
        const __m256i y = _mm256_srai_epi32(v, kFractionBits);
        const __m256i left = _mm256_and_si256(_mm256_cmpgt_epi32(x, minusOne), _mm256_cmpgt_epi32(width, x));
        const __m256i right
            = _mm256_and_si256(_mm256_cmpgt_epi32(x, minusTwo), _mm256_cmpgt_epi32(lastColumn, x));
        const __m256i top = _mm256_and_si256(_mm256_cmpgt_epi32(y, minusOne), _mm256_cmpgt_epi32(height, y));
        const __m256i bottom
            = _mm256_and_si256(_mm256_cmpgt_epi32(y, minusTwo), _mm256_cmpgt_epi32(lastRow, y));
        // Lanes outside the picture are never read: their indices may point anywhere.
        const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(y, stride), x);
        const __m256i below = _mm256_add_epi32(at, stride);
        const __m256i tl = _mm256_mask_i32gather_epi32(zero, base, at, _mm256_and_si256(top, left), 4);
        const __m256i tr = _mm256_mask_i32gather_epi32(
            zero, base, _mm256_sub_epi32(at, minusOne), _mm256_and_si256(top, right), 4);
        const __m256i bl = _mm256_mask_i32gather_epi32(zero, base, below, _mm256_and_si256(bottom, left), 4);
        const __m256i br = _mm256_mask_i32gather_epi32(
            zero, base, _mm256_sub_epi32(below, minusOne), _mm256_and_si256(bottom, right), 4);

        // Each pixel's fraction across in all four of its channels once widened to 16 bits: pixels 0, 1
        // (and 4, 5) in the low halves, 2, 3 (6, 7) in the high ones.
        const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(u, kFractionBits - kWeightBits), fraction);
        const __m256i wxTwice = _mm256_or_si256(wx, _mm256_slli_epi32(wx, 16));
        const __m256i restTwice = _mm256_sub_epi32(one, wxTwice);
        const __m256i wxLow = _mm256_unpacklo_epi32(wxTwice, wxTwice);
        const __m256i wxHigh = _mm256_unpackhi_epi32(wxTwice, wxTwice);
        const __m256i restLow = _mm256_unpacklo_epi32(restTwice, restTwice);
        const __m256i restHigh = _mm256_unpackhi_epi32(restTwice, restTwice);
        const __m256i topLow
            = across(_mm256_unpacklo_epi8(tl, zero), _mm256_unpacklo_epi8(tr, zero), restLow, wxLow);
        const __m256i topHigh
            = across(_mm256_unpackhi_epi8(tl, zero), _mm256_unpackhi_epi8(tr, zero), restHigh, wxHigh);
        const __m256i bottomLow
            = across(_mm256_unpacklo_epi8(bl, zero), _mm256_unpacklo_epi8(br, zero), restLow, wxLow);
        const __m256i bottomHigh
            = across(_mm256_unpackhi_epi8(bl, zero), _mm256_unpackhi_epi8(br, zero), restHigh, wxHigh);

        // Down: each channel's (top, bottom) pair times (1 - wy, wy), summed in 32 bits.
        const __m256i wy = _mm256_and_si256(_mm256_srli_epi32(v, kFractionBits - kWeightBits), fraction);
        const __m256i wyPair
            = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(kWeightOne), wy), _mm256_slli_epi32(wy, 16));
        const __m256i p0 = down(_mm256_unpacklo_epi16(topLow, bottomLow), _mm256_shuffle_epi32(wyPair, 0x00));
        const __m256i p1 = down(_mm256_unpackhi_epi16(topLow, bottomLow), _mm256_shuffle_epi32(wyPair, 0x55));
        const __m256i p2
            = down(_mm256_unpacklo_epi16(topHigh, bottomHigh), _mm256_shuffle_epi32(wyPair, 0xaa));
        const __m256i p3
            = down(_mm256_unpackhi_epi16(topHigh, bottomHigh), _mm256_shuffle_epi32(wyPair, 0xff));
        const __m256i pixels = _mm256_packus_epi16(_mm256_packs_epi32(p0, p1), _mm256_packs_epi32(p2, p3));
        over8(pixels, out, count, alpha);
    }
}
#endif

// Narrows [from, to) to the t where lo <= start + slope * t < hi.
void narrow(double start, double slope, double lo, double hi, double& from, double& to)
{
    if (std::abs(slope) < 1e-12) {
        if (!(start >= lo && start < hi))
            to = from;
        return;
    }
    const double a = (lo - start) / slope;
    const double b = (hi - start) / slope;
    from = std::max(from, std::min(a, b));
    to = std::min(to, std::max(a, b));
}

} // namespace

bool isTurnedPlaceable(const AffineTransform& place, int pictureWidth, int pictureHeight)
{
    const double det = place.a * place.d - place.b * place.c;
    if (!std::isfinite(det) || det == 0 || !std::isfinite(place.tx) || !std::isfinite(place.ty)
        || pictureWidth > kLargestSide || pictureHeight > kLargestSide)
        return false;
    const double forward[] = { place.a, place.b, place.c, place.d };
    const double inverse[] = { place.d / det, place.b / det, place.c / det, place.a / det };
    auto within = [](double v) { return std::abs(v) <= kMostStretch; };
    return std::ranges::all_of(forward, within) && std::ranges::all_of(inverse, within);
}

void resampleTurnedOver(const PicturePixels& picture, const TargetPixels& target,
    const AffineTransform& place, double opacity, std::span<const PixelBox> boxes, ResampleKernel kernel,
    PlacedCoverage placed)
{
    const uint32_t alpha = fadeOf(opacity);
    if (alpha == 0 || picture.width <= 0 || picture.height <= 0
        || !isTurnedPlaceable(place, picture.width, picture.height))
        return;
    const std::optional<AffineTransform> inverse = place.inverted();
    if (!inverse)
        return;
    using Lay = void (*)(const Source&, Run, int, uint32_t, uint8_t*);
    Lay lay = layPortable;
#if defined(__SSE2__)
    static const bool avx2 = isResampleKernelAvailable(ResampleKernel::avx2);
    if ((kernel == ResampleKernel::automatic && avx2)
        || (kernel == ResampleKernel::avx2 && isResampleKernelAvailable(kernel)))
        lay = layAvx2;
#else
    (void)kernel;
#endif
    const Source source {
        .data = picture.data, .width = picture.width, .height = picture.height, .stride = picture.stride
    };
    const AffineTransform& m = *inverse;
    // Target pixel (x, y) samples at its centre, mapped back into the picture, where pixel i's centre is
    // at i.
    auto sampleU = [&](double x, double y) { return m.a * (x + 0.5) + m.c * (y + 0.5) + m.tx - 0.5; };
    auto sampleV = [&](double x, double y) { return m.b * (x + 0.5) + m.d * (y + 0.5) + m.ty - 0.5; };
    const auto du = static_cast<int32_t>(std::lround(m.a * kFixedOne));
    const auto dv = static_cast<int32_t>(std::lround(m.b * kFixedOne));

    // The target pixels whose samples may reach the picture: its outline a pixel wider, placed.
    PixelBox footprint;
    {
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const double px : { -1.0, picture.width + 1.0 })
            for (const double py : { -1.0, picture.height + 1.0 }) {
                const Point p = place.apply(Point { px, py });
                x0 = std::min(x0, p.x);
                y0 = std::min(y0, p.y);
                x1 = std::max(x1, p.x);
                y1 = std::max(y1, p.y);
            }
        footprint = pixelBox(Rect(x0, y0, x1 - x0, y1 - y0));
    }
    const PixelBox reach = footprint.intersection({ 0, 0, target.width, target.height });
    const OutlineCoverage* coverage = placed.coverage;

    for (const PixelBox& given : boxes) {
        const PixelBox box = given.intersection(reach);
        if (box.isEmpty())
            continue;
        for (int y = box.y0; y < box.y1; ++y) {
            // The pixels of the row whose sample lies within a pixel of the picture (the bilinear reach),
            // a pixel wider either side against rounding: the taps outside the picture weigh nothing.
            double from = box.x0, to = box.x1;
            narrow(sampleU(0, y), m.a, -1, picture.width, from, to);
            narrow(sampleV(0, y), m.b, -1, picture.height, from, to);
            if (!(from < to))
                continue;
            const int x0 = std::max(box.x0, static_cast<int>(std::floor(from)) - 1);
            const int x1 = std::min(box.x1, static_cast<int>(std::ceil(to)) + 1);
            uint8_t* out = target.data + static_cast<size_t>(y) * static_cast<size_t>(target.stride);
            const auto u0 = static_cast<int64_t>(std::llround(sampleU(x0, y) * kFixedOne));
            const auto v0 = static_cast<int64_t>(std::llround(sampleV(x0, y) * kFixedOne));
            auto runAt = [&](int x) {
                return Run { .u = static_cast<int32_t>(u0 + int64_t(x - x0) * du),
                    .v = static_cast<int32_t>(v0 + int64_t(x - x0) * dv),
                    .du = du,
                    .dv = dv };
            };
            if (!coverage) {
                if (x0 < x1)
                    lay(source, runAt(x0), x1 - x0, alpha, out + static_cast<size_t>(x0) * 4);
                continue;
            }
            const int cy = y - placed.shiftY;
            if (cy < coverage->box.y0 || cy >= coverage->box.y1)
                continue;
            const size_t line = static_cast<size_t>(cy - coverage->box.y0);
            const CoverageRow& covered = coverage->rows[line];
            const int ink0 = std::max(x0, covered.ink0 + placed.shiftX);
            const int ink1 = std::min(x1, covered.ink1 + placed.shiftX);
            if (ink0 >= ink1)
                continue;
            const int full0 = std::clamp(covered.full0 + placed.shiftX, ink0, ink1);
            const int full1 = std::clamp(covered.full1 + placed.shiftX, full0, ink1);
            if (full0 < full1)
                lay(source, runAt(full0), full1 - full0, alpha, out + static_cast<size_t>(full0) * 4);
            const uint8_t* partial
                = coverage->alpha.data() + line * static_cast<size_t>(coverage->box.width());
            const int partialX0 = coverage->box.x0 + placed.shiftX;
            auto layPartly = [&](int partly0, int partly1) {
                for (int x = partly0; x < partly1; ++x) {
                    const uint32_t a = multiplied(alpha, partial[x - partialX0]);
                    if (a != 0)
                        layPortable(source, runAt(x), 1, a, out + static_cast<size_t>(x) * 4);
                }
            };
            layPartly(ink0, full0);
            layPartly(full1, ink1);
        }
    }
}

} // namespace kit::detail
