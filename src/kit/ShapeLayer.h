/*
 * Declares a layer that carries a path with its fill and stroke settings. Plain getters return the
 * values that were set, while the presented getters ask the base layer for the value under the
 * same key that the setter uses. The two must agree on that key for a presented value to belong to
 * its property.
 */
#pragma once

#include "kit/Layer.h"

#include <vector>

namespace kit {

enum class LineCap {
    butt,
    round,
    square,
};

// The miter limit matters for miter joins alone.
enum class LineJoin {
    miter,
    round,
    bevel,
};

// A layer that fills and strokes a path given in its own coordinates. Fill and stroke colours are each
// optional; a new shape layer fills in opaque black and does not stroke.
class ShapeLayer : public Layer {
public:
    static std::shared_ptr<ShapeLayer> create();
    Kind kind() const override { return Kind::shape; }

    // This is a reference into the layer, so copy it if it must outlast a later setPath() or the
    // layer.
    const std::optional<Path>& path() const { return m_path; }
    void setPath(std::optional<Path>);
    const std::optional<Color>& fillColor() const { return m_fillColor; }
    void setFillColor(std::optional<Color>);
    FillRule fillRule() const { return m_fillRule; }
    void setFillRule(FillRule);
    const std::optional<Color>& strokeColor() const { return m_strokeColor; }
    void setStrokeColor(std::optional<Color>);
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double);
    LineCap lineCap() const { return m_lineCap; }
    void setLineCap(LineCap);
    LineJoin lineJoin() const { return m_lineJoin; }
    void setLineJoin(LineJoin);
    double miterLimit() const { return m_miterLimit; }
    void setMiterLimit(double);
    // Alternating dash and gap lengths in points; empty draws solid lines.
    const std::vector<double>& lineDashPattern() const { return m_lineDashPattern; }
    void setLineDashPattern(std::vector<double>);
    double lineDashPhase() const { return m_lineDashPhase; }
    void setLineDashPhase(double);

    // Passing the set value along with the key lets the base layer work from both; an unset path
    // is passed as an empty optional.
    std::optional<Path> presentedPath() const { return presentedOptional(LayerKey::path, m_path); }
    std::optional<Color> presentedFillColor() const
    {
        return presentedOptional(LayerKey::fillColor, m_fillColor);
    }
    std::optional<Color> presentedStrokeColor() const
    {
        return presentedOptional(LayerKey::strokeColor, m_strokeColor);
    }
    double presentedLineWidth() const { return presented(LayerKey::lineWidth, m_lineWidth); }
    double presentedLineDashPhase() const { return presented(LayerKey::lineDashPhase, m_lineDashPhase); }

    std::optional<AnimatableValue> value(std::string_view key) const override;
    bool setValue(std::string_view key, const AnimatableValue& value) override;

protected:
    // Protected, so that outside code goes through create() and holds the layer in a shared
    // pointer.
    ShapeLayer() = default;

private:
    std::optional<Path> m_path;
    std::optional<Color> m_fillColor { Color::black() };
    FillRule m_fillRule { FillRule::nonZero };
    // Empty at first, so the line settings below have no visible effect until a stroke colour is
    // set.
    std::optional<Color> m_strokeColor;
    double m_lineWidth { 1 };
    LineCap m_lineCap { LineCap::butt };
    LineJoin m_lineJoin { LineJoin::miter };
    // By the usual rule for miter joins, a limit of 10 cuts off corners sharper than about 11
    // degrees.
    double m_miterLimit { 10 };
    std::vector<double> m_lineDashPattern;
    double m_lineDashPhase { 0 };
};

} // namespace kit
