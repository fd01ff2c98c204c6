#pragma once

#include "kit/Geometry.h"
#include "kit/Image.h"

#include <string_view>

namespace vidar {

// An emoji (or any short text) drawn in the system font at `fontSize` points, its measured size
// centred in an image of `box` points at `scale` pixels per point. Empty when it cannot be drawn.
kit::Image emojiImage(std::string_view emoji, kit::Size box, double fontSize, double scale);

} // namespace vidar
