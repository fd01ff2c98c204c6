#pragma once

#include "kit/Color.h"
#include "rig/HeadPuppet.h"

#include <memory>
#include <optional>

namespace kit {
class ShapeLayer;
}

namespace vidar {

// The presence dot of a card: a 7-point disc with a thin dark rim in the colour of the person's
// availability, or hidden when there is none. Not a view: its owner adds layer() to its own tree
// and moves it, without the dot sliding there. Main thread only.
class AvailabilityDot {
public:
    AvailabilityDot();

    const std::shared_ptr<kit::ShapeLayer>& layer() const { return m_layer; }
    const std::optional<kit::Color>& color() const { return m_color; }

    // Shows the colour, or hides the dot with none; animated, the dot fades and recolours in 0.2 s.
    // The colour already shown changes nothing.
    void set(std::optional<kit::Color> color, Animate animate);

private:
    std::shared_ptr<kit::ShapeLayer> m_layer;
    std::optional<kit::Color> m_color;
};

} // namespace vidar
