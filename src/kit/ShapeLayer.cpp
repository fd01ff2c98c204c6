/*
 * Stores the path and the fill and stroke settings of a shape layer. Path, colours, line width and
 * dash phase are set through setAnimatable() under a layer key, and the other settings through
 * setField() without one. value() and setValue() give access to the same five keyed properties by
 * name and pass other keys to Layer, so a new keyed property needs its setter and both of these
 * functions changed together.
 */
#include "kit/ShapeLayer.h"

namespace kit {

std::shared_ptr<ShapeLayer> ShapeLayer::create()
{
    return std::shared_ptr<ShapeLayer>(new ShapeLayer);
}

void ShapeLayer::setPath(std::optional<Path> path)
{
    setAnimatable(LayerKey::path, m_path, path);
}

void ShapeLayer::setFillColor(std::optional<Color> color)
{
    setAnimatable(LayerKey::fillColor, m_fillColor, color);
}

void ShapeLayer::setFillRule(FillRule rule)
{
    setField(m_fillRule, rule);
}

void ShapeLayer::setStrokeColor(std::optional<Color> color)
{
    setAnimatable(LayerKey::strokeColor, m_strokeColor, color);
}

void ShapeLayer::setLineWidth(double width)
{
    setAnimatable(LayerKey::lineWidth, m_lineWidth, width);
}

void ShapeLayer::setLineCap(LineCap cap)
{
    setField(m_lineCap, cap);
}

void ShapeLayer::setLineJoin(LineJoin join)
{
    setField(m_lineJoin, join);
}

void ShapeLayer::setMiterLimit(double limit)
{
    setField(m_miterLimit, limit);
}

void ShapeLayer::setLineDashPattern(std::vector<double> pattern)
{
    // Dash lengths have no key here, unlike the dash phase, so a dash pattern is changed through
    // this setter and not through setValue().
    setField(m_lineDashPattern, pattern);
}

void ShapeLayer::setLineDashPhase(double phase)
{
    setAnimatable(LayerKey::lineDashPhase, m_lineDashPhase, phase);
}

// An unset path or colour gives no value, while the line width and dash phase give one at any
// time.
std::optional<AnimatableValue> ShapeLayer::value(std::string_view key) const
{
    if (key == LayerKey::path)
        return m_path ? std::optional<AnimatableValue>(*m_path) : std::nullopt;
    if (key == LayerKey::fillColor)
        return m_fillColor ? std::optional<AnimatableValue>(*m_fillColor) : std::nullopt;
    if (key == LayerKey::strokeColor)
        return m_strokeColor ? std::optional<AnimatableValue>(*m_strokeColor) : std::nullopt;
    if (key == LayerKey::lineWidth)
        return m_lineWidth;
    if (key == LayerKey::lineDashPhase)
        return m_lineDashPhase;
    return Layer::value(key);
}

// Returns true only when the value holds the type its key needs. A known key with a wrong type
// fails here and does not go on to Layer. A path or colour cannot be cleared this way, since only
// a Path or a Color is accepted; clearing takes the setter with an empty optional.
bool ShapeLayer::setValue(std::string_view key, const AnimatableValue& value)
{
    if (key == LayerKey::path) {
        if (const auto* path = std::get_if<Path>(&value)) {
            setPath(*path);
            return true;
        }
        return false;
    }
    if (key == LayerKey::fillColor || key == LayerKey::strokeColor) {
        if (const auto* color = std::get_if<Color>(&value)) {
            key == LayerKey::fillColor ? setFillColor(*color) : setStrokeColor(*color);
            return true;
        }
        return false;
    }
    if (key == LayerKey::lineWidth || key == LayerKey::lineDashPhase) {
        if (const auto* number = std::get_if<double>(&value)) {
            key == LayerKey::lineWidth ? setLineWidth(*number) : setLineDashPhase(*number);
            return true;
        }
        return false;
    }
    return Layer::setValue(key, value);
}

} // namespace kit
