/*
 * Draws a stroked cross on a faint disc and passes a tap from the pressable base class on to
 * onTap.
 */
#include "rig/CloseGlyphButton.h"

#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"

namespace vidar {

std::shared_ptr<CloseGlyphButton> CloseGlyphButton::create()
{
    return std::shared_ptr<CloseGlyphButton>(new CloseGlyphButton);
}

CloseGlyphButton::CloseGlyphButton()
    : PressableView({ 0, 0, 26, 26 }, 0.9, 5)
{
    layer()->setBackgroundColor(kit::Color::white(0.08));
    // Half of the 26-point side, which makes the square a circle.
    layer()->setCornerRadius(13);

    // Both strokes run from 8.7 to 17.3, so they cross at 13, the centre of the view.
    kit::Path cross;
    cross.moveTo({ 8.7, 8.7 });
    cross.addLineTo({ 17.3, 17.3 });
    cross.moveTo({ 8.7, 17.3 });
    cross.addLineTo({ 17.3, 8.7 });
    auto glyph = kit::ShapeLayer::create();
    glyph->setName("close.glyph");
    glyph->setAnchorPoint({ 0, 0 });
    glyph->setFrame(bounds());
    glyph->setPath(cross);
    glyph->setStrokeColor(kit::Color::white(0.6));
    glyph->setLineWidth(1.7);
    glyph->setLineCap(kit::LineCap::round);
    glyph->setFillColor(std::nullopt);
    layer()->addSublayer(glyph);
}

void CloseGlyphButton::tapped()
{
    if (onTap)
        onTap();
}

} // namespace vidar
