#pragma once

#include "core/Expected.h"
#include "core/MediaClock.h"
#include "kit/gtk/GtkCursorStack.h"
#include "kit/gtk/GtkPasteboard.h"
#include "kit/gtk/TimerDisplayLink.h"
#include "kit/gtk/X11InputState.h"
#include "kit/gtk/X11Screens.h"

#include <memory>
#include <string>

struct _XDisplay;

namespace kit {

class AnimationEngine;

// The desktop session: GTK on the X11 display that DISPLAY names, and the services that belong to the
// desktop rather than to a window (screens, the pointer and keyboard state, the clipboard). GTK can
// be opened once per process; later sessions share that display. Made and used on the main thread,
// kept by the application for the life of the process; windows made on it must not outlive it.
//
// The program makes it the current desktop once, right after opening it (installAsCurrent()): from
// then on CurrentInput and GeneralPasteboard answer from this desktop, and the desktop's animation
// engine, on the monotonic clock its display link's timestamps are read from, is the installed one:
// the animations of every layer are evaluated once per refresh of the main screen (or at the rate set
// with setAnimationFrameRate()), between the program's display links and the panels' drawing, whether
// or not any window is shown, and only while some layer animates or a frame was asked for.
class GtkDesktop {
public:
    // An error text when DISPLAY is unset or names no X server we can reach.
    static core::Expected<std::unique_ptr<GtkDesktop>, std::string> open();
    ~GtkDesktop();
    GtkDesktop(const GtkDesktop&) = delete;
    GtkDesktop& operator=(const GtkDesktop&) = delete;

    X11Screens& screens() { return *m_screens; }
    const X11Screens& screens() const { return *m_screens; }
    X11InputState& input() { return *m_input; }
    GtkPasteboard& pasteboard() { return m_pasteboard; }
    GtkCursorStack& cursors() { return m_cursors; }

    // Installs the input state as CurrentInput's source, the clipboard as the general pasteboard, the
    // pointer shapes as CurrentCursor's stack and the desktop's animation engine, and starts evaluating
    // animations. Destroying the desktop takes all of it back (each only while it is still this
    // desktop's).
    void installAsCurrent();
    // Whether installAsCurrent() was called and the frame of animations runs.
    bool isCurrent() const { return m_animationFrame != nullptr; }
    // Animations are evaluated only about `fps` times a second (0, the default: at every refresh), on
    // the refreshes a display link preferring that rate fires at, so they keep the frame clock's pace.
    void setAnimationFrameRate(double fps);
    // Evaluations a second while nothing shown moves (every window hidden or still).
    static constexpr double kUnseenAnimationRate = 2;

    // The refreshes of the main screen: every display link made on this desktop (the program's, the
    // animations', the panels') fires in one turn of the main loop at each refresh it is due at.
    RefreshGroup& refreshGroup() { return m_refreshGroup; }
    // A display link at the main screen's refresh rate, firing at `priority` (FrameStage) with the
    // desktop's other links.
    std::unique_ptr<TimerDisplayLink> makeDisplayLink(int priority = FrameStage::tick);

    // Whether a compositing manager runs, so that windows can be see-through.
    bool isComposited() const;
    _XDisplay* xdisplay() const { return m_display; }
    // Sends everything GTK and we asked of the X server and waits until it has been handled.
    void sync() const;

private:
    explicit GtkDesktop(_XDisplay* display);

    _XDisplay* m_display;
    std::unique_ptr<X11Screens> m_screens;
    std::unique_ptr<X11InputState> m_input;
    GtkPasteboard m_pasteboard;
    GtkCursorStack m_cursors;
    core::SystemMediaClock m_clock;
    // Before every link made on the desktop, so that it outlives them.
    RefreshGroup m_refreshGroup;
    std::unique_ptr<AnimationEngine> m_animationEngine;
    std::unique_ptr<TimerDisplayLink> m_animationFrame;
    double m_animationFrameRate { 0 };
};

} // namespace kit
