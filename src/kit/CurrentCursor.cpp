/*
 * Keeps one process-wide, unowned pointer to a cursor stack and forwards pushes and pops to it,
 * dropping them while none is set.
 */
#include "kit/CurrentCursor.h"

namespace kit {

namespace {

CursorStack* s_stack = nullptr;

} // namespace

void CurrentCursor::setStack(CursorStack* stack)
{
    s_stack = stack;
}

CursorStack* CurrentCursor::stack()
{
    return s_stack;
}

void CurrentCursor::push(PointerShape shape)
{
    if (s_stack)
        s_stack->push(shape);
}

void CurrentCursor::pop()
{
    if (s_stack)
        s_stack->pop();
}

} // namespace kit
