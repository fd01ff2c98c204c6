/*
 * Every deleter passes its handle to the matching library call, while the error, source and signal
 * holders also clear or replace what they keep, so nothing is released twice.
 */
#include "kit/gtk/Handles.h"

#include <gtk/gtk.h>

#include <X11/Xlib.h>

namespace kit {

void GObjectRelease::operator()(void* object) const
{
    if (object)
        g_object_unref(object);
}

void GMemoryRelease::operator()(void* memory) const
{
    g_free(memory);
}

void StringArrayRelease::operator()(char** strings) const
{
    g_strfreev(strings);
}

void VariantRelease::operator()(GVariant* variant) const
{
    if (variant)
        g_variant_unref(variant);
}

void GlibError::clear()
{
    // Frees the error and nulls the pointer, so out() hands GLib an empty slot, as its error
    // convention requires.
    g_clear_error(&m_error);
}

std::string GlibError::message() const
{
    return m_error && m_error->message ? m_error->message : "неизвестная ошибка";
}

void XMemoryRelease::operator()(void* memory) const
{
    if (memory)
        XFree(memory);
}

void WidgetDestroy::operator()(GtkWidget* widget) const
{
    if (widget)
        gtk_widget_destroy(widget);
}

void MainLoopRelease::operator()(GMainLoop* loop) const
{
    if (loop)
        g_main_loop_unref(loop);
}

void SourceRelease::operator()(GSource* source) const
{
    if (!source)
        return;
    // Destroying only detaches the source from its context; our own reference remains and is
    // dropped next.
    g_source_destroy(source);
    g_source_unref(source);
}

void SourceId::reset(unsigned id)
{
    if (m_id)
        g_source_remove(m_id);
    m_id = id;
}

void SignalConnection::reset()
{
    // The instance is held without a reference, so it must still be alive here.
    if (m_instance && m_id)
        g_signal_handler_disconnect(m_instance, m_id);
    m_instance = nullptr;
    m_id = 0;
}

} // namespace kit
