#pragma once

#include "kit/services/InputState.h"

namespace kit {

// The pointer and keyboard as a test sets them. Main thread only.
class HeadlessInputState final : public InputState {
public:
    Point pointerLocation() const override { return m_pointer; }
    MouseButtons pressedMouseButtons() const override { return m_buttons; }
    ModifierFlags modifierFlags() const override { return m_modifiers; }

    void setPointerLocation(Point location) { m_pointer = location; }
    void setPressedMouseButtons(MouseButtons buttons) { m_buttons = buttons; }
    void setModifierFlags(ModifierFlags flags) { m_modifiers = flags; }

private:
    Point m_pointer;
    MouseButtons m_buttons;
    ModifierFlags m_modifiers;
};

} // namespace kit
