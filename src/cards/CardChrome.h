#pragma once

#include "kit/Geometry.h"

#include <memory>

namespace kit {
class GradientLayer;
class Layer;
class ShapeLayer;
} // namespace kit

namespace vidar {

// Pieces of the dark card face that the owner's card and the unread card share with the friend card.

// A layer that only casts the shadow of a rounded rectangle of `bounds`.
std::shared_ptr<kit::Layer> makeCardShadow(
    const kit::Rect& bounds, double cornerRadius, double opacity, kit::Size offset, double radius);
// The soft shadow under every card-sized element (black 0.32, 8 points down, radius 12).
std::shared_ptr<kit::Layer> makeSoftShadow(const kit::Rect& bounds, double cornerRadius);
// The contact shadow of the owner's card and console (black 0.22, 2 points down, radius 3).
std::shared_ptr<kit::Layer> makeContactShadow(const kit::Rect& bounds, double cornerRadius);
// The face: the card gradient from top to bottom, rounded, clipping what it hosts, with a 2-point frame.
std::shared_ptr<kit::GradientLayer> makeCardSurface(const kit::Rect& bounds, double cornerRadius);
// The 1-point dark outline just outside a face.
std::shared_ptr<kit::ShapeLayer> makeCardHairline(const kit::Rect& bounds, double cornerRadius);

} // namespace vidar
