/*
 * Keeps one process-wide, non-owning pointer to the installed pasteboard, null until set()
 * provides one.
 */
#include "kit/GeneralPasteboard.h"

namespace kit {

namespace {

Pasteboard* s_pasteboard = nullptr;

} // namespace

void GeneralPasteboard::set(Pasteboard* pasteboard)
{
    s_pasteboard = pasteboard;
}

Pasteboard* GeneralPasteboard::get()
{
    return s_pasteboard;
}

} // namespace kit
