#pragma once

#include "kit/AffineTransform.h"
#include "kit/LayerPainter.h"

#include <cairo.h>

#include <cstdint>
#include <span>
#include <vector>

namespace kit::detail {

// Premultiplied ARGB32 pixels in memory, `stride` bytes from one row to the next.
struct PicturePixels {
    const uint8_t* data { nullptr };
    int width { 0 };
    int height { 0 };
    int stride { 0 };
};
struct TargetPixels {
    uint8_t* data { nullptr };
    int width { 0 };
    int height { 0 };
    int stride { 0 };
};

// Where an upright picture lands on a target: its pixel coordinate p (top-left corner of pixel 0 at 0)
// lands at p * scale + offset in the target's pixels. Both scales lie within 1/64 and 64 (nothing is
// laid otherwise).
struct UprightPlacement {
    double scaleX { 1 };
    double scaleY { 1 };
    double x { 0 };
    double y { 0 };
};

// Lays `picture` over `target` (OVER, at `opacity`), bilinearly resampled under `place` with nothing
// outside the picture, within `boxes` (target pixels; outside the target is left out). What cairo and
// pixman do for a bilinear paint through a clip of whole pixels, with the same 7-bit weights (and within a
// level or two of its arithmetic), but separable: a kept picture moved by a fraction of a pixel and rescaled
// by a few percent (a breathing card) is resampled at every frame, and this costs a fraction of pixman's
// general path.
// The kernel that does the work: the widest the processor runs by default; all give the same pixels.
enum class ResampleKernel { automatic, portable, sse2, avx2 };
bool isResampleKernelAvailable(ResampleKernel kernel);
// The kernel that does the work when `kernel` is asked for: the widest available for `automatic`, the
// portable one for a kernel this processor lacks.
ResampleKernel resolvedKernel(ResampleKernel kernel);

// How much of each target pixel a convex outline (a rounded rectangle) covers, in target pixels: within
// `box`, row y covers pixels [full0, full1) wholly, the rest of [ink0, ink1) partly (as `alpha`, one byte
// a pixel from the box's top-left, holds) and nothing outside; nothing outside `box` either.
struct CoverageRow {
    int ink0 { 0 }, full0 { 0 }, full1 { 0 }, ink1 { 0 };
};
struct OutlineCoverage {
    PixelBox box;
    std::vector<uint8_t> alpha;
    std::vector<CoverageRow> rows;
};
// The coverage of an A8 image of `box`'s size (`stride` bytes a row) drawn with the outline filled.
OutlineCoverage coverageOf(const uint8_t* data, int stride, PixelBox box);

// With `coverage` (its pixel (x, y) on the target's (x + shiftX, y + shiftY)), each pixel is laid as if
// through a clip of that coverage: the wholly covered runs by the kernel, the few partly covered pixels
// of the outline's edge one by one.
struct PlacedCoverage {
    const OutlineCoverage* coverage { nullptr };
    int shiftX { 0 };
    int shiftY { 0 };
};
void resampleOver(const PicturePixels& picture, const TargetPixels& target, const UprightPlacement& place,
    double opacity, std::span<const PixelBox> boxes, ResampleKernel kernel = ResampleKernel::automatic,
    PlacedCoverage coverage = {});

// The pixels a cairo context draws on, when it draws straight onto an ARGB32 image (its group's, if
// it draws into a group) whose user space is that image's pixels moved: the clip as whole-pixel
// rectangles of the image (`boxes`), `shift` from user space to the image's pixels, and the image's
// device offset. contextPixels() flushes the image and is false when it cannot be drawn on so (a scale,
// a turn, a clip that is not whole-pixel rectangles, another kind of surface); markDrawn() tells cairo
// that the boxes were drawn on.
struct ContextPixels {
    cairo_surface_t* surface { nullptr };
    TargetPixels pixels;
    std::vector<PixelBox> boxes;
    double shiftX { 0 }, shiftY { 0 };
    double offsetX { 0 }, offsetY { 0 };
};
bool contextPixels(cairo_t* cr, ContextPixels& out);
void markDrawn(const ContextPixels& drawn);
// `v` as a whole number of pixels, when it is one (within a millionth).
bool isWholePixel(double v, int& out);

// resampleOver() for a cairo context: `picture` (ARGB32, covering the device pixels from `origin` on)
// moved by `relative` in the context's user space, within the context's clip; a `relative` that turns,
// shears or mirrors goes to resampleTurnedOver(). Does nothing and returns false when cairo must do it:
// `relative` stretches by more than 64 either way, the target is not an ARGB32 image, the context's matrix
// is not a whole-pixel translation, or the clip is not whole-pixel rectangles.
// With `coverage` (in the context's device pixels), within it as well; with `within` (whole-pixel boxes
// of the context's user space), only there too.
bool resampleOnto(cairo_t* cr, cairo_surface_t* picture, int originX, int originY,
    const AffineTransform& relative, double opacity, const OutlineCoverage* coverage = nullptr,
    std::span<const PixelBox> within = {});

} // namespace kit::detail
