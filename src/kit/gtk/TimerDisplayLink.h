#pragma once

#include "kit/DisplayLink.h"

#include <cstdint>
#include <vector>

struct _GSource;

namespace kit {

class TimerDisplayLink;

// Where the links of one refresh fire, in GLib's priority order (lower numbers first): the program's
// own display links (its tick), then the evaluation of animations, then the panels' look for changes to
// draw. Links of one rate share their wake-ups, so a change made in a tick is animated, laid out and
// drawn in the same refresh.
namespace FrameStage {
inline constexpr int tick = 0; // G_PRIORITY_DEFAULT
inline constexpr int animation = tick + 1;
inline constexpr int draw = tick + 2;
} // namespace FrameStage

// Display links that fire on the same refreshes, run in one turn of the main loop: when the first of
// them wakes, every member due at that refresh fires, in the order of their priorities (lower numbers
// first, then the order they joined in), including members asked for a frame by one that fired before
// them. So a frame's tick, the evaluation of its animations and its drawing cost one wake-up and one
// turn of the loop, not one turn each. Links join when they are made with the group and leave when they
// are destroyed; the group must outlive them. Main thread only.
//
// The group wakes through one GLib source of its own (at FrameStage::tick), aimed at the earliest refresh
// any member waits for; its members have none.
//
// The group also knows whether anything shown moves: the windows drawn at its refreshes tell it
// (noteShownMotion()), and once they have told nothing for a second, members with a resting frame rate
// (DisplayLink::setRestingFrameRate()) wake only at that rate, until something shown moves again.
class RefreshGroup {
public:
    // How long nothing shown must move before resting members slow down.
    static constexpr int64_t kStillAfterMicroseconds = 1'000'000;

    RefreshGroup();
    ~RefreshGroup();
    RefreshGroup(const RefreshGroup&) = delete;
    RefreshGroup& operator=(const RefreshGroup&) = delete;

    // Something shown moved: a window drew a change, or keeps layers a fraction of a pixel off their
    // place. Resting members wake at their preferred rate again from the next refresh.
    void noteShownMotion();
    // Whether nothing shown has moved for kStillAfterMicroseconds before `now` (monotonic microseconds).
    bool isStill(int64_t now) const { return now - m_lastShownMotion >= kStillAfterMicroseconds; }

private:
    friend class TimerDisplayLink;
    static int dispatch(_GSource* source, int (*)(void*), void*);
    void add(TimerDisplayLink& link);
    void remove(TimerDisplayLink& link);
    // Fires every member due now.
    void run();
    // Aims the source at the earliest refresh a member waits for (after a run, at its end).
    void rearm();

    std::vector<TimerDisplayLink*> m_links;
    _GSource* m_source { nullptr };
    int m_running { 0 };
    int64_t m_lastShownMotion { 0 };
};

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
// display a link that prefers 24 fires two or three refreshes apart, 24 times a second. A link of a
// group with a resting rate uses that rate instead while the group sees nothing shown move.
//
// A paused link can still be asked for single frames (requestFrame()): stages that work only when
// something changed (the evaluation of animations, the panels' look for changes) sleep paused and are
// woken by the change. Links made with a RefreshGroup fire together with the group's other links due at
// the same refresh, in one turn of the loop. Main thread only.
class TimerDisplayLink final : public DisplayLink {
public:
    // Rates that are not positive and finite count as 60 per second. Lower priorities (higher
    // numbers, GLib's order) fire after higher ones at the same boundary. A link of a group joins it.
    explicit TimerDisplayLink(
        double refreshRate = 60, int priority = FrameStage::tick, RefreshGroup* group = nullptr);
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
    bool isRunning() const { return m_started; }

protected:
    void preferredFrameRateChanged() override;

    int priority() const { return m_priority; }

private:
    friend class RefreshGroup;
    static int dispatch(_GSource* source, int (*)(void*), void*);
    // Delivers the frame of the latest refresh boundary that had passed at `woken`.
    void fire(int64_t woken);
    // Whether the link has a frame to deliver at `now` (monotonic microseconds).
    bool isDue(int64_t now) const;
    // The refresh the link waits for (monotonic microseconds), or -1 when it waits for none.
    int64_t armedAt() const;
    // Tells whoever wakes the link (its own source, or its group's) that armedAt() changed.
    void rearm();
    // Aims the source at the first boundary after `after` (microseconds), or nowhere while paused.
    void scheduleAfter(int64_t after);
    double periodMicroseconds() const { return 1e6 / m_refreshRate; }

    double m_refreshRate { 60 };
    int m_priority { 0 };
    bool m_started { false };
    bool m_paused { false };
    bool m_stopped { false };
    bool m_frameRequested { false };
    // The boundary the source waits for, in microseconds on the monotonic clock.
    int64_t m_nextBoundary { 0 };
    // The boundary of the last frame delivered.
    int64_t m_lastDelivered { 0 };
    // The link's own source; none in a group.
    _GSource* m_source { nullptr };
    RefreshGroup* m_group { nullptr };
};

} // namespace kit
