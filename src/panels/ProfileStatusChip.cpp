/*
 * Draws a pill of fixed height around one line of text and hands its tap to onTap. width()
 * measures the text in the same font the label uses, so a row can reserve the room before the chip
 * exists, and the constructor sizes the chip with that same figure.
 */
#include "panels/ProfileStatusChip.h"

#include "cards/PopupText.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/TextLayout.h"
#include "panels/PopoverChrome.h"

#include <string>

namespace vidar {

namespace {
constexpr double kHeight = 22;
constexpr double kTextInset = 9;
const kit::Font kFont = kit::Font::rounded(11, kit::FontWeight::medium);
} // namespace

double ProfileStatusChip::width(std::string_view text)
{
    kit::TextStyle style;
    style.font = kFont;
    return kit::measureText(text, style).width + 2 * kTextInset;
}

std::shared_ptr<ProfileStatusChip> ProfileStatusChip::create(std::string_view text, bool active)
{
    return std::shared_ptr<ProfileStatusChip>(new ProfileStatusChip(text, active));
}

ProfileStatusChip::ProfileStatusChip(std::string_view text, bool active)
    : PressableView({ 0, 0, width(text), kHeight }, 1, 3)
    , m_active(active)
{
    auto& surface = *layer();
    surface.setCornerRadius(kHeight / 2);
    surface.setCornerCurve(kit::CornerCurve::continuous);
    surface.setBackgroundColor(
        active ? kit::Color::fromRGB255(255, 179, 122).withAlpha(0.18) : kit::Color::white(0.08));
    auto label = roundedLabel(std::string(text), kFont.size, kFont.weight,
        active ? kit::Color::fromRGB255(255, 196, 154) : kit::Color::white(0.82));
    // Centres the title in the chip's height: a label 14 points tall stands at y = (22 - 14) / 2 =
    // 4.
    label->setFrameOrigin({ kTextInset, (kHeight - label->frame().height()) / 2 });
    addSubview(label);
}

void ProfileStatusChip::tapped()
{
    if (onTap)
        onTap();
}

} // namespace vidar
