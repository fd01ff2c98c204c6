#pragma once

#include "core/Expected.h"
#include "kit/Image.h"
#include "kit/gtk/ScreenGeometry.h"

#include <optional>
#include <string>

struct _XDisplay;

namespace kit {

// What the X server shows in `area` of the root window (the whole root when none), as an opaque
// image: every window as the server holds it, which is what is on screen when no compositor runs.
// An error text when the area lies outside the root or the server refuses.
[[nodiscard]] core::Expected<Image, std::string> captureScreen(
    _XDisplay* display, std::optional<PixelRect> area = std::nullopt);

} // namespace kit
