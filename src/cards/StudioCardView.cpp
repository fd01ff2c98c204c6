#include "cards/StudioCardView.h"

#include "cards/CardChrome.h"
#include "kit/GradientLayer.h"
#include "kit/Layer.h"
#include "kit/ShapeLayer.h"
#include "kit/Transaction.h"
#include "model/Tokens.h"
#include "rig/HeadPuppet.h"

namespace vidar {

namespace {

// How much the card grows from its base while the owner's profile hangs from it.
constexpr double kLiftScale = 1.12;
constexpr double kRestingZ = 150;
constexpr double kEngagedZ = 228;

} // namespace

std::shared_ptr<StudioCardView> StudioCardView::create()
{
    return std::shared_ptr<StudioCardView>(new StudioCardView);
}

StudioCardView::StudioCardView()
    : kit::View({ { 0, 0 }, Tokens::Card::size })
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const kit::Rect bounds = this->bounds();
    const double radius = Tokens::Card::cornerRadius;

    // Everything sits in a container anchored at the bottom centre, so the lift grows upwards.
    m_container = kit::Layer::create();
    m_container->setName("studio.container");
    m_container->setBounds(bounds);
    m_container->setAnchorPoint({ 0.5, 0 });
    m_container->setPosition({ bounds.midX(), 0 });
    layer()->addSublayer(m_container);

    m_container->addSublayer(makeSoftShadow(bounds, radius));
    m_container->addSublayer(makeContactShadow(bounds, radius));
    m_surface = makeCardSurface(bounds, radius);
    m_surface->setName("studio.surface");
    m_container->addSublayer(m_surface);
    m_container->addSublayer(makeCardHairline(bounds, radius));

    const auto& dot = m_availabilityDot.layer();
    dot->setAnchorPoint({ 0, 0 });
    dot->setFrame({ bounds.maxX() - 8 - 7, bounds.maxY() - 14 - 7, 7, 7 });
    m_container->addSublayer(dot);
}

void StudioCardView::host(HeadPuppet& puppet)
{
    if (m_hostedRig)
        m_hostedRig->removeFromSuperlayer();
    // The owner's head always faces the unmirrored way.
    puppet.setSceneMirrored(false);
    m_hostedRig = puppet.rootLayer();
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    m_hostedRig->setFrame(bounds().insetBy(6, 6));
    // Inside the face, so the head is clipped to the rounded card under the hairline and the dot.
    m_surface->addSublayer(m_hostedRig);
}

void StudioCardView::setHovered(std::optional<Zone> zone)
{
    if (zone == m_hovered)
        return;
    m_hovered = zone;
    applyFills();
}

void StudioCardView::setEngaged(std::optional<Zone> zone)
{
    if (zone == m_engaged)
        return;
    m_engaged = zone;
    applyFills();
}

void StudioCardView::applyFills()
{
    kit::Transaction transaction;
    kit::Transaction::setAnimationDuration(0.12);
    m_surface->setBorderColor(!m_hovered && !m_engaged ? Tokens::Card::frame() : kit::Color::white());
}

void StudioCardView::setProfileEngaged(bool engaged, bool lift)
{
    if (engaged == m_profileEngaged)
        return;
    m_profileEngaged = engaged;
    {
        kit::Transaction transaction;
        kit::Transaction::setAnimationDuration(0.18);
        const double scale = engaged && lift ? kLiftScale : 1;
        m_container->setTransform(kit::Transform3D::makeScale(scale, scale, 1));
    }
    layer()->setZPosition(engaged ? kEngagedZ : kRestingZ);
}

kit::Point StudioCardView::localPoint(kit::Point scenePoint) const
{
    const kit::Point drawn = layer()->presentedFrame().origin;
    return { scenePoint.x - drawn.x, scenePoint.y - drawn.y };
}

void StudioCardView::mouseDown(const kit::MouseEvent&)
{
    // Taken here so that the release comes back to the card.
}

void StudioCardView::mouseUp(const kit::MouseEvent& event)
{
    auto self = shared_from_this();
    const kit::Point point = superview()
        ? localPoint(superview()->convertPointFromView(event.locationInWindow, nullptr))
        : convertPointFromView(event.locationInWindow, nullptr);
    if (bounds().contains(point) && onTapHead)
        onTapHead();
}

} // namespace vidar
