/*
 * Styles the popovers' surface and round heads, and drives a popover's opening and closing. A
 * presence keeps a shown flag and an epoch that counts openings; show() and hide() change them at
 * once, while the fade ends later and checks both before it hides the view.
 */
#include "panels/PopoverChrome.h"

#include "cards/PopupMotion.h"
#include "kit/Image.h"
#include "kit/Label.h"
#include "kit/Layer.h"
#include "kit/ViewAnimationGroup.h"

namespace vidar {

namespace popover {

void styleSurface(kit::View& view, const kit::Color& fill, const kit::Color& border)
{
    auto& layer = *view.layer();
    layer.setBackgroundColor(fill);
    layer.setBorderWidth(1);
    layer.setBorderColor(border);
    layer.setCornerRadius(17);
    layer.setCornerCurve(kit::CornerCurve::continuous);
}

std::shared_ptr<kit::Layer> head(
    const std::optional<kit::Image>& token, double diameter, const kit::Color& border)
{
    auto layer = kit::Layer::create();
    layer->setName("popover.head");
    layer->setAnchorPoint({ 0, 0 });
    layer->setBounds({ 0, 0, diameter, diameter });
    layer->setCornerRadius(diameter / 2);
    layer->setMasksToBounds(true);
    layer->setBorderWidth(1);
    layer->setBorderColor(border);
    // An image that is present but empty counts as none, so the circle still gets its faint fill.
    if (token && !token->isEmpty()) {
        layer->setContents(std::make_shared<const kit::Image>(*token));
        layer->setContentsScale(2);
        layer->setContentsGravity(kit::ContentsGravity::resizeAspectFill);
    } else {
        layer->setBackgroundColor(kit::Color::white(0.12));
    }
    return layer;
}

} // namespace popover

void PopoverPresence::show(kit::View& view, kit::Point origin)
{
    // Set before the early return, so a popover that is already open can still be moved without
    // being revealed again.
    view.setFrameOrigin(origin);
    if (m_isShown)
        return;
    m_isShown = true;
    ++m_epoch;
    view.setHidden(false);
    // An earlier hide() leaves the alpha at 0, so it is restored before the reveal.
    view.setAlpha(1);
    revealPopup(view);
}

void PopoverPresence::hide(kit::View& view, double fade)
{
    if (!m_isShown)
        return;
    m_isShown = false;
    // Example: the first opening makes the epoch 1 and hide() captures 1. If the popover is shown
    // (epoch 2) and hidden again before that fade ends, the first completion finds 1 against 2 and
    // leaves the hiding to the second fade.
    const uint64_t epoch = m_epoch;
    std::weak_ptr<kit::View> weak = view.weak_from_this();
    // The presence lives in the view, so it is there as long as the view is.
    kit::ViewAnimationGroup::run(
        fade, [&view] { view.setAlpha(0); },
        [this, weak, epoch] {
            // The lock comes first because m_isShown and m_epoch may be read only while the view
            // that holds this presence is alive.
            auto alive = weak.lock();
            if (alive && !m_isShown && m_epoch == epoch)
                alive->setHidden(true);
        });
}

} // namespace vidar
