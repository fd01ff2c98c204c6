#include "kit/gtk/GtkPasteboard.h"

#include "kit/gtk/Handles.h"

#include <gtk/gtk.h>

namespace kit {

namespace {

GtkClipboard* clipboard()
{
    return gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
}

} // namespace

void GtkPasteboard::clearContents()
{
    // Clearing drops what we offered; another program's contents are not ours to drop, so an empty
    // text replaces them, which is what the next setString() would do anyway.
    gtk_clipboard_set_text(clipboard(), "", 0);
}

void GtkPasteboard::setString(std::string_view text)
{
    const std::string copy(text);
    gtk_clipboard_set_text(clipboard(), copy.c_str(), static_cast<gint>(copy.size()));
    gtk_clipboard_set_can_store(clipboard(), nullptr, 0);
}

std::optional<std::string> GtkPasteboard::string() const
{
    const GMemory<gchar> text(gtk_clipboard_wait_for_text(clipboard()));
    if (!text)
        return std::nullopt;
    return std::string(text.get());
}

} // namespace kit
