/*
 * Builds and draws a fixed-size tile, an icon above two centred lines of text, and turns a mouse
 * release on it into a call to `onTap`. Hover changes only the fill colour and keeps no state of
 * its own.
 */
#include "shelf/ShelfPlaceholderView.h"

#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/SymbolImageView.h"
#include "model/Tokens.h"

namespace vidar {

std::shared_ptr<ShelfPlaceholderView> ShelfPlaceholderView::create(const kit::Rect& frame)
{
    // The constructor is private, so `make_shared` could not reach it.
    auto view = std::shared_ptr<ShelfPlaceholderView>(new ShelfPlaceholderView(frame.origin));
    view->layout();
    return view;
}

ShelfPlaceholderView::ShelfPlaceholderView(kit::Point origin)
    : kit::View({ origin, size })
    , m_icon(kit::SymbolImageView::create("person.badge.plus", 24, kit::FontWeight::regular))
    , m_title(kit::Label::create("добавить друга"))
    , m_hint(kit::Label::create("по @нику"))
{
    auto& l = *layer();
    l.setBackgroundColor(Tokens::Chrome::cellFill());
    l.setCornerRadius(24);
    l.setCornerCurve(kit::CornerCurve::continuous);
    l.setBorderColor(Tokens::Chrome::border());
    l.setBorderWidth(1);
    l.setShadowColor(kit::Color::black());
    l.setShadowOpacity(0.35);
    l.setShadowRadius(5);
    l.setShadowOffset({ 0, -2 });

    m_icon->setTintColor(kit::Color::fromRGB255(255, 179, 122));
    m_title->setFont(kit::Font::rounded(14, kit::FontWeight::semibold));
    m_title->setTextColor(kit::Color::white());
    m_title->setAlignment(kit::TextAlignment::center);
    m_hint->setFont(kit::Font::rounded(11, kit::FontWeight::regular));
    m_hint->setTextColor(kit::Color::white(0.5));
    m_hint->setAlignment(kit::TextAlignment::center);
    addSubview(m_icon);
    addSubview(m_title);
    addSubview(m_hint);
}

void ShelfPlaceholderView::setHovered(bool hovered)
{
    layer()->setBackgroundColor(hovered ? Tokens::Chrome::cellFillHover() : Tokens::Chrome::cellFill());
}

kit::View* ShelfPlaceholderView::hitTest(kit::Point point)
{
    // The base test still decides whether the point hits; a hit on a child is then reported as the
    // tile, and a miss stays null.
    return kit::View::hitTest(point) ? this : nullptr;
}

void ShelfPlaceholderView::mouseUp(const kit::MouseEvent&)
{
    // Calling an empty `std::function` would throw, so a tile without a handler ignores the click.
    if (onTap)
        onTap();
}

void ShelfPlaceholderView::layout()
{
    const kit::Rect b = bounds();
    const double midY = b.origin.y + b.size.height / 2;
    const double w = b.size.width;
    // Y grows upwards: in a 156 by 112 tile midY is 56, so the icon starts at x 63, y 62, above
    // the title at 42 and the hint at 23.
    m_icon->setFrame({ { (w - 30) / 2, midY + 6 }, { 30, 26 } });
    // Fitting comes first because the next line keeps the fitted height; the full width then lets
    // the centre alignment work.
    m_title->sizeToFit();
    m_title->setFrame({ { 0, midY - 14 }, { w, m_title->frame().size.height } });
    m_hint->sizeToFit();
    m_hint->setFrame({ { 0, midY - 33 }, { w, m_hint->frame().size.height } });
}

} // namespace vidar
