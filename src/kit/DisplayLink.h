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

    // Asks for about `rate` frames per second rather than one per refresh, for a client that uses fewer
    // (the frame clock at its profile's rate), so that it is not woken for the refreshes it would skip.
    // Frames still come on refreshes, with their timestamps. 0, the default, or a rate that is not
    // below the display's asks for every refresh. A link may deliver more than asked, never fewer.
    void setPreferredFrameRate(double rate)
    {
        if (rate == m_preferredFrameRate)
            return;
        m_preferredFrameRate = rate;
        preferredFrameRateChanged();
    }
    double preferredFrameRate() const { return m_preferredFrameRate; }

    // Asks for only about `rate` frames a second while nothing on screen moves (no window of the
    // program is shown, or none has drawn anything for a while), for a client whose frames matter
    // then only for what goes on unseen (the frame clock, whose simulation and polls need a few steps
    // a second). The link goes back to the preferred rate at once when something shown moves again.
    // 0, the default, keeps the preferred rate always; a link that cannot tell what is shown ignores it.
    void setRestingFrameRate(double rate)
    {
        if (rate == m_restingFrameRate)
            return;
        m_restingFrameRate = rate;
        preferredFrameRateChanged();
    }
    double restingFrameRate() const { return m_restingFrameRate; }

    std::function<void(double timestamp)> onFrame;

protected:
    // Takes the new preferredFrameRate() or restingFrameRate() into account, from the next frame on.
    virtual void preferredFrameRateChanged() { }

private:
    double m_preferredFrameRate { 0 };
    double m_restingFrameRate { 0 };
};

} // namespace kit
