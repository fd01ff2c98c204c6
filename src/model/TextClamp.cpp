/*
 * Clamps texts by scalar count; a negative limit becomes 0 first, because converted to size_t it
 * would turn into a huge one.
 */
#include "model/TextClamp.h"

#include "core/Unicode.h"

namespace vidar {

std::string TextClamp::toScalars(std::string_view text, int limit)
{
    return core::clampToScalars(text, limit < 0 ? 0 : static_cast<size_t>(limit));
}

} // namespace vidar
