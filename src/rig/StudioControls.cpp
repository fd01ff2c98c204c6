/*
 * Builds the studio form's top-down document view and its titled button, whose colours and label
 * position are fixed at construction from the tone and width.
 */
#include "rig/StudioControls.h"

#include "kit/Label.h"
#include "kit/Layer.h"

namespace vidar {

std::shared_ptr<StudioDoc> StudioDoc::create()
{
    // std::make_shared could not reach the private constructor, so the object is made with new.
    return std::shared_ptr<StudioDoc>(new StudioDoc);
}

StudioDoc::StudioDoc()
    : kit::View({})
{
    setFlipped(true);
}

std::shared_ptr<StudioButton> StudioButton::create(
    const std::string& title, double width, StudioButtonTone tone)
{
    return std::shared_ptr<StudioButton>(new StudioButton(title, width, tone));
}

StudioButton::StudioButton(const std::string& title, double width, StudioButtonTone tone)
    : PressableView({ 0, 0, width, 28 }, 0.97, 3)
    , m_tone(tone)
    , m_label(kit::Label::create(title))
{
    const bool warm = tone == StudioButtonTone::warm;
    layer()->setCornerRadius(12);
    layer()->setCornerCurve(kit::CornerCurve::continuous);
    layer()->setBackgroundColor(warm ? kit::Color::fromHex(0xFFB37A, 0.9) : kit::Color::white(0.10));
    m_label->setFont(kit::Font::rounded(12, kit::FontWeight::semibold));
    m_label->setTextColor(warm ? kit::Color::fromHex(0x2A1500) : kit::Color::white(0.92));
    m_label->sizeToFit();
    const kit::Size text = m_label->frame().size;
    // Needs the size that sizeToFit() has just set: a 50-point text in an 80-point button starts
    // at x = 15. A title wider than the button gets a negative x and overhangs both sides equally.
    m_label->setFrameOrigin({ (width - text.width) / 2, (28 - text.height) / 2 });
    addSubview(m_label);
}

void StudioButton::tapped()
{
    // Calling an empty std::function throws, so a button without a handler ignores the tap.
    if (onTap)
        onTap();
}

} // namespace vidar
