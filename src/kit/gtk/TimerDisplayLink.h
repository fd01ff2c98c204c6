#pragma once

#include "kit/DisplayLink.h"

#include <cstdint>

struct _GSource;

namespace kit {

// Where the links of one refresh fire, in GLib's priority order (lower numbers first): the program's
// own display links (its tick), then the evaluation of animations, then the panels' look for changes to
// draw. Links of one rate share their wake-ups, so a change made in a tick is animated, laid out and
// drawn in the same refresh.
namespace FrameStage {
inline constexpr int tick = 0; // G_PRIORITY_DEFAULT
inline constexpr int animation = tick + 1;
inline constexpr int draw = tick + 2;
} // namespace FrameStage

// A display link on the GLib main loop: a source that fires at every refresh boundary of a display
// of the given rate. GTK's own frame clock stops while a window is hidden, but the frame clock of
// the program must go on, so the link runs on its own timer and never looks at a window.
//
// Refresh boundaries are whole multiples of the period on the monotonic clock, so every link of one
// rate fires in the same wake-up, in the order of their priorities. The timestamp of a frame is its
// boundary in media-clock seconds. A late wake-up delivers the latest boundary that has passed and
// skips the ones before it, as a display does with a missed frame.
//
// With a preferred rate below the display's, the link wakes only on the first refresh at or after each
// whole multiple of 1 / rate on the monotonic clock, still with the refresh's timestamp: on a 60 Hz
// display a link that prefers 24 fires two or three refreshes apart, 24 times a second.
//
// A paused link can still be asked for single frames (requestFrame()): stages that work only when
// something changed (the evaluation of animations, the panels' look for changes) sleep paused and are
// woken by the change. Main thread only.
class TimerDisplayLink final : public DisplayLink {
public:
    // Rates that are not positive and finite count as 60 per second. Lower priorities (higher
    // numbers, GLib's order) fire after higher ones at the same boundary.
    explicit TimerDisplayLink(double refreshRate = 60, int priority = FrameStage::tick);
    ~TimerDisplayLink() override;
    TimerDisplayLink(const TimerDisplayLink&) = delete;
    TimerDisplayLink& operator=(const TimerDisplayLink&) = delete;

    void start() override;
    void stop() override;
    void setPaused(bool paused) override;
    bool isPaused() const override { return m_paused; }

    // Delivers one frame even while paused: the current refresh when this link has not delivered it
    // yet (at once, after the links of higher priority), else the next one. A change made in a tick
    // thus reaches the later stages in the same refresh. Before start() or after stop() it does
    // nothing.
    void requestFrame();

    double refreshRate() const { return m_refreshRate; }
    // Takes effect from the next frame.
    void setRefreshRate(double refreshRate);
    // Whether the link is between start() and stop().
    bool isRunning() const { return m_source != nullptr; }

protected:
    void preferredFrameRateChanged() override;

private:
    static int dispatch(_GSource* source, int (*)(void*), void*);
    void fire();
    // Aims the source at the first boundary after `after` (microseconds), or nowhere while paused.
    void scheduleAfter(int64_t after);
    double periodMicroseconds() const { return 1e6 / m_refreshRate; }

    double m_refreshRate { 60 };
    int m_priority { 0 };
    bool m_paused { false };
    bool m_stopped { false };
    bool m_frameRequested { false };
    // The boundary the source waits for, in microseconds on the monotonic clock.
    int64_t m_nextBoundary { 0 };
    // The boundary of the last frame delivered.
    int64_t m_lastDelivered { 0 };
    _GSource* m_source { nullptr };
};

} // namespace kit
