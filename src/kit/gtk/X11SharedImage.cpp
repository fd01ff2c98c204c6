#include "kit/gtk/X11SharedImage.h"

#include <gdk/gdkx.h>

#include <algorithm>
#include <bit>
#include <cairo-xlib.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sys/ipc.h>
#include <sys/shm.h>

namespace kit {

namespace {

const cairo_user_data_key_t kSharedImageKey {};

// Whether request `sequence` has been processed, given the latest processed one (both wrap around).
bool hasPassed(unsigned long sequence, unsigned long processed)
{
    return static_cast<long>(processed - sequence) >= 0;
}

bool hasPassed(uint32_t sequence, uint32_t processed)
{
    return static_cast<int32_t>(processed - sequence) >= 0;
}

} // namespace

X11SharedImage::X11SharedImage(Display* display, int depth)
    : m_display(display)
    , m_depth(depth)
{
    m_segment.shmid = -1;
    m_segment.shmaddr = reinterpret_cast<char*>(-1);
}

X11SharedImage::~X11SharedImage()
{
    // The segment was marked for removal once both sides had it: it is freed when the server has let
    // go of it too, so nothing here waits for the server.
    // The server drops the connection's segment and context with it, after whatever it was sent.
    if (m_connection)
        xcb_disconnect(m_connection);
    if (m_gc)
        XFreeGC(m_display, m_gc);
    if (m_attached)
        XShmDetach(m_display, &m_segment);
    if (m_image) {
        m_image->data = nullptr;
        XDestroyImage(m_image);
    }
    if (m_segment.shmaddr != reinterpret_cast<char*>(-1))
        shmdt(m_segment.shmaddr);
    if (m_attached)
        XFlush(m_display);
}

cairo::SurfaceHandle X11SharedImage::createSurface(
    Display* display, Visual* visual, int depth, int width, int height)
{
    if (!display || !visual || (depth != 24 && depth != 32) || width <= 0 || height <= 0)
        return {};
    if (!XShmQueryExtension(display))
        return {};
    // Cairo's ARGB32 is a native-endian 32-bit word per pixel, alpha in the top byte.
    if (visual->red_mask != 0xff0000 || visual->green_mask != 0xff00 || visual->blue_mask != 0xff)
        return {};
    std::unique_ptr<X11SharedImage> shared(new X11SharedImage(display, depth));
    shared->m_image = XShmCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, nullptr,
        &shared->m_segment, static_cast<unsigned>(width), static_cast<unsigned>(height));
    if (!shared->m_image)
        return {};
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width);
    const int hostOrder = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;
    if (shared->m_image->bits_per_pixel != 32 || shared->m_image->bytes_per_line != stride
        || shared->m_image->byte_order != hostOrder)
        return {};
    const size_t bytes = static_cast<size_t>(stride) * static_cast<size_t>(height);
    shared->m_segment.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shared->m_segment.shmid < 0)
        return {};
    shared->m_segment.shmaddr = static_cast<char*>(shmat(shared->m_segment.shmid, nullptr, 0));
    if (shared->m_segment.shmaddr == reinterpret_cast<char*>(-1)) {
        shmctl(shared->m_segment.shmid, IPC_RMID, nullptr);
        return {};
    }
    shared->m_segment.readOnly = True;
    shared->m_image->data = shared->m_segment.shmaddr;
    // A server on another machine, or one that may not map the segment, refuses the attach: the
    // error is caught here and the caller falls back to sending pixels over the connection.
    GdkDisplay* gdkDisplay = gdk_x11_lookup_xdisplay(display);
    if (gdkDisplay)
        gdk_x11_display_error_trap_push(gdkDisplay);
    const bool attached = XShmAttach(display, &shared->m_segment);
    XSync(display, False);
    const bool failed = gdkDisplay ? gdk_x11_display_error_trap_pop(gdkDisplay) != 0 : false;
    shared->m_attached = attached && !failed;
    if (shared->m_attached)
        shared->openConnection();
    // Every side has it mapped now (or never will): it goes away once all let go.
    shmctl(shared->m_segment.shmid, IPC_RMID, nullptr);
    if (!shared->m_attached)
        return {};

    cairo::SurfaceHandle surface(
        cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(shared->m_segment.shmaddr),
            CAIRO_FORMAT_ARGB32, width, height, stride));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS)
        return {};
    X11SharedImage* raw = shared.get();
    if (cairo_surface_set_user_data(surface.get(), &kSharedImageKey, raw,
            [](void* data) { delete static_cast<X11SharedImage*>(data); })
        != CAIRO_STATUS_SUCCESS)
        return {};
    shared.release();
    return surface;
}

X11SharedImage* X11SharedImage::of(cairo_surface_t* surface)
{
    if (!surface)
        return nullptr;
    return static_cast<X11SharedImage*>(cairo_surface_get_user_data(surface, &kSharedImageKey));
}

bool X11SharedImage::openConnection()
{
    xcb_connection_t* connection = xcb_connect(DisplayString(m_display), nullptr);
    const xcb_query_extension_reply_t* shm
        = xcb_connection_has_error(connection) ? nullptr : xcb_get_extension_data(connection, &xcb_shm_id);
    if (!shm || !shm->present) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_shm_seg_t segment = xcb_generate_id(connection);
    xcb_generic_error_t* error = xcb_request_check(
        connection, xcb_shm_attach_checked(connection, segment, static_cast<uint32_t>(m_segment.shmid), 1));
    if (error || xcb_connection_has_error(connection)) {
        std::free(error);
        xcb_disconnect(connection);
        return false;
    }
    m_connection = connection;
    m_connectionSegment = segment;
    return true;
}

bool X11SharedImage::clip(int& x, int& y, int& width, int& height) const
{
    if (x < 0) {
        width += x;
        x = 0;
    }
    if (y < 0) {
        height += y;
        y = 0;
    }
    width = std::min(width, m_image->width - x);
    height = std::min(height, m_image->height - y);
    return width > 0 && height > 0;
}

void X11SharedImage::put(Drawable drawable, const cairo_region_t* region, int scale)
{
    const int count = cairo_region_num_rectangles(region);
    if (!m_connection || xcb_connection_has_error(m_connection)) {
        for (int i = 0; i < count; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(region, i, &r);
            putThroughDisplay(drawable, r.x * scale, r.y * scale, r.width * scale, r.height * scale, 0, 0);
        }
        XFlush(m_display);
        return;
    }
    // The server takes the two connections' requests in no fixed order: what GTK copied from a paint
    // buffer onto the window must be done before a newer frame lands there, or it would cover it.
    if (m_paintedThroughDisplay) {
        if (!hasPassed(NextRequest(m_display) - 1, LastKnownRequestProcessed(m_display)))
            XSync(m_display, False);
        m_paintedThroughDisplay = false;
    }
    if (!m_connectionGc) {
        m_connectionGc = xcb_generate_id(m_connection);
        const uint32_t noExposures = 0;
        xcb_create_gc(m_connection, m_connectionGc, static_cast<xcb_drawable_t>(drawable),
            XCB_GC_GRAPHICS_EXPOSURES, &noExposures);
    }
    // Requests are taken in order, so the completion of the last put tells that all were read: each
    // rectangle is sent once the next is known, and the last one asks for the completion.
    struct Put {
        int x { 0 }, y { 0 }, width { 0 }, height { 0 };
    };
    std::optional<Put> held;
    auto send = [&](const Put& p, bool last) {
        const xcb_void_cookie_t cookie = xcb_shm_put_image(m_connection,
            static_cast<xcb_drawable_t>(drawable), m_connectionGc, static_cast<uint16_t>(m_image->width),
            static_cast<uint16_t>(m_image->height), static_cast<uint16_t>(p.x), static_cast<uint16_t>(p.y),
            static_cast<uint16_t>(p.width), static_cast<uint16_t>(p.height), static_cast<int16_t>(p.x),
            static_cast<int16_t>(p.y), static_cast<uint8_t>(m_depth), XCB_IMAGE_FORMAT_Z_PIXMAP, last ? 1 : 0,
            m_connectionSegment, 0);
        if (last) {
            m_lastConnectionPut = cookie.sequence;
            m_connectionPutPending = true;
        }
    };
    for (int i = 0; i < count; ++i) {
        cairo_rectangle_int_t r;
        cairo_region_get_rectangle(region, i, &r);
        Put put { r.x * scale, r.y * scale, r.width * scale, r.height * scale };
        if (!clip(put.x, put.y, put.width, put.height))
            continue;
        if (held)
            send(*held, false);
        held = put;
    }
    if (held)
        send(*held, true);
    xcb_flush(m_connection);
}

bool X11SharedImage::paint(cairo_t* cr, int scale)
{
    cairo_surface_t* target = cairo_get_target(cr);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_XLIB
        || cairo_xlib_surface_get_display(target) != m_display
        || cairo_xlib_surface_get_depth(target) != m_depth)
        return false;
    double scaleX = 0;
    double scaleY = 0;
    cairo_surface_get_device_scale(target, &scaleX, &scaleY);
    cairo_matrix_t matrix;
    cairo_get_matrix(cr, &matrix);
    if (scaleX != scale || scaleY != scale || matrix.xx != 1 || matrix.yy != 1 || matrix.xy != 0
        || matrix.yx != 0 || matrix.x0 != 0 || matrix.y0 != 0)
        return false;
    std::unique_ptr<cairo_rectangle_list_t, decltype(&cairo_rectangle_list_destroy)> clip(
        cairo_copy_clip_rectangle_list(cr), &cairo_rectangle_list_destroy);
    if (!clip || clip->status != CAIRO_STATUS_SUCCESS)
        return false;
    // Device pixels of the target are the image's, shifted by the target's offset in the window.
    double offsetX = 0;
    double offsetY = 0;
    cairo_surface_get_device_offset(target, &offsetX, &offsetY);
    const int dx = static_cast<int>(std::lround(offsetX));
    const int dy = static_cast<int>(std::lround(offsetY));
    // A put still in flight on the image's own connection must land on the window before this paint
    // does, or the older frame would cover it.
    waitForConnection();
    cairo_surface_flush(target);
    const Drawable drawable = cairo_xlib_surface_get_drawable(target);
    for (int i = 0; i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        const int x0 = static_cast<int>(std::floor(r.x * scale));
        const int y0 = static_cast<int>(std::floor(r.y * scale));
        const int x1 = static_cast<int>(std::ceil((r.x + r.width) * scale));
        const int y1 = static_cast<int>(std::ceil((r.y + r.height) * scale));
        putThroughDisplay(drawable, x0, y0, x1 - x0, y1 - y0, dx, dy);
    }
    m_paintedThroughDisplay = true;
    cairo_surface_mark_dirty(target);
    return true;
}

void X11SharedImage::putThroughDisplay(Drawable drawable, int x, int y, int width, int height, int dx, int dy)
{
    if (!clip(x, y, width, height))
        return;
    if (!m_gc) {
        XGCValues values {};
        values.graphics_exposures = False;
        m_gc = XCreateGC(m_display, drawable, GCGraphicsExposures, &values);
    }
    m_lastPut = NextRequest(m_display);
    m_putPending = true;
    XShmPutImage(m_display, drawable, m_gc, m_image, x, y, x + dx, y + dy, static_cast<unsigned>(width),
        static_cast<unsigned>(height), False);
}

bool X11SharedImage::takeConnectionAnswers()
{
    if (!m_connection)
        return true;
    // The completion carries the put's number; an error for it (a window gone meanwhile) tells as
    // much, and so does anything the server sent after either.
    while (xcb_generic_event_t* answer = xcb_poll_for_event(m_connection))
        takeConnectionAnswer(answer);
    // A broken connection has nothing more coming, and its server reads nothing more of ours.
    if (xcb_connection_has_error(m_connection))
        m_connectionPutPending = false;
    return !m_connectionPutPending;
}

void X11SharedImage::waitForConnection()
{
    if (!m_connectionPutPending || takeConnectionAnswers())
        return;
    while (m_connectionPutPending) {
        xcb_generic_event_t* answer = xcb_wait_for_event(m_connection);
        if (!answer) {
            m_connectionPutPending = false;
            break;
        }
        takeConnectionAnswer(answer);
    }
}

void X11SharedImage::takeConnectionAnswer(xcb_generic_event_t* answer)
{
    if (hasPassed(m_lastConnectionPut, answer->full_sequence))
        m_connectionPutPending = false;
    std::free(answer);
}

void X11SharedImage::waitForDisplay()
{
    if (!m_putPending)
        return;
    if (!hasPassed(m_lastPut, LastKnownRequestProcessed(m_display))) {
        // Whatever the server sent meanwhile (events, replies) tells how far it has got.
        XEventsQueued(m_display, QueuedAfterReading);
        if (!hasPassed(m_lastPut, LastKnownRequestProcessed(m_display)))
            XSync(m_display, False);
    }
    m_putPending = false;
}

bool X11SharedImage::isRead()
{
    const bool connectionRead = takeConnectionAnswers();
    if (m_putPending && !hasPassed(m_lastPut, LastKnownRequestProcessed(m_display))) {
        XEventsQueued(m_display, QueuedAfterReading);
        if (!hasPassed(m_lastPut, LastKnownRequestProcessed(m_display)))
            return false;
    }
    m_putPending = false;
    return connectionRead;
}

void X11SharedImage::waitUntilRead()
{
    waitForConnection();
    waitForDisplay();
}

} // namespace kit
