/*
 * Reads a rectangle of the root window from the X server and converts it to opaque 32-bit pixels.
 * The area is checked against the screen, then fetched in one request, and each pixel's channels
 * are scaled by the fetched image's masks.
 */
#include "kit/gtk/X11Capture.h"

#include <gdk/gdkx.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <bit>

namespace kit {

namespace {

// The 8-bit value of one colour channel of a pixel, from the visual's mask for it.
uint32_t channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask would make the shift below undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const unsigned long maximum = mask >> shift;
    const unsigned long value = (pixel & mask) >> shift;
    // Adding half the maximum rounds to nearest: with mask 0xf800 the shift is 11 and the maximum
    // 31, so 16 becomes (4080 + 15) / 31 = 132.
    return static_cast<uint32_t>((value * 255 + maximum / 2) / maximum);
}

} // namespace

core::Expected<Image, std::string> captureScreen(Display* display, std::optional<PixelRect> area)
{
    const Window root = DefaultRootWindow(display);
    const PixelRect whole { 0, 0, DisplayWidth(display, DefaultScreen(display)),
        DisplayHeight(display, DefaultScreen(display)) };
    const PixelRect wanted = area.value_or(whole);
    // XGetImage() fails with BadMatch for an area partly outside, so such an area is refused, not
    // clipped.
    if (wanted.isEmpty() || wanted.intersection(whole) != wanted)
        return std::unexpected(std::string("[snap] область снимка выходит за пределы экрана"));

    GdkDisplay* gdkDisplay = gdk_x11_lookup_xdisplay(display);
    // XGetImage() waits for its reply, so an error it causes arrives while the trap is still set.
    if (gdkDisplay)
        gdk_x11_display_error_trap_push(gdkDisplay);
    XImage* shot = XGetImage(display, root, wanted.x, wanted.y, static_cast<unsigned>(wanted.width),
        static_cast<unsigned>(wanted.height), AllPlanes, ZPixmap);
    if (gdkDisplay)
        gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
    if (!shot)
        return std::unexpected(std::string("[snap] X-сервер не отдал изображение экрана"));

    Image image(wanted.width, wanted.height);
    uint32_t* pixels = image.pixels();
    for (int y = 0; y < wanted.height; ++y) {
        for (int x = 0; x < wanted.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            pixels[y * wanted.width + x] = 0xff000000u | channel(pixel, shot->red_mask) << 16
                | channel(pixel, shot->green_mask) << 8 | channel(pixel, shot->blue_mask);
        }
    }
    XDestroyImage(shot);
    return image;
}

} // namespace kit
