#pragma once

#include "kit/services/DesktopActivity.h"

#include <memory>
#include <string_view>

struct _XDisplay;

namespace kit {

// The desktop's activity as an X11 session gives it. The idle time is the X server's screen-saver
// idle counter (the MIT-SCREEN-SAVER extension), which any keyboard or pointer input resets. The
// front application is the window the window manager names active (EWMH _NET_ACTIVE_WINDOW on the
// root window) and its identifier that window's WM_CLASS: the instance name and the class name
// joined by a dot ("gnome-terminal-server.Gnome-terminal"), or the one that is there. Without a
// window manager nothing is active. The idle counter is read through an X11IdleQuery of its own, which
// answers without waiting for the server (a round trip once a second woke the program as often as the
// frame clock does while nothing is shown), or straight from the desktop's connection where that
// cannot be made. Made over the desktop's display; main thread only.
class X11IdleQuery;

class X11DesktopActivity final : public DesktopActivity {
public:
    explicit X11DesktopActivity(_XDisplay* display);
    ~X11DesktopActivity() override;

    double idleSeconds() const override;
    // Whether the server keeps an idle counter (the screen-saver extension); without it the idle time
    // is always 0 and the owner always counts as present.
    bool measuresIdleTime() const { return m_hasScreenSaverExtension; }
    std::optional<std::string> frontApplicationIdentifier() const override;

    // WM_CLASS's bytes (Latin-1 strings, each ended by a NUL) as one UTF-8 identifier; none when
    // both strings are empty.
    static std::optional<std::string> identifierFromClassProperty(std::string_view bytes);

private:
    // The counter asked on the desktop's own connection, waiting for the answer.
    double idleSecondsNow() const;

    _XDisplay* m_display;
    bool m_hasScreenSaverExtension { false };
    // Opened at the first reading; none when it could not be.
    mutable std::unique_ptr<X11IdleQuery> m_idleQuery;
    mutable bool m_idleQueryTried { false };
    unsigned long m_activeWindowAtom { 0 };
};

} // namespace kit
