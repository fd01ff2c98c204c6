#pragma once

#include "kit/services/DesktopActivity.h"

#include <string_view>

struct _XDisplay;

namespace kit {

// The desktop's activity as an X11 session gives it. The idle time is the X server's screen-saver
// idle counter (the MIT-SCREEN-SAVER extension), which any keyboard or pointer input resets. The
// front application is the window the window manager names active (EWMH _NET_ACTIVE_WINDOW on the
// root window) and its identifier that window's WM_CLASS: the instance name and the class name
// joined by a dot ("gnome-terminal-server.Gnome-terminal"), or the one that is there. Without a
// window manager nothing is active. Made over the desktop's display; main thread only.
class X11DesktopActivity final : public DesktopActivity {
public:
    explicit X11DesktopActivity(_XDisplay* display);

    double idleSeconds() const override;
    // Whether the server keeps an idle counter (the screen-saver extension); without it the idle time
    // is always 0 and the owner always counts as present.
    bool measuresIdleTime() const { return m_hasScreenSaverExtension; }
    std::optional<std::string> frontApplicationIdentifier() const override;

    // WM_CLASS's bytes (Latin-1 strings, each ended by a NUL) as one UTF-8 identifier; none when
    // both strings are empty.
    static std::optional<std::string> identifierFromClassProperty(std::string_view bytes);

private:
    _XDisplay* m_display;
    bool m_hasScreenSaverExtension { false };
    unsigned long m_activeWindowAtom { 0 };
};

} // namespace kit
