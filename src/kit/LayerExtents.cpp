#include "kit/Blur.h"
#include "kit/Layer.h"
#include "kit/LayerPainter.h"
#include "kit/ShapeLayer.h"

#include <algorithm>
#include <array>
#include <cmath>

// What a layer may draw into, in its own coordinates and placed in its superlayer's: what damage,
// kept pictures and the hold of a moving layer are measured by.

namespace kit::detail {

// The area of its own coordinates that a layer and its sublayers may draw into, or none when a
// perspective makes it unbounded.

namespace {

// How far a shape layer's stroke may reach past its path, and a point for antialiasing.
double strokePad(const ShapeLayer& shape, const Path& path)
{
    double pad = 1;
    double width = shape.presentedLineWidth();
    if (isVisible(shape.presentedStrokeColor()) && width > 0 && std::isfinite(width)) {
        // At least what a square cap reaches past an open end, √2 half widths.
        double joinFactor = shape.lineJoin() == LineJoin::miter
            ? std::max(path.miterReach(strokedMiterLimit(shape)), 1.5)
            : 1.5;
        pad += width / 2 * joinFactor;
    }
    return pad;
}

// The outline of what a layer draws itself (ownExtent()), with the corners cut where what it draws is
// rounded: a background and a border follow the rounded corners, contents, gradients and text fill the
// whole bounds.
DrawingReach ownReach(const Layer& layer, const Rect& own)
{
    if (own.isEmpty())
        return {};
    const Rect bounds = layer.presentedBounds().standardized();
    const auto& contents = layer.contents();
    DrawingReach reach;
    if (layer.kind() == Layer::Kind::gradient || layer.kind() == Layer::Kind::text
        || (contents && !contents->isEmpty())) {
        reach = DrawingReach::of(bounds);
    } else {
        if (isVisible(layer.presentedBackgroundColor()))
            reach = DrawingReach::ofPath(boundsPath(layer, bounds));
        const double borderWidth = layer.presentedBorderWidth();
        if (borderWidth > 0 && std::isfinite(borderWidth)
            && isVisibleAlpha(layer.presentedBorderColor().alpha) && !bounds.isEmpty()) {
            // As paintOwn() strokes it.
            const double width = std::min(borderWidth, std::min(bounds.width(), bounds.height()) / 2);
            const double radius = std::max(clampedRadius(layer, bounds) - width / 2, 0.0);
            reach = reach.united(DrawingReach::ofPath(
                Path::roundedRect(bounds.insetBy(width / 2, width / 2), radius, layer.cornerCurve()),
                width / 2));
        }
    }
    if (layer.kind() == Layer::Kind::shape) {
        const auto& shape = static_cast<const ShapeLayer&>(layer);
        if (auto path = shape.presentedPath(); path && !path->isEmpty() && isFinite(*path))
            reach = reach.united(DrawingReach::ofPath(*path, strokePad(shape, *path)));
    }
    // What the layer draws lies within its extent too.
    return reach.within(own);
}

} // namespace

Rect ownExtent(const Layer& layer)
{
    // A layer that only groups others (no background, border, contents or drawing of its own) adds
    // nothing; its bounds would only make its pictures and its damage larger than what it draws.
    Rect bounds = layer.presentedBounds().standardized();
    double borderWidth = layer.presentedBorderWidth();
    const auto& contents = layer.contents();
    bool fillsBounds = layer.kind() == Layer::Kind::gradient || layer.kind() == Layer::Kind::text
        || isVisible(layer.presentedBackgroundColor()) || (contents && !contents->isEmpty())
        || (borderWidth > 0 && std::isfinite(borderWidth)
            && isVisibleAlpha(layer.presentedBorderColor().alpha));
    Rect extent = fillsBounds ? bounds : Rect();
    if (layer.kind() == Layer::Kind::shape) {
        const auto& shape = static_cast<const ShapeLayer&>(layer);
        if (auto path = shape.presentedPath(); path && !path->isEmpty() && isFinite(*path)) {
            const double pad = strokePad(shape, *path);
            extent = extent.united(path->bounds().insetBy(-pad, -pad));
        }
    }
    return extent;
}

std::optional<Rect> shadowSource(const Layer& layer, const Rect& drawn)
{
    if (!hasShadow(layer))
        return std::nullopt;
    Rect source = drawn;
    if (auto shadowPath = layer.presentedShadowPath(); shadowPath && isFinite(*shadowPath))
        source = shadowPath->bounds();
    else if (drawn.isEmpty())
        return std::nullopt;
    Size offset = layer.presentedShadowOffset();
    if (!std::isfinite(layer.presentedShadowRadius()) || !std::isfinite(offset.width)
        || !std::isfinite(offset.height))
        return std::nullopt;
    return source.offsetBy(offset.width, offset.height);
}

std::optional<Rect> shadowExtent(const Layer& layer, const Rect& drawn)
{
    auto source = shadowSource(layer, drawn);
    if (!source)
        return std::nullopt;
    // The blur's reach as far as it shows at the shadow's opacity, and a point for the pixels its
    // edges and a fractional offset spread into.
    const double alpha = layer.presentedShadowOpacity() * layer.presentedShadowColor().alpha;
    double spread = blurInkReach(std::abs(layer.presentedShadowRadius()) / 2, alpha) + 1;
    return source->insetBy(-spread, -spread);
}

namespace {

// The corners of `box` placed by `h`; none when a perspective makes it unbounded.
std::optional<std::array<Point, 4>> mappedCorners(const Homography& h, const Rect& box)
{
    std::array<Point, 4> placed {};
    const Point corners[] { { box.minX(), box.minY() }, { box.maxX(), box.minY() },
        { box.maxX(), box.maxY() }, { box.minX(), box.maxY() } };
    for (size_t i = 0; i < placed.size(); ++i) {
        auto point = h.apply(corners[i]);
        if (!point)
            return std::nullopt;
        placed[i] = *point;
    }
    return placed;
}

// shadowSource() for the outline of what casts the shadow.
DrawingReach shadowSourceReach(const Layer& layer, const DrawingReach& sharp)
{
    if (!hasShadow(layer))
        return {};
    const Size offset = layer.presentedShadowOffset();
    if (!std::isfinite(layer.presentedShadowRadius()) || !std::isfinite(offset.width)
        || !std::isfinite(offset.height))
        return {};
    if (auto shadowPath = layer.presentedShadowPath(); shadowPath && isFinite(*shadowPath))
        return DrawingReach::ofPath(*shadowPath)
            .within(shadowPath->bounds())
            .offsetBy(offset.width, offset.height);
    return sharp.offsetBy(offset.width, offset.height);
}

} // namespace

std::optional<PlacedExtents> placedExtents(const Extents& inner, const Homography& plane)
{
    if (inner.drawn.isEmpty())
        return PlacedExtents {};
    const auto corners = mappedCorners(plane, inner.drawn);
    if (!corners)
        return std::nullopt;
    const DrawingReach placed = DrawingReach::around(corners->data(), 4);
    PlacedExtents result { .draws = true, .extents = { .drawn = placed.box, .sharp = {} } };
    // A sublayer that draws its whole box without a shadow under it (most layers): its outline is that
    // box, placed once.
    if (inner.sharp == DrawingReach::of(inner.drawn)) {
        result.extents.sharp = placed;
    } else if (!inner.sharp.isEmpty()) {
        const auto sharp = inner.sharp.mapped(plane);
        if (!sharp)
            return std::nullopt;
        result.extents.sharp = *sharp;
    }
    return result;
}

std::optional<Extents> composeExtents(
    const Layer& layer, FunctionRef<std::optional<PlacedExtents>(const Layer&)> placedSublayer)
{
    if (layer.masksToBounds()) {
        // Nothing shows past the layer's (rounded) bounds.
        const Rect bounds = layer.presentedBounds().standardized();
        return Extents { .drawn = bounds,
            .sharp = DrawingReach::ofPath(boundsPath(layer, bounds)).within(bounds) };
    }
    const Rect own = ownExtent(layer);
    Extents extents { .drawn = own, .sharp = ownReach(layer, own) };
    for (const auto& sublayer : layer.sublayers()) {
        if (sublayer->presentedHidden())
            continue;
        const auto placed = placedSublayer(*sublayer);
        if (!placed)
            return std::nullopt;
        if (!placed->draws)
            continue;
        extents.drawn = extents.drawn.united(placed->extents.drawn);
        extents.sharp = extents.sharp.united(placed->extents.sharp);
    }
    if (auto shadow = shadowExtent(layer, extents.drawn))
        extents.drawn = extents.drawn.united(*shadow);
    extents.sharp = extents.sharp.united(shadowSourceReach(layer, extents.sharp));
    return extents;
}

std::optional<Extents> localExtents(const Layer& layer)
{
    return composeExtents(layer, [](const Layer& sublayer) -> std::optional<PlacedExtents> {
        const auto inner = localExtents(sublayer);
        if (!inner)
            return std::nullopt;
        return placedExtents(*inner, Homography::fromTransform(sublayer.presentedTransformToSuperlayer()));
    });
}

std::optional<Rect> localExtent(const Layer& layer)
{
    auto extents = localExtents(layer);
    return extents ? std::optional<Rect>(extents->drawn) : std::nullopt;
}

} // namespace kit::detail
