#include "together/TogetherEndButton.h"

namespace vidar {

void TogetherEndButton::setHover(bool hovered)
{
    if (hovered == m_hovered)
        return;
    record(hovered ? "setHover(true)" : "setHover(false)");
    m_hovered = hovered;
}

} // namespace vidar
