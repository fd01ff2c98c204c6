#pragma once

#include <memory>
#include <string>
#include <utility>

struct _GError;
struct _GMainLoop;
struct _GSource;
struct _GVariant;
struct _GtkWidget;

namespace kit {

// Owners of the GLib, GTK and X11 handles of the desktop backend, so that each is released once and on
// every path. Nothing here names a GLib, GTK or X11 type beyond a forward declaration, so the backend's
// own headers can hold these and stay free of those libraries. Main thread only, like the handles.

// A GObject reference (g_object_unref).
struct GObjectRelease {
    void operator()(void* object) const;
};
template <typename T> using GObjectHandle = std::unique_ptr<T, GObjectRelease>;

// Memory GLib handed out (g_free).
struct GMemoryRelease {
    void operator()(void* memory) const;
};
template <typename T> using GMemory = std::unique_ptr<T, GMemoryRelease>;

// A string array GLib handed out, with its strings (g_strfreev).
struct StringArrayRelease {
    void operator()(char** strings) const;
};
using StringArray = std::unique_ptr<char*, StringArrayRelease>;

// A GVariant reference (g_variant_unref).
struct VariantRelease {
    void operator()(_GVariant* variant) const;
};
using VariantHandle = std::unique_ptr<_GVariant, VariantRelease>;

// The error of one GLib call, received through out() and freed when the holder goes (g_error_free):
//     GlibError error;
//     if (!g_application_register(application, nullptr, error.out()))
//         return std::unexpected(error.message());
class GlibError {
public:
    GlibError() = default;
    GlibError(const GlibError&) = delete;
    GlibError& operator=(const GlibError&) = delete;
    ~GlibError() { clear(); }

    // Where the call writes its error; an error held before is freed first.
    _GError** out()
    {
        clear();
        return &m_error;
    }
    // The error, or nullptr when the call reported none.
    _GError* get() const { return m_error; }
    explicit operator bool() const { return m_error != nullptr; }
    // The error's text, or a general one when the call failed without saying why.
    std::string message() const;

private:
    void clear();

    _GError* m_error { nullptr };
};

// Memory Xlib handed out (XFree).
struct XMemoryRelease {
    void operator()(void* memory) const;
};
template <typename T> using XMemory = std::unique_ptr<T, XMemoryRelease>;

// A top-level widget of ours, destroyed with everything in it (gtk_widget_destroy).
struct WidgetDestroy {
    void operator()(_GtkWidget* widget) const;
};
using WidgetHandle = std::unique_ptr<_GtkWidget, WidgetDestroy>;

// A main loop (g_main_loop_unref).
struct MainLoopRelease {
    void operator()(_GMainLoop* loop) const;
};
using MainLoopHandle = std::unique_ptr<_GMainLoop, MainLoopRelease>;

// A source object of ours: taken off its main context and released (g_source_destroy, g_source_unref).
struct SourceRelease {
    void operator()(_GSource* source) const;
};
using SourceHandle = std::unique_ptr<_GSource, SourceRelease>;

// The id of a source added to the default main context (g_idle_add, g_timeout_add), removed when the
// holder is reset or goes. A source's own callback that ends it by returning G_SOURCE_REMOVE calls
// release() first, so the id is not removed a second time.
class SourceId {
public:
    SourceId() = default;
    explicit SourceId(unsigned id)
        : m_id(id)
    {
    }
    ~SourceId() { reset(); }
    SourceId(SourceId&& other) noexcept
        : m_id(std::exchange(other.m_id, 0))
    {
    }
    SourceId& operator=(SourceId&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }

    // Removes the source held, if any, and holds `id` instead.
    void reset(unsigned id = 0);
    // Forgets the source without removing it.
    void release() { m_id = 0; }
    explicit operator bool() const { return m_id != 0; }

private:
    unsigned m_id { 0 };
};

// A signal handler connected to an object that outlives the connection, disconnected when the holder
// is reset or goes.
class SignalConnection {
public:
    SignalConnection() = default;
    SignalConnection(void* instance, unsigned long id)
        : m_instance(instance)
        , m_id(id)
    {
    }
    ~SignalConnection() { reset(); }
    SignalConnection(SignalConnection&& other) noexcept
        : m_instance(std::exchange(other.m_instance, nullptr))
        , m_id(std::exchange(other.m_id, 0))
    {
    }
    SignalConnection& operator=(SignalConnection&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_instance = std::exchange(other.m_instance, nullptr);
            m_id = std::exchange(other.m_id, 0);
        }
        return *this;
    }

    void reset();

private:
    void* m_instance { nullptr };
    unsigned long m_id { 0 };
};

} // namespace kit
