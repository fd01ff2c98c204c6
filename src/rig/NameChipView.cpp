/*
 * Gives every chip the same colours, border and lettering in its constructor, which is all the
 * behaviour it has.
 */
#include "rig/NameChipView.h"

#include "kit/Label.h"
#include "kit/Layer.h"

namespace vidar {

std::shared_ptr<NameChipView> NameChipView::create()
{
    // std::make_shared cannot reach the private constructor, so the pointer takes over a plain
    // new.
    return std::shared_ptr<NameChipView>(new NameChipView);
}

NameChipView::NameChipView()
    : kit::View({})
    , m_label(kit::Label::create(""))
{
    layer()->setBackgroundColor(kit::Color::fromRGB255(16, 16, 20, 0.78));
    layer()->setBorderColor(kit::Color::white(0.08));
    layer()->setBorderWidth(1);
    layer()->setCornerRadius(10);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    m_label->setFont(kit::Font::rounded(12, kit::FontWeight::semibold));
    m_label->setTextColor(kit::Color::white(0.92));
    m_label->setAlignment(kit::TextAlignment::center);
    addSubview(m_label);
    setAlpha(0);
}

} // namespace vidar
