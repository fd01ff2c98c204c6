/*
 * Draws a push button in one of three looks, with every size, colour and font taken from a single
 * table, look(). The constructor uses it twice, first for the height of the base frame and then to
 * style the layer and the label. Later title changes leave that frame alone and only measure and
 * centre the label again.
 */
#include "panels/OnboardingButton.h"

#include "kit/Label.h"
#include "kit/Layer.h"

#include <optional>

namespace vidar {

namespace {

constexpr double kPressedScale = 0.97;
constexpr double kSlop = 4;

struct Look {
    double height;
    double cornerRadius;
    std::optional<kit::Color> background;
    double borderWidth;
    kit::Color border;
    kit::Font font;
    kit::Color titleColor;
};

Look look(OnboardingButton::Kind kind)
{
    switch (kind) {
    case OnboardingButton::Kind::filled:
        return { 46, 14, kit::Color::fromRGB255(255, 179, 122, 0.95), 0, kit::Color::white(0),
            kit::Font::rounded(15, kit::FontWeight::semibold), kit::Color::fromRGB255(42, 22, 8) };
    case OnboardingButton::Kind::outlined:
        return { 46, 14, kit::Color::white(0.06), 1, kit::Color::white(0.14),
            kit::Font::rounded(15, kit::FontWeight::medium), kit::Color::white(0.85) };
    case OnboardingButton::Kind::text:
        break;
    }
    // The text kind breaks out of the switch to reach this return, which also covers a value
    // outside the enumerators, so every path yields a look.
    return { 30, 8, std::nullopt, 0, kit::Color::white(0), kit::Font::rounded(13, kit::FontWeight::medium),
        kit::Color::white(0.5) };
}

} // namespace

std::shared_ptr<OnboardingButton> OnboardingButton::create(const std::string& title, Kind kind, double width)
{
    return std::shared_ptr<OnboardingButton>(new OnboardingButton(title, kind, width));
}

double OnboardingButton::height(Kind kind)
{
    return look(kind).height;
}

// height() is static and so needs no finished object, which lets it supply the frame before the
// base is constructed.
OnboardingButton::OnboardingButton(const std::string& title, Kind kind, double width)
    : PressableView({ 0, 0, width, height(kind) }, kPressedScale, kSlop)
    , m_kind(kind)
    , m_label(kit::Label::create(title))
{
    const Look style = look(kind);
    layer()->setCornerRadius(style.cornerRadius);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    // Empty for the text kind, the one look with no background colour.
    layer()->setBackgroundColor(style.background);
    layer()->setBorderWidth(style.borderWidth);
    layer()->setBorderColor(style.border);
    m_label->setFont(style.font);
    m_label->setTextColor(style.titleColor);
    addSubview(m_label);
    centreLabel();
}

const std::string& OnboardingButton::title() const
{
    // The label holds the only copy of the title, so what is read here cannot differ from what is
    // drawn.
    return m_label->text();
}

void OnboardingButton::setTitle(const std::string& text)
{
    m_label->setText(text);
    centreLabel();
}

void OnboardingButton::centreLabel()
{
    // Measured before the origin is worked out, or the old text's size would be used. A title
    // wider than the button sticks out equally on both sides: 220 points in a width of 200 starts
    // at -10.
    m_label->sizeToFit();
    const kit::Size size = m_label->frame().size;
    const kit::Size bounds = frame().size;
    m_label->setFrameOrigin({ (bounds.width - size.width) / 2, (bounds.height - size.height) / 2 });
}

void OnboardingButton::tapped()
{
    if (onTap)
        onTap();
}

} // namespace vidar
