/*
 * Draws a tab as wide as its title needs, lit when active and with a dot after the title when
 * marked. Both flags shape it only in the constructor, so a change of either needs a new tab.
 */
#include "panels/NowTabButton.h"

#include "kit/Label.h"
#include "kit/Layer.h"

namespace vidar {

std::shared_ptr<NowTabButton> NowTabButton::create(const std::string& title, bool active, bool marked)
{
    return std::shared_ptr<NowTabButton>(new NowTabButton(title, active, marked));
}

NowTabButton::NowTabButton(const std::string& title, bool active, bool marked)
    : PressableView({ 0, 0, 16, kHeight }, 0.96, 0)
    , m_title(title)
    , m_active(active)
    , m_marked(marked)
{
    auto text = kit::Label::create(title);
    text->setFont(kit::Font::system(11, active ? kit::FontWeight::semibold : kit::FontWeight::regular));
    text->setTextColor(kit::Color::white(active ? 0.95 : 0.5));
    text->sizeToFit();
    const kit::Size size = text->frame().size;
    // The title starts at 8. Unmarked, 16 leaves 8 on both sides; marked, 22 also fits a 4-point
    // gap, the 4-point dot and 6 points after it, so a 30-point title gives 46 or 52.
    setFrameSize({ size.width + (marked ? 22 : 16), kHeight });
    text->setFrameOrigin({ 8, (kHeight - size.height) / 2 });
    addSubview(text);

    layer()->setCornerRadius(8);
    if (active)
        layer()->setBackgroundColor(kit::Color::white(0.1));
    if (marked) {
        auto dot = kit::Layer::create();
        dot->setName("tab.dot");
        dot->setAnchorPoint({ 0, 0 });
        // Placed from the label's right edge, so the label must already have its size and origin.
        dot->setFrame({ text->frame().maxX() + 4, 10, 4, 4 });
        dot->setCornerRadius(2);
        dot->setBackgroundColor(kit::Color::fromRGB255(232, 164, 76, 0.85));
        layer()->addSublayer(dot);
    }
}

void NowTabButton::tapped()
{
    if (onTap)
        onTap();
}

} // namespace vidar
