// kit_desktop_probe
//
// Opens the desktop session as the program does at start and exits 0 when GTK runs on an X11
// display, 2 otherwise (with the error on standard error). GTK starts once per process, so each
// environment to try is a process of its own.

#include "kit/gtk/GtkDesktop.h"

#include <cstdio>

int main()
{
    auto desktop = kit::GtkDesktop::open();
    if (!desktop) {
        std::fprintf(stderr, "%s\n", desktop.error().c_str());
        return 2;
    }
    return (*desktop)->xdisplay() ? 0 : 2;
}
