#pragma once

#include "rig/CloseGlyphButton.h"

namespace vidar {

// The round close button of the profile's header plate is the popovers' own ×: 26 points across, white
// at 8 %, the same cross, shrinking to 90 % while pressed and tapped within 5 points.
using CloseButton = CloseGlyphButton;

} // namespace vidar
