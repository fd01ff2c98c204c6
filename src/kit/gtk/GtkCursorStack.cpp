/*
 * Keeps a stack of pointer shapes and, after each change, sets the top one on the toplevel windows
 * that exist at that moment. A window realized later gets the shape only at the next push or pop.
 */
#include "kit/gtk/GtkCursorStack.h"

#include <gtk/gtk.h>

namespace kit {

namespace {

// The themed name first, then the older X cursor names for the same hand.
GdkCursor* makeCursor(GdkDisplay* display, PointerShape shape)
{
    // A null cursor makes the window fall back to its ordinary pointer; a name the cursor theme
    // lacks also yields null, hence the loop.
    switch (shape) {
    case PointerShape::arrow:
        return nullptr;
    case PointerShape::closedHand:
        for (const char* name : { "grabbing", "closedhand", "fleur" }) {
            if (GdkCursor* cursor = gdk_cursor_new_from_name(display, name))
                return cursor;
        }
        return gdk_cursor_new_for_display(display, GDK_HAND1);
    }
    return nullptr;
}

} // namespace

void GtkCursorStack::push(PointerShape shape)
{
    m_shapes.push_back(shape);
    apply();
}

void GtkCursorStack::pop()
{
    if (m_shapes.empty())
        return;
    m_shapes.pop_back();
    apply();
}

void GtkCursorStack::apply() const
{
    GdkDisplay* display = gdk_display_get_default();
    if (!display)
        return;
    GdkCursor* cursor = m_shapes.empty() ? nullptr : makeCursor(display, m_shapes.back());
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item; item = item->next) {
        if (GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(item->data)))
            gdk_window_set_cursor(window, cursor);
    }
    g_list_free(toplevels);
    // Each window holds its own reference to the cursor, so ours can go.
    if (cursor)
        g_object_unref(cursor);
    // Sends the change at once rather than when the main loop next flushes.
    gdk_display_flush(display);
}

} // namespace kit
