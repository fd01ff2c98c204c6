#pragma once

#include "kit/Geometry.h"
#include "rig/Tickable.h"

#include <functional>
#include <optional>

namespace kit {
class Window;
}

namespace vidar {

// A window's frame moving to a new one over a short time, eased in and out and stepped by the frame
// clock, as the desktop animates a window it resizes. Owned by the shelf window's sizing, ticked weakly
// by the frame clock; the window must outlive it. Main thread only.
class WindowFrameAnimation final : public Tickable {
public:
    // Moves `window` from its frame to `target` over `duration` seconds; `onStep` runs after every
    // change of the frame, the last one included. A running animation is finished first.
    void start(kit::Window& window, const kit::Rect& target, double duration, std::function<void()> onStep);
    // Puts a running animation's window at its target at once.
    void finish();
    bool isRunning() const { return m_run.has_value(); }
    std::optional<kit::Rect> target() const;

    void advance(double seconds) override;

    // The desktop's pace: 0.2 s for every 150 points the frame's width or height changes by, at most
    // 0.5 s.
    static double duration(const kit::Rect& from, const kit::Rect& to);

private:
    struct Run {
        kit::Window* window;
        kit::Rect from;
        kit::Rect to;
        double duration;
        double elapsed;
        std::function<void()> onStep;
    };
    std::optional<Run> m_run;
};

} // namespace vidar
