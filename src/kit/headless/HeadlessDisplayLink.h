#pragma once

#include "kit/DisplayLink.h"

namespace kit {

// A display link with no display: it fires only when its owner calls fire(), and only while started
// and not paused. For tests and tools that step frames by hand. Main thread only.
class HeadlessDisplayLink final : public DisplayLink {
public:
    void start() override { m_running = true; }
    void stop() override { m_running = false; }
    void setPaused(bool paused) override { m_paused = paused; }
    bool isPaused() const override { return m_paused; }
    bool isRunning() const { return m_running; }

    // Delivers one frame with `timestamp` when the link is running and not paused.
    void fire(double timestamp)
    {
        if (m_running && !m_paused && onFrame)
            onFrame(timestamp);
    }

private:
    bool m_running { false };
    bool m_paused { false };
};

} // namespace kit
