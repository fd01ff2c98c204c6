#include "kit/PictureResample.h"

#include "kit/OutlineCoverageMaker.h"
#include "kit/PictureOver.h"
#include "kit/PictureResampleAffine.h"
#include "kit/PixelOver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::detail {

namespace {

// Bilinear weights are 7-bit, as pixman's. A row is first blended vertically into 16 bits per channel
// (twice the 15-bit blend, so that it fills the register's range), then horizontally with 16-bit
// high-half multiplies, eight or sixteen channels at once.
constexpr int kWeightBits = 7;
constexpr int kWeightOne = 1 << kWeightBits;
// Columns read past a box's last pixel by a whole register's group.
constexpr size_t kGroupSlack = 8;
// Scales past these would overflow the fixed-point steps; cairo resamples what lies beyond.
constexpr double kLeastScale = 1.0 / 64;

// Where one target column (or row) samples the picture: its pair of source pixels starts at `first`
// (-1 for the one before the picture's first) with the second weighing `weight` of kWeightOne.
struct Sample {
    int first { 0 };
    int weight { 0 };
};

// The samples of target pixels [from, to) along one axis, picture pixel p landing at p * scale + offset,
// into `samples`; `used` becomes the range of those whose pair touches the picture's `size` pixels (none
// outside it).
void samplesAlong(
    int from, int to, double scale, double offset, int size, Sample* samples, int& usedFrom, int& usedTo)
{
    usedFrom = to;
    usedTo = from;
    // The pixel's centre in the picture, less half a pixel (where the pair's first sample sits), in
    // 32.32 fixed point, stepped from pixel to pixel as pixman steps its 16.16 coordinates.
    constexpr double kOne = 4294967296.0;
    const double start = std::clamp((from + 0.5 - offset) / scale - 0.5, -1e6, 1e6);
    const auto step = static_cast<int64_t>(std::llround(kOne / scale));
    int64_t at = static_cast<int64_t>(std::llround(start * kOne));
    for (int i = from; i < to; ++i, at += step) {
        const int first = static_cast<int>(at >> 32);
        Sample& s = samples[static_cast<size_t>(i - from)];
        s.first = first;
        s.weight = static_cast<int>((at >> (32 - kWeightBits)) & (kWeightOne - 1));
        if (first >= -1 && first <= size - 1) {
            usedFrom = std::min(usedFrom, i);
            usedTo = std::max(usedTo, i + 1);
        }
    }
}

// The memory one call works in, taken in pieces: a few kilobytes for a card's picture, on the stack (the
// kernels run at every frame for every breathing picture, and the heap's bookkeeping was a tenth of their
// cost); a wider picture takes one block of the heap. Nothing taken is cleared.
class Scratch {
public:
    static constexpr size_t kAlignment = 32;
    template <typename T> static constexpr size_t bytesFor(size_t count)
    {
        return (count * sizeof(T) + kAlignment - 1) / kAlignment * kAlignment;
    }
    explicit Scratch(size_t bytes)
    {
        if (bytes > sizeof(m_local)) {
            m_heap = std::make_unique_for_overwrite<std::byte[]>(bytes + kAlignment);
            m_base = m_heap.get()
                + (kAlignment - reinterpret_cast<uintptr_t>(m_heap.get()) % kAlignment) % kAlignment;
        }
    }
    template <typename T> T* take(size_t count)
    {
        T* taken = reinterpret_cast<T*>(m_base + m_used);
        m_used += bytesFor<T>(count);
        return taken;
    }

private:
    alignas(kAlignment) std::byte m_local[48 * 1024];
    std::unique_ptr<std::byte[]> m_heap;
    std::byte* m_base { m_local };
    size_t m_used { 0 };
};

// What one call works from: per target column of the extents, where its pair starts in the blended
// row (in 16-bit channels) and the two weights for each of its four channels, shifted for the
// high-half multiply; padded past the end so that a register's group may read on. The kernels take
// the pointers by value: a store to the target may alias anything, and pointers kept in memory would
// be read again after every one.
struct Columns {
    int x0 { 0 };
    const int32_t* at { nullptr };
    const uint16_t* leftWeights { nullptr };
    const uint16_t* rightWeights { nullptr };
    // Per target column, non-zero where it and the seven after it sample consecutive pairs (at a scale
    // near 1, nearly everywhere): their pairs are read in one stream instead of one by one.
    const uint8_t* straight { nullptr };
};

// One row of the picture blended vertically, for the picture's columns [from, to): element c + 1 holds
// column c's four channels as `2 * (upper * upperWeight + lower * lowerWeight)` (the weights add up to
// kWeightOne, or one is 0 where its row lies outside the picture); elements 0 and width + 1 stay zero
// (outside the picture).
void blendRowsPortable(const uint8_t* upper, int upperWeight, const uint8_t* lower, int lowerWeight, int from,
    int to, uint16_t* row)
{
    for (int c = from; c < to; ++c)
        for (int k = 0; k < 4; ++k)
            row[(c + 1) * 4 + k] = static_cast<uint16_t>(
                2 * (upper[c * 4 + k] * upperWeight + lower[c * 4 + k] * lowerWeight));
}

// Target pixels [x, x + count) of a row: blended horizontally, faded by `alpha`, laid OVER `out`.
void layPortable(const uint16_t* row, Columns columns, int x, int count, uint32_t alpha, uint8_t* out)
{
    for (int i = 0; i < count; ++i, ++x) {
        const size_t c = static_cast<size_t>(x - columns.x0);
        const uint16_t* pair = row + columns.at[c];
        uint32_t s[4];
        for (int k = 0; k < 4; ++k) {
            const uint32_t left = (uint32_t(pair[k]) * columns.leftWeights[c * 4 + k]) >> 16;
            const uint32_t right = (uint32_t(pair[4 + k]) * columns.rightWeights[c * 4 + k]) >> 16;
            s[k] = multiplied((left + right) >> kWeightBits, alpha);
        }
        overPixel(s, out + x * 4);
    }
}

#if defined(__SSE2__)
void blendRowsSse2(const uint8_t* upper, int upperWeight, const uint8_t* lower, int lowerWeight, int from,
    int to, uint16_t* row)
{
    int c = from;
    const __m128i zero = _mm_setzero_si128();
    const __m128i wUpper = _mm_set1_epi16(static_cast<short>(2 * upperWeight));
    const __m128i wLower = _mm_set1_epi16(static_cast<short>(2 * lowerWeight));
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
    blendRowsPortable(upper, upperWeight, lower, lowerWeight, c, to, row);
}

// Target pixels c and c + 1 of the columns, blended horizontally: eight 16-bit channels.
inline __m128i blendedPair(const uint16_t* row, Columns columns, size_t c)
{
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + columns.at[c]));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + columns.at[c + 1]));
    const __m128i left = _mm_unpacklo_epi64(first, second);
    const __m128i right = _mm_unpackhi_epi64(first, second);
    const __m128i wl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.leftWeights + c * 4));
    const __m128i wr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.rightWeights + c * 4));
    return _mm_srli_epi16(_mm_add_epi16(_mm_mulhi_epu16(left, wl), _mm_mulhi_epu16(right, wr)), kWeightBits);
}

void laySse2(const uint16_t* row, Columns columns, int x, int count, uint32_t alpha, uint8_t* out)
{
    for (; count > 0; x += 4, count -= 4) {
        const size_t c = static_cast<size_t>(x - columns.x0);
        const __m128i s = _mm_packus_epi16(blendedPair(row, columns, c), blendedPair(row, columns, c + 2));
        over4(s, out + x * 4, std::min(count, 4), alpha);
    }
}

__attribute__((target("avx2"))) void blendRowsAvx2(const uint8_t* upper, int upperWeight,
    const uint8_t* lower, int lowerWeight, int from, int to, uint16_t* row)
{
    int c = from;
    const __m256i wUpper = _mm256_set1_epi16(static_cast<short>(2 * upperWeight));
    const __m256i wLower = _mm256_set1_epi16(static_cast<short>(2 * lowerWeight));
    for (; c + 4 <= to; c += 4) {
        const __m256i a
            = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + c * 4)));
        const __m256i b
            = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + c * 4)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + (c + 1) * 4),
            _mm256_add_epi16(_mm256_mullo_epi16(a, wUpper), _mm256_mullo_epi16(b, wLower)));
    }
    blendRowsPortable(upper, upperWeight, lower, lowerWeight, c, to, row);
}

// The pairs of target pixels i (low lane) and j (high lane) from a blended row.
__attribute__((target("avx2"))) inline __m256i pairsOf(
    const uint16_t* row, Columns columns, size_t i, size_t j)
{
    return _mm256_inserti128_si256(
        _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + columns.at[i]))),
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + columns.at[j])), 1);
}

// Target pixels c .. c + 3 of the columns, blended horizontally: pixels c, c + 1 in the low lane and
// c + 2, c + 3 in the high one.
__attribute__((target("avx2"))) inline __m256i blendedQuad(const uint16_t* row, Columns columns, size_t c)
{
    const __m256i first = pairsOf(row, columns, c, c + 2);
    const __m256i second = pairsOf(row, columns, c + 1, c + 3);
    const __m256i left = _mm256_unpacklo_epi64(first, second);
    const __m256i right = _mm256_unpackhi_epi64(first, second);
    const __m256i wl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.leftWeights + c * 4));
    const __m256i wr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.rightWeights + c * 4));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mulhi_epu16(left, wl), _mm256_mulhi_epu16(right, wr)), kWeightBits);
}

// blendedQuad() for columns whose pairs are consecutive: the left samples of the four pixels are one
// stretch of the row, the right ones the same a pixel on.
__attribute__((target("avx2"))) inline __m256i blendedStraightQuad(
    const uint16_t* row, Columns columns, size_t c)
{
    const uint16_t* first = row + columns.at[c];
    const __m256i left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first));
    const __m256i right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first + 4));
    const __m256i wl = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.leftWeights + c * 4));
    const __m256i wr = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.rightWeights + c * 4));
    return _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_mulhi_epu16(left, wl), _mm256_mulhi_epu16(right, wr)), kWeightBits);
}

__attribute__((target("avx2"))) void layAvx2(
    const uint16_t* row, Columns columns, int x, int count, uint32_t alpha, uint8_t* out)
{
    for (; count > 0; x += 8, count -= 8) {
        const size_t c = static_cast<size_t>(x - columns.x0);
        const __m256i packed = columns.straight[c]
            ? _mm256_packus_epi16(
                blendedStraightQuad(row, columns, c), blendedStraightQuad(row, columns, c + 4))
            : _mm256_packus_epi16(blendedQuad(row, columns, c), blendedQuad(row, columns, c + 4));
        over8(_mm256_permute4x64_epi64(packed, 0xd8), out + x * 4, count, alpha);
    }
}
#endif

} // namespace

bool isResampleKernelAvailable(ResampleKernel kernel)
{
    switch (kernel) {
    case ResampleKernel::automatic:
    case ResampleKernel::portable:
        return true;
    case ResampleKernel::sse2:
#if defined(__SSE2__)
        return true;
#else
        return false;
#endif
    case ResampleKernel::avx2:
#if defined(__SSE2__)
        return __builtin_cpu_supports("avx2");
#else
        return false;
#endif
    }
    return false;
}

ResampleKernel resolvedKernel(ResampleKernel kernel)
{
    if (kernel == ResampleKernel::automatic) {
        static const bool avx2 = isResampleKernelAvailable(ResampleKernel::avx2);
        return avx2 ? ResampleKernel::avx2
                    : (isResampleKernelAvailable(ResampleKernel::sse2) ? ResampleKernel::sse2
                                                                       : ResampleKernel::portable);
    }
    return isResampleKernelAvailable(kernel) ? kernel : ResampleKernel::portable;
}

OutlineCoverage coverageOf(const uint8_t* data, int stride, PixelBox box)
{
    OutlineCoverage coverage { .box = box, .alpha = {}, .rows = {} };
    const int width = std::max(box.width(), 0);
    const int height = std::max(box.height(), 0);
    // Made again at every frame a breathing root moves: the rows are copied, never cleared first.
    coverage.alpha.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    coverage.rows.resize(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = data + static_cast<size_t>(y) * static_cast<size_t>(stride);
        coverage.alpha.insert(coverage.alpha.end(), line, line + width);
        coverage.rows[static_cast<size_t>(y)] = coverageRowOf(line, width, box.x0);
    }
    return coverage;
}

void resampleOver(const PicturePixels& picture, const TargetPixels& target, const UprightPlacement& place,
    double opacity, std::span<const PixelBox> boxes, ResampleKernel kernel, PlacedCoverage placed)
{
    const OutlineCoverage* coverage = placed.coverage;
    kernel = resolvedKernel(kernel);
    const uint32_t alpha = fadeOf(opacity);
    if (alpha == 0 || picture.width <= 0 || picture.height <= 0 || !(place.scaleX >= kLeastScale)
        || !(place.scaleY >= kLeastScale) || !(place.scaleX <= 1 / kLeastScale)
        || !(place.scaleY <= 1 / kLeastScale))
        return;
    // Moved by whole pixels, each sample is one pixel of the picture, laid as it is.
    const auto isWhole = [](double v) { return std::abs(v) < 1e8 && std::abs(v - std::round(v)) < 1e-6; };
    if (std::abs(place.scaleX - 1) < 1e-9 && std::abs(place.scaleY - 1) < 1e-9 && isWhole(place.x)
        && isWhole(place.y)) {
        overWholePixels(picture, target, static_cast<int>(std::round(place.x)),
            static_cast<int>(std::round(place.y)), alpha, boxes, kernel, placed);
        return;
    }
    const PixelBox surface { 0, 0, target.width, target.height };
    PixelBox extents;
    for (const PixelBox& box : boxes)
        extents = extents.united(box.intersection(surface));
    if (extents.isEmpty())
        return;

    const size_t width = static_cast<size_t>(extents.width());
    const size_t height = static_cast<size_t>(extents.height());
    const size_t padded = width + kGroupSlack;
    // One blended row, with a zero pixel either side of the picture (and room for a whole register read
    // at its last pair).
    const size_t rowSize = static_cast<size_t>(picture.width + 4) * 4;
    Scratch scratch(Scratch::bytesFor<Sample>(width) + Scratch::bytesFor<Sample>(height)
        + Scratch::bytesFor<int32_t>(padded) + 2 * Scratch::bytesFor<uint16_t>(padded * 4)
        + Scratch::bytesFor<uint8_t>(padded) + Scratch::bytesFor<uint16_t>(rowSize));

    int usedX0, usedX1, usedY0, usedY1;
    Sample* samples = scratch.take<Sample>(width);
    Sample* rows = scratch.take<Sample>(height);
    samplesAlong(extents.x0, extents.x1, place.scaleX, place.x, picture.width, samples, usedX0, usedX1);
    samplesAlong(extents.y0, extents.y1, place.scaleY, place.y, picture.height, rows, usedY0, usedY1);
    const PixelBox reach { usedX0, usedY0, usedX1, usedY1 };
    if (reach.isEmpty())
        return;

    auto* at = scratch.take<int32_t>(padded);
    auto* leftWeights = scratch.take<uint16_t>(padded * 4);
    auto* rightWeights = scratch.take<uint16_t>(padded * 4);
    // Only the columns of the picture's reach are laid (with a register's group past its end, whose reads
    // must stay inside the row): the extents of a clip of several boxes may be far wider.
    const size_t reach0 = static_cast<size_t>(reach.x0 - extents.x0);
    const size_t reach1 = static_cast<size_t>(reach.x1 - extents.x0);
    for (size_t i = reach0; i < reach1; ++i) {
        const auto weight = static_cast<uint16_t>(samples[i].weight);
        at[i] = std::clamp(samples[i].first + 1, 0, picture.width) * 4;
        for (size_t k = 0; k < 4; ++k) {
            leftWeights[i * 4 + k] = static_cast<uint16_t>((kWeightOne - weight) << 8);
            rightWeights[i * 4 + k] = static_cast<uint16_t>(weight << 8);
        }
    }
    std::fill(at + reach1, at + reach1 + kGroupSlack, 0);
    std::fill(leftWeights + reach1 * 4, leftWeights + (reach1 + kGroupSlack) * 4, uint16_t(0));
    std::fill(rightWeights + reach1 * 4, rightWeights + (reach1 + kGroupSlack) * 4, uint16_t(0));
    // Whether the pairs of each column and of the seven after it follow one another: counted back from
    // the end, `following` is how many such steps start at the column.
    auto* straight = scratch.take<uint8_t>(padded);
    uint8_t following = 0;
    for (size_t i = reach1 + kGroupSlack; i-- > reach0;) {
        following = i + 1 < reach1 + kGroupSlack && at[i + 1] == at[i] + 4
            ? static_cast<uint8_t>(std::min(following + 1, 255))
            : uint8_t { 0 };
        straight[i] = following >= kGroupSlack - 1;
    }
    const Columns columns { .x0 = extents.x0,
        .at = at,
        .leftWeights = leftWeights,
        .rightWeights = rightWeights,
        .straight = straight };
    auto* row = scratch.take<uint16_t>(rowSize);
    std::fill(row, row + rowSize, uint16_t(0));
    auto pictureRow = [&](int y) { return picture.data + static_cast<size_t>(y) * picture.stride; };
    using BlendRows = void (*)(const uint8_t*, int, const uint8_t*, int, int, int, uint16_t*);
    using Lay = void (*)(const uint16_t*, Columns, int, int, uint32_t, uint8_t*);
    BlendRows blendRows = blendRowsPortable;
    Lay lay = layPortable;
#if defined(__SSE2__)
    if (kernel == ResampleKernel::sse2) {
        blendRows = blendRowsSse2;
        lay = laySse2;
    } else if (kernel == ResampleKernel::avx2) {
        blendRows = blendRowsAvx2;
        lay = layAvx2;
    }
#endif

    for (const PixelBox& given : boxes) {
        const PixelBox box = given.intersection(surface).intersection(reach);
        if (box.isEmpty())
            continue;
        const Sample& left = samples[static_cast<size_t>(box.x0 - extents.x0)];
        const Sample& right = samples[static_cast<size_t>(box.x1 - 1 - extents.x0)];
        // The picture's columns this box reads.
        const int from = std::max(left.first, 0);
        const int to = std::min(right.first + 2, picture.width);
        for (int y = box.y0; y < box.y1; ++y) {
            const Sample& vertical = rows[static_cast<size_t>(y - extents.y0)];
            uint8_t* out = target.data + static_cast<size_t>(y) * target.stride;
            // A row outside the picture is transparent: its weight goes to nothing. A row of weight 0
            // is not read.
            const int r = vertical.first;
            const uint8_t* upper = pictureRow(std::max(r, 0));
            const uint8_t* lower
                = vertical.weight == 0 || r + 1 >= picture.height ? upper : pictureRow(r + 1);
            const int upperWeight = r < 0 ? 0 : kWeightOne - vertical.weight;
            const int lowerWeight = r + 1 >= picture.height ? 0 : vertical.weight;
            if (!coverage) {
                blendRows(upper, upperWeight, lower, lowerWeight, from, to, row);
                lay(row, columns, box.x0, box.width(), alpha, out);
                continue;
            }
            const int cy = y - placed.shiftY;
            if (cy < coverage->box.y0 || cy >= coverage->box.y1)
                continue;
            const size_t line = static_cast<size_t>(cy - coverage->box.y0);
            const CoverageRow& covered = coverage->rows[line];
            const int ink0 = std::max(box.x0, covered.ink0 + placed.shiftX);
            const int ink1 = std::min(box.x1, covered.ink1 + placed.shiftX);
            if (ink0 >= ink1)
                continue;
            blendRows(upper, upperWeight, lower, lowerWeight, from, to, row);
            const int full0 = std::clamp(covered.full0 + placed.shiftX, ink0, ink1);
            const int full1 = std::clamp(covered.full1 + placed.shiftX, full0, ink1);
            if (full0 < full1)
                lay(row, columns, full0, full1 - full0, alpha, out);
            const uint8_t* partial
                = coverage->alpha.data() + line * static_cast<size_t>(coverage->box.width());
            const int partialX0 = coverage->box.x0 + placed.shiftX;
            auto layPartly = [&](int x0, int x1) {
                for (int x = x0; x < x1; ++x) {
                    const uint32_t a = multiplied(alpha, partial[x - partialX0]);
                    if (a != 0)
                        layPortable(row, columns, x, 1, a, out);
                }
            };
            layPartly(ink0, full0);
            layPartly(full1, ink1);
        }
    }
}

bool contextPixels(cairo_t* cr, ContextPixels& out)
{
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32
        || cairo_surface_status(target) != CAIRO_STATUS_SUCCESS)
        return false;
    double scaleX, scaleY;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (scaleX != 1 || scaleY != 1 || matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0 || matrix.yx != 0)
        return false;
    cairo_surface_get_device_offset(target, &out.offsetX, &out.offsetY);
    // User space to the target's pixels; the clip's rectangles must land on whole pixels.
    out.shiftX = matrix.x0 + out.offsetX;
    out.shiftY = matrix.y0 + out.offsetY;
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    out.boxes.clear();
    bool representable = clip->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; representable && i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        PixelBox box;
        representable = isWholePixel(r.x + out.shiftX, box.x0) && isWholePixel(r.y + out.shiftY, box.y0)
            && isWholePixel(r.x + r.width + out.shiftX, box.x1)
            && isWholePixel(r.y + r.height + out.shiftY, box.y1);
        if (!box.isEmpty())
            out.boxes.push_back(box);
    }
    cairo_rectangle_list_destroy(clip);
    if (!representable)
        return false;
    cairo_surface_flush(target);
    out.surface = target;
    out.pixels = { .data = cairo_image_surface_get_data(target),
        .width = cairo_image_surface_get_width(target),
        .height = cairo_image_surface_get_height(target),
        .stride = cairo_image_surface_get_stride(target) };
    return out.pixels.data != nullptr;
}

void markDrawn(const ContextPixels& drawn)
{
    const PixelBox surface { 0, 0, drawn.pixels.width, drawn.pixels.height };
    for (const PixelBox& given : drawn.boxes) {
        const PixelBox box = given.intersection(surface);
        if (!box.isEmpty())
            cairo_surface_mark_dirty_rectangle(drawn.surface,
                box.x0 - static_cast<int>(std::round(drawn.offsetX)),
                box.y0 - static_cast<int>(std::round(drawn.offsetY)), box.width(), box.height());
    }
}

bool isWholePixel(double v, int& out)
{
    if (!(std::abs(v) < 1e8) || std::abs(v - std::round(v)) > 1e-6)
        return false;
    out = static_cast<int>(std::round(v));
    return true;
}

bool resampleOnto(cairo_t* cr, cairo_surface_t* picture, int originX, int originY,
    const AffineTransform& relative, double opacity, const OutlineCoverage* coverage,
    std::span<const PixelBox> within)
{
    constexpr double e = 1e-9;
    if (!std::isfinite(relative.tx) || !std::isfinite(relative.ty))
        return false;
    const bool upright = std::abs(relative.b) <= e && std::abs(relative.c) <= e && relative.a >= kLeastScale
        && relative.d >= kLeastScale && relative.a <= 1 / kLeastScale && relative.d <= 1 / kLeastScale;
    if (cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32)
        return false;
    if (!upright
        && !isTurnedPlaceable(
            relative, cairo_image_surface_get_width(picture), cairo_image_surface_get_height(picture)))
        return false;
    ContextPixels target;
    if (!contextPixels(cr, target))
        return false;
    cairo_surface_flush(picture);
    const PicturePixels source { .data = cairo_image_surface_get_data(picture),
        .width = cairo_image_surface_get_width(picture),
        .height = cairo_image_surface_get_height(picture),
        .stride = cairo_image_surface_get_stride(picture) };
    if (!source.data)
        return false;
    PlacedCoverage placed { .coverage = coverage };
    // The coverage and `within` lie in user space; the target's pixels may start elsewhere.
    if ((coverage || !within.empty())
        && (!isWholePixel(target.shiftX, placed.shiftX) || !isWholePixel(target.shiftY, placed.shiftY)))
        return false;
    if (!within.empty()) {
        std::vector<PixelBox> clipped;
        for (const PixelBox& clip : target.boxes)
            for (const PixelBox& box : within) {
                const PixelBox shifted { box.x0 + placed.shiftX, box.y0 + placed.shiftY,
                    box.x1 + placed.shiftX, box.y1 + placed.shiftY };
                const PixelBox both = shifted.intersection(clip);
                if (!both.isEmpty())
                    clipped.push_back(both);
            }
        target.boxes = std::move(clipped);
        if (target.boxes.empty())
            return true;
    }
    if (upright) {
        const UprightPlacement place { .scaleX = relative.a,
            .scaleY = relative.d,
            .x = relative.a * originX + relative.tx + target.shiftX,
            .y = relative.d * originY + relative.ty + target.shiftY };
        resampleOver(source, target.pixels, place, opacity, target.boxes, ResampleKernel::automatic, placed);
    } else {
        // The picture's pixel p lies at origin + p in user space before `relative` moves it.
        const AffineTransform place { relative.a, relative.b, relative.c, relative.d,
            relative.a * originX + relative.c * originY + relative.tx + target.shiftX,
            relative.b * originX + relative.d * originY + relative.ty + target.shiftY };
        resampleTurnedOver(
            source, target.pixels, place, opacity, target.boxes, ResampleKernel::automatic, placed);
    }
    markDrawn(target);
    return true;
}

} // namespace kit::detail
