/*
 * Covers what lies behind a popover and leaves one rounded window in the cover. setHole() stores
 * the rectangle and radius, and applyHole() turns them into a mask on the view's layer; a resize
 * runs applyHole() again, because the mask has to match the bounds. hitTest() reads the same
 * stored rectangle, so the place that shows through is also the place that clicks pass through.
 */
#include "panels/ProfileScrim.h"

#include "kit/Layer.h"
#include "kit/Path.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"

namespace vidar {

std::shared_ptr<ProfileScrim> ProfileScrim::create(const kit::Rect& frame)
{
    return std::shared_ptr<ProfileScrim>(new ProfileScrim(frame));
}

ProfileScrim::ProfileScrim(const kit::Rect& frame)
    : kit::View(frame)
    , m_hole(kit::ShapeLayer::create())
{
    m_hole->setName("scrim.hole");
    m_hole->setAnchorPoint({ 0, 0 });
    m_hole->setFillRule(kit::FillRule::evenOdd);
    m_hole->setFillColor(kit::Color::black());
}

void ProfileScrim::setHole(std::optional<kit::Rect> hole, double radius)
{
    m_holeRect = hole;
    m_holeRadius = radius;
    applyHole();
}

void ProfileScrim::applyHole()
{
    // The mask jumps with the scrim: a hole that slid after its card would uncover the wrong place.
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    if (!m_holeRect) {
        layer()->setMask(nullptr);
        return;
    }
    const kit::Rect area = bounds();
    m_hole->setFrame(area);
    // Even-odd filling leaves the hole empty: a point in it lies inside both shapes, a point
    // elsewhere in only one.
    kit::Path path = kit::Path::rect(m_hole->bounds());
    path.addRoundedRect(
        m_holeRect->offsetBy(-area.origin.x, -area.origin.y), m_holeRadius, kit::CornerCurve::continuous);
    m_hole->setPath(path);
    if (layer()->mask() != m_hole)
        layer()->setMask(m_hole);
}

void ProfileScrim::resizeSubviews(kit::Size)
{
    if (m_holeRect)
        applyHole();
}

kit::View* ProfileScrim::hitTest(kit::Point point)
{
    if (m_holeRect && superview()) {
        const kit::Point local = convertPointFromView(point, superview());
        // The whole rectangle, its rounded-off corners too.
        if (m_holeRect->contains(local))
            return nullptr;
    }
    return kit::View::hitTest(point);
}

void ProfileScrim::mouseUp(const kit::MouseEvent&)
{
    // Keeps the view alive until onClick returns, even if the callback drops its last other owner.
    auto self = shared_from_this();
    if (onClick)
        onClick();
}

} // namespace vidar
