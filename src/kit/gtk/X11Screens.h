#pragma once

#include "kit/gtk/Handles.h"
#include "kit/gtk/ScreenGeometry.h"
#include "kit/services/Screens.h"

#include <optional>

struct _XDisplay;
union _XEvent;

namespace kit {

// The displays of an X11 desktop: one screen per XRandR monitor, the primary monitor first (when none
// is marked, the one at the root window's top-left corner), frames in
// points with y up, visible frames less the EWMH work-area reservations, the refresh rate of the
// monitor's current mode (60 when the mode does not tell) and an identifier hashed from the
// monitor's EDID (from its output name when there is none).
//
// The answer is read from the server on the first call after something changed and kept until the
// next change. The server's hints of a change (XRandR notifications, the root window's size, work
// area, client list or current desktop) are gathered and looked at once per burst from the main loop;
// onScreensChanged fires only when the screens then differ from what was last announced, so a window
// opening (a new client list) is not a screen change. Made by GtkDesktop; main thread only.
class X11Screens final : public ScreenService {
public:
    explicit X11Screens(_XDisplay* display);
    ~X11Screens() override;
    X11Screens(const X11Screens&) = delete;
    X11Screens& operator=(const X11Screens&) = delete;

    std::vector<Screen> screens() const override;
    std::optional<Screen> mainScreen() const override;

    // The conversion between the root window's pixels and desktop points as it stands now.
    ScreenSpace space() const;
    // The screen that shows the largest part of `rect`; none when it meets no screen.
    std::optional<Screen> screenShowing(const Rect& rect) const;
    // Forgets what was read, as a change notification would; for callers that changed the
    // arrangement themselves and cannot wait for the server's notification.
    void invalidate();

private:
    struct Snapshot {
        std::vector<Screen> screens;
        ScreenSpace space;
    };
    const Snapshot& snapshot() const;
    Snapshot readSnapshot() const;
    // GDK's event filter, which sees every X event before GTK does.
    struct EventFilter;
    void handle(const _XEvent& event);
    void scheduleCheck();
    void checkForChanges();

    _XDisplay* m_display;
    int m_randrEventBase { -1 };
    mutable std::optional<Snapshot> m_snapshot;
    std::vector<Screen> m_announced;
    SourceId m_checkSource;
    // Root window properties whose change may move the reserved areas.
    unsigned long m_workAreaAtom { 0 };
    unsigned long m_clientListAtom { 0 };
    unsigned long m_currentDesktopAtom { 0 };
};

} // namespace kit
