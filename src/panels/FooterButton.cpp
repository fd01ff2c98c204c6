/*
 * Draws a fixed-size text button whose press shows as a change of background instead of a change
 * of size. Both mouse handlers set the colour and then pass the event to PressableView, which
 * tracks the press; a finished tap arrives in tapped() and goes on to onTap.
 */
#include "panels/FooterButton.h"

#include "kit/Label.h"
#include "kit/Layer.h"

namespace vidar {

namespace {

constexpr double kHeight = 32;
constexpr double kSlop = 3;
constexpr double kRestAlpha = 0.06;
constexpr double kPressedAlpha = 0.11;

} // namespace

std::shared_ptr<FooterButton> FooterButton::create(const std::string& title, double width)
{
    return std::shared_ptr<FooterButton>(new FooterButton(title, width));
}

// The scale of 1 given to the base class leaves the size alone while pressed. The label is centred
// once, from its measured size, for the width passed in.
FooterButton::FooterButton(const std::string& title, double width)
    : PressableView({ 0, 0, width, kHeight }, 1, kSlop)
    , m_label(kit::Label::create(title))
{
    layer()->setBackgroundColor(kit::Color::white(kRestAlpha));
    layer()->setBorderWidth(1);
    layer()->setBorderColor(kit::Color::white(0.14));
    layer()->setCornerRadius(12);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    m_label->setFont(kit::Font::rounded(13, kit::FontWeight::semibold));
    m_label->setTextColor(kit::Color::white(0.9));
    m_label->sizeToFit();
    const kit::Size text = m_label->frame().size;
    m_label->setFrameOrigin({ (width - text.width) / 2, (kHeight - text.height) / 2 });
    addSubview(m_label);
}

void FooterButton::mouseDown(const kit::MouseEvent& event)
{
    layer()->setBackgroundColor(kit::Color::white(kPressedAlpha));
    PressableView::mouseDown(event);
}

void FooterButton::mouseUp(const kit::MouseEvent& event)
{
    // The resting colour returns wherever the release lands, and before the base class handles it,
    // so this method touches no member afterwards.
    layer()->setBackgroundColor(kit::Color::white(kRestAlpha));
    PressableView::mouseUp(event);
}

void FooterButton::tapped()
{
    if (onTap)
        onTap();
}

} // namespace vidar
