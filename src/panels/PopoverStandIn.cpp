/*
 * Gives popovers without content their showing, hiding and hit-testing, writing a line to the call
 * record before each of these takes effect.
 */
#include "panels/PopoverStandIn.h"

namespace vidar {

PopoverStandIn::PopoverStandIn()
    : kit::View({})
{
    setHidden(true);
}

kit::View* PopoverStandIn::interactiveView(kit::Point point)
{
    record("interactiveView(at: " + describe(point) + ")");
    return nullptr;
}

std::string PopoverStandIn::describe(kit::Point point)
{
    return core::CallRecord::number(point.x) + " " + core::CallRecord::number(point.y);
}

// `name` opens the recorded line, so "show" is kept as "show(at: …)" with x and y separated by a
// space.
void PopoverStandIn::showAt(const char* name, kit::Point origin)
{
    record(std::string(name) + "(at: " + describe(origin) + ")");
    setFrameOrigin(origin);
    setHidden(false);
    m_isShown = true;
}

void PopoverStandIn::hideRecorded()
{
    record("hide()");
    setHidden(true);
    m_isShown = false;
}

} // namespace vidar
