#pragma once

#include "kit/Layer.h"

#include <vector>

namespace kit {

enum class GradientType {
    // Colours change along the line from startPoint to endPoint.
    axial,
    // Colours change outwards from startPoint; the ellipse through endPoint's x and y distances from it
    // (in the bounds) is where the last colour is reached. When one distance is 0 the other gives a circle.
    radial,
};

// A layer that fills its bounds with a gradient. Points are in the unit space of the bounds: (0, 0) is
// the lower-left corner and (1, 1) the upper-right one.
class GradientLayer : public Layer {
public:
    static std::shared_ptr<GradientLayer> create();
    Kind kind() const override { return Kind::gradient; }

    const std::vector<Color>& colors() const { return m_colors; }
    void setColors(std::vector<Color>);
    // Stops from 0 to 1, one per colour; empty spreads the colours evenly.
    const std::vector<double>& locations() const { return m_locations; }
    void setLocations(std::vector<double>);
    Point startPoint() const { return m_startPoint; }
    void setStartPoint(Point);
    Point endPoint() const { return m_endPoint; }
    void setEndPoint(Point);
    GradientType type() const { return m_type; }
    void setType(GradientType);

    Point presentedStartPoint() const { return presented(LayerKey::startPoint, m_startPoint); }
    Point presentedEndPoint() const { return presented(LayerKey::endPoint, m_endPoint); }

    std::optional<AnimatableValue> value(std::string_view key) const override;
    bool setValue(std::string_view key, const AnimatableValue& value) override;

protected:
    GradientLayer() = default;

private:
    std::vector<Color> m_colors;
    std::vector<double> m_locations;
    Point m_startPoint { 0.5, 0 };
    Point m_endPoint { 0.5, 1 };
    GradientType m_type { GradientType::axial };
};

} // namespace kit
