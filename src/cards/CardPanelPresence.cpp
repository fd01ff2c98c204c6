/*
 * Styles the small panels under a card and brings them in and out. One flag decides whether a call
 * animates: a repeated show still moves the view but does not raise it again, and a repeated hide
 * does nothing.
 */
#include "cards/CardPanelPresence.h"

#include "cards/PopupMotion.h"
#include "kit/Layer.h"
#include "kit/View.h"

namespace vidar {

void styleCardPanelSurface(kit::View& view)
{
    auto& layer = *view.layer();
    layer.setBackgroundColor(kit::Color::fromRGB255(28, 28, 36, 0.94));
    layer.setCornerRadius(11);
    layer.setCornerCurve(kit::CornerCurve::continuous);
    layer.setBorderWidth(1);
    layer.setBorderColor(kit::Color::white(0.1));
}

void CardPanelPresence::show(kit::View& view, kit::Point origin)
{
    view.setFrameOrigin(origin);
    if (m_isShown)
        return;
    m_isShown = true;
    // An earlier hide faded the view, so its alpha is restored before it rises.
    view.setAlpha(1);
    riseFromFoot(view);
}

void CardPanelPresence::hide(kit::View& view)
{
    if (!m_isShown)
        return;
    m_isShown = false;
    fadeOut(view, 0.1);
}

} // namespace vidar
