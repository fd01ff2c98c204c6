#include "kit/LayerPainter.h"

#include "kit/Blur.h"
#include "kit/CairoHandles.h"
#include "kit/FlatFill.h"
#include "kit/GradientLayer.h"
#include "kit/Layer.h"
#include "kit/PictureResample.h"
#include "kit/ShapeLayer.h"
#include "kit/TextLayer.h"
#include "kit/TextPainter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <memory>

namespace kit::detail {

namespace {

using cairo::ContextHandle;
using cairo::PatternHandle;
using cairo::SurfaceHandle;

// Offscreen surfaces (groups, shadows, projected layers) never grow past this many pixels a side.
constexpr double kMaxOffscreenSide = 4096;

bool isUsable(const AffineTransform& t)
{
    double determinant = t.a * t.d - t.b * t.c;
    return std::isfinite(t.a) && std::isfinite(t.b) && std::isfinite(t.c) && std::isfinite(t.d)
        && std::isfinite(t.tx) && std::isfinite(t.ty) && std::abs(determinant) > 1e-12;
}

void setMatrix(cairo_t* cr, const AffineTransform& t)
{
    cairo_matrix_t matrix;
    cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
    cairo_set_matrix(cr, &matrix);
}

double deviceScale(const AffineTransform& t)
{
    return std::sqrt(std::abs(t.a * t.d - t.b * t.c));
}

void setSource(cairo_t* cr, const Color& color)
{
    Color c = color.clamped();
    cairo_set_source_rgba(cr, c.red, c.green, c.blue, c.alpha);
}

void appendPath(cairo_t* cr, const Path& path)
{
    cairo_new_path(cr);
    Point current;
    for (const auto& element : path.elements()) {
        const auto& p = element.points;
        switch (element.kind) {
        case Path::Element::Kind::moveTo:
            cairo_move_to(cr, p[0].x, p[0].y);
            current = p[0];
            break;
        case Path::Element::Kind::lineTo:
            cairo_line_to(cr, p[0].x, p[0].y);
            current = p[0];
            break;
        case Path::Element::Kind::quadCurveTo: {
            // The cubic with the same curve: controls two thirds of the way to the quadratic's control.
            Point c1 = current.lerp(p[0], 2.0 / 3.0);
            Point c2 = p[1].lerp(p[0], 2.0 / 3.0);
            cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, p[1].x, p[1].y);
            current = p[1];
            break;
        }
        case Path::Element::Kind::curveTo:
            cairo_curve_to(cr, p[0].x, p[0].y, p[1].x, p[1].y, p[2].x, p[2].y);
            current = p[2];
            break;
        case Path::Element::Kind::closeSubpath:
            cairo_close_path(cr);
            break;
        }
    }
}

// The layer's (rounded) bounds, placed on the device by `t`, as the current path of `cr`.
void appendBoundsOnDevice(cairo_t* cr, const Layer& layer, const AffineTransform& t)
{
    setMatrix(cr, t);
    appendPath(cr, boundsPath(layer, layer.presentedBounds().standardized()));
    cairo_identity_matrix(cr);
}

} // namespace

bool isVisible(const std::optional<Color>& color)
{
    return color && isVisibleAlpha(color->alpha);
}

bool isFinite(const Path& path)
{
    for (const auto& element : path.elements()) {
        for (int i = 0; i < element.pointCount(); ++i) {
            if (!std::isfinite(element.points[i].x) || !std::isfinite(element.points[i].y))
                return false;
        }
    }
    return true;
}

double clampedRadius(const Layer& layer, const Rect& bounds)
{
    double radius = layer.presentedCornerRadius();
    if (!std::isfinite(radius))
        return 0;
    return std::clamp(radius, 0.0, std::min(bounds.width(), bounds.height()) / 2);
}

Path boundsPath(const Layer& layer, const Rect& bounds)
{
    double radius = clampedRadius(layer, bounds);
    return radius > 0 ? Path::roundedRect(bounds, radius, layer.cornerCurve()) : Path::rect(bounds);
}

PixelBox pixelBox(const Rect& rect)
{
    auto clampToInt = [](double v) { return static_cast<int>(std::clamp(v, -1e8, 1e8)); };
    return { clampToInt(std::floor(rect.minX())), clampToInt(std::floor(rect.minY())),
        clampToInt(std::ceil(rect.maxX())), clampToInt(std::ceil(rect.maxY())) };
}

PixelBox clipBox(cairo_t* cr)
{
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    return pixelBox({ x0, y0, x1 - x0, y1 - y0 });
}

bool hasShadow(const Layer& layer)
{
    double opacity = layer.presentedShadowOpacity();
    return isVisibleAlpha(opacity) && isVisibleAlpha(layer.presentedShadowColor().alpha);
}

double strokedMiterLimit(const ShapeLayer& layer)
{
    const double limit = layer.miterLimit();
    return std::isfinite(limit) && limit >= 1 ? limit : 10;
}

namespace {

// A cheap fingerprint of a path's shape, for telling whether a kept shadow still fits it.
uint64_t shapeHash(const Path& path)
{
    uint64_t hash = 1469598103934665603ull;
    auto mix = [&](uint64_t value) {
        hash ^= value;
        hash *= 1099511628211ull;
    };
    for (const auto& element : path.elements()) {
        mix(static_cast<uint64_t>(element.kind));
        for (int i = 0; i < element.pointCount(); ++i) {
            mix(std::bit_cast<uint64_t>(element.points[i].x));
            mix(std::bit_cast<uint64_t>(element.points[i].y));
        }
    }
    return hash;
}

} // namespace

std::optional<Painter::Placement> Painter::placementOf(const Layer& layer, const Homography& placed)
{
    if (layer.presentedHidden())
        return std::nullopt;
    double opacity = layer.presentedOpacity();
    opacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    if (!isVisibleAlpha(opacity))
        return std::nullopt;
    Homography toDevice = placed;
    if (m_cache)
        m_cache->heldPlacement(layer, toDevice, opacity);
    return Placement { .toDevice = toDevice, .opacity = opacity };
}

void Painter::paint(const Layer& layer, const Homography& placed)
{
    auto placement = placementOf(layer, placed);
    if (!placement)
        return;
    const Homography& toDevice = placement->toDevice;
    const double opacity = placement->opacity;
    if (!toDevice.isAffine()) {
        paintProjected(layer, toDevice);
        return;
    }
    AffineTransform t = toDevice.affine();
    if (!isUsable(t))
        return;
    if (m_cache && m_cache->paintLayer(*this, layer, toDevice, t, opacity))
        return;
    paintMasked(layer, toDevice, t, opacity);
}

void Painter::paintWhole(const Layer& layer, const Homography& h, const AffineTransform& t)
{
    paintMasked(layer, h, t, 1);
}

void Painter::paintSublayers(
    const std::vector<Layer*>& sublayers, size_t from, size_t count, const Homography& parentToDevice)
{
    for (size_t i = from; i < from + count && i < sublayers.size(); ++i)
        paintSublayer(*sublayers[i], parentToDevice);
}

void Painter::paintSublayer(const Layer& layer, const Homography& parentToDevice)
{
    Homography h
        = Homography::fromTransform(layer.presentedTransformToSuperlayer()).concatenating(parentToDevice);
    paint(layer, h);
}

std::optional<Rect> Painter::extentOf(const Layer& layer)
{
    return m_cache ? m_cache->extent(layer) : localExtent(layer);
}

void Painter::paintMasked(
    const Layer& layer, const Homography& toDevice, const AffineTransform& t, double opacity)
{
    const auto& mask = layer.mask();
    if (opacity >= 1 && !mask) {
        paintBody(layer, t, toDevice);
        return;
    }
    if (mask && paintFillThroughMask(layer, toDevice, t, opacity))
        return;
    // The subtree is composited once and then faded or masked as a whole, so overlapping sublayers do
    // not show through each other.
    cairo_save(m_cr);
    clipToExtent(layer, t);
    cairo_push_group(m_cr);
    paintBody(layer, t, toDevice);
    PatternHandle content(cairo_pop_group(m_cr));
    if (mask) {
        cairo_push_group(m_cr);
        paintSublayer(*mask, toDevice);
        PatternHandle maskPattern(cairo_pop_group(m_cr));
        cairo_push_group(m_cr);
        cairo_set_source(m_cr, content.get());
        cairo_mask(m_cr, maskPattern.get());
        content.reset(cairo_pop_group(m_cr));
    }
    cairo_set_source(m_cr, content.get());
    cairo_paint_with_alpha(m_cr, opacity);
    cairo_restore(m_cr);
}

namespace {

// The colour a layer fills its (rounded) bounds with when that is all it draws: no contents, drawing of
// its own kind, border, shadow or sublayer; none otherwise.
std::optional<Color> onlyFillOf(const Layer& layer)
{
    const auto background = layer.presentedBackgroundColor();
    if (layer.kind() != Layer::Kind::plain || !isVisible(background) || !layer.sublayers().empty()
        || (layer.contents() && !layer.contents()->isEmpty()) || hasShadow(layer)
        || (layer.presentedBorderWidth() > 0 && isVisibleAlpha(layer.presentedBorderColor().alpha)))
        return std::nullopt;
    return background;
}

// The path of a mask that is one shape filled in one colour and nothing else (its alpha is that
// colour's alpha through the path), and that alpha; none for any other mask.
std::optional<std::pair<Path, double>> filledShapeOf(const Layer& mask)
{
    if (mask.kind() != Layer::Kind::shape || !mask.sublayers().empty() || mask.mask()
        || mask.presentedHidden() || mask.presentedOpacity() < 1 || hasShadow(mask)
        || isVisible(mask.presentedBackgroundColor()) || (mask.contents() && !mask.contents()->isEmpty())
        || (mask.presentedBorderWidth() > 0 && isVisibleAlpha(mask.presentedBorderColor().alpha)))
        return std::nullopt;
    const auto& shape = static_cast<const ShapeLayer&>(mask);
    const auto stroke = shape.presentedStrokeColor();
    const double width = shape.presentedLineWidth();
    if (isVisible(stroke) && width > 0)
        return std::nullopt;
    const auto fill = shape.presentedFillColor();
    auto path = shape.presentedPath();
    if (!isVisible(fill) || !path || path->isEmpty() || !isFinite(*path))
        return std::nullopt;
    return std::pair { std::move(*path), std::clamp(fill->alpha, 0.0, 1.0) };
}

// The part of a shape that it fills wholly whatever its fill rule, on the device (`t` upright): a path
// that starts with a rectangle covers that rectangle outside the box around the rest of the path (a scrim
// with a hole cut in it, off the hole). None for a path that does not start so, or a turned `t`.
struct WhollyFilled {
    Rect inside;
    std::optional<Rect> besides;
};
std::optional<WhollyFilled> whollyFilledOf(const Path& path, const AffineTransform& t)
{
    const auto& elements = path.elements();
    using Kind = Path::Element::Kind;
    if (t.b != 0 || t.c != 0 || elements.size() < 5 || elements[0].kind != Kind::moveTo
        || elements[4].kind != Kind::closeSubpath)
        return std::nullopt;
    Point corners[4];
    for (size_t i = 0; i < 4; ++i) {
        if (i > 0 && elements[i].kind != Kind::lineTo)
            return std::nullopt;
        corners[i] = elements[i].points[0];
    }
    // Each side along an axis.
    for (size_t i = 0; i < 4; ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % 4];
        if (a.x != b.x && a.y != b.y)
            return std::nullopt;
    }
    const Point p = t.apply(corners[0]);
    const Point q = t.apply(corners[2]);
    WhollyFilled filled {
        .inside = Rect(std::min(p.x, q.x), std::min(p.y, q.y), std::abs(q.x - p.x), std::abs(q.y - p.y)),
        .besides = std::nullopt,
    };
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool any = false;
    for (size_t i = 5; i < elements.size(); ++i) {
        for (int k = 0; k < elements[i].pointCount(); ++k) {
            const Point at = t.apply(elements[i].points[static_cast<size_t>(k)]);
            x0 = any ? std::min(x0, at.x) : at.x;
            y0 = any ? std::min(y0, at.y) : at.y;
            x1 = any ? std::max(x1, at.x) : at.x;
            y1 = any ? std::max(y1, at.y) : at.y;
            any = true;
        }
    }
    if (any)
        filled.besides = Rect(x0, y0, x1 - x0, y1 - y0);
    return filled;
}

// Whether every pixel of `box` lies wholly inside `inside` and wholly off `besides` (and a pixel off it).
bool coversWholly(const PixelBox& box, const Rect& inside, const std::optional<Rect>& besides)
{
    if (box.x0 < inside.minX() || box.x1 > inside.maxX() || box.y0 < inside.minY() || box.y1 > inside.maxY())
        return false;
    return !besides
        || !(box.x1 > besides->minX() - 1 && box.x0 < besides->maxX() + 1 && box.y1 > besides->minY() - 1
            && box.y0 < besides->maxY() + 1);
}

// The whole pixels that a pixel off `besides` (the box around a shape's hole) may not lie in.
PixelBox holeBoxOf(const Rect& besides)
{
    return { static_cast<int>(std::floor(besides.minX() - 1)),
        static_cast<int>(std::floor(besides.minY() - 1)), static_cast<int>(std::ceil(besides.maxX() + 1)),
        static_cast<int>(std::ceil(besides.maxY() + 1)) };
}

// Splits `box`, not covered wholly, into its part within `hole` (`across`) and the bands around it: the
// bands that the shape covers wholly go to `whole`, the others to `rest`. False, with nothing added, when
// the box misses the hole (it reaches past `inside`, where the layer's bounds clip it).
bool splitOffHole(const PixelBox& box, const PixelBox& hole, const Rect& inside,
    const std::optional<Rect>& besides, std::vector<PixelBox>& whole, std::vector<PixelBox>& rest,
    std::vector<PixelBox>& across)
{
    const PixelBox middle = box.intersection(hole);
    if (middle.isEmpty())
        return false;
    const PixelBox bands[4] = {
        { box.x0, box.y0, box.x1, middle.y0 },
        { box.x0, middle.y1, box.x1, box.y1 },
        { box.x0, middle.y0, middle.x0, middle.y1 },
        { middle.x1, middle.y0, box.x1, middle.y1 },
    };
    for (const PixelBox& band : bands) {
        if (!band.isEmpty())
            (coversWholly(band, inside, besides) ? whole : rest).push_back(band);
    }
    across.push_back(middle);
    return true;
}

} // namespace

bool Painter::paintFillThroughMask(
    const Layer& layer, const Homography& toDevice, const AffineTransform& t, double opacity)
{
    // A layer that only fills its bounds, masked by one filled shape (a scrim with a hole cut for what it
    // leaves uncovered), is its colour filled through the shape, clipped to its bounds: one fill where
    // the general way draws the layer and the mask into two groups of the area and combines them.
    const auto colour = onlyFillOf(layer);
    if (!colour)
        return false;
    const Layer& mask = *layer.mask();
    const auto shape = filledShapeOf(mask);
    if (!shape)
        return false;
    const Homography maskToDevice
        = Homography::fromTransform(mask.presentedTransformToSuperlayer()).concatenating(toDevice);
    if (!maskToDevice.isAffine() || !isUsable(maskToDevice.affine()))
        return false;
    const double alpha = colour->clamped().alpha * shape->second * std::clamp(opacity, 0.0, 1.0);
    // Where the area being drawn lies wholly inside the shape and the layer's square bounds (a scrim off
    // its hole), the fill is the colour laid over every pixel of it.
    const auto filled = whollyFilledOf(shape->first, maskToDevice.affine());
    // The boxes of the area being drawn that the shape does not cover wholly, in user space, when the rest
    // were filled here; none when all are left to the shape's fill.
    std::vector<PixelBox> rest;
    bool restOnly = false;
    if (filled && !(clampedRadius(layer, layer.presentedBounds().standardized()) > 0) && t.b == 0
        && t.c == 0) {
        ContextPixels target;
        int shiftX = 0, shiftY = 0;
        if (contextPixels(m_cr, target) && isWholePixel(target.shiftX, shiftX)
            && isWholePixel(target.shiftY, shiftY)) {
            const Rect inside = filled->inside.intersection(t.apply(layer.presentedBounds().standardized()));
            // Across the hole, what the shape covers is kept (the hole stays while what shows through
            // it moves): only the box around the hole goes through the kept coverage, the bands of a
            // box around it are filled like the boxes off the hole.
            const bool keepsShape = m_cache && filled->besides;
            const PixelBox hole = keepsShape ? holeBoxOf(*filled->besides) : PixelBox {};
            std::vector<PixelBox> whole, wholeBands, across;
            for (const PixelBox& box : target.boxes) {
                const PixelBox user { box.x0 - shiftX, box.y0 - shiftY, box.x1 - shiftX, box.y1 - shiftY };
                if (coversWholly(user, inside, filled->besides))
                    whole.push_back(box);
                else if (!keepsShape
                    || !splitOffHole(user, hole, inside, filled->besides, wholeBands, rest, across))
                    rest.push_back(user);
            }
            for (const PixelBox& band : wholeBands)
                whole.push_back({ band.x0 + shiftX, band.y0 + shiftY, band.x1 + shiftX, band.y1 + shiftY });
            const uint32_t solid = solidPixelOf(colour->withAlpha(1), alpha);
            bool drawn = !whole.empty();
            if (drawn) {
                fillOverBoxes(target.pixels, solid, whole);
                target.boxes = std::move(whole);
                markDrawn(target);
            }
            if (!across.empty()) {
                const bool evenOdd = static_cast<const ShapeLayer&>(mask).fillRule() == FillRule::evenOdd;
                const Rect clip = t.apply(layer.presentedBounds().standardized());
                const PaintCache::ShapeKey key { shape->first, maskToDevice.affine(), clip.minX(),
                    clip.minY(), clip.width(), clip.height(), evenOdd };
                const OutlineCoverage* coverage = m_cache->shapeCoverage(layer, key, hole, [&](cairo_t* cr) {
                    appendBoundsOnDevice(cr, layer, t);
                    cairo_clip(cr);
                    setMatrix(cr, maskToDevice.affine());
                    appendPath(cr, shape->first);
                    cairo_set_fill_rule(cr, evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
                    cairo_fill(cr);
                });
                bool laid = false;
                if (coverage) {
                    cairo_save(m_cr);
                    for (const PixelBox& box : across)
                        cairo_rectangle(m_cr, box.x0, box.y0, box.width(), box.height());
                    cairo_clip(m_cr);
                    laid = fillOnto(m_cr, solid, *coverage);
                    cairo_restore(m_cr);
                }
                if (laid)
                    drawn = true;
                else
                    rest.insert(rest.end(), across.begin(), across.end());
            }
            if (drawn) {
                if (rest.empty())
                    return true;
                restOnly = true;
            }
        }
    }
    cairo_save(m_cr);
    if (restOnly) {
        for (const PixelBox& box : rest)
            cairo_rectangle(m_cr, box.x0, box.y0, box.width(), box.height());
        cairo_clip(m_cr);
    }
    appendBoundsOnDevice(m_cr, layer, t);
    cairo_clip(m_cr);
    setMatrix(m_cr, maskToDevice.affine());
    appendPath(m_cr, shape->first);
    cairo_set_fill_rule(m_cr,
        static_cast<const ShapeLayer&>(mask).fillRule() == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                             : CAIRO_FILL_RULE_WINDING);
    setSource(m_cr, colour->withAlpha(alpha));
    cairo_fill(m_cr);
    cairo_restore(m_cr);
    return true;
}

void Painter::clipToExtent(const Layer& layer, const AffineTransform& t)
{
    auto extent = extentOf(layer);
    if (!extent)
        return;
    PixelBox box = pixelBox(t.apply(*extent)).inflated(2);
    cairo_rectangle(m_cr, box.x0, box.y0, std::max(box.width(), 0), std::max(box.height(), 0));
    cairo_clip(m_cr);
}

void Painter::paintBody(const Layer& layer, const AffineTransform& t, const Homography& h)
{
    cairo_save(m_cr);
    Rect bounds = layer.presentedBounds().standardized();
    if (layer.masksToBounds()) {
        if (m_cache && clampedRadius(layer, bounds) > 0 && clipLiesInside(layer, bounds, t)) {
            // Nothing being repainted reaches the rounded corners: the bounds clip as a rectangle.
            PixelBox box = pixelBox(t.apply(bounds)).inflated(1);
            cairo_rectangle(m_cr, box.x0, box.y0, std::max(box.width(), 0), std::max(box.height(), 0));
            cairo_clip(m_cr);
            paintShadowAndContent(layer, t, h);
            cairo_restore(m_cr);
            return;
        }
        const OutlineCoverage* coverage = nullptr;
        if (m_cache && clampedRadius(layer, bounds) > 0 && !hasShadow(layer))
            coverage = outlineCoverageOf(layer, t);
        if (coverage) {
            // Each sublayer is clipped by the rounded outline only where it reaches it, and the layer's
            // own drawing always, through the outline's coverage: kept pictures as they are, and what
            // changed drawn apart first, each run of it within its own extent.
            PixelBox box = pixelBox(t.apply(bounds)).inflated(1);
            cairo_rectangle(m_cr, box.x0, box.y0, std::max(box.width(), 0), std::max(box.height(), 0));
            cairo_clip(m_cr);
            const Layer* outer = m_roundedClipOwner;
            const OutlineCoverage* outerCoverage = m_ownerCoverage;
            m_roundedClipOwner = &layer;
            m_ownerCoverage = coverage;
            paintContent(layer, t, h);
            m_roundedClipOwner = outer;
            m_ownerCoverage = outerCoverage;
            cairo_restore(m_cr);
            return;
        }
        if (m_cache && m_cache->clipsGroups() && clampedRadius(layer, bounds) > 0) {
            // Clipping every shape to a rounded outline costs Cairo a polygon intersection each; the
            // finished subtree is clipped once instead.
            PixelBox box = pixelBox(t.apply(bounds)).inflated(1);
            cairo_rectangle(m_cr, box.x0, box.y0, std::max(box.width(), 0), std::max(box.height(), 0));
            cairo_clip(m_cr);
            cairo_push_group(m_cr);
            paintShadowAndContent(layer, t, h);
            PatternHandle content(cairo_pop_group(m_cr));
            clipToRoundedBounds(layer, t);
            cairo_set_source(m_cr, content.get());
            cairo_paint(m_cr);
            cairo_restore(m_cr);
            return;
        }
        clipToRoundedBounds(layer, t);
    }
    paintShadowAndContent(layer, t, h);
    cairo_restore(m_cr);
}

void Painter::clipToRoundedBounds(const Layer& layer, const AffineTransform& t)
{
    appendBoundsOnDevice(m_cr, layer, t);
    cairo_clip(m_cr);
}

bool Painter::paintThroughOutline(
    const Layer& owner, const AffineTransform& ownerToDevice, const Layer& sublayer, const Homography& placed)
{
    if (!m_cache || !m_ownerCoverage)
        return false;
    auto placement = placementOf(sublayer, placed);
    if (!placement || !placement->toDevice.isAffine())
        return false;
    const Homography& toDevice = placement->toDevice;
    const double opacity = placement->opacity;
    AffineTransform t = toDevice.affine();
    if (!isUsable(t))
        return false;
    return m_cache->paintLayerThrough(
        *this, sublayer, toDevice, t, opacity, *m_ownerCoverage, [&](cairo_t* cr) {
            appendBoundsOnDevice(cr, owner, ownerToDevice);
            cairo_clip(cr);
        });
}

const OutlineCoverage* Painter::outlineCoverageOf(const Layer& layer, const AffineTransform& t)
{
    const Rect bounds = layer.presentedBounds().standardized();
    const PaintCache::OutlineKey key { .toDevice = t,
        .x = bounds.minX(),
        .y = bounds.minY(),
        .width = bounds.width(),
        .height = bounds.height(),
        .radius = clampedRadius(layer, bounds),
        .curve = static_cast<int>(layer.cornerCurve()) };
    // The same box, path and antialiasing as the clip the coverage stands for.
    const PixelBox box = pixelBox(t.apply(bounds)).inflated(1);
    return m_cache->outlineCoverage(layer, key, box, [&](cairo_t* cr) {
        appendBoundsOnDevice(cr, layer, t);
        cairo_fill(cr);
    });
}

std::optional<PixelBox> Painter::drawnBox(const Layer& layer, const Homography& placed)
{
    auto placement = placementOf(layer, placed);
    if (!placement)
        return PixelBox {};
    if (!placement->toDevice.isAffine())
        return std::nullopt;
    auto extent = extentOf(layer);
    if (!extent)
        return std::nullopt;
    return pixelBox(placement->toDevice.affine().apply(*extent)).inflated(2).intersection(clipBox(m_cr));
}

void Painter::paintSublayersThroughOutline(const Layer& owner, const AffineTransform& ownerToDevice,
    const std::vector<Layer*>& sublayers, size_t from, size_t to, const Homography& parentToDevice)
{
    const Rect bounds = owner.presentedBounds().standardized();
    auto placedOf = [&](size_t i) {
        return Homography::fromTransform(sublayers[i]->presentedTransformToSuperlayer())
            .concatenating(parentToDevice);
    };
    // The sublayers from `pending` on wait to be drawn apart together.
    size_t pending = from;
    auto drawPendingUpTo = [&](size_t end) {
        PixelBox box;
        bool bounded = true;
        for (size_t i = pending; i < end && bounded; ++i) {
            auto drawn = drawnBox(*sublayers[i], placedOf(i));
            bounded = drawn.has_value();
            if (drawn)
                box = box.united(*drawn);
        }
        if (!bounded)
            box = clipBox(m_cr);
        box = box.intersection(clipBox(m_cr)).intersection(m_ownerCoverage->box);
        if (!box.isEmpty()) {
            const size_t first = pending;
            paintApartThroughOutline(owner, ownerToDevice, box,
                [&](Painter& apart) { apart.paintSublayers(sublayers, first, end - first, parentToDevice); });
        }
        pending = end;
    };
    const Layer* outer = m_roundedClipOwner;
    m_roundedClipOwner = nullptr;
    for (size_t i = from; i < to; ++i) {
        const Layer& sublayer = *sublayers[i];
        const Homography placed = placedOf(i);
        auto drawn = drawnBox(sublayer, placed);
        if (drawn && drawn->isEmpty())
            continue;
        // Drawn only within the rounded outline, the sublayer needs no clip of its own (its coverage
        // there is whole).
        if (drawn && boxLiesInside(owner, bounds, ownerToDevice, *drawn)) {
            drawPendingUpTo(i);
            paint(sublayer, placed);
            pending = i + 1;
            continue;
        }
        if (m_cache->drawsFromPicture(sublayer)) {
            drawPendingUpTo(i);
            if (paintThroughOutline(owner, ownerToDevice, sublayer, placed))
                pending = i + 1;
        } else if (outlineLiesInside(sublayer, placed)) {
            // A sublayer clipped by a rounded outline of its own that lies wholly inside this one.
            drawPendingUpTo(i);
            paint(sublayer, placed);
            pending = i + 1;
        }
    }
    drawPendingUpTo(to);
    m_roundedClipOwner = outer;
}

bool Painter::outlineLiesInside(const Layer& layer, const Homography& placed)
{
    if (!m_ownerCoverage || !layer.masksToBounds() || hasShadow(layer))
        return false;
    if (!(clampedRadius(layer, layer.presentedBounds().standardized()) > 0))
        return false;
    auto placement = placementOf(layer, placed);
    if (!placement || !placement->toDevice.isAffine())
        return false;
    const AffineTransform t = placement->toDevice.affine();
    if (!isUsable(t))
        return false;
    // The layer draws only where its own outline covers anything (however it is drawn), and there
    // this one's coverage must be whole.
    const OutlineCoverage* inner = outlineCoverageOf(layer, t);
    if (!inner)
        return false;
    const OutlineCoverage& outer = *m_ownerCoverage;
    for (int y = inner->box.y0; y < inner->box.y1; ++y) {
        const CoverageRow& row = inner->rows[static_cast<size_t>(y - inner->box.y0)];
        if (row.ink0 >= row.ink1)
            continue;
        if (y < outer.box.y0 || y >= outer.box.y1)
            return false;
        const CoverageRow& whole = outer.rows[static_cast<size_t>(y - outer.box.y0)];
        if (row.ink0 < whole.full0 || row.ink1 > whole.full1)
            return false;
    }
    return true;
}

void Painter::paintApartThroughOutline(const Layer& owner, const AffineTransform& ownerToDevice, PixelBox box,
    const std::function<void(Painter&)>& draw)
{
    // Drawn apart, the run is laid through the coverage once; at its own place, by whole pixels, the
    // kernel lays it exactly.
    cairo_surface_t* apart = m_cache->borrowScratch(box.width(), box.height());
    const bool borrowed = apart != nullptr;
    if (!apart)
        apart = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width(), box.height());
    if (cairo_surface_status(apart) == CAIRO_STATUS_SUCCESS) {
        cairo_surface_set_device_offset(apart, -box.x0, -box.y0);
        {
            ContextHandle cr(cairo_create(apart));
            Painter painter(cr.get(), m_cache);
            draw(painter);
        }
        cairo_surface_flush(apart);
        cairo_surface_set_device_offset(apart, 0, 0);
        if (!resampleOnto(m_cr, apart, box.x0, box.y0, AffineTransform {}, 1, m_ownerCoverage)) {
            cairo_save(m_cr);
            clipToRoundedBounds(owner, ownerToDevice);
            cairo_set_source_surface(m_cr, apart, box.x0, box.y0);
            cairo_paint(m_cr);
            cairo_restore(m_cr);
        }
    } else {
        cairo_save(m_cr);
        clipToRoundedBounds(owner, ownerToDevice);
        draw(*this);
        cairo_restore(m_cr);
    }
    if (borrowed)
        m_cache->giveBackScratch(apart);
    else
        cairo_surface_destroy(apart);
}

bool Painter::clipLiesInside(const Layer& layer, const Rect& bounds, const AffineTransform& t)
{
    return boxLiesInside(layer, bounds, t, clipBox(m_cr));
}

bool Painter::boxLiesInside(const Layer& layer, const Rect& bounds, const AffineTransform& t, PixelBox box)
{
    // Only a clip of whole pixels on an upright layer is cheap to test. A box all of whose corners lie
    // inside the (convex) rounded outline lies inside it; a pixel of margin keeps the outline's
    // antialiasing out of it. A continuous corner bends away from its edges earlier than a circular one
    // of the same radius, but stays outside a circular one half again as large.
    if (t.b != 0 || t.c != 0)
        return false;
    auto inverse = t.inverted();
    if (!inverse)
        return false;
    double radius = clampedRadius(layer, bounds) * (layer.cornerCurve() == CornerCurve::continuous ? 1.6 : 1);
    radius = std::min(radius, std::min(bounds.width(), bounds.height()) / 2);
    PixelBox clip = box.inflated(1);
    for (Point corner : { Point(clip.x0, clip.y0), Point(clip.x1, clip.y0), Point(clip.x0, clip.y1),
             Point(clip.x1, clip.y1) }) {
        Point p = inverse->apply(corner);
        if (p.x < bounds.minX() || p.x > bounds.maxX() || p.y < bounds.minY() || p.y > bounds.maxY())
            return false;
        double cx = std::clamp(p.x, bounds.minX() + radius, bounds.maxX() - radius);
        double cy = std::clamp(p.y, bounds.minY() + radius, bounds.maxY() - radius);
        if (std::hypot(p.x - cx, p.y - cy) > radius)
            return false;
    }
    return true;
}

void Painter::paintShadowAndContent(const Layer& layer, const AffineTransform& t, const Homography& h)
{
    if (!hasShadow(layer)) {
        paintContent(layer, t, h);
        return;
    }
    auto shadowPath = layer.presentedShadowPath();
    if (shadowPath && isFinite(*shadowPath)) {
        // The shadow comes from the given outline, whatever the layer draws.
        paintShadow(layer, t, pixelBox(t.apply(shadowPath->bounds())).inflated(1), shapeHash(*shadowPath),
            [&](cairo_t* cr) {
                cairo_matrix_t matrix;
                cairo_matrix_init(&matrix, t.a, t.b, t.c, t.d, t.tx, t.ty);
                cairo_transform(cr, &matrix);
                appendPath(cr, *shadowPath);
                cairo_fill(cr);
            });
        paintContent(layer, t, h);
        return;
    }
    // The shadow follows everything the layer and its sublayers draw.
    if (m_cache) {
        paintShadowOfWhole(layer, t, h);
        return;
    }
    cairo_save(m_cr);
    clipToExtent(layer, t);
    PixelBox box = clipBox(m_cr);
    cairo_push_group(m_cr);
    paintContent(layer, t, h);
    PatternHandle body(cairo_pop_group(m_cr));
    cairo_restore(m_cr);
    paintShadow(layer, t, box, 0, [&](cairo_t* cr) {
        cairo_set_source(cr, body.get());
        cairo_paint(cr);
    });
    cairo_set_source(m_cr, body.get());
    cairo_paint(m_cr);
}

void Painter::paintShadowOfWhole(const Layer& layer, const AffineTransform& t, const Homography& h)
{
    // Only part of the layer may be repainted, but the shadow there depends on what the layer draws
    // around it as far as the blur and the offset reach; that much is drawn off screen.
    auto extent = extentOf(layer);
    if (!extent)
        return;
    PixelBox whole = pixelBox(t.apply(*extent)).inflated(2);
    PixelBox area = whole.intersection(clipBox(m_cr).inflated(shadowReach(layer, t)));
    if (area.isEmpty() || area.width() > kMaxOffscreenSide || area.height() > kMaxOffscreenSide)
        return;
    SurfaceHandle source(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, area.width(), area.height()));
    if (cairo_surface_status(source.get()) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_surface_set_device_offset(source.get(), -area.x0, -area.y0);
    {
        ContextHandle cr(cairo_create(source.get()));
        m_cache->beginOffscreen();
        Painter(cr.get(), m_cache).paintContent(layer, t, h);
        m_cache->endOffscreen();
    }
    cairo_surface_flush(source.get());
    // Only a shadow drawn from all of its source can be kept for later frames.
    uint64_t sourceVersion = area == whole ? layer.innerVersion() : 0;
    paintShadow(layer, t, area, sourceVersion, [&](cairo_t* cr) {
        cairo_set_source_surface(cr, source.get(), 0, 0);
        cairo_paint(cr);
    });
    cairo_save(m_cr);
    cairo_rectangle(m_cr, area.x0, area.y0, area.width(), area.height());
    cairo_clip(m_cr);
    cairo_set_source_surface(m_cr, source.get(), 0, 0);
    cairo_paint(m_cr);
    cairo_restore(m_cr);
}

int shadowReach(const Layer& layer, const AffineTransform& t)
{
    double radius = std::abs(layer.presentedShadowRadius());
    Size offset = layer.presentedShadowOffset();
    if (!std::isfinite(radius) || !std::isfinite(offset.width) || !std::isfinite(offset.height))
        return 0;
    double sigma = radius * deviceScale(t) / 2;
    int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    double dx = t.a * offset.width + t.c * offset.height;
    double dy = t.b * offset.width + t.d * offset.height;
    return margin + static_cast<int>(std::ceil(std::abs(dx) + std::abs(dy)));
}

void Painter::paintShadow(const Layer& layer, const AffineTransform& t, PixelBox box, uint64_t sourceVersion,
    const std::function<void(cairo_t*)>& drawSource)
{
    double radius = layer.presentedShadowRadius();
    Size offset = layer.presentedShadowOffset();
    if (!std::isfinite(radius) || !std::isfinite(offset.width) || !std::isfinite(offset.height))
        return;
    // A shadow radius reads as a blur of about half its size in standard deviations.
    double sigma = std::abs(radius) * deviceScale(t) / 2;
    int margin = static_cast<int>(std::ceil(3 * sigma)) + 1;
    double dx = t.a * offset.width + t.c * offset.height;
    double dy = t.b * offset.width + t.d * offset.height;
    Color color = layer.presentedShadowColor();
    double opacity = std::clamp(layer.presentedShadowOpacity(), 0.0, 1.0);

    // A kept mask is whole, and lies where the layer's device origin now puts it.
    bool keepable = m_cache && sourceVersion != 0;
    double originX = std::floor(t.tx), originY = std::floor(t.ty);
    PaintCache::ShadowKey key { .sourceVersion = sourceVersion,
        .a = t.a,
        .b = t.b,
        .c = t.c,
        .d = t.d,
        .fractionX = t.tx - originX,
        .fractionY = t.ty - originY,
        .sigma = sigma };
    if (keepable) {
        if (auto kept = m_cache->shadowMask(layer, key)) {
            setSource(m_cr, color.withAlpha(std::clamp(color.alpha, 0.0, 1.0) * opacity));
            cairo_mask_surface(m_cr, kept->surface, originX + kept->x + dx, originY + kept->y + dy);
            return;
        }
    } else {
        // Only the part of the shadow that can land inside the clip needs blurring.
        int reach = margin + static_cast<int>(std::ceil(std::abs(dx) + std::abs(dy)));
        box = box.intersection(clipBox(m_cr).inflated(reach));
    }
    if (box.isEmpty())
        return;
    PixelBox area = box.inflated(margin);
    if (area.width() > kMaxOffscreenSide || area.height() > kMaxOffscreenSide)
        return;

    SurfaceHandle alpha(cairo_image_surface_create(CAIRO_FORMAT_A8, area.width(), area.height()));
    if (cairo_surface_status(alpha.get()) != CAIRO_STATUS_SUCCESS)
        return;
    {
        ContextHandle cr(cairo_create(alpha.get()));
        cairo_translate(cr.get(), -area.x0, -area.y0);
        cairo_rectangle(cr.get(), box.x0, box.y0, box.width(), box.height());
        cairo_clip(cr.get());
        drawSource(cr.get());
    }
    cairo_surface_flush(alpha.get());
    blurAlpha(cairo_image_surface_get_data(alpha.get()), area.width(), area.height(),
        cairo_image_surface_get_stride(alpha.get()), sigma);
    cairo_surface_mark_dirty(alpha.get());
    if (keepable) {
        m_cache->keepShadowMask(layer, key, alpha.get(), area.x0 - static_cast<int>(originX),
            area.y0 - static_cast<int>(originY));
    }

    setSource(m_cr, color.withAlpha(std::clamp(color.alpha, 0.0, 1.0) * opacity));
    cairo_mask_surface(m_cr, alpha.get(), area.x0 + dx, area.y0 + dy);
}

void Painter::paintContent(const Layer& layer, const AffineTransform& t, const Homography& h)
{
    // The rounded clip of a layer whose sublayers are clipped one by one.
    const bool clipsOwnDrawing = m_roundedClipOwner == &layer;
    if (clipsOwnDrawing)
        paintOwnThroughOutline(layer, t, PaintCache::OwnDrawing::beneath);
    else
        paintOwn(layer, t, PaintCache::OwnDrawing::beneath);

    const std::vector<Layer*> sublayers = layer.sublayersInDrawingOrder();
    const std::function<void(cairo_t*)> clip = [&](cairo_t* cr) {
        appendBoundsOnDevice(cr, layer, t);
        cairo_clip(cr);
    };
    for (size_t i = 0; i < sublayers.size();) {
        PaintCache::SublayerRun run;
        if (m_cache && sublayers.size() > 1) {
            if (clipsOwnDrawing)
                m_roundedClipOwner = nullptr;
            run = m_cache->paintSublayerRun(*this, layer, sublayers, i, h, t,
                clipsOwnDrawing ? m_ownerCoverage : nullptr, clipsOwnDrawing ? &clip : nullptr);
            if (clipsOwnDrawing)
                m_roundedClipOwner = &layer;
        }
        size_t end = std::min(i + std::max<size_t>(run.count, 1), sublayers.size());
        if (!run.drawn) {
            if (clipsOwnDrawing) {
                paintSublayersThroughOutline(layer, t, sublayers, i, end, h);
            } else {
                for (size_t j = i; j < end; ++j)
                    paintSublayer(*sublayers[j], h);
            }
        }
        i = end;
    }

    if (clipsOwnDrawing)
        paintOwnThroughOutline(layer, t, PaintCache::OwnDrawing::above);
    else
        paintOwn(layer, t, PaintCache::OwnDrawing::above);
}

void Painter::paintOwnThroughOutline(
    const Layer& layer, const AffineTransform& t, PaintCache::OwnDrawing part)
{
    Rect bounds = layer.presentedBounds().standardized();
    const bool draws = part == PaintCache::OwnDrawing::beneath
        ? (layer.kind() != Layer::Kind::plain || isVisible(layer.presentedBackgroundColor())
            || (layer.contents() && !layer.contents()->isEmpty()))
        : (!bounds.isEmpty() && layer.presentedBorderWidth() > 0
            && std::isfinite(layer.presentedBorderWidth())
            && isVisibleAlpha(layer.presentedBorderColor().alpha));
    if (!draws)
        return;
    // Kept apart from its sublayers, the layer's own drawing is laid through the coverage as they are.
    if (m_cache && m_ownerCoverage
        && m_cache->paintOwnThrough(
            layer, part, t, m_cr, *m_ownerCoverage,
            [&](cairo_t* cr) {
                appendBoundsOnDevice(cr, layer, t);
                cairo_clip(cr);
            },
            [&](cairo_t* cr, const std::optional<Color>& borderColour) {
                Painter(cr).paintOwn(layer, t, part, borderColour);
            }))
        return;
    cairo_save(m_cr);
    clipToRoundedBounds(layer, t);
    paintOwn(layer, t, part);
    cairo_restore(m_cr);
}

void Painter::paintOwn(const Layer& layer, const AffineTransform& t, PaintCache::OwnDrawing part,
    const std::optional<Color>& borderColour)
{
    Rect bounds = layer.presentedBounds().standardized();
    if (part == PaintCache::OwnDrawing::beneath) {
        setMatrix(m_cr, t);
        if (auto background = layer.presentedBackgroundColor(); isVisible(background)) {
            appendPath(m_cr, boundsPath(layer, bounds));
            setSource(m_cr, *background);
            cairo_fill(m_cr);
        }
        paintContents(layer, bounds);
        switch (layer.kind()) {
        case Layer::Kind::plain:
            break;
        case Layer::Kind::shape:
            paintShape(static_cast<const ShapeLayer&>(layer));
            break;
        case Layer::Kind::gradient:
            paintGradient(static_cast<const GradientLayer&>(layer), bounds);
            break;
        case Layer::Kind::text:
            paintText(m_cr, static_cast<const TextLayer&>(layer));
            break;
        }
        cairo_identity_matrix(m_cr);
        return;
    }

    double borderWidth = layer.presentedBorderWidth();
    Color borderColor = borderColour.value_or(layer.presentedBorderColor());
    if (borderWidth > 0 && std::isfinite(borderWidth) && isVisibleAlpha(borderColor.alpha)
        && !bounds.isEmpty()) {
        // The border lies inside the bounds and follows the rounded corners.
        double width = std::min(borderWidth, std::min(bounds.width(), bounds.height()) / 2);
        double radius = std::max(clampedRadius(layer, bounds) - width / 2, 0.0);
        setMatrix(m_cr, t);
        appendPath(
            m_cr, Path::roundedRect(bounds.insetBy(width / 2, width / 2), radius, layer.cornerCurve()));
        cairo_set_line_width(m_cr, width);
        setSource(m_cr, borderColor);
        cairo_stroke(m_cr);
        cairo_identity_matrix(m_cr);
    }
}

void Painter::paintContents(const Layer& layer, const Rect& bounds)
{
    const auto& image = layer.contents();
    if (!image || image->isEmpty() || bounds.isEmpty())
        return;
    double scale
        = layer.contentsScale() > 0 && std::isfinite(layer.contentsScale()) ? layer.contentsScale() : 1.0;
    double naturalWidth = image->width() / scale;
    double naturalHeight = image->height() / scale;
    Rect target = bounds;
    switch (layer.contentsGravity()) {
    case ContentsGravity::resize:
        break;
    case ContentsGravity::resizeAspect:
    case ContentsGravity::resizeAspectFill: {
        double sx = bounds.width() / naturalWidth;
        double sy = bounds.height() / naturalHeight;
        double s
            = layer.contentsGravity() == ContentsGravity::resizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        target = { bounds.midX() - naturalWidth * s / 2, bounds.midY() - naturalHeight * s / 2,
            naturalWidth * s, naturalHeight * s };
        break;
    }
    case ContentsGravity::center:
        target = { bounds.midX() - naturalWidth / 2, bounds.midY() - naturalHeight / 2, naturalWidth,
            naturalHeight };
        break;
    }
    if (!(target.width() > 0) || !(target.height() > 0))
        return;
    // Cairo only reads the pixels here; the image stays immutable.
    SurfaceHandle surface(cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image->pixels())), CAIRO_FORMAT_ARGB32,
        image->width(), image->height(), image->width() * 4));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return;
    cairo_save(m_cr);
    // Image rows run downwards from the top edge of the target.
    cairo_translate(m_cr, target.minX(), target.maxY());
    cairo_scale(m_cr, target.width() / image->width(), -target.height() / image->height());
    cairo_set_source_surface(m_cr, surface.get(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(m_cr), CAIRO_FILTER_GOOD);
    // Padding keeps the outermost pixels from fading into the transparent outside when magnified.
    cairo_pattern_set_extend(cairo_get_source(m_cr), CAIRO_EXTEND_PAD);
    cairo_rectangle(m_cr, 0, 0, image->width(), image->height());
    cairo_fill(m_cr);
    cairo_restore(m_cr);
}

void Painter::paintShape(const ShapeLayer& layer)
{
    auto path = layer.presentedPath();
    if (!path || path->isEmpty() || !isFinite(*path))
        return;
    if (auto fill = layer.presentedFillColor(); isVisible(fill)) {
        appendPath(m_cr, *path);
        cairo_set_fill_rule(
            m_cr, layer.fillRule() == FillRule::evenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        setSource(m_cr, *fill);
        cairo_fill(m_cr);
    }
    auto stroke = layer.presentedStrokeColor();
    double width = layer.presentedLineWidth();
    if (!isVisible(stroke) || !(width > 0) || !std::isfinite(width))
        return;
    appendPath(m_cr, *path);
    cairo_set_line_width(m_cr, width);
    switch (layer.lineCap()) {
    case LineCap::butt:
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT);
        break;
    case LineCap::round:
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND);
        break;
    case LineCap::square:
        cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE);
        break;
    }
    switch (layer.lineJoin()) {
    case LineJoin::miter:
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
        break;
    case LineJoin::round:
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
        break;
    case LineJoin::bevel:
        cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_BEVEL);
        break;
    }
    cairo_set_miter_limit(m_cr, strokedMiterLimit(layer));
    // Cairo refuses (and stops drawing) on negative dashes or an all-zero pattern; such patterns draw solid.
    const auto& dashes = layer.lineDashPattern();
    double total = 0;
    bool valid = !dashes.empty();
    for (double dash : dashes) {
        valid &= dash >= 0 && std::isfinite(dash);
        total += dash;
    }
    double phase = layer.presentedLineDashPhase();
    if (valid && total > 0)
        cairo_set_dash(
            m_cr, dashes.data(), static_cast<int>(dashes.size()), std::isfinite(phase) ? phase : 0);
    setSource(m_cr, *stroke);
    cairo_stroke(m_cr);
    cairo_set_dash(m_cr, nullptr, 0, 0);
}

void Painter::paintGradient(const GradientLayer& layer, const Rect& bounds)
{
    const auto& colors = layer.colors();
    if (colors.empty() || bounds.isEmpty())
        return;
    auto fillBounds = [&] {
        cairo_rectangle(m_cr, bounds.minX(), bounds.minY(), bounds.width(), bounds.height());
        cairo_fill(m_cr);
    };
    if (colors.size() == 1) {
        setSource(m_cr, colors.front());
        fillBounds();
        return;
    }
    Point start = layer.presentedStartPoint();
    Point end = layer.presentedEndPoint();
    Point from { bounds.minX() + start.x * bounds.width(), bounds.minY() + start.y * bounds.height() };
    Point to { bounds.minX() + end.x * bounds.width(), bounds.minY() + end.y * bounds.height() };
    if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y))
        return;

    PatternHandle pattern;
    if (layer.type() == GradientType::axial) {
        if (from == to) {
            setSource(m_cr, colors.back());
            fillBounds();
            return;
        }
        pattern.reset(cairo_pattern_create_linear(from.x, from.y, to.x, to.y));
    } else {
        double rx = std::abs(to.x - from.x);
        double ry = std::abs(to.y - from.y);
        if (rx == 0)
            rx = ry;
        if (ry == 0)
            ry = rx;
        if (rx == 0) {
            setSource(m_cr, colors.back());
            fillBounds();
            return;
        }
        pattern.reset(cairo_pattern_create_radial(0, 0, 0, 0, 0, 1));
        cairo_matrix_t matrix;
        cairo_matrix_init_scale(&matrix, 1 / rx, 1 / ry);
        cairo_matrix_translate(&matrix, -from.x, -from.y);
        cairo_pattern_set_matrix(pattern.get(), &matrix);
    }
    const auto& locations = layer.locations();
    bool useLocations = locations.size() == colors.size();
    for (size_t i = 0; i < colors.size(); ++i) {
        double offset
            = useLocations ? locations[i] : static_cast<double>(i) / static_cast<double>(colors.size() - 1);
        Color c = colors[i].clamped();
        cairo_pattern_add_color_stop_rgba(pattern.get(),
            std::isfinite(offset) ? std::clamp(offset, 0.0, 1.0) : 0.0, c.red, c.green, c.blue, c.alpha);
    }
    cairo_pattern_set_extend(pattern.get(), CAIRO_EXTEND_PAD);
    cairo_set_source(m_cr, pattern.get());
    fillBounds();
}

namespace {

// Bilinear sample of a premultiplied ARGB32 surface at a point in pixel-centre coordinates; outside
// the surface everything is transparent.
uint32_t sample(const uint8_t* data, int width, int height, int stride, double u, double v)
{
    double fx = u - 0.5, fy = v - 0.5;
    int x0 = static_cast<int>(std::floor(fx));
    int y0 = static_cast<int>(std::floor(fy));
    double ax = fx - x0, ay = fy - y0;
    double accumulated[4] = { 0, 0, 0, 0 };
    for (int j = 0; j < 2; ++j) {
        int y = y0 + j;
        if (y < 0 || y >= height)
            continue;
        double wy = j == 0 ? 1 - ay : ay;
        const uint32_t* row
            = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        for (int i = 0; i < 2; ++i) {
            int x = x0 + i;
            if (x < 0 || x >= width)
                continue;
            double w = wy * (i == 0 ? 1 - ax : ax);
            uint32_t p = row[x];
            for (int c = 0; c < 4; ++c)
                accumulated[c] += w * ((p >> (8 * c)) & 0xFF);
        }
    }
    uint32_t result = 0;
    for (int c = 0; c < 4; ++c)
        result |= static_cast<uint32_t>(std::clamp(std::lround(accumulated[c]), 0L, 255L)) << (8 * c);
    return result;
}

} // namespace

void Painter::paintProjected(const Layer& layer, const Homography& h)
{
    // The layer and its sublayers are drawn flat into the layer's own plane, then that picture is
    // mapped through the projected quad, pixel by pixel.
    Rect extent = localExtent(layer).value_or(layer.presentedBounds()).standardized();
    if (extent.isEmpty())
        return;
    Point corners[] = { { extent.minX(), extent.minY() }, { extent.maxX(), extent.minY() },
        { extent.maxX(), extent.maxY() }, { extent.minX(), extent.maxY() } };
    std::optional<Point> projected[4];
    bool allInFront = true;
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        projected[i] = h.apply(corners[i]);
        if (!projected[i]) {
            allInFront = false;
            continue;
        }
        x0 = std::min(x0, projected[i]->x);
        y0 = std::min(y0, projected[i]->y);
        x1 = std::max(x1, projected[i]->x);
        y1 = std::max(y1, projected[i]->y);
    }
    if (x0 > x1)
        return;

    // Resolution of the flat picture: enough for the most stretched edge of the quad.
    double scale = 0;
    for (int i = 0; i < 4; ++i) {
        const auto& a = projected[i];
        const auto& b = projected[(i + 1) % 4];
        double local = corners[i].distance(corners[(i + 1) % 4]);
        if (a && b && local > 0)
            scale = std::max(scale, a->distance(*b) / local);
    }
    if (!(scale > 0))
        scale = 1;
    scale = std::clamp(scale, 0.25, 8.0);
    scale = std::min(scale, kMaxOffscreenSide / std::max(extent.width(), extent.height()));
    int flatWidth = static_cast<int>(std::ceil(extent.width() * scale)) + 2;
    int flatHeight = static_cast<int>(std::ceil(extent.height() * scale)) + 2;

    SurfaceHandle flat(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, flatWidth, flatHeight));
    if (cairo_surface_status(flat.get()) != CAIRO_STATUS_SUCCESS)
        return;
    // Local coordinates to the flat picture's pixels, y down, with a transparent pixel all round.
    Homography toFlat = Homography::fromAffine(
        { scale, 0, 0, -scale, 1 - extent.minX() * scale, 1 + extent.maxY() * scale });
    {
        ContextHandle cr(cairo_create(flat.get()));
        Painter(cr.get()).paint(layer, toFlat);
    }
    cairo_surface_flush(flat.get());

    auto inverse = h.inverted();
    if (!inverse)
        return;
    PixelBox box = clipBox(m_cr);
    if (allInFront)
        box = box.intersection(pixelBox({ x0, y0, x1 - x0, y1 - y0 }).inflated(1));
    if (box.isEmpty() || box.width() > kMaxOffscreenSide || box.height() > kMaxOffscreenSide)
        return;

    SurfaceHandle warped(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, box.width(), box.height()));
    if (cairo_surface_status(warped.get()) != CAIRO_STATUS_SUCCESS)
        return;
    const uint8_t* source = cairo_image_surface_get_data(flat.get());
    int sourceStride = cairo_image_surface_get_stride(flat.get());
    uint8_t* target = cairo_image_surface_get_data(warped.get());
    int targetStride = cairo_image_surface_get_stride(warped.get());
    const auto& m = inverse->m;
    for (int py = 0; py < box.height(); ++py) {
        auto* row = reinterpret_cast<uint32_t*>(
            target + static_cast<size_t>(py) * static_cast<size_t>(targetStride));
        double dy = box.y0 + py + 0.5;
        for (int px = 0; px < box.width(); ++px) {
            double dx = box.x0 + px + 0.5;
            double X = dx * m[0][0] + dy * m[1][0] + m[2][0];
            double Y = dx * m[0][1] + dy * m[1][1] + m[2][1];
            double W = dx * m[0][2] + dy * m[1][2] + m[2][2];
            if (std::abs(W) < 1e-12) {
                row[px] = 0;
                continue;
            }
            Point local { X / W, Y / W };
            // Only points in front of the eye are seen.
            if (h.divisor(local) <= 1e-9) {
                row[px] = 0;
                continue;
            }
            double u = (local.x - extent.minX()) * scale + 1;
            double v = (extent.maxY() - local.y) * scale + 1;
            row[px] = sample(source, flatWidth, flatHeight, sourceStride, u, v);
        }
    }
    cairo_surface_mark_dirty(warped.get());
    cairo_set_source_surface(m_cr, warped.get(), box.x0, box.y0);
    cairo_paint(m_cr);
}

} // namespace kit::detail
