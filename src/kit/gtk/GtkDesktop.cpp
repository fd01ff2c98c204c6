#include "kit/gtk/GtkDesktop.h"

#include "core/MainQueue.h"
#include "kit/AnimationEngine.h"
#include "kit/CurrentCursor.h"
#include "kit/CurrentInput.h"
#include "kit/GeneralPasteboard.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <string_view>

namespace kit {

core::Expected<std::unique_ptr<GtkDesktop>, std::string> GtkDesktop::open()
{
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name)
        return std::unexpected(std::string("[desktop] DISPLAY не задан: рабочего стола X11 нет"));
    static bool s_initialised = false;
    if (!s_initialised) {
        // Input shapes, the pointer query and the displays' identities are X11's; under a Wayland
        // session GTK goes through XWayland. A GDK_BACKEND set for the session ("wayland") overrides
        // the allowed backends and would leave GTK none it may use, so it is pointed at X11 too.
        gdk_set_allowed_backends("x11");
        const char* requested = std::getenv("GDK_BACKEND");
        if (requested && !std::string_view(requested).contains("x11"))
            g_setenv("GDK_BACKEND", "x11", TRUE);
        // Every window is drawn by Cairo in memory and copied onto X; nothing uses OpenGL. Left on,
        // GDK opens GLX at start to choose its visuals, which maps the whole Mesa driver (with LLVM
        // under llvmpipe): about 50 MB resident for nothing. A GDK_GL the user set is kept.
        g_setenv("GDK_GL", "disable", FALSE);
        if (!gtk_init_check(nullptr, nullptr))
            return std::unexpected("[desktop] не удалось открыть дисплей X11 " + std::string(name));
        s_initialised = true;
    }
    GdkDisplay* display = gdk_display_get_default();
    if (!display || !GDK_IS_X11_DISPLAY(display))
        return std::unexpected("[desktop] дисплей " + std::string(name) + " — не X11");
    return std::unique_ptr<GtkDesktop>(new GtkDesktop(gdk_x11_display_get_xdisplay(display)));
}

GtkDesktop::GtkDesktop(Display* display)
    : m_display(display)
    , m_screens(std::make_unique<X11Screens>(display))
    , m_input(std::make_unique<X11InputState>(display, *m_screens))
{
}

GtkDesktop::~GtkDesktop()
{
    // The link first: no frame may reach the engine while it goes (its destructor uninstalls it).
    if (m_animationFrame)
        m_animationFrame->stop();
    if (CurrentInput::source() == m_input.get())
        CurrentInput::setSource(nullptr);
    if (GeneralPasteboard::get() == &m_pasteboard)
        GeneralPasteboard::set(nullptr);
    if (CurrentCursor::stack() == &m_cursors)
        CurrentCursor::setStack(nullptr);
}

void GtkDesktop::installAsCurrent()
{
    core::assertMainThread();
    CurrentInput::setSource(m_input.get());
    GeneralPasteboard::set(&m_pasteboard);
    CurrentCursor::setStack(&m_cursors);
    if (m_animationFrame)
        return;
    m_animationFrame = makeDisplayLink(FrameStage::animation);
    m_animationFrame->setPreferredFrameRate(m_animationFrameRate);
    // Animations of windows that are not shown (a moment's bubble on the hidden shelf) need only come
    // to their ends, for what waits on those; nobody sees their frames. One that begins in a shown
    // window changes its layer, whose drawing brings the link back to its full rate at once.
    m_animationFrame->setRestingFrameRate(kUnseenAnimationRate);
    m_animationEngine = std::make_unique<AnimationEngine>(m_clock);
    AnimationEngine::install(m_animationEngine.get());
    // The timer sleeps whenever the engine has nothing to evaluate, and the engine wakes it.
    AnimationEngine& engine = *m_animationEngine;
    m_animationFrame->onFrame = [this, &engine](double timestamp) {
        engine.evaluate(timestamp);
        if (!engine.needsFrame())
            m_animationFrame->setPaused(true);
    };
    engine.onNeedsFrame = [this] { m_animationFrame->setPaused(false); };
    m_animationFrame->setPaused(!engine.needsFrame());
    m_animationFrame->start();
}

void GtkDesktop::setAnimationFrameRate(double fps)
{
    m_animationFrameRate = fps;
    if (m_animationFrame)
        m_animationFrame->setPreferredFrameRate(fps);
}

std::unique_ptr<TimerDisplayLink> GtkDesktop::makeDisplayLink(int priority)
{
    const auto main = m_screens->mainScreen();
    return std::make_unique<TimerDisplayLink>(main ? main->refreshRate : 60.0, priority, &m_refreshGroup);
}

bool GtkDesktop::isComposited() const
{
    GdkScreen* screen = gdk_screen_get_default();
    return screen && gdk_screen_is_composited(screen);
}

void GtkDesktop::sync() const
{
    gdk_display_flush(gdk_display_get_default());
    XSync(m_display, False);
}

} // namespace kit
