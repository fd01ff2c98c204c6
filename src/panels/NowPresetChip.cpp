/*
 * Draws a preset as a rounded chip sized to its text and passes presses on to onTap. The
 * constructor settles the whole look from the active flag, and nothing restyles it later, so a
 * changed choice needs a new chip.
 */
#include "panels/NowPresetChip.h"

#include "kit/Label.h"
#include "kit/Layer.h"

namespace vidar {

namespace {
const kit::Color& amber()
{
    static const kit::Color colour = kit::Color::fromRGB255(232, 164, 76);
    return colour;
}
} // namespace

std::shared_ptr<NowPresetChip> NowPresetChip::create(
    const std::string& label, const std::string& emoji, bool active)
{
    return std::shared_ptr<NowPresetChip>(new NowPresetChip(label, emoji, active));
}

NowPresetChip::NowPresetChip(const std::string& label, const std::string& emoji, bool active)
    : PressableView({ 0, 0, 18, kHeight }, 0.96, 0)
    , m_text(emoji.empty() ? label : emoji + " " + label)
    , m_active(active)
{
    auto text = kit::Label::create(m_text);
    text->setFont(kit::Font::system(11, active ? kit::FontWeight::semibold : kit::FontWeight::regular));
    text->setTextColor(kit::Color::white(active ? 0.95 : 0.72));
    text->sizeToFit();
    const kit::Size size = text->frame().size;
    // The 18 points are 9 on each side, matching the label's x below: a 40-point text makes a
    // 58-point chip. The label must be measured first, since the width comes from it.
    setFrameSize({ size.width + 18, kHeight });
    text->setFrameOrigin({ 9, (kHeight - size.height) / 2 });
    addSubview(text);

    layer()->setCornerRadius(9);
    layer()->setBackgroundColor(active ? amber().withAlpha(0.26) : kit::Color::white(0.06));
    if (active) {
        layer()->setBorderWidth(1);
        layer()->setBorderColor(amber().withAlpha(0.55));
    }
}

void NowPresetChip::tapped()
{
    // An empty std::function throws when called, so a chip without a handler ignores the tap.
    if (onTap)
        onTap();
}

} // namespace vidar
