#include "rig/BackdropView.h"

#include "kit/CurrentInput.h"
#include "kit/GradientLayer.h"
#include "kit/Transaction.h"
#include "kit/Window.h"
#include "model/Tokens.h"

#include <algorithm>

namespace vidar {

std::shared_ptr<BackdropView> BackdropView::create(const kit::Rect& frame)
{
    return std::shared_ptr<BackdropView>(new BackdropView(frame));
}

BackdropView::BackdropView(const kit::Rect& frame)
    : kit::View(frame)
    , m_gradient(kit::GradientLayer::create())
{
    const kit::Color& color = Tokens::Backdrop::color();
    m_gradient->setName("backdrop.glow");
    m_gradient->setType(kit::GradientType::radial);
    m_gradient->setColors({ color, color.withAlpha(0) });
    m_gradient->setStartPoint({ 0.5, 0.5 });
    m_gradient->setEndPoint({ 1, 1 });
    m_gradient->setFrame(bounds());
    layer()->addSublayer(m_gradient);
}

void BackdropView::setGlowHidden(bool hidden)
{
    m_glowHidden = hidden;
    m_gradient->setHidden(hidden);
}

void BackdropView::setGlowExtent(double localMinX, double localMaxX)
{
    kit::Transaction transaction;
    kit::Transaction::setDisableActions(true);
    const double minX = localMinX - 40;
    const double maxX = localMaxX + 40;
    m_gradient->setFrame({ minX, 0, std::max(maxX - minX, 80.0), bounds().height() });
}

bool BackdropView::isInteractiveNow() const
{
    return kit::CurrentInput::modifierFlags().contains(kit::Modifier::command);
}

void BackdropView::mouseDown(const kit::MouseEvent& event)
{
    m_drag.reset();
    if (!event.modifiers.contains(kit::Modifier::command) || !window())
        return;
    // The shelf panel is borderless and moved only by the program, so the drag moves it here. The
    // pointer is followed on the screen: an event's place in a window that is being moved is only
    // as good as the desktop's latest word on where the window is.
    m_drag = Drag {
        .pointer = kit::CurrentInput::pointerLocation(),
        .windowOrigin = window()->frame().origin,
    };
}

void BackdropView::mouseDragged(const kit::MouseEvent&)
{
    if (!m_drag || !window())
        return;
    const kit::Point pointer = kit::CurrentInput::pointerLocation();
    window()->setFrameOrigin(m_drag->windowOrigin + (pointer - m_drag->pointer));
}

void BackdropView::mouseUp(const kit::MouseEvent& event)
{
    mouseDragged(event);
    m_drag.reset();
}

} // namespace vidar
