/*
 * Shows a symbol by stroking its path in one shape layer. The setters and the resize hook store
 * their change and call update(), which lays out the shape layer again from the symbol, the tint
 * and the bounds.
 */
#include "kit/SymbolImageView.h"

#include "kit/ShapeLayer.h"

namespace kit {

std::shared_ptr<SymbolImageView> SymbolImageView::create(
    std::string_view name, double pointSize, FontWeight weight)
{
    std::shared_ptr<SymbolImageView> view(new SymbolImageView);
    view->setSymbol(name, pointSize, weight);
    return view;
}

SymbolImageView::SymbolImageView()
    : View({})
    , m_shape(ShapeLayer::create())
{
    m_shape->setName("symbol");
    m_shape->setIsViewBacking(true);
    m_shape->setAnchorPoint({ 0, 0 });
    // A new shape layer fills in black, which would fill in the line drawing.
    m_shape->setFillColor(std::nullopt);
    m_shape->setLineCap(LineCap::round);
    m_shape->setLineJoin(LineJoin::round);
    layer()->addSublayer(m_shape);
}

void SymbolImageView::setSymbol(std::string_view name, double pointSize, FontWeight weight)
{
    // An unknown name or a bad size clears the symbol. The frame is left alone, so a caller that
    // wants it to match calls sizeToFit() afterwards.
    m_symbol = Symbol::named(name, pointSize, weight);
    update();
}

void SymbolImageView::setTintColor(const Color& color)
{
    m_tintColor = color;
    update();
}

void SymbolImageView::sizeToFit()
{
    if (m_symbol)
        setFrameSize(m_symbol->size);
}

void SymbolImageView::resizeSubviews(Size)
{
    update();
}

void SymbolImageView::update()
{
    m_shape->setHidden(!m_symbol);
    if (!m_symbol) {
        m_shape->setPath(std::nullopt);
        return;
    }
    const Rect bounds = layer()->bounds();
    const Size size = m_symbol->size;
    m_shape->setBounds({ 0, 0, size.width, size.height });
    // A 20 × 20 symbol in bounds of 40 × 30 sits at (10, 5). In smaller bounds the offset turns
    // negative and the symbol overhangs evenly on both sides.
    m_shape->setPosition({ bounds.midX() - size.width / 2, bounds.midY() - size.height / 2 });
    m_shape->setPath(m_symbol->path);
    m_shape->setLineWidth(m_symbol->lineWidth);
    m_shape->setStrokeColor(m_tintColor);
}

} // namespace kit
