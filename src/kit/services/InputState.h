#pragma once

#include "kit/Geometry.h"
#include "kit/services/Events.h"

namespace kit {

// The pointer and keyboard as they are right now, wherever the pointer is, including over other
// programs' windows. Read once per frame by whoever follows the pointer. Main thread only.
class InputState {
public:
    virtual ~InputState() = default;

    // In screen points, y up.
    virtual Point pointerLocation() const = 0;
    virtual MouseButtons pressedMouseButtons() const = 0;
    virtual ModifierFlags modifierFlags() const = 0;
};

} // namespace kit
