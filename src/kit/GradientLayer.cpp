/*
 * Holds a gradient's colours, stops, points and type, and passes each change through setField().
 * The start and end points can also be read and written by key; value() and setValue() hand other
 * keys to Layer.
 */
#include "kit/GradientLayer.h"

namespace kit {

std::shared_ptr<GradientLayer> GradientLayer::create()
{
    return std::shared_ptr<GradientLayer>(new GradientLayer);
}

void GradientLayer::setColors(std::vector<Color> colors)
{
    setField(m_colors, colors);
}

void GradientLayer::setLocations(std::vector<double> locations)
{
    setField(m_locations, locations);
}

void GradientLayer::setStartPoint(Point point)
{
    setField(m_startPoint, point);
}

void GradientLayer::setEndPoint(Point point)
{
    setField(m_endPoint, point);
}

void GradientLayer::setType(GradientType type)
{
    setField(m_type, type);
}

std::optional<AnimatableValue> GradientLayer::value(std::string_view key) const
{
    if (key == LayerKey::startPoint)
        return m_startPoint;
    if (key == LayerKey::endPoint)
        return m_endPoint;
    return Layer::value(key);
}

bool GradientLayer::setValue(std::string_view key, const AnimatableValue& value)
{
    if (key == LayerKey::startPoint || key == LayerKey::endPoint) {
        const auto* point = std::get_if<Point>(&value);
        // A value that is not a Point is refused with nothing changed, and the key is not offered
        // to Layer.
        if (!point)
            return false;
        key == LayerKey::startPoint ? setStartPoint(*point) : setEndPoint(*point);
        return true;
    }
    return Layer::setValue(key, value);
}

} // namespace kit
