/*
 * Answers where the pointer is and which buttons and modifiers are held by asking the X server
 * afresh on each call, so two calls in a row may describe different moments. The position comes
 * back in root window pixels and passes through X11Screens to become desktop points. The state
 * bits pass through two static converters, which need no connection.
 */
#include "kit/gtk/X11InputState.h"

#include "kit/gtk/X11Screens.h"

#include <X11/Xlib.h>

namespace kit {

X11InputState::X11InputState(Display* display, const X11Screens& screens)
    : m_display(display)
    , m_screens(screens)
{
}

X11InputState::Query X11InputState::query() const
{
    Window root = None;
    Window child = None;
    int windowX = 0;
    int windowY = 0;
    Query answer;
    XQueryPointer(m_display, DefaultRootWindow(m_display), &root, &child, &answer.rootX, &answer.rootY,
        &windowX, &windowY, &answer.state);
    return answer;
}

Point X11InputState::pointerLocation() const
{
    const Query answer = query();
    return m_screens.space().pointFromPixels(answer.rootX, answer.rootY);
}

MouseButtons X11InputState::pressedMouseButtons() const
{
    return mouseButtonsFromState(query().state);
}

ModifierFlags X11InputState::modifierFlags() const
{
    return modifierFlagsFromState(query().state);
}

ModifierFlags X11InputState::modifierFlagsFromState(unsigned state)
{
    // Bits add up independently: a state of 5 is ShiftMask (1) plus ControlMask (4) and gives
    // shift and control together.
    ModifierFlags flags;
    if (state & ShiftMask)
        flags = flags.with(Modifier::shift);
    if (state & ControlMask)
        flags = flags.with(Modifier::control);
    if (state & Mod1Mask)
        flags = flags.with(Modifier::option);
    if (state & Mod4Mask)
        flags = flags.with(Modifier::command);
    if (state & LockMask)
        flags = flags.with(Modifier::capsLock);
    return flags;
}

MouseButtons X11InputState::mouseButtonsFromState(unsigned state)
{
    MouseButtons buttons;
    if (state & Button1Mask)
        buttons = buttons.with(MouseButton::left);
    // X numbers the buttons left, middle, right, so 3 is the right button and 2 the middle one.
    if (state & Button3Mask)
        buttons = buttons.with(MouseButton::right);
    if (state & Button2Mask)
        buttons = buttons.with(MouseButton::middle);
    return buttons;
}

} // namespace kit
