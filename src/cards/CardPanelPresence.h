#pragma once

#include "kit/Geometry.h"

namespace kit {
class View;
}

namespace vidar {

// The dark surface of the small panels under a card (the action trays, the together pill): a
// translucent fill, a 1-point border and continuous corners of 11 points.
void styleCardPanelSurface(kit::View& view);

// Whether a panel under a card is shown, and how it comes and goes: it rises out of its bottom edge
// when shown and fades out over 0.1 s when hidden. Owned by the panel it serves; main thread only.
class CardPanelPresence {
public:
    bool isShown() const { return m_isShown; }
    // Moves the view to `origin` every time; raises it only when it was not shown.
    void show(kit::View& view, kit::Point origin);
    // When shown: marks it not shown and fades it out.
    void hide(kit::View& view);

private:
    bool m_isShown { false };
};

} // namespace vidar
