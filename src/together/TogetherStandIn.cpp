/*
 * Records each call as a line of text before acting on it, then keeps the view's hidden flag and
 * m_isShown in step.
 */
#include "together/TogetherStandIn.h"

namespace vidar {

TogetherStandIn::TogetherStandIn()
    : kit::View({})
{
    // m_isShown starts false, so the view must start hidden for the two to agree.
    setHidden(true);
}

kit::View* TogetherStandIn::interactiveView(kit::Point point)
{
    record("interactiveView(at: " + describe(point) + ")");
    return nullptr;
}

void TogetherStandIn::show(kit::Point origin)
{
    record("show(at: " + describe(origin) + ")");
    setFrameOrigin(origin);
    setHidden(false);
    m_isShown = true;
}

void TogetherStandIn::hide()
{
    record("hide()");
    setHidden(true);
    m_isShown = false;
}

std::string TogetherStandIn::describe(kit::Point point)
{
    return core::CallRecord::number(point.x) + " " + core::CallRecord::number(point.y);
}

} // namespace vidar
