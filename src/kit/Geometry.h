#pragma once

// Points, sizes, insets and rectangles are plain values that the design tokens below kit need as well;
// kit speaks of them as its own.
#include "core/Geometry.h"

namespace kit {
using core::EdgeInsets;
using core::Point;
using core::Rect;
using core::Size;
} // namespace kit
