#pragma once

#include "kit/Geometry.h"
#include "kit/services/Events.h"

namespace kit {

class InputState;

// The pointer and keyboard as they are at the moment of the call, for code that must ask outside any
// event (a long press checking that the button is still down, a hit test that depends on Command).
// The backend installs its InputState at start-up and a test installs a headless one; without one
// the pointer rests at the origin with nothing held. Main thread only.
class CurrentInput {
public:
    // The source stays owned by the caller, who uninstalls it (nullptr) before it goes away.
    static void setSource(InputState* source);
    static InputState* source();

    // In screen points, y up.
    static Point pointerLocation();
    static MouseButtons pressedMouseButtons();
    static ModifierFlags modifierFlags();
};

} // namespace kit
