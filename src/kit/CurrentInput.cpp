/*
 * Answers pointer and keyboard queries from one process-wide, unowned InputState, asked afresh at
 * each call; while none is set, each query returns a value-initialised result.
 */
#include "kit/CurrentInput.h"

#include "kit/services/InputState.h"

namespace kit {

namespace {

InputState* s_source = nullptr;

} // namespace

void CurrentInput::setSource(InputState* source)
{
    s_source = source;
}

InputState* CurrentInput::source()
{
    return s_source;
}

Point CurrentInput::pointerLocation()
{
    return s_source ? s_source->pointerLocation() : Point {};
}

MouseButtons CurrentInput::pressedMouseButtons()
{
    return s_source ? s_source->pressedMouseButtons() : MouseButtons {};
}

ModifierFlags CurrentInput::modifierFlags()
{
    return s_source ? s_source->modifierFlags() : ModifierFlags {};
}

} // namespace kit
