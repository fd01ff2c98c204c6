#pragma once

#include "kit/services/InputState.h"

struct _XDisplay;

namespace kit {

class X11Screens;

// The pointer, its buttons and the keyboard modifiers, asked of the X server (one round trip per
// question), so they are right wherever the pointer is, over our windows or anybody else's.
// Command is Super (Mod4), Option is Alt (Mod1). Made by GtkDesktop; main thread only.
class X11InputState final : public InputState {
public:
    X11InputState(_XDisplay* display, const X11Screens& screens);

    Point pointerLocation() const override;
    MouseButtons pressedMouseButtons() const override;
    ModifierFlags modifierFlags() const override;

    // Converts the X server's key and button state bits.
    static ModifierFlags modifierFlagsFromState(unsigned state);
    static MouseButtons mouseButtonsFromState(unsigned state);

private:
    struct Query {
        int rootX { 0 };
        int rootY { 0 };
        unsigned state { 0 };
    };
    Query query() const;

    _XDisplay* m_display;
    const X11Screens& m_screens;
};

} // namespace kit
