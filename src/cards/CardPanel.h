#pragma once

#include "kit/Geometry.h"

namespace vidar {

// A small panel placed under a card (the action trays, the together end button), so that the shelf
// places any of them with one operation: it slides a shown panel to its new origin and otherwise calls
// show(origin), which moves the panel there and pops it in.
class CardPanel {
public:
    virtual ~CardPanel() = default;
    virtual bool isShown() const = 0;
    // `origin` is the panel's new frame origin in the shelf view.
    virtual void show(kit::Point origin) = 0;
};

} // namespace vidar
