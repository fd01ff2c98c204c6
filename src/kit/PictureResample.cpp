#include "kit/PictureResample.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit::detail {

namespace {

// Bilinear weights are 7-bit, as pixman's: a vertical blend of two 8-bit rows keeps 15 bits, and the
// horizontal blend of two of those fits 32 bits before it drops the 14 fractional bits.
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;

// Where one target column (or row) samples the picture: its pair of source pixels starts at `first`
// (-1 for the one before the picture's first) with the second weighing `weight` of kWeightOne.
struct Sample {
    int first { 0 };
    int weight { 0 };
};

// The samples of target pixels [from, to) along one axis, picture pixel p landing at p * scale + offset;
// `used` becomes the range of those whose pair touches the picture's `size` pixels (none outside it).
std::vector<Sample> samplesAlong(
    int from, int to, double scale, double offset, int size, int& usedFrom, int& usedTo)
{
    std::vector<Sample> samples(static_cast<size_t>(std::max(0, to - from)));
    usedFrom = to;
    usedTo = from;
    for (int i = from; i < to; ++i) {
        // The pixel's centre in the picture, less half a pixel: where the pair's first sample sits.
        const double at = (i + 0.5 - offset) / scale - 0.5;
        const double fixed = std::floor(std::clamp(at, -1e6, 1e6) * 65536 + 0.5);
        const auto whole = static_cast<int64_t>(fixed);
        const int first = static_cast<int>(whole >> 16);
        Sample& s = samples[static_cast<size_t>(i - from)];
        s.first = first;
        s.weight = static_cast<int>((whole >> (16 - kWeightBits)) & (kWeightOne - 1));
        if (first >= -1 && first <= size - 1) {
            usedFrom = std::min(usedFrom, i);
            usedTo = std::max(usedTo, i + 1);
        }
    }
    return samples;
}

#if !defined(__SSE2__)
// x * a / 255, rounded, for 8-bit x and a.
inline uint32_t multiplied(uint32_t x, uint32_t a)
{
    uint32_t t = x * a + 0x80;
    return (t + (t >> 8)) >> 8;
}
#endif

// One row of the picture blended vertically, for the picture's columns [from, to): element c + 1 holds
// column c's four channels as `upper * (kWeightOne - weight) + lower * weight`; elements 0 and
// width + 1 stay zero (outside the picture).
void blendRows(const uint8_t* upper, const uint8_t* lower, int weight, int from, int to, uint16_t* row)
{
    int c = from;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i wUpper = _mm_set1_epi16(static_cast<short>(kWeightOne - weight));
    const __m128i wLower = _mm_set1_epi16(static_cast<short>(weight));
    for (; c + 4 <= to; c += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + c * 4));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + c * 4));
        const __m128i lo = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wUpper),
            _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wLower));
        const __m128i hi = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wUpper),
            _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wLower));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + (c + 1) * 4), lo);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + (c + 3) * 4), hi);
    }
#endif
    for (; c < to; ++c)
        for (int k = 0; k < 4; ++k)
            row[(c + 1) * 4 + k]
                = static_cast<uint16_t>(upper[c * 4 + k] * (kWeightOne - weight) + lower[c * 4 + k] * weight);
}

// Lays `count` (at most four) source pixels `src` over `dst` with OVER, `src` first multiplied by `alpha`.
#if defined(__SSE2__)
inline __m128i multipliedBy(__m128i pixels16, __m128i alpha16)
{
    const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(pixels16, alpha16), _mm_set1_epi16(0x80));
    return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}

inline void over4(__m128i s, uint8_t* dst, int count, uint32_t alpha)
{
    const __m128i zero = _mm_setzero_si128();
    if (alpha != 255) {
        const __m128i a = _mm_set1_epi16(static_cast<short>(alpha));
        s = _mm_packus_epi16(
            multipliedBy(_mm_unpacklo_epi8(s, zero), a), multipliedBy(_mm_unpackhi_epi8(s, zero), a));
    }
    const __m128i sa = _mm_srli_epi32(s, 24);
    const int none = _mm_movemask_epi8(_mm_cmpeq_epi32(sa, zero));
    if (none == 0xffff)
        return;
    __m128i d;
    uint32_t buffer[4];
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
    const __m128i max = _mm_set1_epi16(0xff);
    const __m128i restLo = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(sLo, 0xff), 0xff), max);
    const __m128i restHi = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(sHi, 0xff), 0xff), max);
    const __m128i kept = _mm_packus_epi16(
        multipliedBy(_mm_unpacklo_epi8(d, zero), restLo), multipliedBy(_mm_unpackhi_epi8(d, zero), restHi));
    const __m128i result = _mm_adds_epu8(s, kept);
    if (count == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), result);
    } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(buffer), result);
        std::memcpy(dst, buffer, static_cast<size_t>(count) * 4);
    }
}

// The pixel whose pair starts at element `at` of a blended row, horizontally blended by `weights`
// (kWeightOne - weight and weight, four times), as four 32-bit channels.
inline __m128i blendedPixel(const uint16_t* row, int at, __m128i weights)
{
    const __m128i pair = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + at * 4));
    const __m128i channels = _mm_unpacklo_epi16(pair, _mm_srli_si128(pair, 8));
    return _mm_srli_epi32(_mm_madd_epi16(channels, weights), 2 * kWeightBits);
}
#endif

} // namespace

void resampleOver(const PicturePixels& picture, const TargetPixels& target, const UprightPlacement& place,
    double opacity, std::span<const PixelBox> boxes)
{
    // The opacity reaches pixman as a 16-bit colour's alpha, of which it keeps the top 8 bits.
    const auto alpha
        = static_cast<uint32_t>(static_cast<uint16_t>(std::clamp(opacity, 0.0, 1.0) * 65535 + 0.5) >> 8);
    if (alpha == 0 || picture.width <= 0 || picture.height <= 0 || !(place.scaleX > 0) || !(place.scaleY > 0))
        return;
    const PixelBox surface { 0, 0, target.width, target.height };
    PixelBox extents;
    for (const PixelBox& box : boxes)
        extents = extents.united(box.intersection(surface));
    if (extents.isEmpty())
        return;

    int usedX0, usedX1, usedY0, usedY1;
    const std::vector<Sample> columns
        = samplesAlong(extents.x0, extents.x1, place.scaleX, place.x, picture.width, usedX0, usedX1);
    const std::vector<Sample> rows
        = samplesAlong(extents.y0, extents.y1, place.scaleY, place.y, picture.height, usedY0, usedY1);
    const PixelBox reach { usedX0, usedY0, usedX1, usedY1 };
    if (reach.isEmpty())
        return;

#if defined(__SSE2__)
    // Wrapped: a vector of a bare vector type drops its alignment attribute.
    struct Weights {
        __m128i pair;
    };
    std::vector<Weights> weights(columns.size());
    for (size_t i = 0; i < columns.size(); ++i) {
        const uint32_t w = static_cast<uint32_t>(columns[i].weight);
        weights[i].pair = _mm_set1_epi32(static_cast<int>((w << 16) | (kWeightOne - w)));
    }
#endif
    // One blended row, with a zero pixel either side of the picture (and room for a whole register
    // read at its last pair).
    std::vector<uint16_t> row(static_cast<size_t>(picture.width + 4) * 4, 0);
    std::vector<uint8_t> none(static_cast<size_t>(picture.width) * 4, 0);
    auto pictureRow = [&](int y) {
        return y < 0 || y >= picture.height ? none.data()
                                            : picture.data + static_cast<size_t>(y) * picture.stride;
    };

    for (const PixelBox& given : boxes) {
        const PixelBox box = given.intersection(surface).intersection(reach);
        if (box.isEmpty())
            continue;
        const Sample& left = columns[static_cast<size_t>(box.x0 - extents.x0)];
        const Sample& right = columns[static_cast<size_t>(box.x1 - 1 - extents.x0)];
        // The picture's columns this box reads.
        const int from = std::max(left.first, 0);
        const int to = std::min(right.first + 2, picture.width);
        for (int y = box.y0; y < box.y1; ++y) {
            const Sample& vertical = rows[static_cast<size_t>(y - extents.y0)];
            std::fill(row.begin(), row.begin() + 4, 0);
            std::fill(row.begin() + (picture.width + 1) * 4, row.end(), 0);
            blendRows(pictureRow(vertical.first), pictureRow(vertical.first + 1), vertical.weight, from, to,
                row.data());
            uint8_t* out = target.data + static_cast<size_t>(y) * target.stride;
            int x = box.x0;
#if defined(__SSE2__)
            while (x < box.x1) {
                const int count = std::min(4, box.x1 - x);
                __m128i p[4];
                for (int k = 0; k < 4; ++k) {
                    const size_t i = static_cast<size_t>(x + std::min(k, count - 1) - extents.x0);
                    p[k] = blendedPixel(row.data(), columns[i].first + 1, weights[i].pair);
                }
                const __m128i s = _mm_packus_epi16(_mm_packs_epi32(p[0], p[1]), _mm_packs_epi32(p[2], p[3]));
                over4(s, out + x * 4, count, alpha);
                x += count;
            }
#else
            for (; x < box.x1; ++x) {
                const Sample& c = columns[static_cast<size_t>(x - extents.x0)];
                const uint16_t* pair = row.data() + (c.first + 1) * 4;
                uint32_t s[4];
                for (int k = 0; k < 4; ++k)
                    s[k] = multiplied(
                        (pair[k] * (kWeightOne - c.weight) + pair[4 + k] * c.weight) >> (2 * kWeightBits),
                        alpha);
                if (s[3] == 0)
                    continue;
                uint8_t* d = out + x * 4;
                for (int k = 0; k < 4; ++k)
                    d[k] = static_cast<uint8_t>(std::min<uint32_t>(255, s[k] + multiplied(d[k], 255 - s[3])));
            }
#endif
        }
    }
}

bool resampleOnto(cairo_t* cr, cairo_surface_t* picture, int originX, int originY,
    const AffineTransform& relative, double opacity)
{
    constexpr double e = 1e-9;
    if (std::abs(relative.b) > e || std::abs(relative.c) > e || !(relative.a > 0) || !(relative.d > 0)
        || !std::isfinite(relative.tx) || !std::isfinite(relative.ty))
        return false;
    auto isArgbImage = [](cairo_surface_t* surface) {
        return cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE
            && cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32;
    };
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (!isArgbImage(target) || !isArgbImage(picture) || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS)
        return false;
    double scaleX, scaleY;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (scaleX != 1 || scaleY != 1 || matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0)
        return false;
    double offsetX, offsetY;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    // User space to the target's pixels; the clip's rectangles must land on whole pixels.
    const double shiftX = matrix.x0 + offsetX;
    const double shiftY = matrix.y0 + offsetY;
    auto whole = [](double v, int& out) {
        if (!(std::abs(v) < 1e8) || std::abs(v - std::round(v)) > 1e-6)
            return false;
        out = static_cast<int>(std::round(v));
        return true;
    };
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    std::vector<PixelBox> boxes;
    bool representable = clip->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; representable && i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        PixelBox box;
        representable = whole(r.x + shiftX, box.x0) && whole(r.y + shiftY, box.y0)
            && whole(r.x + r.width + shiftX, box.x1) && whole(r.y + r.height + shiftY, box.y1);
        if (!box.isEmpty())
            boxes.push_back(box);
    }
    cairo_rectangle_list_destroy(clip);
    if (!representable)
        return false;

    cairo_surface_flush(target);
    cairo_surface_flush(picture);
    const TargetPixels pixels { .data = cairo_image_surface_get_data(target),
        .width = cairo_image_surface_get_width(target),
        .height = cairo_image_surface_get_height(target),
        .stride = cairo_image_surface_get_stride(target) };
    const PicturePixels source { .data = cairo_image_surface_get_data(picture),
        .width = cairo_image_surface_get_width(picture),
        .height = cairo_image_surface_get_height(picture),
        .stride = cairo_image_surface_get_stride(picture) };
    if (!pixels.data || !source.data)
        return false;
    const UprightPlacement place { .scaleX = relative.a,
        .scaleY = relative.d,
        .x = relative.a * originX + relative.tx + shiftX,
        .y = relative.d * originY + relative.ty + shiftY };
    resampleOver(source, pixels, place, opacity, boxes);
    const PixelBox surface { 0, 0, pixels.width, pixels.height };
    for (const PixelBox& given : boxes) {
        const PixelBox box = given.intersection(surface);
        if (!box.isEmpty())
            cairo_surface_mark_dirty_rectangle(target, box.x0 - static_cast<int>(std::round(offsetX)),
                box.y0 - static_cast<int>(std::round(offsetY)), box.width(), box.height());
    }
    return true;
}

} // namespace kit::detail
