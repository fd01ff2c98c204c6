#pragma once

#include "kit/Geometry.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kit {

// One display as the desktop arranges it. Frames are in points with y up; the primary display's
// lower-left corner is the origin of the whole desktop.
struct Screen {
    // The connector or monitor name the desktop reports ("DP-1", "HDMI-A-2").
    std::string name;
    Rect frame;
    // The frame less what the desktop reserves along its edges (panels, docks).
    Rect visibleFrame;
    double backingScaleFactor { 1 };
    // Refreshes per second.
    double refreshRate { 60 };
    // The display's persistent identifier as an upper-case UUID string; none when the backend
    // cannot name the display.
    std::optional<std::string> displayUUID;

    bool operator==(const Screen&) const = default;
};

// The connected displays. Main thread only; every call reads the current arrangement.
class ScreenService {
public:
    virtual ~ScreenService() = default;

    // The primary display first, then the others in the desktop's order.
    virtual std::vector<Screen> screens() const = 0;
    // The primary display; none only when no display is connected.
    virtual std::optional<Screen> mainScreen() const = 0;

    // Displays were added, removed, moved or resized, or their reserved areas changed.
    std::function<void()> onScreensChanged;
};

} // namespace kit
