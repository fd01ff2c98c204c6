#pragma once

#include "kit/services/CursorStack.h"

namespace kit {

// The pointer's shape as the process reaches it: a carried row shows a closed hand while it moves.
// The backend installs its cursor stack at start-up and a test installs a headless one; without one
// the shape never changes. Main thread only.
class CurrentCursor {
public:
    // The stack stays owned by the caller, who uninstalls it (nullptr) before it goes away.
    static void setStack(CursorStack* stack);
    static CursorStack* stack();

    // Pushes onto, or pops from, the installed stack; nothing without one.
    static void push(PointerShape shape);
    static void pop();
};

} // namespace kit
