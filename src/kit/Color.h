#pragma once

// Colours are plain values that the design tokens below kit need as well; kit speaks of them as its own.
#include "core/Color.h"

namespace kit {
using core::Color;
} // namespace kit
