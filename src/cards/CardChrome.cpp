/*
 * Builds the separate layers that make up a dark card face: shadow casters, a gradient surface and
 * a thin outline. Each function returns a new layer attached to nothing, so the caller chooses the
 * stacking order and owns the result. The layers are anchored at their lower-left corner and take
 * `bounds` as their frame, so pieces made from the same rectangle line up.
 */
#include "cards/CardChrome.h"

#include "kit/GradientLayer.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "model/Tokens.h"

namespace vidar {

std::shared_ptr<kit::Layer> makeCardShadow(
    const kit::Rect& bounds, double cornerRadius, double opacity, kit::Size offset, double radius)
{
    auto layer = kit::Layer::create();
    layer->setAnchorPoint({ 0, 0 });
    layer->setFrame(bounds);
    // The layer has no content of its own, so this path is what gives the shadow its shape.
    layer->setShadowPath(kit::Path::roundedRect(bounds, cornerRadius));
    layer->setShadowColor(kit::Color::black());
    layer->setShadowOpacity(opacity);
    layer->setShadowOffset(offset);
    layer->setShadowRadius(radius);
    return layer;
}

std::shared_ptr<kit::Layer> makeSoftShadow(const kit::Rect& bounds, double cornerRadius)
{
    return makeCardShadow(bounds, cornerRadius, 0.32, { 0, -8 }, 12);
}

std::shared_ptr<kit::Layer> makeContactShadow(const kit::Rect& bounds, double cornerRadius)
{
    return makeCardShadow(bounds, cornerRadius, 0.22, { 0, -2 }, 3);
}

std::shared_ptr<kit::GradientLayer> makeCardSurface(const kit::Rect& bounds, double cornerRadius)
{
    auto surface = kit::GradientLayer::create();
    surface->setAnchorPoint({ 0, 0 });
    surface->setFrame(bounds);
    surface->setColors({ Tokens::Card::gradientTop(), Tokens::Card::gradientBottom() });
    // Unit coordinates with y upwards: the first colour sits at the top edge, the second at the
    // bottom.
    surface->setStartPoint({ 0.5, 1 });
    surface->setEndPoint({ 0.5, 0 });
    surface->setCornerRadius(cornerRadius);
    surface->setCornerCurve(kit::CornerCurve::continuous);
    surface->setMasksToBounds(true);
    surface->setBorderWidth(Tokens::Card::frameWidth);
    surface->setBorderColor(Tokens::Card::frame());
    return surface;
}

std::shared_ptr<kit::ShapeLayer> makeCardHairline(const kit::Rect& bounds, double cornerRadius)
{
    auto hairline = kit::ShapeLayer::create();
    hairline->setAnchorPoint({ 0, 0 });
    hairline->setFrame(bounds);
    // The path runs half a point outside the face, so the 1-point stroke covers 0 to 1 point
    // beyond its edge. The radius grows by the same 0.5 to keep the corners concentric.
    hairline->setPath(kit::Path::roundedRect(bounds.insetBy(-0.5, -0.5), cornerRadius + 0.5));
    hairline->setFillColor(std::nullopt);
    hairline->setStrokeColor(Tokens::Card::hairline());
    hairline->setLineWidth(1);
    return hairline;
}

} // namespace vidar
