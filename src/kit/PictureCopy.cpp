/*
 * Writes a picture over a solid fill in one pass, row by row, and keeps the result for a picture
 * laid repeatedly on the same opaque fill. layOnFill() clips the boxes to the target and hands
 * each row to fillRow() and overFillRow(), which work from the source and the fill without reading
 * the target. flattenedOnto() makes its copy through the same path and hangs it on the picture as
 * cairo user data, while fillBoxes() is that path without a picture.
 */
#include "kit/PictureCopy.h"

#include "kit/PixelOver.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace kit::detail {

namespace {

// Adds to each source channel the fill scaled by what the source alpha leaves: s 0x80800000 on
// fill 0xffffffff has a rest of 127 and gives 0xffff7f7f.
inline uint32_t overPixel(uint32_t s, uint32_t fill)
{
    const uint32_t rest = 255 - (s >> 24);
    uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((s >> shift) & 0xff) + multiplied((fill >> shift) & 0xff, rest);
        result |= std::min<uint32_t>(sum, 255) << shift;
    }
    return result;
}

void fillRow(uint32_t* out, int count, uint32_t fill)
{
    if (fill == 0)
        std::memset(out, 0, static_cast<size_t>(count) * 4);
    else
        std::fill(out, out + count, fill);
}

// `count` pixels of `in` OVER `fill` into `out`; of an `opaque` picture, a copy.
void overFillRow(const uint32_t* in, uint32_t* out, int count, uint32_t fill, bool opaque)
{
    if (fill == 0 || opaque) {
        std::memcpy(out, in, static_cast<size_t>(count) * 4);
        return;
    }
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i opaqueAlpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
    const __m128i filled = _mm_set1_epi32(static_cast<int>(fill));
    // The four pixels of the fill are equal, so this one widened half serves both the low and the
    // high pair of source pixels.
    const __m128i fillWide = _mm_unpacklo_epi8(filled, zero);
    for (; i + 4 <= count; i += 4) {
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
        __m128i result;
        const __m128i alpha = _mm_and_si128(s, opaqueAlpha);
        // All sixteen bytes matching means four opaque pixels, which hide the fill; a mixed group
        // goes to the blend below.
        if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, opaqueAlpha)) == 0xffff) {
            result = s;
        } else if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xffff) {
            result = filled;
        } else {
            const __m128i keptLo = multipliedBy(fillWide, remainingAlpha(_mm_unpacklo_epi8(s, zero)));
            const __m128i keptHi = multipliedBy(fillWide, remainingAlpha(_mm_unpackhi_epi8(s, zero)));
            result = _mm_adds_epu8(s, _mm_packus_epi16(keptLo, keptHi));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), result);
    }
#endif
    // Takes what the groups of four leave, such as the last two pixels of ten, or the whole row
    // without SSE2.
    for (; i < count; ++i) {
        const uint32_t s = in[i];
        out[i] = (s >> 24) == 255 ? s : overPixel(s, fill);
    }
}

} // namespace

void layOnFill(const PicturePixels& picture, int x, int y, const TargetPixels& target,
    std::span<const PixelBox> boxes, uint32_t fill, std::span<const PixelBox> parts, bool opaque)
{
    const PixelBox surface { 0, 0, target.width, target.height };
    const PixelBox lies
        = picture.data ? PixelBox { x, y, x + picture.width, y + picture.height } : PixelBox {};
    auto rowOf = [&](int row) {
        return reinterpret_cast<uint32_t*>(target.data + static_cast<size_t>(row) * target.stride);
    };
    // Valid only for rows inside `lies`: above the picture, row - y is negative and would wrap in
    // the cast.
    auto pictureRowOf = [&](int row) {
        return reinterpret_cast<const uint32_t*>(
            picture.data + static_cast<size_t>(row - y) * picture.stride);
    };
    if (!parts.empty()) {
        // A sparse picture (captions spread along a strip) is read only where it has ink: the rest of a
        // box is filled without reading the picture's empty pixels. Parts that overlap lay the same
        // pixels twice, each time from the picture and the fill alone.
        for (const PixelBox& given : boxes) {
            const PixelBox box = given.intersection(surface);
            if (box.isEmpty())
                continue;
            for (int row = box.y0; row < box.y1; ++row)
                fillRow(rowOf(row) + box.x0, box.width(), fill);
            for (const PixelBox& part : parts) {
                const PixelBox inside = box.intersection(part).intersection(lies);
                if (inside.isEmpty())
                    continue;
                for (int row = inside.y0; row < inside.y1; ++row)
                    overFillRow(pictureRowOf(row) + (inside.x0 - x), rowOf(row) + inside.x0, inside.width(),
                        fill, opaque);
            }
        }
        return;
    }
    for (const PixelBox& given : boxes) {
        const PixelBox box = given.intersection(surface);
        if (box.isEmpty())
            continue;
        const PixelBox inside = box.intersection(lies);
        for (int row = box.y0; row < box.y1; ++row) {
            uint32_t* out = rowOf(row);
            if (inside.isEmpty() || row < inside.y0 || row >= inside.y1) {
                fillRow(out + box.x0, box.width(), fill);
                continue;
            }
            // For a box over columns 0 to 100 and a picture over 30 to 80, this fills 30 pixels,
            // the next call lays 50 and the last fills 20.
            fillRow(out + box.x0, inside.x0 - box.x0, fill);
            overFillRow(pictureRowOf(row) + (inside.x0 - x), out + inside.x0, inside.width(), fill, opaque);
            fillRow(out + inside.x1, box.x1 - inside.x1, fill);
        }
    }
}

namespace {

// What a picture keeps of itself laid over a backdrop.
struct Flattened {
    uint32_t fill { 0 };
    int asked { 0 };
    cairo_surface_t* surface { nullptr };
};

// Cairo tells user data apart by the key's address, not its content, so setting and getting must
// both use this one object.
const cairo_user_data_key_t kFlattenedKey {};

void forgetFlattened(void* data)
{
    auto* flattened = static_cast<Flattened*>(data);
    if (flattened->surface)
        cairo_surface_destroy(flattened->surface);
    delete flattened;
}

} // namespace

// The returned surface belongs to the record kept with the picture: the caller must not destroy
// it, and the record lets go of it when another fill is asked for or the picture is destroyed.
cairo_surface_t* flattenedOnto(cairo_surface_t* picture, uint32_t fill)
{
    if (!picture || cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE
        || cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32 || (fill >> 24) != 255)
        return nullptr;
    auto* flattened = static_cast<Flattened*>(cairo_surface_get_user_data(picture, &kFlattenedKey));
    if (!flattened || flattened->fill != fill) {
        // Attaching the fresh record makes cairo run forgetFlattened() on the one it replaces. The
        // count starts again, so a picture alternating between two fills never gets a copy.
        auto* fresh = new Flattened { .fill = fill, .asked = 0, .surface = nullptr };
        if (cairo_surface_set_user_data(picture, &kFlattenedKey, fresh, forgetFlattened)
            != CAIRO_STATUS_SUCCESS) {
            // Cairo did not take the record, so its destroy function will not run for it.
            delete fresh;
            return nullptr;
        }
        flattened = fresh;
    }
    // Laid once, the picture may be drawn again by the next frame: the copy pays from the second time.
    if (flattened->surface || ++flattened->asked < 2)
        return flattened->surface;
    const int width = cairo_image_surface_get_width(picture);
    const int height = cairo_image_surface_get_height(picture);
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Cairo reports failure through an error surface rather than null. The count stays at 2 or
        // more, so the next request with this fill tries again.
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(picture);
    cairo_surface_flush(surface);
    const PicturePixels source { .data = cairo_image_surface_get_data(picture),
        .width = width,
        .height = height,
        .stride = cairo_image_surface_get_stride(picture) };
    const TargetPixels target { .data = cairo_image_surface_get_data(surface),
        .width = width,
        .height = height,
        .stride = cairo_image_surface_get_stride(surface) };
    const PixelBox whole { 0, 0, width, height };
    layOnFill(source, 0, 0, target, std::span(&whole, 1), fill);
    cairo_surface_mark_dirty(surface);
    flattened->surface = surface;
    return surface;
}

size_t flattenedBytes(cairo_surface_t* picture)
{
    const auto* flattened = picture
        ? static_cast<const Flattened*>(cairo_surface_get_user_data(picture, &kFlattenedKey))
        : nullptr;
    if (!flattened || !flattened->surface)
        return 0;
    return static_cast<size_t>(cairo_image_surface_get_stride(flattened->surface))
        * static_cast<size_t>(cairo_image_surface_get_height(flattened->surface));
}

void fillBoxes(const TargetPixels& target, std::span<const PixelBox> boxes, uint32_t fill)
{
    // The empty picture has null data, which leaves `lies` empty, so only the fill is written.
    layOnFill({}, 0, 0, target, boxes, fill);
}

} // namespace kit::detail
