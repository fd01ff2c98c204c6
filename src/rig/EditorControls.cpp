/*
 * Draws the editor's controls for one state and forwards their taps. The swatch and the chip take
 * their selected or active look in the constructor and have no way to change it, so a new choice
 * needs new controls. Each tapped() hands over to an onTap that the owner may leave empty. The
 * button follows a change of its size by centring its title again.
 */
#include "rig/EditorControls.h"

#include "kit/Label.h"
#include "kit/Layer.h"

namespace vidar {

namespace {

const kit::Color kWarm = kit::Color::fromHex(0xFFB37A);

} // namespace

std::shared_ptr<EditorDoc> EditorDoc::create()
{
    return std::shared_ptr<EditorDoc>(new EditorDoc);
}

EditorDoc::EditorDoc()
    : kit::View({})
{
    setFlipped(true);
}

std::shared_ptr<EditorSwatch> EditorSwatch::create(const kit::Color& color, bool selected)
{
    return std::shared_ptr<EditorSwatch>(new EditorSwatch(color, selected));
}

EditorSwatch::EditorSwatch(const kit::Color& color, bool selected)
    : PressableView({ 0, 0, 24, 24 }, 1, 4)
    , m_selected(selected)
{
    layer()->setCornerRadius(12);
    layer()->setBackgroundColor(color);
    // The fill is the offered colour itself, so the selection shows in the border.
    layer()->setBorderWidth(selected ? 2.5 : 1);
    layer()->setBorderColor(selected ? kWarm : kit::Color::white(0.25));
}

void EditorSwatch::tapped()
{
    if (onTap)
        onTap();
}

std::shared_ptr<EditorChip> EditorChip::create(const std::string& title, bool active)
{
    return std::shared_ptr<EditorChip>(new EditorChip(title, active));
}

EditorChip::EditorChip(const std::string& title, bool active)
    : PressableView({}, 1, 3)
    , m_active(active)
    , m_label(kit::Label::create(title))
{
    m_label->setFont(kit::Font::rounded(11, kit::FontWeight::medium));
    m_label->setTextColor(active ? kit::Color::fromHex(0xFFC49A) : kit::Color::white(0.82));
    // Measured after the font is set, because the chip's width comes from this size: a 40-point
    // text gives a 54-point chip with 7 points on either side.
    m_label->sizeToFit();
    const kit::Size text = m_label->frame().size;
    setFrame({ 0, 0, text.width + 14, 22 });
    m_label->setFrameOrigin({ 7, (22 - text.height) / 2 });
    addSubview(m_label);
    layer()->setCornerRadius(11);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setBackgroundColor(active ? kWarm.withAlpha(0.18) : kit::Color::white(0.08));
}

void EditorChip::tapped()
{
    if (onTap)
        onTap();
}

std::shared_ptr<EditorButton> EditorButton::create(const std::string& title)
{
    return std::shared_ptr<EditorButton>(new EditorButton(title));
}

EditorButton::EditorButton(const std::string& title)
    : PressableView({ 0, 0, 200, 30 }, 0.97, 3)
    , m_label(kit::Label::create(title))
{
    layer()->setCornerRadius(12);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setBackgroundColor(kit::Color::white(0.10));
    layer()->setBorderColor(kit::Color::white(0.14));
    layer()->setBorderWidth(1);
    m_label->setFont(kit::Font::rounded(12, kit::FontWeight::semibold));
    m_label->setTextColor(kit::Color::white(0.92));
    m_label->setAlignment(kit::TextAlignment::center);
    m_label->sizeToFit();
    addSubview(m_label);
    centreLabel();
}

void EditorButton::tapped()
{
    if (onTap)
        onTap();
}

void EditorButton::resizeSubviews(kit::Size)
{
    centreLabel();
}

// Uses the size measured in the constructor, so a new title or font needs sizeToFit() first; a 60
// x 14 text in 200 x 30 goes to (70, 8).
void EditorButton::centreLabel()
{
    const kit::Size text = m_label->frame().size;
    const kit::Size size = bounds().size;
    m_label->setFrameOrigin({ (size.width - text.width) / 2, (size.height - text.height) / 2 });
}

} // namespace vidar
