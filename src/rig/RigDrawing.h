#pragma once

#include "kit/Color.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"

#include <memory>
#include <optional>

namespace vidar {

// Small makers shared by the head rig and its scene: every part of a head is a shape layer with a
// static path in the rig's 80 x 100 point space.

// The dark outline of the outlined styles.
inline kit::Color rigOutlineColor()
{
    return kit::Color::fromHex(0x0B0B10);
}

// A shape layer without bounds: its path is drawn in its superlayer's coordinates (or, once it
// is given a position, with the path origin at that point). No stroke.
inline std::shared_ptr<kit::ShapeLayer> rigShape(kit::Path path, std::optional<kit::Color> fill)
{
    auto layer = kit::ShapeLayer::create();
    layer->setPath(std::move(path));
    layer->setFillColor(fill);
    layer->setStrokeColor(std::nullopt);
    return layer;
}

// A shape layer with bounds (0, 0, width, height) that holds `path` in those bounds; centred on
// its position unless another anchor point is given.
inline std::shared_ptr<kit::ShapeLayer> rigBoxedShape(
    double width, double height, kit::Path path, std::optional<kit::Color> fill)
{
    auto layer = rigShape(std::move(path), fill);
    layer->setBounds({ 0, 0, width, height });
    return layer;
}

// Which line ends and corners of an outline are rounded; the others keep the shape layer's
// defaults (butt caps, mitred joins).
enum class Rounding {
    none,
    joins,
    joinsAndCaps,
};

// A dark stroke of the given width around a shape.
inline void rigStroke(kit::ShapeLayer& layer, double width, Rounding rounding)
{
    layer.setStrokeColor(rigOutlineColor());
    layer.setLineWidth(width);
    if (rounding != Rounding::none)
        layer.setLineJoin(kit::LineJoin::round);
    if (rounding == Rounding::joinsAndCaps)
        layer.setLineCap(kit::LineCap::round);
}

} // namespace vidar
