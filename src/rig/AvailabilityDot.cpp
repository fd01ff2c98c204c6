/*
 * Builds a small ellipse layer that starts invisible and unfilled, then gives it a fill or takes
 * it away in one transaction whenever a different colour arrives.
 */
#include "rig/AvailabilityDot.h"

#include "kit/AnimatableValue.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"

namespace vidar {

AvailabilityDot::AvailabilityDot()
    : m_layer(kit::ShapeLayer::create())
{
    m_layer->setName("availabilityDot");
    m_layer->setPath(kit::Path::ellipse({ 0, 0, 7, 7 }));
    m_layer->setStrokeColor(kit::Color::black(0.45));
    m_layer->setLineWidth(0.8);
    m_layer->setFillColor(std::nullopt);
    m_layer->setOpacity(0);
    // Above everything else on a card.
    m_layer->setZPosition(45);
    // Without these, moving or resizing the layer could start an implicit animation.
    m_layer->disableAction(kit::LayerKey::position);
    m_layer->disableAction(kit::LayerKey::bounds);
    m_layer->disableAction(kit::LayerKey::path);
}

void AvailabilityDot::set(std::optional<kit::Color> color, Animate animate)
{
    // The new layer is already hidden, so a first call with none also ends here.
    if (color == m_color)
        return;
    m_color = color;
    kit::Transaction transaction;
    kit::Transaction::setAnimationDuration(animate == Animate::yes ? 0.2 : 0);
    kit::Transaction::setDisableActions(animate == Animate::no);
    m_layer->setFillColor(color);
    m_layer->setOpacity(color ? 1 : 0);
}

} // namespace vidar
