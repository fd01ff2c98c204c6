/*
 * Normalises a handle by trimming white space and collapsing leading "@" signs into one.
 */
#include "model/HandleText.h"

namespace vidar {

std::string displayHandle(std::string_view handle)
{
    constexpr std::string_view space = " \t\n\r\v\f";
    const auto first = handle.find_first_not_of(space);
    if (first == std::string_view::npos)
        return {};
    handle = handle.substr(first, handle.find_last_not_of(space) - first + 1);
    // A handle of nothing but "@" signs gives an empty text, not a lone "@".
    const auto name = handle.find_first_not_of('@');
    if (name == std::string_view::npos)
        return {};
    std::string shown(1, '@');
    shown += handle.substr(name);
    return shown;
}

} // namespace vidar
