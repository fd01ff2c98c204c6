#pragma once

#include "kit/CairoHandles.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

namespace kit {

// A back buffer whose pixels live in memory shared with the X server (MIT-SHM): what was repainted
// goes onto a window with XShmPutImage straight from the buffer, so no frame is copied into a pool of
// Cairo's first and no such pool is kept. The buffer is an ordinary Cairo image surface (premultiplied
// ARGB32) that owns its shared image: it lives as long as the surface does.
//
// The server reads a put image after the program has sent it; the buffer must not be written before
// it has, or a half-repainted frame could reach the window. waitUntilRead() is called before every
// write: it returns at once when the server has already answered something sent after the put, and
// otherwise asks it for one round trip.
//
// Main thread only, on the display the panels of a GtkDesktop use.
class X11SharedImage {
public:
    // A surface of width × height pixels whose pixels the server can put onto drawables of `depth`
    // and `visual`; null where it cannot (no MIT-SHM, a display on another machine, a visual whose
    // pixels are not laid out as Cairo's ARGB32).
    static cairo::SurfaceHandle createSurface(
        Display* display, Visual* visual, int depth, int width, int height);
    // The shared image behind a surface made by createSurface(), or null for any other surface.
    static X11SharedImage* of(cairo_surface_t* surface);

    ~X11SharedImage();
    X11SharedImage(const X11SharedImage&) = delete;
    X11SharedImage& operator=(const X11SharedImage&) = delete;

    Display* display() const { return m_display; }
    int depth() const { return m_depth; }
    // Puts a rectangle of device pixels onto the same place of `drawable` (of the image's depth, on the
    // screen it was made for); the caller flushes.
    void put(Drawable drawable, int x, int y, int width, int height);
    // Puts the part of the image that `cr`'s clip covers onto the X drawable `cr` draws on (GTK's paint
    // buffer of a window), as painting the image at the origin with `scale` device pixels a point
    // would: no copy on the way. False, with nothing done, when `cr` does not draw straight onto such
    // a drawable at that scale, or its clip is not a list of rectangles.
    bool paint(cairo_t* cr, int scale);
    // Returns once the server has read everything put so far.
    void waitUntilRead();

private:
    X11SharedImage(Display* display, int depth);
    // Puts the image's rectangle at (x, y) onto `drawable` at (x + dx, y + dy).
    void put(Drawable drawable, int x, int y, int width, int height, int dx, int dy);

    Display* m_display;
    int m_depth;
    XShmSegmentInfo m_segment {};
    XImage* m_image { nullptr };
    // Made for the first drawable put onto; serves every drawable of its depth and screen.
    GC m_gc { nullptr };
    bool m_attached { false };
    // The request number of the latest put the server may not have read yet.
    unsigned long m_lastPut { 0 };
    bool m_putPending { false };
};

} // namespace kit
