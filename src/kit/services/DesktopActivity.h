#pragma once

#include <optional>
#include <string>

namespace kit {

// What the person at the machine is doing on the desktop as a whole, beyond our own windows: how
// long ago they last used the keyboard or the pointer, and which application is in front. Each call
// asks the desktop afresh; meant to be polled about once a second, not per frame. Main thread only.
class DesktopActivity {
public:
    virtual ~DesktopActivity() = default;

    // Seconds since the last keyboard or pointer input anywhere on the desktop; 0 when the desktop
    // cannot tell, so that an unknown reads as someone present.
    virtual double idleSeconds() const = 0;
    // The identifier of the application whose window is in front; none when no window is in front or
    // it carries no identifier.
    virtual std::optional<std::string> frontApplicationIdentifier() const = 0;
};

} // namespace kit
