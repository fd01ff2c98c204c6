#pragma once

#include <functional>

namespace kit {

// Fires once per display refresh on the main thread with the frame's timestamp: seconds on the
// media clock at which the frame is shown. A backend makes one for a window; whoever holds it
// (the frame clock) sets onFrame before start(). It keeps firing while its window is hidden or
// unmapped; only pausing or stopping it ends the callbacks.
class DisplayLink {
public:
    virtual ~DisplayLink() = default;

    // Begins delivering frames. A new link is not paused.
    virtual void start() = 0;
    // Ends delivery for good; no callback arrives after stop() returns.
    virtual void stop() = 0;
    // A paused link delivers no callbacks; resuming delivers the next refresh as usual.
    virtual void setPaused(bool paused) = 0;
    virtual bool isPaused() const = 0;

    std::function<void(double timestamp)> onFrame;
};

} // namespace kit
