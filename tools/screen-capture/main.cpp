// screen-capture FILE.png
//
// Writes the whole X display named by DISPLAY to FILE.png, as the server holds it.
#include "kit/Snapshot.h"
#include "kit/gtk/GtkDesktop.h"
#include "kit/gtk/X11Capture.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: screen-capture FILE.png\n");
        return 2;
    }
    auto opened = kit::GtkDesktop::open();
    if (!opened) {
        std::fprintf(stderr, "%s\n", opened.error().c_str());
        return 1;
    }
    auto shot = kit::captureScreen((*opened)->xdisplay());
    if (!shot) {
        std::fprintf(stderr, "[capture] %s\n", shot.error().c_str());
        return 1;
    }
    if (auto written = kit::writePNG(*shot, argv[1]); !written) {
        std::fprintf(stderr, "[capture] %s\n", written.error().message.c_str());
        return 1;
    }
    return 0;
}
