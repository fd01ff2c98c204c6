#pragma once

#include "kit/Geometry.h"
#include "kit/TextStyle.h"

#include <optional>
#include <string_view>

namespace kit {

// The size `text` takes when laid out in `style` no wider than `maxWidth` (none: no limit), exactly as
// the renderer lays it out: the width of the widest line and the height of all lines, in points.
// The text is plain text, never markup.
Size measureText(
    std::string_view text, const TextStyle& style, std::optional<double> maxWidth = std::nullopt);

} // namespace kit
