/*
 * Draws the glyph of one tray action as a stroked path and answers the pointer with brightness and
 * scale. The constructor sets up the stroke once, and layoutGlyph builds and centres the path
 * there and again on each resize. The hover and press hooks then change only the stroke colour and
 * the scale, and a release that counts as inside ends in onTap.
 */
#include "cards/TrayButton.h"

#include "cards/CardActionTray.h"
#include "cards/PopupMotion.h"
#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"

#include <numbers>

namespace vidar {

namespace {

// Several offsets in glyphPath are fixed points chosen within this box, so a new side does not
// scale the glyphs evenly.
constexpr double kGlyphSide = 22;
// A release this far outside the button still taps it.
constexpr double kSlop = 3;
constexpr double kScaleDuration = 0.12;

} // namespace

std::shared_ptr<TrayButton> TrayButton::create(TrayAction action)
{
    return std::shared_ptr<TrayButton>(new TrayButton(action));
}

TrayButton::TrayButton(TrayAction action)
    : PopupButton({ 0, 0, cellWidth, cellHeight }, kSlop)
    , m_action(action)
{
    m_glyph = kit::ShapeLayer::create();
    m_glyph->setName("tray.glyph");
    m_glyph->setFillColor(std::nullopt);
    m_glyph->setStrokeColor(kit::Color::white(0.9));
    m_glyph->setLineWidth(1.8);
    m_glyph->setLineCap(kit::LineCap::round);
    m_glyph->setLineJoin(kit::LineJoin::round);
    layer()->addSublayer(m_glyph);
    layoutGlyph();
}

kit::Path TrayButton::glyphPath(TrayAction action, const kit::Rect& r)
{
    const double cx = r.midX();
    const double cy = r.midY();
    kit::Path path;
    switch (action) {
    case TrayAction::ping: {
        // With a side of 22 the face has radius 10, with eyes 3.6 to either side and 3 above its
        // centre.
        const double radius = r.width() / 2 - 1;
        path.addEllipse({ cx - radius, cy - radius, 2 * radius, 2 * radius });
        for (double side : { -1.0, 1.0 }) {
            const kit::Point eye { cx + side * 0.36 * radius, cy + 0.3 * radius };
            path.addEllipse({ eye.x - 1.2, eye.y - 1.2, 2.4, 2.4 });
        }
        // The smile runs through the bottom of its circle.
        path.moveTo({ cx + 0.52 * radius * std::cos(7 * std::numbers::pi / 6),
            cy + 0.04 * radius + 0.52 * radius * std::sin(7 * std::numbers::pi / 6) });
        // The arc runs from 210 to 330 degrees, through 270 at the bottom. The moveTo to its
        // starting point keeps a stroke from being drawn from the last eye.
        path.addArc({ cx, cy + 0.04 * radius }, 0.52 * radius, 7 * std::numbers::pi / 6,
            11 * std::numbers::pi / 6, kit::ArcDirection::counterClockwise);
        break;
    }
    case TrayAction::message: {
        // In the 22 box the bubble spans x 1 to 21 and y 5 to 20; the tail drops from its lower
        // edge to y = 1.
        const kit::Rect bubble { r.minX() + 1, r.minY() + 5, r.width() - 2, r.height() - 7 };
        path.addRoundedRect(bubble, 5);
        path.moveTo({ bubble.minX() + 5, bubble.minY() });
        path.addLineTo({ bubble.minX() + 3, bubble.minY() - 4 });
        path.addLineTo({ bubble.minX() + 9, bubble.minY() });
        break;
    }
    case TrayAction::together:
        path.addEllipse({ cx - 3.5 - 6, cy - 6, 12, 12 });
        path.addEllipse({ cx + 3.5 - 6, cy - 6, 12, 12 });
        break;
    case TrayAction::invite:
        path.moveTo({ cx, cy - 7 });
        path.addLineTo({ cx, cy + 7 });
        path.moveTo({ cx - 7, cy });
        path.addLineTo({ cx + 7, cy });
        break;
    case TrayAction::leave:
        // The path stays empty, so this action shows no glyph.
        break;
    }
    return path;
}

void TrayButton::layoutGlyph()
{
    kit::Transaction transaction;
    // Without this the glyph could glide to its new place on a resize.
    kit::Transaction::setDisableActions(true);
    const kit::Rect bounds = this->bounds();
    m_glyph->setAnchorPoint({ 0, 0 });
    m_glyph->setFrame(
        { bounds.midX() - kGlyphSide / 2, bounds.midY() - kGlyphSide / 2, kGlyphSide, kGlyphSide });
    m_glyph->setPath(glyphPath(m_action, { 0, 0, kGlyphSide, kGlyphSide }));
}

void TrayButton::resizeSubviews(kit::Size)
{
    layoutGlyph();
}

void TrayButton::applyScale(double scale, bool animated)
{
    scaleInPlace(*this, scale, animated, kScaleDuration, kit::TimingFunction::standard());
}

void TrayButton::loseHover()
{
    // Ends the hover from code. The check keeps a button that is not hovered from replaying its
    // exit animation.
    if (!isHovered())
        return;
    setHoveredFlag(false);
    exited();
}

void TrayButton::entered()
{
    m_glyph->setStrokeColor(kit::Color::white(1.0));
    applyScale(1.15, true);
}

void TrayButton::exited()
{
    m_glyph->setStrokeColor(kit::Color::white(0.9));
    applyScale(1.0, true);
}

void TrayButton::pressed()
{
    // The press shows at once; the other scale changes are animated.
    applyScale(0.9, false);
}

void TrayButton::released(bool inside)
{
    // A little short of the hover size, so the release reads as a click.
    applyScale(isHovered() ? 1.12 : 1.0, true);
    // The handler runs last, after the scale is set, and no member is touched once it returns.
    if (inside && onTap)
        onTap();
}

} // namespace vidar
