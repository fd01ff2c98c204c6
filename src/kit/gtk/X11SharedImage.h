#pragma once

#include "kit/CairoHandles.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <cstdint>
#include <xcb/shm.h>
#include <xcb/xcb.h>

namespace kit {

// A back buffer whose pixels live in memory shared with the X server (MIT-SHM): what was repainted
// goes onto a window with XShmPutImage straight from the buffer, so no frame is copied into a pool of
// Cairo's first and no such pool is kept. The buffer is an ordinary Cairo image surface (premultiplied
// ARGB32) that owns its shared image: it lives as long as the surface does.
//
// The server reads a put image after the program has sent it; the buffer must not be written before
// it has, or a half-repainted frame could reach the window. Puts onto the window go through a
// connection of the image's own, each batch asking for the server's ShmCompletion event: nobody polls
// that connection, so the answer waits in its socket without waking the main loop (on GDK's
// connection it would, once more per frame), and waitUntilRead() before the next write finds it there
// without a round trip. Puts onto GTK's paint buffers stay on GDK's connection, ordered with GTK's own
// requests on the same pixmap; for those waitUntilRead() makes a round trip unless something the
// server sent since tells that they were read.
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
    // Puts the rectangles of `region` (in points, `scale` device pixels a point) onto the same place of
    // `drawable` (a window of the image's depth, on the screen it was made for) and sends them.
    void put(Drawable drawable, const cairo_region_t* region, int scale);
    // Puts the part of the image that `cr`'s clip covers onto the X drawable `cr` draws on (GTK's paint
    // buffer of a window), as painting the image at the origin with `scale` device pixels a point
    // would: no copy on the way. False, with nothing done, when `cr` does not draw straight onto such
    // a drawable at that scale, or its clip is not a list of rectangles.
    bool paint(cairo_t* cr, int scale);
    // Whether the server has told that it read everything put so far, by what it has sent till now:
    // reads what has come, never waits and never asks.
    bool isRead();
    // Returns once the server has read everything put so far.
    void waitUntilRead();

private:
    X11SharedImage(Display* display, int depth);
    // Opens the image's own connection and attaches the segment there too; false, with no connection
    // kept, where that fails (the puts then go through GDK's connection).
    bool openConnection();
    // Clips the image's rectangle at (x, y) to the image; false when nothing is left.
    bool clip(int& x, int& y, int& width, int& height) const;
    // Puts the image's rectangle at (x, y) onto `drawable` at (x + dx, y + dy) through GDK's connection.
    void putThroughDisplay(Drawable drawable, int x, int y, int width, int height, int dx, int dy);
    // Takes in what the image's connection has received, without waiting; true when the last put
    // there has been read.
    bool takeConnectionAnswers();
    // Notes one event or error of the image's connection, and frees it.
    void takeConnectionAnswer(xcb_generic_event_t* answer);
    void waitForConnection();
    void waitForDisplay();

    Display* m_display;
    int m_depth;
    XShmSegmentInfo m_segment {};
    XImage* m_image { nullptr };
    // Made for the first drawable put onto; serves every drawable of its depth and screen.
    GC m_gc { nullptr };
    bool m_attached { false };
    // The request number of the latest put on GDK's connection the server may not have read yet.
    unsigned long m_lastPut { 0 };
    bool m_putPending { false };
    // Something was put through GDK's connection since the last put through the image's own: GTK
    // may still have requests of that paint in flight that must land before the next put does.
    bool m_paintedThroughDisplay { false };

    xcb_connection_t* m_connection { nullptr };
    xcb_shm_seg_t m_connectionSegment { 0 };
    xcb_gcontext_t m_connectionGc { 0 };
    // The request number of the last put on the image's connection, whose completion is awaited.
    uint32_t m_lastConnectionPut { 0 };
    bool m_connectionPutPending { false };
};

} // namespace kit
