#include "kit/gtk/X11SharedImage.h"

// Xlib's None and Bool (macros) would rename names of gtest's.
#pragma push_macro("None")
#pragma push_macro("Bool")
#undef None
#undef Bool
#include <gtest/gtest.h>
#pragma pop_macro("Bool")
#pragma pop_macro("None")

#include "DesktopFixture.h"
#include "kit/CairoHandles.h"

#include <gdk/gdkx.h>

#include <X11/Xutil.h>
#include <cairo-xlib.h>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kRed = 0xd02020;
constexpr uint32_t kBlue = 0x2040e0;
constexpr uint32_t kBlack = 0;

// A shared image and a pixmap of GDK's display to put it on; the pixmap's pixels are read back from the
// server, so whatever the server took from the buffer, and when, shows there.
class X11SharedImageTest : public test::DesktopTest {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        DesktopTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        display = desktop->xdisplay();
        const int screen = DefaultScreen(display);
        surface = kit::X11SharedImage::createSurface(
            display, DefaultVisual(display, screen), DefaultDepth(display, screen), kWidth, kHeight);
        image = kit::X11SharedImage::of(surface.get());
        ASSERT_NE(image, nullptr) << "Xvfb offers MIT-SHM to a local client";
        target = XCreatePixmap(display, DefaultRootWindow(display), kWidth, kHeight,
            static_cast<unsigned>(DefaultDepth(display, screen)));
        clearTarget();
    }

    void TearDown() override
    {
        surface.reset();
        if (target)
            XFreePixmap(display, target);
        DesktopTest::TearDown();
    }

    void clearTarget()
    {
        GC gc = XCreateGC(display, target, 0, nullptr);
        XSetForeground(display, gc, kBlack);
        XFillRectangle(display, target, gc, 0, 0, kWidth, kHeight);
        XFreeGC(display, gc);
        XSync(display, False);
    }

    void fill(uint32_t rgb)
    {
        cairo_surface_flush(surface.get());
        unsigned char* data = cairo_image_surface_get_data(surface.get());
        const int stride = cairo_image_surface_get_stride(surface.get());
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
            for (int x = 0; x < kWidth; ++x)
                row[x] = 0xff000000 | rgb;
        }
        cairo_surface_mark_dirty(surface.get());
    }

    uint32_t targetPixel(int x, int y)
    {
        XImage* got = XGetImage(display, target, x, y, 1, 1, AllPlanes, ZPixmap);
        if (!got)
            return 0xffffffff;
        const uint32_t pixel = static_cast<uint32_t>(XGetPixel(got, 0, 0)) & 0xffffff;
        XDestroyImage(got);
        return pixel;
    }

    // Puts the whole image, as a frame repainted everywhere would be.
    void putAll()
    {
        kit::cairo::RegionHandle region(cairo_region_create());
        const cairo_rectangle_int_t all { 0, 0, kWidth, kHeight };
        cairo_region_union_rectangle(region.get(), &all);
        image->put(target, region.get(), 1);
    }

    Display* display { nullptr };
    kit::cairo::SurfaceHandle surface;
    kit::X11SharedImage* image { nullptr };
    Pixmap target { 0 };
};

struct GrabbedServer {
    explicit GrabbedServer(Display* display)
        : display(display)
    {
        XGrabServer(display);
        XSync(display, False);
    }
    ~GrabbedServer() { release(); }
    void release()
    {
        if (!display)
            return;
        XUngrabServer(display);
        XFlush(display);
        display = nullptr;
    }
    Display* display;
};

TEST_F(X11SharedImageTest, APutCountsAsReadOnlyOnceTheServerHasTakenItsPixels)
{
    struct Case {
        std::string name;
        std::vector<cairo_rectangle_int_t> rectangles;
        int scale;
        // Inside the put rectangles, in device pixels, and outside them.
        std::vector<std::pair<int, int>> inside;
        std::vector<std::pair<int, int>> outside;
    };
    const std::vector<Case> cases {
        { "one rectangle", { { 10, 8, 20, 12 } }, 1, { { 10, 8 }, { 29, 19 } }, { { 9, 8 }, { 30, 19 } } },
        { "two rectangles, points of two pixels", { { 2, 2, 5, 4 }, { 30, 20, 10, 6 } }, 2,
            { { 4, 4 }, { 13, 11 }, { 60, 40 }, { 79, 51 } }, { { 14, 4 }, { 59, 40 }, { 80, 40 } } },
        { "a rectangle running off the image", { { 80, 50, 40, 40 } }, 1, { { 80, 50 }, { 95, 63 } },
            { { 79, 63 } } },
    };
    auto other = std::unique_ptr<Display, decltype(&XCloseDisplay)>(XOpenDisplay(nullptr), &XCloseDisplay);
    ASSERT_TRUE(other);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearTarget();
        ASSERT_TRUE(image->isRead());
        fill(kRed);
        kit::cairo::RegionHandle region(cairo_region_create());
        for (const cairo_rectangle_int_t& r : c.rectangles)
            cairo_region_union_rectangle(region.get(), &r);
        {
            // While another client holds the server, it reads nothing of ours: the put is sent but must
            // not count as read.
            GrabbedServer grab(other.get());
            image->put(target, region.get(), c.scale);
            EXPECT_FALSE(image->isRead());
            EXPECT_FALSE(image->isRead()) << "asking twice changes nothing";
        }
        // Its answer comes once the server is free again.
        ASSERT_TRUE(runUntil([&] { return image->isRead(); }));
        image->waitUntilRead();
        // Written at once after the wait, as the next frame is: the server must have the red already.
        fill(kBlue);
        for (const auto& [x, y] : c.inside)
            EXPECT_EQ(targetPixel(x, y), kRed) << "at " << x << ", " << y;
        for (const auto& [x, y] : c.outside)
            EXPECT_EQ(targetPixel(x, y), kBlack) << "at " << x << ", " << y;
    }
}

TEST_F(X11SharedImageTest, TheServersAnswerToAPutNeitherWakesTheLoopNorCostsARoundTrip)
{
    // Every event on GDK's connection passes its filters before GDK drops what it does not know; one
    // there would have woken the main loop.
    struct Watch {
        int completionType;
        int completions { 0 };
        static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer data)
        {
            auto* watch = static_cast<Watch*>(data);
            if (static_cast<XEvent*>(xevent)->type == watch->completionType)
                ++watch->completions;
            return GDK_FILTER_CONTINUE;
        }
    } watch { XShmGetEventBase(display) + ShmCompletion };
    gdk_window_add_filter(nullptr, &Watch::filter, &watch);

    fill(kRed);
    putAll();
    ASSERT_TRUE(runUntil([&] { return image->isRead(); }));
    const unsigned long before = NextRequest(display);
    image->waitUntilRead();
    EXPECT_EQ(NextRequest(display), before) << "nothing asked of the server on GDK's connection";

    // Waiting at once after the put (the next frame coming early) blocks until the answer is in.
    fill(kBlue);
    putAll();
    image->waitUntilRead();
    EXPECT_EQ(NextRequest(display), before);
    fill(kRed);
    EXPECT_EQ(targetPixel(0, 0), kBlue);
    EXPECT_EQ(targetPixel(kWidth - 1, kHeight - 1), kBlue);

    settle();
    gdk_window_remove_filter(nullptr, &Watch::filter, &watch);
    EXPECT_EQ(watch.completions, 0) << "the answers came on GDK's connection";
}

TEST_F(X11SharedImageTest, APaintThroughGdksConnectionIsReadBeforeTheBufferIsWrittenAgain)
{
    const int screen = DefaultScreen(display);
    kit::cairo::SurfaceHandle pixmapSurface(
        cairo_xlib_surface_create(display, target, DefaultVisual(display, screen), kWidth, kHeight));
    fill(kBlue);
    putAll();
    image->waitUntilRead();
    fill(kRed);
    {
        kit::cairo::ContextHandle cr(cairo_create(pixmapSurface.get()));
        cairo_rectangle(cr.get(), 8, 8, 16, 16);
        cairo_clip(cr.get());
        ASSERT_TRUE(image->paint(cr.get(), 1));
    }
    image->waitUntilRead();
    fill(kBlack);
    EXPECT_EQ(targetPixel(8, 8), kRed);
    EXPECT_EQ(targetPixel(23, 23), kRed);
    EXPECT_EQ(targetPixel(24, 24), kBlue) << "outside the clip the earlier put stays";
}

} // namespace
