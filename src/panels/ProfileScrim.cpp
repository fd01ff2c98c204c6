#include "panels/ProfileScrim.h"

namespace vidar {

void ProfileScrim::setHole(std::optional<kit::Rect> hole, double radius)
{
    using core::CallRecord;
    m_calls.add(hole ? "setHole(" + CallRecord::number(hole->origin.x) + " "
                + CallRecord::number(hole->origin.y) + " " + CallRecord::number(hole->size.width) + " "
                + CallRecord::number(hole->size.height) + ", radius: " + CallRecord::number(radius) + ")"
                     : "setHole(nil)");
    m_hole = hole;
}

void ProfileScrim::mouseUp(const kit::MouseEvent&)
{
    if (onClick)
        onClick();
}

} // namespace vidar
