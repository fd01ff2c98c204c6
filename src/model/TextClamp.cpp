#include "model/TextClamp.h"

#include "kit/Unicode.h"

namespace vidar {

std::string TextClamp::toScalars(std::string_view text, int limit)
{
    return kit::clampToScalars(text, limit < 0 ? 0 : static_cast<size_t>(limit));
}

} // namespace vidar
